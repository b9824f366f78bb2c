/*
 * Answers for every request of a page whether it may go out; interceptRequest blocks what Allows
 * refuses. The mode is fixed at construction: Parser checks the resource type and then the origin
 * list, View checks local folders, the one extra file and the offline switch. The setters replace
 * these limits under the same lock that Allows holds while reading them, so they may change while
 * pages load.
 */
#include "browser/QXRequestGuard.h"

#include "engine/CQXInet.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsTextuallyBelow(const QString& p, QString f)
{
    if (p == f)
        return true;
    // The closing slash makes the match end at a folder name: /data/site2/a is not below
    // /data/site, though the bare text begins alike.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return p.startsWith(f);
}

} // namespace

QXRequestGuard::QXRequestGuard(Mode mode, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_mode(mode)
{
}

QString QXRequestGuard::OriginOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!IsWebScheme(scheme) || url.host().isEmpty())
        return {};
    // Filling in the default port makes an https address without one equal to the same address
    // with :443.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

bool QXRequestGuard::IsWebAddress(const QUrl& url)
{
    // Counts ftp as a web address, unlike IsWebScheme, so Allows still refuses ftp in both modes.
    const QString scheme = url.scheme().toLower();
    return IsWebScheme(scheme) || scheme == QLatin1String("ftp");
}

void QXRequestGuard::SetAllowedOrigins(const QList<QUrl>& addresses)
{
    // Built before the lock is taken, to hold it only for the swap. Addresses without a web origin
    // are dropped; an empty list leaves the parser page only data, blob and about.
    QSet<QString> origins;
    for (const QUrl& u : addresses)
        if (const QString o = OriginOf(u); !o.isEmpty())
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
    // Holds a single file, so a new call replaces the last one. It is stored in the cleaned form
    // that AllowsLocal compares with.
    m_localFile = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool QXRequestGuard::IsBelow(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo file(path), dir(folder);
    if (!IsTextuallyBelow(QDir::cleanPath(file.absoluteFilePath()), QDir::cleanPath(dir.absoluteFilePath())))
        return false;
    // A link inside the folder must not lead out of it.
    const QString real = file.canonicalFilePath();
    // A path that does not exist has no canonical form and is judged by its text alone.
    return real.isEmpty() || IsTextuallyBelow(real, dir.canonicalFilePath());
}

bool QXRequestGuard::AllowsLocal(const QString& path) const
{
    // Reads the roots without locking: the caller must already hold m_lock, which is not
    // recursive, so taking it here would deadlock. An empty root matches nothing.
    if (IsBelow(path, m_localRoot) || (!m_ownRoot.isEmpty() && IsBelow(path, m_ownRoot)))
        return true;
    return !m_localFile.isEmpty() && QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == m_localFile;
}

bool QXRequestGuard::Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) const
{
    const QString scheme = url.scheme().toLower();
    // These carry or make their content without a network request, so they pass in both modes.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return true;
    std::lock_guard<std::mutex> g(m_lock);
    if (m_mode == Mode::View) {
        // Internal error addresses are answered by the view, never fetched.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 &&
            url.path().startsWith(QLatin1String("/_qxerror/"), Qt::CaseInsensitive))
            return false;
        // A file URL with a host names another machine's share and is refused before any folder is
        // compared.
        if (scheme == QLatin1String("file"))
            return url.host().isEmpty() && AllowsLocal(url.toLocalFile());
        return IsWebScheme(scheme) && !CQXInet::IsWorkOffline();
    }
    // Parser mode only; images, style sheets, subframes and the like stop here even when their
    // origin is listed.
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        break;
    default:
        return false;
    }
    const QString origin = OriginOf(url);
    return !origin.isEmpty() && m_origins.contains(origin);
}

void QXRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl(), info.resourceType()))
        info.block(true);
}
