#pragma once
// The page of the Browser view. Script errors stay out of sight; a window
// that a page opens is shown in the view itself (or refused, as the view
// decides), never as a window of its own.
#include <QWebEnginePage>

#include <functional>

class QXViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    // popup: receives the address of each window a page opens; returns
    // whether the view follows it.
    QXViewPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> popup, QObject* parent);
    int PopupCount() const { return m_popups; }
    // Asked before each frame's navigation; false refuses it.
    void SetNavigationFilter(std::function<bool(const QUrl&, bool mainFrame)> filter) { m_filter = std::move(filter); }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    std::function<bool(const QUrl&)> m_popup;
    std::function<bool(const QUrl&, bool)> m_filter;
    int m_popups = 0;
};
