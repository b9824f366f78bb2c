/*
 * Turns a bookmark, an Internet shortcut or a local page into one address for the caller. The menu
 * functions build the import menu, enable its entries and return the chosen command, which
 * RunImportCommand sends to a browser's bookmarks or to a file dialog. Picking from bookmarks ends
 * in RunImportDialog, and local files are sorted by kind in ImportLocalFile. These address-filling
 * functions return false and leave address alone when nothing was chosen. QXImportAddress is a
 * separate way in that returns the address itself, empty for none.
 */
#include "dialogs/QXImport.h"

#include "dialogs/CQXBkmark.h"
#include "dialogs/CQXImportDlg.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

namespace {

// Reads at most limit bytes; a file that can't be opened gives the same empty text as an empty
// one.
QString ReadText(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(limit));
}

} // namespace

std::vector<std::pair<std::string, std::string>> QXParseBookmarks(std::string_view html)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The length is passed along because a string_view need not end in a null character.
    const QXBookmarkItem tree =
        CQXBkmark::ParseBookmarkHtml(QByteArray(html.data(), static_cast<qsizetype>(html.size())));
    for (const QXBookmarkItem& link : CQXBkmark::Links(tree))
        out.emplace_back(link.title.toStdString(), link.url.toStdString());
    return out;
}

std::string QXParseShortcut(std::string_view text)
{
    return CQXBkmark::ShortcutUrl(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// Source 2 returns the picked page's path, 1 the URL inside a shortcut, and other values one link
// of a bookmark file. These numbers differ from RunImportDialog's, where 2 is a bookmark file.
std::string QXImportAddress(int source, QWidget* parent)
{
    constexpr qint64 kLimit = 16 << 20;
    if (source == 2) {
        const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Open"), QString(),
                                                          QObject::tr("Web pages (*.htm *.html);;All Files (*)"));
        return path.toStdString();
    }
    if (source == 1) {
        const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Import Favorite"), QString(),
                                                          QObject::tr("Internet shortcuts (*.url *.desktop)"));
        return path.isEmpty() ? std::string() : QXParseShortcut(ReadText(path, kLimit).toStdString());
    }
    const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Import Bookmarks"), QString(),
                                                      QObject::tr("Bookmark files (*.htm *.html)"));
    if (path.isEmpty())
        return {};
    const auto links = QXParseBookmarks(ReadText(path, kLimit).toStdString());
    if (links.empty())
        return {};
    QStringList items;
    // Items are added in the order of links, so a row's index is also the link's index.
    for (const auto& [title, url] : links)
        items << QString::fromStdString(title.empty() ? url : title + "  -  " + url);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QObject::tr("Import Bookmarks"),
                                                 QObject::tr("Bookmark:"), items, 0, false, &ok);
    if (!ok)
        return {};
    // getItem returns text, not a row. Two entries with the same title and URL both resolve to the
    // first, which has the same URL.
    const int i = static_cast<int>(items.indexOf(chosen));
    return i >= 0 ? links[static_cast<std::size_t>(i)].second : std::string();
}

void BuildImportMenu(QMenu& menu)
{
    // Clearing allows the same menu to be built again. The command in each action's data is what
    // the enabling and tracking functions below go by.
    menu.clear();
    menu.addAction(QObject::tr("Internet Explorer Favorites"))->setData(QX_IMPORT_FAVORITES);
    menu.addAction(QObject::tr("Netscape Bookmarks"))->setData(QX_IMPORT_NETSCAPE);
    menu.addSeparator();
    menu.addAction(QObject::tr("Local Files..."))->setData(QX_IMPORT_LOCAL);
}

void EnableImportMenuItems(QMenu& menu, const QString& home)
{
    CQXBkmark bookmarks(home);
    const bool favorites = bookmarks.FindIEFavorites();
    const bool netscape = bookmarks.FindNetscapeBookmarks(false);
    // Only the two bookmark entries depend on what was found; the local files entry keeps its
    // state.
    for (QAction* a : menu.actions()) {
        if (a->data().toInt() == QX_IMPORT_FAVORITES)
            a->setEnabled(favorites);
        else if (a->data().toInt() == QX_IMPORT_NETSCAPE)
            a->setEnabled(netscape);
    }
}

int TrackMenuAtCursor(QWidget*, QMenu& menu)
{
    // Checked just before the menu opens, so the entries match the bookmarks present now. Closing
    // the menu without a choice gives 0.
    EnableImportMenuItems(menu);
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

namespace {
bool RunImportDialog(QWidget* parent, QString& address, int source, const QString& home, const QString& file)
{
    CQXImportDlg dlg(parent);
    dlg.m_source = source;
    dlg.m_home = home;
    dlg.m_file = file;
    // address is written only after acceptance, so a cancelled dialog keeps the caller's text.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    address = dlg.m_address;
    return true;
}
} // namespace

bool ImportFromIEFavorites(QWidget* parent, QString& address, const QString& home)
{
    return RunImportDialog(parent, address, 1, home, {});
}

bool ImportFromNetscapeBookmarks(QWidget* parent, QString& address, const QString& home)
{
    return RunImportDialog(parent, address, 0, home, {});
}

bool ImportLocalFile(const QString& path, QWidget* parent, QString& address)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Shortcuts are told by suffix, in upper or lower case, and bookmark files by content, since
    // they share .htm and .html with ordinary pages.
    if (suffix == QLatin1String("url") || suffix == QLatin1String("desktop")) {
        const std::string url = QXParseShortcut(ReadText(path, 1 << 20).toStdString());
        // A shortcut without a URL fails rather than passing its own path on as the address.
        if (url.empty())
            return false;
        address = QString::fromStdString(url);
        return true;
    }
    QFile f(path);
    // The first 256 bytes are enough for the marker; trimming and upper-casing let leading blanks
    // and a lower-case doctype match.
    if (f.open(QIODevice::ReadOnly) && f.read(256).trimmed().toUpper().startsWith("<!DOCTYPE NETSCAPE-BOOKMARK-FILE"))
        return RunImportDialog(parent, address, 2, {}, path);
    address = QFileInfo(path).absoluteFilePath();
    return true;
}

bool BrowseLocalWebFile(QWidget* parent, QString& address)
{
    const QString path = QFileDialog::getOpenFileName(
        parent, QObject::tr("Open"), QString(),
        QObject::tr("Web Files (*.htm *.html *.shtml *.asp);;Bookmark files and shortcuts (*.htm *.html *.url "
                    "*.desktop);;All Files (*)"));
    // The file test belongs here because ImportLocalFile hands back an ordinary path without
    // checking that it exists.
    return !path.isEmpty() && QFileInfo(path).isFile() && ImportLocalFile(path, parent, address);
}

bool RunImportCommand(int command, QWidget* parent, QString& address)
{
    switch (command) {
    case QX_IMPORT_FAVORITES: return ImportFromIEFavorites(parent, address);
    case QX_IMPORT_NETSCAPE: return ImportFromNetscapeBookmarks(parent, address);
    case QX_IMPORT_LOCAL: return BrowseLocalWebFile(parent, address);
    default: return false;
    }
}
