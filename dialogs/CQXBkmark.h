#pragma once
// Finds and reads the bookmarks other browsers keep on this system:
//   "favorites" (source 1): Chromium's and Chrome's "Bookmarks" JSON files
//     of their default profiles below the configuration folder;
//   "Netscape bookmarks" (source 0): a Firefox profile of profiles.ini, its
//     places.sqlite read from a private copy (Firefox keeps it locked) with
//     read-only SQLite and fixed statements;
//   an exported bookmark file (HTML, source 2);
//   a folder tree of shortcut files (".url", ".desktop").
// The parsers give every folder, also an empty one, with the titles as
// written; the store readers of the import dialog tidy that tree (folders
// without a link go), the Browser's bookmarks menu makes its names safe.
// Only http, https and ftp links are kept.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct QXBookmarkItem {
    QString title;
    QString url;                           // empty for a folder
    std::vector<QXBookmarkItem> children;  // a folder's entries, in order
    bool IsFolder() const { return url.isEmpty(); }
};

class CQXBkmark {
public:
    // Picks one of several profile names, starting at index 0: the index,
    // or -1 when the user cancels.
    using ProfileChooser = std::function<int(const QStringList& names)>;

    // home: the folder searched (the user's home when empty); the
    // configuration folder is $XDG_CONFIG_HOME for the real home.
    explicit CQXBkmark(QString home = {});

    bool FindIEFavorites();
    // With ask and two or more profiles, chooser picks (cancel: false);
    // without ask the profile profiles.ini marks as default, else the first.
    bool FindNetscapeBookmarks(bool ask, const ProfileChooser& chooser = {});
    // The tree of the found source (each found browser its own folder when
    // there are several); false when nothing could be read.
    bool LoadIEFavorites(QXBookmarkItem& root);
    bool LoadNetscapeBookmarks(QXBookmarkItem& root);

    const QStringList& SourcePaths() const { return m_sources; }
    const QString& ProfileName() const { return m_profile; }

    // Readers of the single stores, tidied (tests drive them with fixtures).
    static bool ReadChromiumJson(const QString& path, QXBookmarkItem& root);
    static bool ReadPlacesSqlite(const QString& path, QXBookmarkItem& root, QString* error = nullptr);
    static bool ReadBookmarkHtml(const QString& path, QXBookmarkItem& root);

    // Parsers of a store's bytes: the whole tree. A Chromium file that is
    // no JSON object with "roots" gives false and an empty tree.
    static bool ParseChromiumJson(const QByteArray& json, QXBookmarkItem& root);
    static QXBookmarkItem ParseBookmarkHtml(const QByteArray& html);
    // The address of a shortcut file's text (".url" or ".desktop"), any
    // scheme; empty when it has none.
    static QString ShortcutUrl(const QByteArray& text);
    // A folder of shortcut files and its subfolders, named by the folder.
    static QXBookmarkItem ReadShortcutFolder(const QString& folder, int depthLimit = 32);

    // For the Browser's bookmarks menu: the bookmark files found below home
    // (Chromium-family JSON files first, then exported HTML files of Firefox
    // profiles), and one file read by its kind, titled by its folder, with
    // safe names.
    static QStringList FindBookmarkFiles(const QString& home);
    static QXBookmarkItem LoadFile(const QString& path);

    // Folders without a link go; a link without a title is named by its address.
    static void Tidy(QXBookmarkItem& tree);
    // Characters a file name cannot hold become '$', a tab a blank; blanks
    // at the end and white space at the start go.
    static QString SanitizeName(const QString& name);
    static void SanitizeNames(QXBookmarkItem& tree);
    // The links of a tree, depth first.
    static std::vector<QXBookmarkItem> Links(const QXBookmarkItem& tree);
    // Profiles of a Firefox profiles.ini: names, their folders, and the index
    // of the default one (-1 when none is marked).
    static int ReadProfilesIni(const QString& iniPath, QStringList& names, QStringList& folders);
    static int CountLinks(const QXBookmarkItem& tree);

private:
    QString m_home;
    QString m_config;
    QStringList m_sources;
    QStringList m_sourceNames;
    QString m_profile;
};
