/*
 * Turns bookmark files and shortcut folders into trees of QXBookmark nodes, where an empty url
 * marks a folder. LoadFile reads a file through ReadSmall, picks the JSON or HTML parser from the
 * first character and titles the root, which both parsers leave untitled. ReadShortcutFolder
 * builds the same kind of tree from directories. Each reader passes addresses through Keep and
 * titles through SanitizeName. Unreadable input gives a tree without links, not an error.
 */
#include "browser/QXBookmarkImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {

// 32 * 2^20 = 33,554,432 bytes; a larger file is treated like one that cannot be opened.
constexpr qint64 kMaxFileBytes = 32 << 20;
constexpr int kMaxDepth = 64;

// Tests the text before the first colon in lower case, so "HTTP:" passes while "javascript:" and
// "file:" entries are dropped.
bool Keep(const QString& url)
{
    const QString s = url.section(QLatin1Char(':'), 0, 0).toLower();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("ftp");
}

// The HTML reader decodes entities and drops inner tags. Addresses need this as well as titles,
// because an "&amp;" in an href stands for a plain "&".
QString Unescape(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// Appends one JSON node to the given folder. Any type other than "url" counts as a folder, and
// anything nested deeper than kMaxDepth is dropped, which bounds the recursion.
void FromJson(const QJsonObject& o, QXBookmark& into, int depth)
{
    if (depth > kMaxDepth)
        return;
    const QString type = o.value(QLatin1String("type")).toString();
    const QString name = o.value(QLatin1String("name")).toString();
    if (type == QLatin1String("url")) {
        const QString url = o.value(QLatin1String("url")).toString();
        if (Keep(url))
            into.children.push_back({QXBookmarkImport::SanitizeName(name), url, {}});
        return;
    }
    QXBookmark folder{QXBookmarkImport::SanitizeName(name), {}, {}};
    for (const QJsonValue& c : o.value(QLatin1String("children")).toArray())
        FromJson(c.toObject(), folder, depth + 1);
    // The folder is moved in only after its children are complete, so no reference into the
    // growing vector is held during the recursion.
    into.children.push_back(std::move(folder));
}

QByteArray ReadSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes)
        return {};
    return f.readAll();
}

} // namespace

// Tabs become blanks before the end is trimmed, so a trailing tab goes too: "a/b:" followed by a
// tab ends as "a$b$".
QString QXBookmarkImport::SanitizeName(const QString& name)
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

// Walks the matched tags in order and keeps the open folders on a stack with the root at the
// bottom. A heading only sets the name; the folder is created when its list opens. Group 1 is the
// heading, 2 the address and 3 the link title.
QXBookmark QXBookmarkImport::ParseNetscapeHtml(const QByteArray& html)
{
    // <DT><H3 ...>Folder</H3> <DL><p> ... </DL>, <DT><A HREF="...">Title</A>
    static const QRegularExpression token(
        QStringLiteral("<h3[^>]*>(.*?)</h3>|<a\\s[^>]*?href\\s*=\\s*\"([^\"]*)\"[^>]*>(.*?)</a>|<dl[^>]*>|</dl>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QXBookmark root;
    std::vector<QXBookmark*> stack{&root};
    QString pendingFolder;
    bool havePending = false;
    bool firstList = true;
    const QString text = QString::fromUtf8(html);
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The lower-case copy only tells the tags apart; titles and addresses come from the
        // captures and keep their case.
        const QString all = m.captured(0).toLower();
        if (all.startsWith(QLatin1String("<h3"))) {
            pendingFolder = SanitizeName(Unescape(m.captured(1)));
            havePending = true;
        } else if (all.startsWith(QLatin1String("<a"))) {
            const QString url = Unescape(m.captured(2));
            if (Keep(url))
                stack.back()->children.push_back({SanitizeName(Unescape(m.captured(3))), url, {}});
        } else if (all.startsWith(QLatin1String("<dl"))) {
            if (havePending && stack.size() < static_cast<size_t>(kMaxDepth)) {
                stack.back()->children.push_back({pendingFolder, {}, {}});
                // This pointer stays valid because entries are added only to the folder on top of
                // the stack: a parent's vector can grow again only after its child has been
                // popped.
                stack.push_back(&stack.back()->children.back());
            } else if (!firstList) {
                // A list without a heading: its entries stay where they are.
                stack.push_back(stack.back());
            }
            firstList = false;
            havePending = false;
        } else if (stack.size() > 1) {
            // The root is never popped. The first list, when it has no heading, pushes nothing, so
            // its end tag finds only the root and is ignored.
            stack.pop_back();
        }
    }
    return root;
}

QXBookmark QXBookmarkImport::ParseChromiumJson(const QByteArray& json)
{
    QXBookmark root;
    const QJsonObject roots = QJsonDocument::fromJson(json).object().value(QLatin1String("roots")).toObject();
    // The fixed key order sets the order of the top folders. Invalid JSON gives empty objects here
    // and so an empty root.
    for (const char* key : {"bookmark_bar", "other", "synced"}) {
        const QJsonObject o = roots.value(QLatin1String(key)).toObject();
        if (!o.isEmpty())
            FromJson(o, root, 0);
    }
    return root;
}

// The first "URL=" line inside the section decides: if Keep refuses its address the result is
// empty, and later lines are not tried.
QString QXBookmarkImport::ShortcutUrl(const QByteArray& text)
{
    bool inSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line.compare("[InternetShortcut]", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && line.left(4).compare("URL=", Qt::CaseInsensitive) == 0) {
            const QString url = QString::fromUtf8(line.mid(4)).trimmed();
            return Keep(url) ? url : QString();
        }
    }
    return {};
}

// Each level passes on depthLimit - 1, and at 0 a folder is returned with its title but no
// entries. Subfolders without shortcuts stay in the tree as empty folders.
QXBookmark QXBookmarkImport::ReadShortcutFolder(const QString& folder, int depthLimit)
{
    QXBookmark node{SanitizeName(QFileInfo(folder).fileName()), {}, {}};
    if (depthLimit <= 0)
        return node;
    const QDir dir(folder);
    // Leaving out symbolic links keeps a link to a parent folder from sending the recursion round
    // in circles.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            node.children.push_back(ReadShortcutFolder(e.filePath(), depthLimit - 1));
        } else if (e.suffix().compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
            const QString url = ShortcutUrl(ReadSmall(e.filePath()));
            if (!url.isEmpty())
                node.children.push_back({SanitizeName(e.completeBaseName()), url, {}});
        }
    }
    return node;
}

QStringList QXBookmarkImport::FindBookmarkFiles(const QString& home)
{
    QStringList found;
    for (const char* browser : {"chromium", "google-chrome", "BraveSoftware/Brave-Browser", "vivaldi"}) {
        const QString p = home + QStringLiteral("/.config/") + QLatin1String(browser) +
                          QStringLiteral("/Default/Bookmarks");
        if (QFileInfo(p).isFile())
            found << p;
    }
    const QDir ff(home + QStringLiteral("/.mozilla/firefox"));
    for (const QFileInfo& profile : ff.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString p = profile.filePath() + QStringLiteral("/bookmarks.html");
        if (QFileInfo(p).isFile())
            found << p;
    }
    return found;
}

QXBookmark QXBookmarkImport::LoadFile(const QString& path)
{
    const QByteArray bytes = ReadSmall(path);
    // Empty bytes from ReadSmall take the HTML branch and give an empty root.
    QXBookmark tree = bytes.trimmed().startsWith('{') ? ParseChromiumJson(bytes) : ParseNetscapeHtml(bytes);
    // The title is the name of the enclosing folder: "Default" for the Chromium-family paths
    // above, the profile folder's name for Firefox.
    tree.title = SanitizeName(QFileInfo(path).dir().dirName());
    return tree;
}

// Folders, the root included, count 0 and links 1, so a tree of empty folders gives 0.
int QXBookmarkImport::CountLinks(const QXBookmark& tree)
{
    int n = tree.IsFolder() ? 0 : 1;
    for (const QXBookmark& c : tree.children)
        n += CountLinks(c);
    return n;
}
