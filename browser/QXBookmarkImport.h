#pragma once
// Reads the bookmarks other browsers keep into one tree of folders and
// links: a bookmark file in the Netscape HTML format (what Firefox and
// Chromium export), Chromium's own "Bookmarks" file (JSON), and a folder
// tree of Internet shortcut files (".url"). Finders look in the usual
// places below the home folder. Only http, https and ftp links are kept.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct QXBookmark {
    QString title;
    QString url;                       // empty for a folder
    std::vector<QXBookmark> children;  // a folder's entries, in order
    bool IsFolder() const { return url.isEmpty(); }
};

class QXBookmarkImport {
public:
    static QXBookmark ParseNetscapeHtml(const QByteArray& html);
    static QXBookmark ParseChromiumJson(const QByteArray& json);
    static QXBookmark ReadShortcutFolder(const QString& folder, int depthLimit = 32);
    // The address of a ".url" file's text; empty when it has none.
    static QString ShortcutUrl(const QByteArray& text);

    // Bookmark files found below home: Chromium-family JSON files first,
    // then Netscape HTML files of Firefox profiles.
    static QStringList FindBookmarkFiles(const QString& home);
    // Reads one found file by its kind (JSON or HTML).
    static QXBookmark LoadFile(const QString& path);

    // Characters a file name cannot hold become '$', a tab a blank; blanks
    // at the end and white space at the start go.
    static QString SanitizeName(const QString& name);
    static int CountLinks(const QXBookmark& tree);
};
