/*
 * Converts and classifies addresses for a browser view: typed text to a URL, a URL to address-box
 * text, and a project address to its offline error address and back. It also recognises command
 * links of the welcome page, builds comparable origins and tests whether a path lies below a
 * folder. The functions keep no state; an empty result means that the input does not qualify. The
 * error functions share one marker, placed directly after the scheme.
 */
#include "browser/QXBrowserAddress.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kErrorMarker = QStringLiteral("localhost/_qxerror/");

bool IsWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The slash added to the folder makes the match end at a path boundary: "/a/bc" is not below
// "/a/b", while "/a/b" itself counts as below.
bool IsTextuallyBelow(const QString& p, QString f)
{
    if (p == f)
        return true;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return p.startsWith(f);
}
} // namespace

QUrl QXBrowserAddress::FromUserText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char('\n')))
        return {};
    if (t.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(t));
    const QUrl direct(t);
    const QString scheme = direct.scheme().toLower();
    if (direct.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("file") || scheme == QLatin1String("ftp")))
        return direct;
    // Blanks are refused only here, after the scheme test, so a full address that contains a blank
    // can still pass.
    if (t.contains(QLatin1Char(' ')))
        return {};
    const QUrl guessed(QStringLiteral("http://") + t, QUrl::StrictMode);
    if (!guessed.isValid() || guessed.host().isEmpty())
        return {};
    return guessed;
}

// Gives an empty text for pages that have no address worth showing. The welcome page is compared
// by cleaned file path, so it stays hidden with an anchor as well.
QString QXBrowserAddress::DisplayText(const QUrl& url, const QString& welcomePath)
{
    if (url.isEmpty() || url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data") ||
        IsErrorAddress(url))
        return {};
    if (url.isLocalFile() && !welcomePath.isEmpty() &&
        QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(welcomePath))
        return {};
    return url.toDisplayString(QUrl::RemovePassword);
}

bool QXBrowserAddress::IsErrorAddress(const QUrl& url)
{
    return url.toString().contains(kErrorMarker, Qt::CaseInsensitive);
}

// Undoes ErrorUrlFor by cutting out the first marker; an address without one comes back unchanged.
QString QXBrowserAddress::AddressOfErrorUrl(const QUrl& url)
{
    QString s = url.toString();
    const int at = static_cast<int>(s.indexOf(kErrorMarker, 0, Qt::CaseInsensitive));
    if (at < 0)
        return s;
    s.remove(at, kErrorMarker.size());
    return s;
}

QUrl QXBrowserAddress::ErrorUrlFor(const QString& address)
{
    const int sep = static_cast<int>(address.indexOf(QStringLiteral("://")));
    if (sep < 0)
        return QUrl(QStringLiteral("http://") + kErrorMarker + address);
    // With "http" sep is 4, so left(7) keeps the scheme and its slashes, and the marker goes in
    // before the original host.
    return QUrl(address.left(sep + 3) + kErrorMarker + address.mid(sep + 3));
}

QString QXBrowserAddress::WelcomeCommandAnchor(const QUrl& from, const QUrl& to,
                                               const QString& welcomePath)
{
    if (welcomePath.isEmpty() || !from.isLocalFile() || !to.isLocalFile())
        return QString();
    const QString page = QDir::cleanPath(welcomePath);
    if (QDir::cleanPath(from.toLocalFile()) != page || QDir::cleanPath(to.toLocalFile()) != page)
        return QString();
    const QString anchor = to.fragment();
    // An unchanged fragment is no new command, so loading the page again at the same anchor does
    // not repeat it.
    if (anchor == from.fragment())
        return QString();
    for (const char* name : {"qx_create", "qx_download", "qx_browse"})
        if (anchor == QLatin1String(name))
            return anchor;
    return QString();
}

QString QXBrowserAddress::OriginOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!IsWebScheme(scheme) || url.host().isEmpty())
        return {};
    // The default port is written out, so an https address without a port and one that names 443
    // give the same origin.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

// Accepts ftp too, although OriginOf gives no origin for it.
bool QXBrowserAddress::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return IsWebScheme(scheme) || scheme == QLatin1String("ftp");
}

bool QXBrowserAddress::IsBelow(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo file(path), dir(folder);
    if (!IsTextuallyBelow(QDir::cleanPath(file.absoluteFilePath()), QDir::cleanPath(dir.absoluteFilePath())))
        return false;
    // A link inside the folder must not lead out of it.
    const QString real = file.canonicalFilePath();
    // Both sides are resolved, so a folder that is itself reached through a link still matches its
    // files. The canonical path is empty for a file that does not exist; then the text comparison
    // above decides alone.
    return real.isEmpty() || IsTextuallyBelow(real, dir.canonicalFilePath());
}
