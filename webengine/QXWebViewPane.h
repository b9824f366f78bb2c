#pragma once
// The Browser view's page and its web widget: a QXViewPage behind a
// request guard in the view's profile, shown by a QWebEngineView.
#include "browser/QXWebPane.h"

class QWebEngineProfile;
class QWebEngineView;
class QXRequestGuard;
class QXViewPage;

class QXWebViewPane : public QXWebPane {
public:
    QXWebViewPane(QWebEngineProfile* profile, QWidget* parent, Hooks hooks);
    ~QXWebViewPane() override;

    QWidget* Widget() const override;
    void SetLocalRoot(const QString& folder) override;
    void SetOwnPagesRoot(const QString& folder) override;
    void Load(const QUrl& url) override;
    void SetHtml(const QString& html, const QUrl& base) override;
    QUrl Url() const override;
    void Trigger(Action action) override;
    bool CanGoBack() const override;
    bool CanGoForward() const override;
    double ZoomFactor() const override;
    void SetZoomFactor(double factor) override;
    void Find(const QString& text, bool backward) override;
    void PrintToPdf(const QString& path, const QPageLayout& layout,
                    std::function<void(const QString&, bool)> done) override;
    void ToHtml(std::function<void(const QString&)> done) override;

private:
    Hooks m_hooks;
    QXRequestGuard* m_guard = nullptr;
    QXViewPage* m_page = nullptr;
    QWebEngineView* m_web = nullptr;
};
