#include "webengine/QXRequestGuard.h"

#include "browser/QXBrowserAddress.h"
#include "engine/CQXInet.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}


} // namespace

QXRequestGuard::QXRequestGuard(Mode mode, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_mode(mode)
{
}

void QXRequestGuard::SetAllowedOrigins(const QList<QUrl>& addresses)
{
    QSet<QString> origins;
    for (const QUrl& u : addresses)
        if (const QString o = QXBrowserAddress::OriginOf(u); !o.isEmpty())
            origins.insert(o);
    std::lock_guard<std::mutex> g(m_lock);
    m_origins = std::move(origins);
}

void QXRequestGuard::SetLocalRoot(const QString& folder)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_localRoot = folder;
}

void QXRequestGuard::SetOwnPagesRoot(const QString& folder)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_ownRoot = folder;
}

void QXRequestGuard::AllowLocalFile(const QString& path)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_localFile = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool QXRequestGuard::AllowsLocal(const QString& path) const
{
    if (QXBrowserAddress::IsBelow(path, m_localRoot) ||
        (!m_ownRoot.isEmpty() && QXBrowserAddress::IsBelow(path, m_ownRoot)))
        return true;
    return !m_localFile.isEmpty() && QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == m_localFile;
}

bool QXRequestGuard::Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return true;
    std::lock_guard<std::mutex> g(m_lock);
    if (m_mode == Mode::View) {
        // Internal error addresses are answered by the view, never fetched.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 &&
            url.path().startsWith(QLatin1String("/_qxerror/"), Qt::CaseInsensitive))
            return false;
        if (scheme == QLatin1String("file"))
            return url.host().isEmpty() && AllowsLocal(url.toLocalFile());
        return IsWebScheme(scheme) && !CQXInet::IsWorkOffline();
    }
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        break;
    default:
        return false;
    }
    const QString origin = QXBrowserAddress::OriginOf(url);
    return !origin.isEmpty() && m_origins.contains(origin);
}

void QXRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl(), info.resourceType()))
        info.block(true);
}
