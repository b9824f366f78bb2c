/*
 * Writes the welcome page and its pictures from the Qt resources to disk. The page is cut at its
 * first zero byte, its numbered blocks are replaced by interface strings, its icon names become
 * data addresses, and only then is it written; the pictures are copied unchanged. LoadResource
 * registers the resources itself, so callers need no set-up call.
 */
#include "app/QXWelcomePages.h"

#include "platform/AppServices.h"

#include <QFile>

#include <cstdio>
#include <sys/stat.h>

// Q_INIT_RESOURCE must be used outside any namespace, hence this helper at global scope.
static void InitUpdatesQrc() { Q_INIT_RESOURCE(updates); }

namespace {

struct Resource { int id; const char* file; const char* qrc; };
// The web fonts of the set (2011 to 2013) are not shipped: the page uses the
// system's fonts, and a missing resource skips its file.
constexpr Resource kResources[] = {
    {2032, "welcome_pro.htm", ":/qx/welcome/welcome_pro.htm"},
    {2011, "Exo2.0-ExtraLight-webfont.eot", nullptr},
    {2012, "Exo2.0-Light-webfont.eot", nullptr},
    {2013, "Exo2.0-Thin-webfont.eot", nullptr},
    {2014, "icon_browse.png", ":/qx/welcome/icon_browse.png"},
    {2015, "icon_create.png", ":/qx/welcome/icon_create.png"},
    {2016, "icon_download.png", ":/qx/welcome/icon_download.png"},
};

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the buffer, so a full disk may show only here. It comes first in the
    // condition so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

} // namespace

std::string QXWelcomePages::ReplaceBlocks(std::string page) {
    for (int n = 1; n <= 7; ++n) {
        const std::string open = "<QX_REPLACE_" + std::to_string(n) + ">";
        const std::string close = "</QX_REPLACE_" + std::to_string(n) + ">";
        const size_t b = page.find(open);
        if (b == std::string::npos) continue;
        // The closing tag is searched for behind the opening one, so a stray closing tag earlier
        // in the page is not taken for the block's end.
        const size_t e = page.find(close, b + open.size());
        if (e == std::string::npos) continue;
        std::string text;
        // For n = 3 this asks for string 63002.
        if (!LoadUiString(63000 + n - 1, text) || text.empty()) continue;
        const std::string block = page.substr(b, e + close.size() - b);
        // Replaces each exact copy of the block and goes on behind the inserted text, so a string
        // that itself holds the block cannot make the loop endless.
        for (size_t at = page.find(block); at != std::string::npos; at = page.find(block, at + text.size()))
            page.replace(at, block.size(), text);
    }
    return page;
}

void QXWelcomePages::InitResources() {
    // The initialiser of a local static runs once, even when several threads call this.
    static const bool once = (InitUpdatesQrc(), true);
    (void)once;
}

bool QXWelcomePages::LoadResource(int id, int type, std::string& bytes) {
    InitResources();
    if (type != kResourceType) return false;
    for (const Resource& r : kResources) {
        // A row without a qrc path counts as not found, so the web fonts give false and no file.
        if (r.id != id || !r.qrc) continue;
        QFile f(QString::fromLatin1(r.qrc));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray data = f.readAll();
        bytes.assign(data.constData(), size_t(data.size()));
        return true;
    }
    return false;
}

bool QXWelcomePages::ExtractResourceToFile(const std::string& path, int id, int type) {
    std::string bytes;
    return LoadResource(id, type, bytes) && WriteBytes(path, bytes);
}

bool QXWelcomePages::WriteWelcomePage(const std::string& path, int id, int type) {
    std::string bytes;
    if (!LoadResource(id, type, bytes)) return false;
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.erase(zero);
    return WriteBytes(path, InlineIcons(ReplaceBlocks(bytes)));
}

std::string QXWelcomePages::InlineIcons(std::string page) {
    for (const Resource& r : kResources) {
        const std::string name = r.file;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
        std::string png;
        // An icon that cannot be loaded keeps its file name in the page.
        if (!LoadResource(r.id, kResourceType, png)) continue;
        // The quotes belong to the match, so a longer path that merely ends in the name is left
        // alone.
        const std::string quoted = "\"" + name + "\"";
        const std::string data = "\"data:image/png;base64," +
            QByteArray(png.data(), qsizetype(png.size())).toBase64().toStdString() + "\"";
        for (size_t at = page.find(quoted); at != std::string::npos; at = page.find(quoted, at + data.size()))
            page.replace(at, quoted.size(), data);
    }
    return page;
}

std::string QXWelcomePages::GetWelcomeFolder(const std::string& appDataDir) {
    std::string d = appDataDir;
    // "/data/app" and "/data/app/" both give "/data/app/_QXwelcome/"; an empty folder gives the
    // relative "_QXwelcome/".
    if (!d.empty() && d.back() != '/') d += '/';
    return d + "_QXwelcome/";
}

std::string QXWelcomePages::GetWelcomePagePath(const std::string& appDataDir) {
    return GetWelcomeFolder(appDataDir) + "welcome_pro.htm";
}

bool QXWelcomePages::WriteWelcomePages(const std::string& appDataDir) {
    // mkdir below makes one level only, so appDataDir itself must exist already.
    const std::string dir = GetWelcomeFolder(appDataDir);
    ::mkdir(dir.c_str(), 0700);   // failures show when the files are written
    // Each file is written on its own: one that fails does not stop the rest, and the result stays
    // true.
    WriteWelcomePage(dir + "welcome_pro.htm", kPageResource, kResourceType);
    for (const Resource& r : kResources)
        if (r.id != kPageResource) ExtractResourceToFile(dir + r.file, r.id, kResourceType);
    return true;
}
