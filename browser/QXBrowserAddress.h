#pragma once
// Address handling of the Browser view, without widgets: what a typed
// address opens, what the address box shows for an address, and whether a
// local file may be opened.
#include <QString>
#include <QUrl>

class QXBrowserAddress {
public:
    // The address a typed text opens: a web address with a scheme as it
    // is, "host/path" as http, an absolute local path as a file URL. An
    // empty or unusable text gives an invalid URL.
    static QUrl FromUserText(const QString& text);
    // What the address box shows: empty for the program's internal pages
    // (welcome and offline error pages, blank pages), the address otherwise.
    static QString DisplayText(const QUrl& url, const QString& welcomePath);
    // The command anchor ("qx_create", "qx_download", "qx_browse") when the
    // view went from the welcome page to that anchor of the same page;
    // empty otherwise (another page, another file, another anchor).
    static QString WelcomeCommandAnchor(const QUrl& from, const QUrl& to, const QString& welcomePath);
    // Whether url is one of the program's internal offline error addresses.
    static bool IsErrorAddress(const QUrl& url);
    // The node address an internal error address stands for.
    static QString AddressOfErrorUrl(const QUrl& url);
    // The internal error address for a node address.
    static QUrl ErrorUrlFor(const QString& address);
    // Whether path lies at or below folder once "." and ".." are resolved,
    // and, for a path that exists, once symbolic links are resolved too.
    static bool IsBelow(const QString& path, const QString& folder);
    // "scheme://host:port" of a web address (the port filled in); empty for
    // anything else.
    static QString OriginOf(const QUrl& url);
    static bool IsWebAddress(const QUrl& url);
};
