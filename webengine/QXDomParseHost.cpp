#include "webengine/QXDomParseHost.h"

#include "browser/QXBrowserRuntime.h"
#include "webengine/QXEngineProfiles.h"
#include "webengine/QXParserPage.h"
#include "webengine/QXRequestGuard.h"
#include "webengine/QXXparser.h"
#include "model/FormEncoding.h"
#include "model/CQXDoc.h"
#include "model/UrlForms.h"

#include <QFile>
#include <QUrl>

#include <memory>

namespace {

constexpr int kProbeMs = 2000;

// The addresses whose origins the hidden page may reach: the page's own
// and the project's start addresses.
QList<QUrl> AllowedOrigins(const QXXparseRequest& r)
{
    QList<QUrl> origins{QUrl(QString::fromStdString(r.pageUrl))};
    if (r.doc) {
        const QXProjectSettings& s = r.doc->GetSettings();
        const int n = std::clamp(s.startUrlCount, 0, static_cast<int>(s.startUrls.size()));
        for (int i = 0; i < n; ++i)
            origins.append(QUrl(QString::fromStdString(s.startUrls[static_cast<size_t>(i)])));
    }
    return origins;
}

// The saved page's bytes, or none when it is missing or too large to hand over.
QByteArray ReadSaved(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > QXParserPage::kMaxDirectBytes)
        return {};
    return f.readAll();
}

} // namespace

QXDomParseHost::QXDomParseHost(QObject* parent) : QObject(parent) {}

QXDomParseHost::~QXDomParseHost()
{
    delete m_page;
    delete m_resolver;
}

void QXDomParseHost::SetTimeouts(int loadMs, int scriptMs)
{
    m_loadMs = loadMs;
    m_scriptMs = scriptMs;
}

QXParserPage* QXDomParseHost::Page() { return Renew(m_page); }

QXParserPage* QXDomParseHost::Renew(QXParserPage*& page)
{
    if (page && page->IsDead()) {
        delete page;
        page = nullptr;
    }
    if (!page)
        page = NewPage();
    return page;
}

QXParserPage* QXDomParseHost::NewPage()
{
    QWebEngineProfile* profile = QXEngineProfiles::Parser();
    if (!profile)
        return nullptr;
    auto* guard = new QXRequestGuard(QXRequestGuard::Mode::Parser);
    auto* page = new QXParserPage(profile, guard);
    guard->setParent(page);
    return page;
}

int QXDomParseHost::Serve(const QXXparseRequest& request)
{
    if (!request.doc || !request.node || !QXBrowserRuntime::IsAvailable())
        return 0;
    // The core asks from one worker at a time; a request arriving while one
    // is served (from inside its waits) gets a page of its own.
    std::unique_ptr<QXParserPage> own;
    QXParserPage* page = nullptr;
    if (m_busy) {
        own.reset(NewPage());
        page = own.get();
    } else {
        page = Page();
    }
    if (!page)
        return 0;
    struct Busy {
        bool& flag;
        bool was;
        explicit Busy(bool& f) : flag(f), was(f) { flag = true; }
        ~Busy() { flag = was; }
    } busy(m_busy);

    CQXDoc* doc = request.doc;
    const auto stop = [doc] { return doc->IsStopping(); };
    const QList<QUrl> origins = AllowedOrigins(request);
    page->Guard()->SetAllowedOrigins(origins);
    page->LoadPage(QUrl(QString::fromStdString(request.pageUrl)), ReadSaved(request.savedFile));
    // A page that did not finish loading is walked as far as it was built.
    page->WaitForPage(m_loadMs, stop);
    if (page->IsDead()) {
        // An engine whose pages die one after another is taken as broken.
        if (++m_deaths >= 3)
            QXBrowserRuntime::SetFailed();
        return 0;
    }
    m_deaths = 0;
    // A page still loading after its time may be stuck in a script of its
    // own: a page that does not answer at once is not walked.
    const bool answers = !page->TimedOut() ||
                         page->RunScript(QStringLiteral("1"), kProbeMs, stop).isValid();
    if (answers) {
        page->Settle(m_loadMs, stop);
        std::string base = request.base;
        QXXparser parser(page, m_scriptMs);
        parser.SetLoginTimeout(m_scriptMs);
        parser.SetResolver([&](const std::string& address) { return Resolve(address, request, origins); });
        parser.Parse(request.pageUrl, request.savedFile, base, request.node, doc);
    }
    ++m_served;
    if (page->TimedOut() && page == m_page) {
        // The next page starts in a renderer of its own.
        m_page->Discard();
        m_page->deleteLater();
        m_page = nullptr;
    }
    return 1;
}

std::string QXDomParseHost::Resolve(const std::string& address, const QXXparseRequest& request,
                                    const QList<QUrl>& origins)
{
    const int scheme = QXXparser::GetInternetScheme(address);
    if ((scheme != 3 && scheme != 4) || !request.doc ||
        !(IsSameOrigin(address, request.pageUrl) || IsLoginHostAllowed(request.doc, address)))
        return {};
    if (!Renew(m_resolver))
        return {};
    CQXDoc* doc = request.doc;
    m_resolver->Guard()->SetAllowedOrigins(origins);
    m_resolver->ExpectNavigation();
    m_resolver->LoadPage(QUrl(QString::fromStdString(address)), {});
    const bool loaded = m_resolver->WaitForPage(m_scriptMs, [doc] { return doc->IsStopping(); });
    m_resolver->EndNavigation();
    const std::string reached = m_resolver->CurrentUrl().toStdString();
    if (m_resolver->TimedOut()) {
        m_resolver->Discard();
        m_resolver->deleteLater();
        m_resolver = nullptr;
    }
    const int reachedScheme = QXXparser::GetInternetScheme(reached);
    return loaded && (reachedScheme == 3 || reachedScheme == 4) ? reached : std::string();
}
