#pragma once
// A small Firefox bookmark store (places.sqlite) written by the test:
//   Bookmarks Menu: folder "News" (News Site, a bookmarklet, a separator),
//                   link "Example";
//   Bookmarks Toolbar: an untitled ftp link;
//   tags: "travel" (left out by readers); Other Bookmarks: empty.
// With holdLock the store stays open like a running Firefox holds it: WAL
// mode, exclusive lock, nothing checkpointed, so the rows live in the -wal
// file only.
#include "support/TestSupport.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qxtest {

class PlacesFixture {
public:
    PlacesFixture(const std::string& path, bool holdLock, const std::string& menuLinkTitle = "Example") {
        sqlite3_open(path.c_str(), &db_);
        if (holdLock)
            Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA locking_mode=EXCLUSIVE;");
        Exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
             "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
             " parent INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT);"
             "INSERT INTO moz_places VALUES (1, 'http://news.example/', 'News'),"
             " (2, 'https://www.example.org/', 'Ex'), (3, 'ftp://files.example/', NULL),"
             " (4, 'javascript:void(0)', NULL), (5, 'https://trip.example/', NULL);"
             "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
             " (2, 2, NULL, 1, 0, 'menu', 'menu________'), (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'),"
             " (4, 2, NULL, 1, 2, 'tags', 'tags________'), (5, 2, NULL, 1, 3, 'unfiled', 'unfiled_____'),"
             " (7, 2, NULL, 2, 0, 'News', 'aaaaaaaaaaa1'), (8, 1, 2, 2, 1, 'MENULINK', 'aaaaaaaaaaa2'),"
             " (9, 1, 1, 7, 0, 'News Site', 'aaaaaaaaaaa3'), (10, 1, 4, 7, 1, 'Bookmarklet', 'aaaaaaaaaaa4'),"
             " (11, 3, NULL, 7, 2, NULL, 'aaaaaaaaaaa5'), (12, 1, 3, 3, 0, NULL, 'aaaaaaaaaaa6'),"
             " (13, 2, NULL, 4, 0, 'travel', 'aaaaaaaaaaa7'), (14, 1, 5, 13, 0, NULL, 'aaaaaaaaaaa8');");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE moz_bookmarks SET title = ? WHERE id = 8", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, menuLinkTitle.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        if (!holdLock)
            Close();
    }
    ~PlacesFixture() { Close(); }
    PlacesFixture(const PlacesFixture&) = delete;
    PlacesFixture& operator=(const PlacesFixture&) = delete;
    void Close() {
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    sqlite3* db_ = nullptr;
};

// A home folder with Chromium's and Chrome's bookmarks and Firefox's
// profiles.ini naming "default" (store titles its menu link "First"),
// "work" (the install's default, "Second") and one without a store.
class BookmarkHome {
public:
    BookmarkHome() {
        namespace fs = std::filesystem;
        const fs::path fixtures = fs::path(QX_SOURCE_DIR) / "tests/dialogs/fixtures/bookmarks";
        const fs::path h = dir_.str();
        for (const char* browser : {".config/chromium/Default", ".config/google-chrome/Default"}) {
            fs::create_directories(h / browser);
            fs::copy_file(fixtures / "Bookmarks", h / browser / "Bookmarks");
        }
        const fs::path ff = h / ".mozilla/firefox";
        fs::create_directories(ff / "Profiles/first.default");
        fs::create_directories(ff / "Profiles/second.work");
        fs::copy_file(fixtures / "profiles.ini", ff / "profiles.ini");
        first_ = std::make_unique<PlacesFixture>((ff / "Profiles/first.default/places.sqlite").string(), false, "First");
        second_ = std::make_unique<PlacesFixture>((ff / "Profiles/second.work/places.sqlite").string(), false, "Second");
    }
    std::string str() const { return dir_.str(); }

private:
    TempDir dir_;
    std::unique_ptr<PlacesFixture> first_, second_;
};

} // namespace qxtest
