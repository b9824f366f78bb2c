#include "dialogs/QXImport.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

std::string DecodeEntities(std::string s)
{
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
    for (const auto& [from, to] : kEntities)
        for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += std::char_traits<char>::length(to))
            s.replace(p, std::char_traits<char>::length(from), to);
    return s;
}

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
    const std::string lower = Lower(html);
    std::size_t pos = 0;
    while ((pos = lower.find("<a ", pos)) != std::string::npos) {
        const std::size_t tagEnd = lower.find('>', pos);
        if (tagEnd == std::string::npos)
            break;
        const std::size_t href = lower.find("href=\"", pos);
        std::string url;
        if (href != std::string::npos && href < tagEnd) {
            const std::size_t end = lower.find('"', href + 6);
            if (end != std::string::npos && end < tagEnd)
                url = DecodeEntities(std::string(html.substr(href + 6, end - href - 6)));
        }
        const std::size_t close = lower.find("</a>", tagEnd);
        std::string title(html.substr(tagEnd + 1, (close == std::string::npos ? lower.size() : close) - tagEnd - 1));
        if (!url.empty())
            out.emplace_back(DecodeEntities(title), url);
        pos = tagEnd;
    }
    return out;
}

std::string QXParseShortcut(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > 4 && Lower(line.substr(0, 4)) == "url=")
            return std::string(line.substr(4));
    }
    return {};
}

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
    for (const auto& [title, url] : links)
        items << QString::fromStdString(title.empty() ? url : title + "  -  " + url);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QObject::tr("Import Bookmarks"),
                                                 QObject::tr("Bookmark:"), items, 0, false, &ok);
    if (!ok)
        return {};
    const int i = static_cast<int>(items.indexOf(chosen));
    return i >= 0 ? links[static_cast<std::size_t>(i)].second : std::string();
}
