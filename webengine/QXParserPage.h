#pragma once
// The hidden off-screen page of the document-model parser. It loads one
// page at a time (the saved bytes under the page's own address, so the
// page is not fetched again), runs the page's scripts, and never follows a
// navigation or opens a window: what the page tries to open is recorded as
// a late link instead. No dialog, console output, permission or download
// reaches the user.
#include <QStringList>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>

class QXRequestGuard;

class QXParserPage : public QWebEnginePage {
    Q_OBJECT
public:
    QXParserPage(QWebEngineProfile* profile, QXRequestGuard* guard, QObject* parent = nullptr);

    // Starts loading bytes as the document at url (by address when bytes
    // are too large to hand over directly).
    void LoadPage(const QUrl& url, const QByteArray& bytes);
    // Waits, serving events, until the load finished or ms passed; stop is
    // polled meanwhile and ends the wait. True when the load finished.
    bool WaitForPage(int ms, const std::function<bool()>& stop);
    // Runs script in the page and waits for its value; null on time-out,
    // stop or a crashed page.
    QVariant RunScript(const QString& script, int ms, const std::function<bool()>& stop);
    // Lets the page's zero-delay timers run once (bounded by ms).
    void Settle(int ms, const std::function<bool()>& stop);

    // Lets the next main-frame navigation and its redirects through (a
    // login form's submission, a resolver load) until EndNavigation.
    void ExpectNavigation();
    void EndNavigation() { m_followRedirects = false; }
    // Where the page is now: the address after every redirect.
    QString CurrentUrl() const { return url().toString(QUrl::FullyEncoded); }

    // Addresses the page tried to open outside a walk, taken once.
    QStringList TakeLateLinks();
    bool IsDead() const { return m_dead; }
    // A wait ran out: the page may still be busy in a script of its own.
    bool TimedOut() const { return m_timedOut; }
    // Frees the page's renderer (a page stuck in a script goes with it).
    void Discard();
    QXRequestGuard* Guard() const { return m_guard; }

    // Largest document handed over directly.
    static constexpr qsizetype kMaxDirectBytes = 600 * 1024;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }

private:
    void Record(const QUrl& url);

    QXRequestGuard* m_guard;
    bool m_allowNext = false;
    bool m_followRedirects = false;
    bool m_loaded = false;
    bool m_dead = false;
    bool m_timedOut = false;
    QStringList m_late;
};
