#pragma once
// The browser engine's part of the Browser view: the page and the widget
// that shows it. The engine's module makes it (QXWebEngine::CreatePane);
// the view drives it through this interface and hears of it through hooks.
#include <QPageLayout>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

class QXWebPane {
public:
    enum class Action { Back, Forward, Stop, Reload };
    struct Hooks {
        // A window a page opens: whether the view follows its address.
        std::function<bool(const QUrl&)> popup;
        // Asked before each frame's navigation; false refuses it.
        std::function<bool(const QUrl&, bool mainFrame)> navigation;
        std::function<void(const QUrl&)> urlChanged;
        std::function<void()> loadStarted;
        std::function<void(bool ok)> loadFinished;
    };

    virtual ~QXWebPane() = default;
    // The engine's view widget (a QWebEngineView).
    virtual QWidget* Widget() const = 0;
    // The folder whose files file:// may open, and the program's own pages.
    virtual void SetLocalRoot(const QString& folder) = 0;
    virtual void SetOwnPagesRoot(const QString& folder) = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void SetHtml(const QString& html, const QUrl& base) = 0;
    virtual QUrl Url() const = 0;
    virtual void Trigger(Action action) = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual double ZoomFactor() const = 0;
    virtual void SetZoomFactor(double factor) = 0;
    virtual void Find(const QString& text, bool backward) = 0;
    // done(file, ok) follows once the PDF is written or failed.
    virtual void PrintToPdf(const QString& path, const QPageLayout& layout,
                            std::function<void(const QString&, bool)> done) = 0;
    // The page's HTML, handed over when the engine has it.
    virtual void ToHtml(std::function<void(const QString&)> done) = 0;
};
