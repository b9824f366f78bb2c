#include "model/FileTypes.h"

#include "model/CQXCustomArray.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/UrlForms.h"

#include "model/StringSearch.h"
#include "platform/AppServices.h"

#include <cctype>
#include <mutex>

namespace {

// Built-in lists: the base list of each group, then the extras of a reset.
const char* const kHtmlBase[] = {"htm", "html", "shtm", "shtml", "htms", "htmlx", "asp", "pl",
                                 "stm", "stml", "idc", "htx", "xsp", "css", "xml", "rxml",
                                 "cfm", "cgi", "htmp", "php", "php3", "nsf", "jsp", nullptr};
const char* const kHtmlExtra[] = {"aspx", "wml", "rss", "htc", "xhtml", nullptr};
const char* const kImageBase[] = {"gif", "jpg", "jpeg", "png", "bmp", "tif", "tiff", "xbm",
                                  "fif", nullptr};
const char* const kImageExtra[] = {"wbmp", "svg", "svgz", "webp", "avif", "ico", nullptr};
const char* const kAudioBase[] = {"au", "wav", "mid", "midi", "mp3", "m3u", "riff", "mp2",
                                  nullptr};
const char* const kAudioExtra[] = {"pls", "ogg", "oga", "opus", "m4a", "aac", "flac", "weba", nullptr};
const char* const kVideoBase[] = {"mpg", "mpeg", "avi", "ani", "mov", "fli", "flc", nullptr};
const char* const kVideoExtra[] = {"flv", "m4v", "mp4", "wmv", "webm", "ogv", nullptr};
const char* const kScriptBase[] = {"js", "class", nullptr};
const char* const kDocumentBase[] = {"doc", "pdf", "txt", "text", "wrl", "xls", "xlw", nullptr};
// Subtitles of a video's TRACK.
const char* const kDocumentExtra[] = {"wrz", "vtt", "srt", nullptr};
const char* const kArchiveBase[] = {"zip", "arc", "gz", "z", "arj", "lha", "lay", "lei",
                                    "rar", "cab", "tar", nullptr};
const char* const kOtherBase[] = {"swf", "exe", nullptr};
// Web fonts (a copy's pages show with them) and web app manifests.
const char* const kOtherExtra[] = {"woff", "woff2", "ttf", "otf", "eot", "webmanifest", nullptr};
const char* const kNone[] = {nullptr};

const char* const kStaticPages[] = {"htm", "html", "shtm", "shtml", "css", "htc", nullptr};

// ext begins with word, ignoring case, and the word ends the text or is
// followed by NUL, a blank, CR, LF, '?' or ';'.
bool MatchWord(std::string_view ext, std::string_view word)
{
    if (ext.size() < word.size() || !StartsWithNoCase(ext, word))
        return false;
    if (ext.size() == word.size())
        return true;
    char c = ext[word.size()];
    return c == '\0' || c == ' ' || c == '\r' || c == '\n' || c == '?' || c == ';';
}

bool MatchAny(std::string_view ext, const char* const* words)
{
    for (; *words; ++words)
        if (MatchWord(ext, *words))
            return true;
    return false;
}

// Words of the fixed test of a group: base list and extras.
bool MatchGroup(std::string_view ext, int group)
{
    return MatchAny(ext, GetBaseFileTypes(group)) || MatchAny(ext, GetExtraFileTypes(group));
}

std::string_view AfterLastDot(std::string_view text)
{
    size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

bool IsNodeOf(const CQXDocNode* node, int group, int wantedGroup, int hint,
              std::initializer_list<const char*> words)
{
    if (!node || group != wantedGroup)
        return false;
    if (node->parseHint == hint)
        return true;
    std::string_view url = node->UrlView();
    size_t dot = url.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view ext = url.substr(dot + 1);
    for (const char* w : words)
        if (MatchWord(ext, w))
            return true;
    return false;
}

} // namespace

const char* const* GetBaseFileTypes(int group)
{
    switch (group) {
    case QX_FT_HTML: return kHtmlBase;
    case QX_FT_IMAGE: return kImageBase;
    case QX_FT_AUDIO: return kAudioBase;
    case QX_FT_VIDEO: return kVideoBase;
    case QX_FT_SCRIPT: return kScriptBase;
    case QX_FT_DOCUMENT: return kDocumentBase;
    case QX_FT_ARCHIVE: return kArchiveBase;
    case QX_FT_OTHER: return kOtherBase;
    default: return kNone;
    }
}

const char* const* GetExtraFileTypes(int group)
{
    switch (group) {
    case QX_FT_HTML: return kHtmlExtra;
    case QX_FT_IMAGE: return kImageExtra;
    case QX_FT_AUDIO: return kAudioExtra;
    case QX_FT_VIDEO: return kVideoExtra;
    case QX_FT_DOCUMENT: return kDocumentExtra;
    case QX_FT_OTHER: return kOtherExtra;
    default: return kNone;
    }
}

// ---------------------------------------------------------------------------
// Group of a name
// ---------------------------------------------------------------------------
namespace {
// A name's group when the name alone tells it (no file name), else -1 and
// ext: the extension to look up in the lists (a view of file).
int GroupFromName(std::string_view name, std::string& file, std::string_view& ext)
{
    file = GetUrlFileName(name);
    if (file.empty()) {
        if (name.find('?') != std::string_view::npos || name.find('^') != std::string_view::npos ||
            (!name.empty() && name.back() == '/'))
            return QX_FT_HTML;
        return QX_FT_NONE;
    }
    ext = AfterLastDot(file);
    return -1;
}

// The lists' group of ext. An empty extension matches no entry, so it needs
// no lists.
int GroupOfExtension(const QXProjectSettings* settings, std::string_view ext, bool strict, int* enabled)
{
    if (!settings)
        return QX_FT_NONE;
    if (!ext.empty()) {
        for (int i = 0; i < kQXFileTypeListCount; ++i) {
            int on = 0;
            if (CQXDoc::FindExtension(settings->fileTypeLists[i], ext, &on)) {
                if (enabled)
                    *enabled = on;
                return kQXFileTypeListGroups[i];
            }
        }
    }
    if (enabled)
        *enabled = strict ? 0 : 1;
    return QX_FT_NONE;
}

// The group of name in the open project's lists. Only the list search holds
// the project's settings lock: the settings dialog may replace the lists
// while a download runs, and every worker asks.
int GroupInCurrentSettings(std::string_view name, bool strict, int* enabled)
{
    if (enabled)
        *enabled = 1;
    std::string file;
    std::string_view ext;
    const int fixed = GroupFromName(name, file, ext);
    if (fixed >= 0)
        return fixed;
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return QX_FT_NONE;
    std::unique_lock<std::recursive_mutex> lock(doc->m_settingsLock, std::defer_lock);
    if (!ext.empty())
        lock.lock();
    return GroupOfExtension(&doc->m_settings, ext, strict, enabled);
}

// The file name whose group is a URL's: its own, or the one before its
// query. -1 when that name is to be looked up, else the URL's group.
int UrlTypeFile(std::string_view url, std::string& file)
{
    file = GetUrlFileName(url);
    if (file.empty()) {
        size_t cut = url.find('?');
        if (cut == std::string_view::npos)
            cut = url.find('^');
        if (cut == std::string_view::npos)
            return -1;
        file = GetUrlFileName(url.substr(0, cut));
        if (file.empty())
            return QX_FT_NONE;
    }
    for (char c : AfterLastDot(file))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return QX_FT_NONE;
    return -1;
}
} // namespace

int GetFileTypeGroupIn(const QXProjectSettings* settings, std::string_view name, bool strict, int* enabled)
{
    if (enabled)
        *enabled = 1;
    std::string file;
    std::string_view ext;
    const int fixed = GroupFromName(name, file, ext);
    return fixed >= 0 ? fixed : GroupOfExtension(settings, ext, strict, enabled);
}

int GetFileTypeGroup(std::string_view name, bool strict, int* enabled)
{
    return GroupInCurrentSettings(name, strict, enabled);
}

int GetFileTypeGroupOf(std::string_view name, int* enabled, bool strict)
{
    return GroupInCurrentSettings(name, strict, enabled);
}

int GetUrlTypeGroupIn(const QXProjectSettings* settings, std::string_view url, bool strict, int* enabled)
{
    std::string file;
    const int fixed = UrlTypeFile(url, file);
    return fixed >= 0 ? fixed : GetFileTypeGroupIn(settings, file, strict, enabled);
}

int GetUrlTypeGroup(std::string_view url, bool strict, int* enabled)
{
    std::string file;
    const int fixed = UrlTypeFile(url, file);
    return fixed >= 0 ? fixed : GroupInCurrentSettings(file, strict, enabled);
}

// ---------------------------------------------------------------------------
// Fixed tests
// ---------------------------------------------------------------------------
bool IsExtensionOfGroup(std::string_view ext, int group) { return !ext.empty() && MatchGroup(ext, group); }
bool IsHtmlExtension(std::string_view ext) { return MatchGroup(ext, QX_FT_HTML); }
bool IsImageExtension(std::string_view ext) { return MatchGroup(ext, QX_FT_IMAGE); }
bool IsAudioExtension(std::string_view ext) { return MatchGroup(ext, QX_FT_AUDIO); }
bool IsVideoExtension(std::string_view ext) { return MatchGroup(ext, QX_FT_VIDEO); }
bool IsDocumentExtension(std::string_view ext) { return MatchGroup(ext, QX_FT_DOCUMENT); }

bool IsKnownMediaExtension(std::string_view ext)
{
    return IsHtmlExtension(ext) || IsImageExtension(ext) || IsAudioExtension(ext) ||
           IsVideoExtension(ext) || IsDocumentExtension(ext);
}

bool IsStaticPageExtension(std::string_view ext) { return MatchAny(ext, kStaticPages); }

bool IsCssFileName(std::string_view text)
{
    size_t dot = text.rfind('.');
    return dot != std::string_view::npos && MatchWord(text.substr(dot + 1), "css");
}

bool IsFlvNode(int group, const CQXDocNode* node)
{
    return IsNodeOf(node, group, QX_FT_VIDEO, 1, {"flv"});
}
bool IsPlaylistNode(int group, const CQXDocNode* node)
{
    return IsNodeOf(node, group, QX_FT_AUDIO, 1, {"m3u"});
}
bool IsPdfNode(int group, const CQXDocNode* node)
{
    return IsNodeOf(node, group, QX_FT_DOCUMENT, 1, {"pdf"});
}
bool IsSvgNode(int group, const CQXDocNode* node)
{
    return IsNodeOf(node, group, QX_FT_IMAGE, 1, {"svg", "svgz"});
}
bool IsSwfNode(int group, const CQXDocNode* node)
{
    return IsNodeOf(node, group, QX_FT_OTHER, 1, {"swf"});
}
bool IsVrmlNode(int group, const CQXDocNode* node)
{
    return IsNodeOf(node, group, QX_FT_DOCUMENT, 2, {"wrl", "wrz"});
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
bool MatchesEntryExtension(const QXFileTypeEntry& entry, std::string_view ext)
{
    std::string_view word = entry.GetExtension();
    return !word.empty() && MatchWord(ext, word);
}

QXFileTypeEntry* GetFileTypeEntry(const CQXCustomArray& list, int i)
{
    if (list.GetRecordSize() != int(sizeof(QXFileTypeEntry)))
        return nullptr;
    return static_cast<QXFileTypeEntry*>(list.GetAt(i));
}

int CountEnabledExtensions(const CQXCustomArray& list)
{
    int n = 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        const QXFileTypeEntry* e = GetFileTypeEntry(list, i);
        if (e && e->enabled)
            ++n;
    }
    return n;
}
