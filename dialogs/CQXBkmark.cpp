/*
 * Turns the bookmarks held by Chromium-type browsers, Firefox, exported HTML pages and shortcut
 * files into one kind of tree of QXBookmarkItem. An object is used in two steps: a Find call fills
 * the shared source list, then the matching Load call reads it, so one Find replaces what the
 * other found. The static parsers keep empty folders; the Read functions around the JSON and HTML
 * parsers run Tidy afterwards, while LoadFile cleans the names instead. Reading is bounded by file
 * size, nesting depth and row count, and links must pass IsKeptUrl to enter a tree.
 */
#include "dialogs/CQXBkmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <iterator>
#include <map>
#include <set>

namespace {

// 64 << 20 is 67108864 bytes, or 64 MiB; a file of exactly this size is still read.
constexpr qint64 kMaxFileBytes = 64 << 20;
// Bounds the recursion through JSON nodes and database folders, and the nesting of named lists in
// HTML.
constexpr int kMaxDepth = 64;
constexpr int kMaxPlacesRows = 1000000;

// An empty address fails this test too, which matters because an item with an empty url counts as
// a folder.
bool IsKeptUrl(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}

// A file that cannot be opened and one above the limit both give ok = false and no bytes. An empty
// file gives no bytes as well, but with ok = true.
QByteArray ReadLimited(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly) && f.size() <= kMaxFileBytes;
    return *ok ? f.readAll() : QByteArray();
}

// Adds a link, or a folder when it holds at least one link.
void AddChild(QXBookmarkItem& into, QXBookmarkItem&& item)
{
    if (!item.IsFolder() || CQXBkmark::CountLinks(item) > 0)
        into.children.push_back(std::move(item));
}

// Appends the node to into, recursing for folders. A node whose type is not "url" is taken as a
// folder, and it is added even when nothing in it was kept; Tidy removes such folders later.
void ReadChromiumNode(const QJsonObject& node, QXBookmarkItem& into, int depth)
{
    if (depth > kMaxDepth)
        return;
    const QString type = node.value(QLatin1String("type")).toString();
    const QString name = node.value(QLatin1String("name")).toString();
    if (type == QLatin1String("url")) {
        const QString url = node.value(QLatin1String("url")).toString();
        if (IsKeptUrl(url))
            into.children.push_back({name, url, {}});
        return;
    }
    QXBookmarkItem folder{name, {}, {}};
    for (const QJsonValue& child : node.value(QLatin1String("children")).toArray())
        ReadChromiumNode(child.toObject(), folder, depth + 1);
    into.children.push_back(std::move(folder));
}

// The text with its character references replaced: the five XML names and
// numbers (decimal or "#x" hex); others stay as written.
QString DecodeEntities(const QString& s)
{
    static const std::pair<const char*, char> kNames[] = {
        {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"amp", '&'}};
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A reference must end within 10 characters of its "&", so a lone "&" in a title is not
        // paired with a distant semicolon. "&#x1F600;" has its semicolon at distance 9 and is
        // decoded.
        const qsizetype semi = s[i] == QLatin1Char('&') ? s.indexOf(QLatin1Char(';'), i + 1) : -1;
        if (semi < 0 || semi - i > 10) {
            out += s[i];
            continue;
        }
        const QStringView name = QStringView(s).mid(i + 1, semi - i - 1);
        char32_t code = 0;
        for (const auto& [n, c] : kNames)
            if (name == QLatin1String(n))
                code = char32_t(c);
        if (!code && name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            bool ok = false;
            const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, values above the Unicode range and surrogate halves are no characters, so such
            // references stay in the text as written.
            if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                code = char32_t(value);
        }
        if (!code) {
            out += s[i];
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // Continues behind the semicolon, so decoded text is not decoded again: "&amp;lt;" becomes
        // "&lt;" and not "<".
        i = semi;
    }
    return out.simplified();
}

// Text between the end of the tag at pos and the closing tag.
QString ElementText(const QString& html, const QString& lower, qsizetype pos, const QString& close)
{
    const qsizetype start = lower.indexOf(QLatin1Char('>'), pos);
    if (start < 0)
        return {};
    // Without a closing tag the element's text runs to the end of the input.
    const qsizetype end = lower.indexOf(close, start);
    return DecodeEntities(html.mid(start + 1, (end < 0 ? html.size() : end) - start - 1));
}

// name must include the equals sign and the opening quote, as in href=", so that start falls on
// the first character of the value. An attribute that begins after the end of this tag belongs to
// a later one and is not used.
QString AttributeValue(const QString& html, const QString& lower, qsizetype pos, const char* name)
{
    const qsizetype tagEnd = lower.indexOf(QLatin1Char('>'), pos);
    const qsizetype at = lower.indexOf(QLatin1String(name), pos);
    if (at < 0 || (tagEnd >= 0 && at > tagEnd))
        return {};
    const qsizetype start = at + qsizetype(qstrlen(name));
    const qsizetype end = html.indexOf(QLatin1Char('"'), start);
    return end < 0 ? QString() : DecodeEntities(html.mid(start, end - start));
}

struct PlacesRow {
    qint64 id;
    int type;  // 1 link, 2 folder, 3 separator
    QString title;
    QString url;
    QString guid;
};

// Firefox's fixed top folders are recognised by their guid and get a translatable title; other
// rows keep the title stored in the database.
QString RootTitle(const PlacesRow& row)
{
    static const std::pair<const char*, const char*> kRoots[] = {
        {"menu________", "Bookmarks Menu"}, {"toolbar_____", "Bookmarks Toolbar"},
        {"unfiled_____", "Other Bookmarks"}, {"mobile______", "Mobile Bookmarks"}};
    for (const auto& [guid, title] : kRoots)
        if (row.guid == QLatin1String(guid))
            return QObject::tr(title);
    return row.title;
}

// Fills into with the children of parent, in the order of the query. seen holds the ids of the
// folders already entered, so a damaged database in which folders contain each other cannot cause
// endless recursion.
void BuildPlaces(const std::map<qint64, std::vector<PlacesRow>>& byParent, qint64 parent, QXBookmarkItem& into,
                 int depth, std::set<qint64>& seen)
{
    const auto it = byParent.find(parent);
    if (it == byParent.end() || depth > kMaxDepth)
        return;
    for (const PlacesRow& row : it->second) {
        // Separators (type 3) match neither branch and are dropped, as is the folder that holds
        // Firefox's tags.
        if (row.type == 1) {
            if (IsKeptUrl(row.url))
                into.children.push_back({row.title.isEmpty() ? row.url : row.title, row.url, {}});
        } else if (row.type == 2 && row.guid != QLatin1String("tags________") && seen.insert(row.id).second) {
            QXBookmarkItem folder{depth == 0 ? RootTitle(row) : row.title, {}, {}};
            BuildPlaces(byParent, row.id, folder, depth + 1, seen);
            // Added only after the recursion, because AddChild counts the links the folder holds
            // by then.
            AddChild(into, std::move(folder));
        }
    }
}

QString Column(sqlite3_stmt* st, int i)
{
    // The text is fetched before its byte count, since SQLite may convert the value on the first
    // call and the count must describe the converted text. A NULL column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, i)) : QString();
}

// Firefox's folders of profiles.ini: the usual one, then Snap's and Flatpak's.
QStringList FirefoxIniFiles(const QString& home)
{
    QStringList out;
    for (const char* rel : {"/.mozilla/firefox/profiles.ini", "/snap/firefox/common/.mozilla/firefox/profiles.ini",
                            "/.var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini"})
        if (QFileInfo::exists(home + QLatin1String(rel)))
            out << home + QLatin1String(rel);
    return out;
}

} // namespace

CQXBkmark::CQXBkmark(QString home) : m_home(std::move(home))
{
    const bool realHome = m_home.isEmpty();
    if (realHome)
        m_home = QDir::homePath();
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The environment variable counts only for the real home, so a caller that passes its own
    // folder stays inside it: "/tmp/h" gives "/tmp/h/.config". A relative value is ignored as
    // well.
    m_config = realHome && QDir::isAbsolutePath(xdg) ? xdg : m_home + QLatin1String("/.config");
}

// Counts links at any depth. A folder itself adds 0, so the result is 0 exactly when the tree
// holds no link.
int CQXBkmark::CountLinks(const QXBookmarkItem& tree)
{
    int n = tree.IsFolder() ? 0 : 1;
    for (const QXBookmarkItem& c : tree.children)
        n += CountLinks(c);
    return n;
}

// m_sources and m_sourceNames grow together, so an index is valid for both; LoadIEFavorites relies
// on this to title the trees.
bool CQXBkmark::FindIEFavorites()
{
    m_sources.clear();
    m_sourceNames.clear();
    static const std::pair<const char*, const char*> kBrowsers[] = {
        {"/chromium/Default/Bookmarks", "Chromium"}, {"/google-chrome/Default/Bookmarks", "Google Chrome"}};
    for (const auto& [rel, name] : kBrowsers) {
        const QString path = m_config + QLatin1String(rel);
        if (QFileInfo(path).isFile() && QFileInfo(path).isReadable()) {
            m_sources << path;
            m_sourceNames << QLatin1String(name);
        }
    }
    return !m_sources.isEmpty();
}

// Merges the profiles of the found profiles.ini files into one list, leaving out those without a
// places.sqlite. On false, m_sources is empty, so a following load fails too.
bool CQXBkmark::FindNetscapeBookmarks(bool ask, const ProfileChooser& chooser)
{
    m_sources.clear();
    m_profile.clear();
    QStringList names, folders;
    int preferred = -1;
    for (const QString& ini : FirefoxIniFiles(m_home)) {
        QStringList n, f;
        const int def = ReadProfilesIni(ini, n, f);
        for (int i = 0; i < n.size(); ++i) {
            if (!QFileInfo::exists(f[i] + QLatin1String("/places.sqlite")))
                continue;
            // def counts the profiles of this file, preferred those of the merged list. If the
            // first file has two profiles and only the second, its default, holds a database, def
            // is 1 but preferred becomes 0. The first usable default wins over those of later
            // files.
            if (i == def && preferred < 0)
                preferred = int(names.size());
            names << n[i];
            folders << f[i];
        }
    }
    if (names.isEmpty())
        return false;
    int index = preferred >= 0 ? preferred : 0;
    if (ask && names.size() >= 2) {
        index = chooser ? chooser(names) : 0;
        // Covers the -1 of a cancelled choice and any other index outside the list.
        if (index < 0 || index >= names.size())
            return false;
    }
    m_sources << folders[index] + QLatin1String("/places.sqlite");
    m_profile = names[index];
    return true;
}

bool CQXBkmark::LoadIEFavorites(QXBookmarkItem& root)
{
    root = {};
    bool any = false;
    for (int i = 0; i < m_sources.size(); ++i) {
        QXBookmarkItem tree;
        if (!ReadChromiumJson(m_sources[i], tree))
            continue;
        // A readable file counts as success even if it holds no links.
        any = true;
        // The number of files found decides, not the number read: if two were found and one fails
        // to parse, the other still gets its own browser folder.
        if (m_sources.size() == 1) {
            root = std::move(tree);
        } else {
            tree.title = m_sourceNames.value(i);
            AddChild(root, std::move(tree));
        }
    }
    return any;
}

// Needs a successful FindNetscapeBookmarks beforehand; with no source it returns false and leaves
// root empty.
bool CQXBkmark::LoadNetscapeBookmarks(QXBookmarkItem& root)
{
    root = {};
    return !m_sources.isEmpty() && ReadPlacesSqlite(m_sources.first(), root);
}

bool CQXBkmark::ReadChromiumJson(const QString& path, QXBookmarkItem& root)
{
    root = {};
    bool ok = false;
    const QByteArray data = ReadLimited(path, &ok);
    if (!ok || !ParseChromiumJson(data, root))
        return false;
    Tidy(root);
    return true;
}

bool CQXBkmark::ParseChromiumJson(const QByteArray& json, QXBookmarkItem& root)
{
    root = {};
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject roots = doc.object().value(QLatin1String("roots")).toObject();
    // A missing "roots", or one that is not an object, arrives here as an empty object.
    if (roots.isEmpty())
        return false;
    // These three keys fix the order of the top folders; other entries of "roots" are not read.
    for (const char* key : {"bookmark_bar", "other", "synced"}) {
        const QJsonObject node = roots.value(QLatin1String(key)).toObject();
        if (!node.isEmpty())
            ReadChromiumNode(node, root, 1);
    }
    return true;
}

// Loads the rows into memory grouped by parent, closes the database and then builds the tree from
// the groups. root stays empty on failure, and error, if given, receives the reason.
bool CQXBkmark::ReadPlacesSqlite(const QString& path, QXBookmarkItem& root, QString* error)
{
    root = {};
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Firefox holds the file locked and keeps recent changes in its
    // write-ahead log: both are read from a private copy.
    QTemporaryDir copyDir;
    if (!copyDir.isValid())
        return fail(QObject::tr("No temporary folder for a copy of %1").arg(path));
    const QString copy = copyDir.filePath(QStringLiteral("places.sqlite"));
    if (!QFile::copy(path, copy))
        return fail(QObject::tr("Cannot copy %1").arg(path));
    // SQLite looks for the log under the database's own name plus "-wal", so the copy has to keep
    // that pattern.
    if (QFileInfo::exists(path + QLatin1String("-wal")))
        QFile::copy(path + QLatin1String("-wal"), copy + QLatin1String("-wal"));

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle behind, which has to be released too.
        sqlite3_close(db);
        return fail(QObject::tr("Cannot open %1").arg(path));
    }
    // The left join keeps folders and separators, which have no address row. Sorting by position
    // within a parent gives the children their order, and the column numbers used below follow
    // this select list.
    static const char kQuery[] =
        "SELECT b.id, b.parent, b.type, IFNULL(b.title, ''), IFNULL(p.url, ''), IFNULL(b.guid, '') "
        "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close.
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return fail(QObject::tr("%1 holds no bookmarks: %2").arg(path, why));
    }
    std::map<qint64, std::vector<PlacesRow>> byParent;
    qint64 rootId = -1;
    int rows = 0;
    int rc;
    // The counter rises only for a delivered row. Row 1000001 ends the loop unused while rc is
    // still SQLITE_ROW.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW && ++rows <= kMaxPlacesRows) {
        PlacesRow row{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 2), Column(st, 3), Column(st, 4),
                      Column(st, 5)};
        const qint64 parent = sqlite3_column_int64(st, 1);
        // The root row is not filed under a parent; its id is the starting point for BuildPlaces.
        if (parent == 0 || row.guid == QLatin1String("root________"))
            rootId = row.id;
        else
            byParent[parent].push_back(std::move(row));
    }
    const bool complete = rc == SQLITE_DONE;
    // The statement goes first, as sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Stopping at the row limit is not an error: the rows read so far are used. Any other end than
    // SQLITE_DONE means that reading failed.
    if (!complete && rows <= kMaxPlacesRows)
        return fail(QObject::tr("%1 is damaged").arg(path));
    if (rootId < 0)
        return fail(QObject::tr("%1 holds no bookmarks").arg(path));
    // Starting with the root's id keeps a folder that points back to the root from being entered.
    std::set<qint64> seen{rootId};
    BuildPlaces(byParent, rootId, root, 0, seen);
    return true;
}

// Fails only when the file cannot be read within the limit. Readable text without any bookmark
// gives true and an empty root.
bool CQXBkmark::ReadBookmarkHtml(const QString& path, QXBookmarkItem& root)
{
    root = {};
    bool ok = false;
    const QByteArray html = ReadLimited(path, &ok);
    if (!ok)
        return false;
    root = ParseBookmarkHtml(html);
    Tidy(root);
    return true;
}

// Walks from one "<" to the next and keeps the open lists on a stack whose first entry is the
// result. For an outer list holding the heading "News" and an inner list with one link, the inner
// list becomes the folder "News" and the untitled outer one hands it up to the result.
QXBookmarkItem CQXBkmark::ParseBookmarkHtml(const QByteArray& bytes)
{
    const QString html = QString::fromUtf8(bytes);
    const QString lower = html.toLower();
    // Each folder heading names the list that follows it; a list without
    // one (the outer list, or one past the depth limit) adds to its parent.
    std::vector<QXBookmarkItem> stack(1);
    QString pendingFolder;
    bool folderPending = false;
    // Takes the innermost list off the stack and gives it to the one below, so it needs at least
    // two entries. An untitled list passes on its children in place of itself.
    auto close = [&stack] {
        QXBookmarkItem done = std::move(stack.back());
        stack.pop_back();
        if (done.title.isEmpty())
            for (QXBookmarkItem& c : done.children)
                stack.back().children.push_back(std::move(c));
        else
            stack.back().children.push_back(std::move(done));
    };
    for (qsizetype pos = lower.indexOf(QLatin1Char('<')); pos >= 0; pos = lower.indexOf(QLatin1Char('<'), pos + 1)) {
        // Three characters are enough to tell the tags apart. The blank or tab after "a" keeps
        // tags such as "<abbr>" from being taken for links.
        const QStringView tag = QStringView(lower).mid(pos + 1, 3);
        if (tag.startsWith(QLatin1String("h3"))) {
            pendingFolder = ElementText(html, lower, pos, QStringLiteral("</h3"));
            folderPending = true;
        } else if (tag.startsWith(QLatin1String("a ")) || tag.startsWith(QLatin1String("a\t"))) {
            const QString url = AttributeValue(html, lower, pos, "href=\"");
            if (IsKeptUrl(url))
                stack.back().children.push_back({ElementText(html, lower, pos, QStringLiteral("</a")), url, {}});
        } else if (tag.startsWith(QLatin1String("dl"))) {
            const bool named = folderPending && !pendingFolder.isEmpty() && stack.size() <= size_t(kMaxDepth);
            stack.push_back({named ? pendingFolder : QString(), {}, {}});
            // A heading names one list only; the next list without a heading of its own is
            // untitled.
            folderPending = false;
        } else if (tag.startsWith(QLatin1String("/dl")) && stack.size() > 1) {
            close();
        }
    }
    // Lists still open at the end of the input are closed here, so their links are not lost.
    while (stack.size() > 1)
        close();
    return std::move(stack.front());
}

// Returns the first "URL=" line that counts, with the key in any letter case. Lines ahead of the
// first section header count too, because inSection starts as true.
QString CQXBkmark::ShortcutUrl(const QByteArray& text)
{
    // Internet shortcuts keep it in [InternetShortcut], desktop links in
    // [Desktop Entry]; other sections (a .url's [DEFAULT]) are not read.
    bool inSection = true;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also removes the carriage return of files with Windows line ends.
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line.compare("[InternetShortcut]", Qt::CaseInsensitive) == 0 ||
                        line.compare("[Desktop Entry]", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && line.left(4).compare("URL=", Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(line.mid(4)).trimmed();
    }
    return {};
}

QXBookmarkItem CQXBkmark::ReadShortcutFolder(const QString& folder, int depthLimit)
{
    QXBookmarkItem node{QFileInfo(folder).fileName(), {}, {}};
    // At the limit the folder is still returned with its name, but without entries.
    if (depthLimit <= 0)
        return node;
    // Leaving out symbolic links keeps the walk inside the folder and free of loops.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            node.children.push_back(ReadShortcutFolder(e.filePath(), depthLimit - 1));
            continue;
        }
        const QString suffix = e.suffix().toLower();
        if (suffix != QLatin1String("url") && suffix != QLatin1String("desktop"))
            continue;
        bool ok = false;
        const QString url = ShortcutUrl(ReadLimited(e.filePath(), &ok));
        // ok needs no check: a failed read gives empty text, hence an empty address, which is
        // refused here. The title loses just the last suffix, so "a.b.url" becomes "a.b".
        if (IsKeptUrl(url))
            node.children.push_back({e.completeBaseName(), url, {}});
    }
    return node;
}

QStringList CQXBkmark::FindBookmarkFiles(const QString& home)
{
    QStringList found;
    for (const char* browser : {"chromium", "google-chrome", "BraveSoftware/Brave-Browser", "vivaldi"}) {
        const QString p = home + QStringLiteral("/.config/") + QLatin1String(browser) +
                          QStringLiteral("/Default/Bookmarks");
        if (QFileInfo(p).isFile())
            found << p;
    }
    const QDir firefox(home + QStringLiteral("/.mozilla/firefox"));
    // Goes through the profile folders directly, without profiles.ini; a missing Firefox folder
    // gives an empty list.
    for (const QFileInfo& profile : firefox.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString p = profile.filePath() + QStringLiteral("/bookmarks.html");
        if (QFileInfo(p).isFile())
            found << p;
    }
    return found;
}

QXBookmarkItem CQXBkmark::LoadFile(const QString& path)
{
    bool ok = false;
    const QByteArray bytes = ReadLimited(path, &ok);
    QXBookmarkItem tree;
    // The content decides, not the file name: a first character "{" after white space means JSON,
    // anything else is parsed as HTML. An unreadable file ends up as an empty tree that has just
    // its title.
    if (bytes.trimmed().startsWith('{'))
        ParseChromiumJson(bytes, tree);
    else
        tree = ParseBookmarkHtml(bytes);
    SanitizeNames(tree);
    // SanitizeNames leaves the top title alone, so it is cleaned here. ".../Default/Bookmarks" is
    // titled "Default".
    tree.title = SanitizeName(QFileInfo(path).dir().dirName());
    return tree;
}

// Works from the innermost folders outwards and leaves the title of tree itself unchanged.
// Survivors are moved to a new list in their old order.
void CQXBkmark::Tidy(QXBookmarkItem& tree)
{
    std::vector<QXBookmarkItem> kept;
    for (QXBookmarkItem& c : tree.children) {
        if (c.IsFolder()) {
            Tidy(c);
            if (CountLinks(c) == 0)
                continue;
        } else if (c.title.isEmpty()) {
            c.title = c.url;
        }
        kept.push_back(std::move(c));
    }
    tree.children = std::move(kept);
}

// Tabs become blanks before the ends are cut, so a tab at the end goes as well: a name of tab,
// "News/IT", tab becomes "News$IT".
QString CQXBkmark::SanitizeName(const QString& name)
{
    QString s = name;
    for (QChar& c : s) {
        if (QStringLiteral("\\/:?*\"<>|").contains(c))
            c = QLatin1Char('$');
        else if (c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    qsizetype start = 0;
    while (start < s.size() && s[start].isSpace())
        ++start;
    return s.mid(start);
}

void CQXBkmark::SanitizeNames(QXBookmarkItem& tree)
{
    for (QXBookmarkItem& c : tree.children) {
        c.title = SanitizeName(c.title);
        SanitizeNames(c);
    }
}

// Folders disappear and their links take their place in the order. The items are copies, so tree
// stays as it was.
std::vector<QXBookmarkItem> CQXBkmark::Links(const QXBookmarkItem& tree)
{
    std::vector<QXBookmarkItem> out;
    for (const QXBookmarkItem& c : tree.children) {
        if (!c.IsFolder()) {
            out.push_back({c.title, c.url, {}});
            continue;
        }
        std::vector<QXBookmarkItem> inner = Links(c);
        out.insert(out.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
    }
    return out;
}

// names and folders run in parallel, and the returned index applies to both. An unreadable file
// gives -1 and two empty lists.
int CQXBkmark::ReadProfilesIni(const QString& iniPath, QStringList& names, QStringList& folders)
{
    names.clear();
    folders.clear();
    bool ok = false;
    const QString text = QString::fromUtf8(ReadLimited(iniPath, &ok));
    if (!ok)
        return -1;
    const QString base = QFileInfo(iniPath).absolutePath();
    struct Profile { QString name, path; bool relative = true; bool isDefault = false; };
    std::vector<Profile> profiles;
    QString installDefault;
    enum { Other, InProfile, InInstall } section = Other;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Prefixes are compared because a suffix follows, as in "[Profile0]".
            section = line.startsWith(QLatin1String("[Profile"), Qt::CaseInsensitive) ? InProfile
                      : line.startsWith(QLatin1String("[Install"), Qt::CaseInsensitive) ? InInstall : Other;
            if (section == InProfile)
                profiles.emplace_back();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=", lines with nothing before it, and sections that are not used.
        if (eq <= 0 || section == Other)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == InInstall) {
            // With several install sections, the first default that is not empty counts.
            if (key.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 && installDefault.isEmpty())
                installDefault = value;
            continue;
        }
        // There is an entry to refer to, since entering a profile section has just added one.
        Profile& p = profiles.back();
        if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            p.name = value;
        else if (key.compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0)
            p.path = value;
        else if (key.compare(QLatin1String("IsRelative"), Qt::CaseInsensitive) == 0)
            p.relative = value != QLatin1String("0");
        else if (key.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            p.isDefault = value == QLatin1String("1");
    }
    int byFlag = -1, byInstall = -1;
    for (const Profile& p : profiles) {
        if (p.path.isEmpty())
            continue;
        // The index is the size of names before the append, because profiles without a path are
        // left out. With one such profile, then A, then B marked as default, B gets 1 and not its
        // position 2.
        if (!installDefault.isEmpty() && p.path == installDefault)
            byInstall = int(names.size());
        if (p.isDefault && byFlag < 0)
            byFlag = int(names.size());
        names << (p.name.isEmpty() ? p.path : p.name);
        // A relative path starts at the folder of the ini file, an absolute one is used as it is.
        folders << QDir::cleanPath(p.relative ? base + QLatin1Char('/') + p.path : p.path);
    }
    // The default of an install section outranks the "Default=1" mark of a profile.
    return byInstall >= 0 ? byInstall : byFlag;
}
