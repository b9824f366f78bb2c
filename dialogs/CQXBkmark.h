#pragma once
// Finds and reads the bookmarks other browsers keep on this system:
//   "favorites" (source 1): Chromium's and Chrome's "Bookmarks" JSON files
//     of their default profiles below the configuration folder;
//   "Netscape bookmarks" (source 0): a Firefox profile of profiles.ini, its
//     places.sqlite read from a private copy (Firefox keeps it locked) with
//     read-only SQLite and fixed statements;
//   an exported bookmark file (HTML, source 2).
// Only http, https and ftp links are kept; folders without one are left out.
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

    // Readers of the single stores (tests drive them with fixtures).
    static bool ReadChromiumJson(const QString& path, QXBookmarkItem& root);
    static bool ReadPlacesSqlite(const QString& path, QXBookmarkItem& root, QString* error = nullptr);
    static bool ReadBookmarkHtml(const QString& path, QXBookmarkItem& root);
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
