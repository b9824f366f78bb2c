#include "browser/QXRequestGuard.h"

#include <QDir>
#include <QFileInfo>

QXRequestGuard::QXRequestGuard(Mode mode, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_mode(mode)
{
}

void QXRequestGuard::SetAllowedHosts(const QSet<QString>& hosts)
{
    QSet<QString> lower;
    for (const QString& h : hosts)
        lower.insert(h.toLower());
    std::lock_guard<std::mutex> g(m_lock);
    m_hosts = std::move(lower);
}

void QXRequestGuard::SetLocalRoot(const QString& folder)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_localRoot = folder;
}

void QXRequestGuard::AllowLocalFile(const QString& path)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_localFile = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool QXRequestGuard::IsBelow(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (p == f)
        return true;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return p.startsWith(f);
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
            return IsBelow(url.toLocalFile(), m_localRoot) ||
                   (!m_ownRoot.isEmpty() && IsBelow(url.toLocalFile(), m_ownRoot)) ||
                   (!m_localFile.isEmpty() &&
                    QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath()) == m_localFile);
        return scheme == QLatin1String("http") || scheme == QLatin1String("https");
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        break;
    default:
        return false;
    }
    return m_hosts.contains(url.host().toLower());
}

void QXRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl(), info.resourceType()))
        info.block(true);
}

void QXRequestGuard::SetOwnPagesRoot(const QString& folder)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_ownRoot = folder;
}
