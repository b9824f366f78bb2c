#include "webengine/QXParserPage.h"

#include "webengine/QXDomScripts.h"
#include "webengine/QXRequestGuard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

namespace {

// A window a page opened: its first navigation is recorded, then it goes.
class PopupCatcher : public QWebEnginePage {
public:
    PopupCatcher(QWebEngineProfile* profile, std::function<void(const QUrl&)> record, QObject* parent)
        : QWebEnginePage(profile, parent), m_record(std::move(record)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_record) {
            m_record(url);
            m_record = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl&)> m_record;
};

// Runs a nested event loop until done() holds, stop() holds or ms passed.
bool WaitUntil(const std::function<bool()>& done, int ms, const std::function<bool()>& stop)
{
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || (stop && stop()))
            loop.quit();
    });
    if (done())
        return true;
    limit.start(ms);
    poll.start(5);
    loop.exec();
    return done();
}

} // namespace

QXParserPage::QXParserPage(QWebEngineProfile* profile, QXRequestGuard* guard, QObject* parent)
    : QWebEnginePage(profile, parent), m_guard(guard)
{
    setUrlRequestInterceptor(guard);
    QWebEngineScript s;
    s.setName(QStringLiteral("qx-guard"));
    s.setSourceCode(QXGuardScript());
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    scripts().insert(s);
    // Visible to the page, so its timers are not held back as in a
    // background tab.
    setVisible(true);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) { m_loaded = true; });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int) {
                if (status != NormalTerminationStatus)
                    m_dead = true;
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature f) { setFeaturePermission(origin, f, PermissionDeniedByUser); });
}

void QXParserPage::LoadPage(const QUrl& url, const QByteArray& bytes)
{
    m_loaded = false;
    m_late.clear();
    m_allowNext = true;
    if (!bytes.isEmpty() && bytes.size() <= kMaxDirectBytes) {
        QString mime = QStringLiteral("text/html");
        // Without a declared character set the bytes are read as UTF-8.
        if (!bytes.left(2048).toLower().contains("charset"))
            mime += QStringLiteral(";charset=UTF-8");
        setContent(bytes, mime, url);
    } else {
        setUrl(url);
    }
}

bool QXParserPage::WaitForPage(int ms, const std::function<bool()>& stop)
{
    if (!WaitUntil([this] { return m_loaded || m_dead; }, ms, stop) && !(stop && stop()))
        m_timedOut = true;
    return m_loaded && !m_dead;
}

void QXParserPage::Discard()
{
    setVisible(false);
    setLifecycleState(LifecycleState::Discarded);
}

QVariant QXParserPage::RunScript(const QString& script, int ms, const std::function<bool()>& stop)
{
    if (m_dead)
        return {};
    struct Result { bool done = false; QVariant value; };
    auto r = std::make_shared<Result>();
    runJavaScript(script, QWebEngineScript::MainWorld, [r](const QVariant& v) {
        r->value = v;
        r->done = true;
    });
    if (!WaitUntil([&] { return r->done || m_dead; }, ms, stop) && !(stop && stop()))
        m_timedOut = true;
    return r->done ? r->value : QVariant();
}

void QXParserPage::Settle(int ms, const std::function<bool()>& stop)
{
    const QVariant first = RunScript(QXSettleScript(), ms, stop);
    if (!first.isValid() || first.toInt() < 0)
        return;
    const int start = first.toInt();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(stop && stop())) {
        const QVariant now = RunScript(QStringLiteral("window.__qxState ? window.__qxState.settled : -1"),
                                       ms, stop);
        if (!now.isValid() || now.toInt() != start)
            return;
    }
}

QStringList QXParserPage::TakeLateLinks()
{
    QStringList out;
    out.swap(m_late);
    return out;
}

void QXParserPage::ExpectNavigation()
{
    m_loaded = false;
    m_allowNext = true;
    m_followRedirects = true;
}

bool QXParserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && m_followRedirects && type == NavigationTypeRedirect)
        return true;
    if (isMainFrame && m_allowNext) {
        m_allowNext = false;
        return true;
    }
    Record(url);
    return false;
}

QWebEnginePage* QXParserPage::createWindow(WebWindowType)
{
    return new PopupCatcher(profile(), [this](const QUrl& u) { Record(u); }, this);
}

void QXParserPage::Record(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    if (s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("ftp"))
        m_late.append(url.toString(QUrl::FullyEncoded));
}
