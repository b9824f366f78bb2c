/*
 * Loads one web address at a time into a page without a view and emits PageLoaded with its HTML,
 * or with an empty string when there is nothing to load. Navigate checks the text, makes the page
 * on first use and starts the load; the end of the load asks for the HTML, which arrives later in
 * a callback. A generation counter ties that answer to its Navigate. After DestroyBrowser the next
 * Navigate builds a new page and guard.
 */
#include "webengine/CQXWebWnd.h"

#include "webengine/QXEngineProfiles.h"

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

namespace {

bool IsWebScheme(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

// What the hidden page may fetch: web addresses (and inline data) for the
// page, its frames, scripts, style sheets and requests; never media, so
// the clip is fetched once, by the download.
class VideoRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString s = info.requestUrl().scheme().toLower();
        const bool inline_ = s == QLatin1String("data") || s == QLatin1String("blob") || s == QLatin1String("about");
        // Kinds not listed, such as images, fonts and media, reach the block below whatever their
        // scheme.
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeScript:
        case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        case QWebEngineUrlRequestInfo::ResourceTypeXhr:
            if (inline_ || IsWebScheme(info.requestUrl()))
                return;
            break;
        default:
            break;
        }
        info.block(true);
    }
};

class HiddenVideoPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return IsWebScheme(url); }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

} // namespace

CQXWebWnd::CQXWebWnd(QObject* parent) : QXWebWindow(parent) {}

CQXWebWnd::~CQXWebWnd() { DestroyBrowser(); }

QUrl CQXWebWnd::WebAddress(const QString& text)
{
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    return url.isValid() && IsWebScheme(url) && !url.host().isEmpty() ? url : QUrl();
}

bool CQXWebWnd::CreateBrowser()
{
    if (m_page)
        return true;
    QWebEngineProfile* profile = QXEngineProfiles::Parser();
    if (!profile)
        return false;
    m_guard = new VideoRequestGuard(this);
    auto* page = new HiddenVideoPage(profile, this);
    page->setUrlRequestInterceptor(m_guard);
    page->setAudioMuted(true);
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl& origin, QWebEnginePage::Feature f) {
                page->setFeaturePermission(origin, f, QWebEnginePage::PermissionDeniedByUser);
            });
    // The success flag is ignored: a failed load also reports whatever HTML the page then holds.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (!m_page)
            return;
        // The text of an earlier address that comes after a new Navigate is dropped.
        QPointer<CQXWebWnd> self(this);
        const int generation = m_generation;
        m_page->toHtml([self, generation](const QString& html) {
            if (self && self->m_page && self->m_generation == generation)
                emit self->PageLoaded(html);
        });
    });
    m_page = page;
    return true;
}

void CQXWebWnd::ReportNothing()
{
    // Queued, so PageLoaded is not emitted from inside Navigate; with this object as context, the
    // call is dropped if the object dies first.
    QTimer::singleShot(0, this, [this] { emit PageLoaded(QString()); });
}

void CQXWebWnd::Navigate(const QString& text)
{
    // Raised before the address is checked, so a refused address also discards HTML still on its
    // way.
    ++m_generation;
    const QUrl url = WebAddress(text);
    if (url.isEmpty() || !CreateBrowser()) {
        ReportNothing();
        return;
    }
    m_page->load(url);
}

void CQXWebWnd::DestroyBrowser()
{
    // The page goes first, because it still uses the guard as its interceptor.
    delete m_page.data();
    m_page = nullptr;
    delete m_guard;
    m_guard = nullptr;
}
