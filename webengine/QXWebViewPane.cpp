#include "webengine/QXWebViewPane.h"

#include "webengine/QXRequestGuard.h"
#include "webengine/QXViewPage.h"

#include <QWebEngineHistory>
#include <QWebEngineView>

#include <memory>

QXWebViewPane::QXWebViewPane(QWebEngineProfile* profile, QWidget* parent, Hooks hooks) : m_hooks(std::move(hooks))
{
    m_guard = new QXRequestGuard(QXRequestGuard::Mode::View);
    m_page = new QXViewPage(profile, m_hooks.popup, nullptr);
    m_page->setUrlRequestInterceptor(m_guard);
    m_page->SetNavigationFilter(m_hooks.navigation);
    m_web = new QWebEngineView(parent);
    m_web->setObjectName(QStringLiteral("browserWeb"));
    m_web->setPage(m_page);
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_web, [this](const QUrl& url) {
        if (m_hooks.urlChanged)
            m_hooks.urlChanged(url);
    });
    QObject::connect(m_page, &QWebEnginePage::loadStarted, m_web, [this] {
        if (m_hooks.loadStarted)
            m_hooks.loadStarted();
    });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_web, [this](bool ok) {
        if (m_hooks.loadFinished)
            m_hooks.loadFinished(ok);
    });
}

QXWebViewPane::~QXWebViewPane()
{
    // The page goes before its guard, both before the profile.
    delete m_web;
    delete m_page;
    delete m_guard;
}

QWidget* QXWebViewPane::Widget() const { return m_web; }

void QXWebViewPane::SetLocalRoot(const QString& folder) { m_guard->SetLocalRoot(folder); }

void QXWebViewPane::SetOwnPagesRoot(const QString& folder) { m_guard->SetOwnPagesRoot(folder); }

void QXWebViewPane::Load(const QUrl& url) { m_page->setUrl(url); }

void QXWebViewPane::SetHtml(const QString& html, const QUrl& base) { m_page->setHtml(html, base); }

QUrl QXWebViewPane::Url() const { return m_page->url(); }

void QXWebViewPane::Trigger(Action action)
{
    // In the order of QXWebPane::Action.
    static constexpr QWebEnginePage::WebAction kActions[] = {QWebEnginePage::Back, QWebEnginePage::Forward,
                                                             QWebEnginePage::Stop, QWebEnginePage::Reload};
    m_page->triggerAction(kActions[static_cast<int>(action)]);
}

bool QXWebViewPane::CanGoBack() const { return m_page->history()->canGoBack(); }

bool QXWebViewPane::CanGoForward() const { return m_page->history()->canGoForward(); }

double QXWebViewPane::ZoomFactor() const { return m_page->zoomFactor(); }

void QXWebViewPane::SetZoomFactor(double factor) { m_page->setZoomFactor(factor); }

void QXWebViewPane::Find(const QString& text, bool backward)
{
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void QXWebViewPane::PrintToPdf(const QString& path, const QPageLayout& layout,
                               std::function<void(const QString&, bool)> done)
{
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(m_page, &QWebEnginePage::pdfPrintingFinished, m_web,
                             [conn, done](const QString& file, bool ok) {
                                 QObject::disconnect(*conn);
                                 if (done)
                                     done(file, ok);
                             });
    m_page->printToPdf(path, layout);
}

void QXWebViewPane::ToHtml(std::function<void(const QString&)> done) { m_page->toHtml(std::move(done)); }
