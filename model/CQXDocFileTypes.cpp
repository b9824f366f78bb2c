// File-type classification members of the document: list searches, fixed
// URL tests, node kinds and size limits.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "platform/AsciiCase.h"

namespace {

// Decides from the text after the last dot which file type a URL or name belongs to, and whether a
// size passes the limits kept for that type. A file type list is an array of fixed-size
// QXFileTypeEntry records, searched in order, so the first match decides. The fixed tests for css,
// js and swf build a temporary entry and share the matching rule of the lists. The size check by
// URL picks the list under the settings lock and then applies the limits of the entry it finds.
std::string_view AfterLastDot(std::string_view text)
{
    size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

bool NameHasExtension(std::string_view text, std::string_view word)
{
    size_t dot = text.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // Wrapping the word in an entry gives the fixed tests the same matching rule as the lists.
    QXFileTypeEntry e = QXFileTypeEntry::Make(word);
    return MatchesEntryExtension(e, text.substr(dot + 1));
}

bool UrlHasExtension(std::string_view url, std::string_view word)
{
    std::string file = GetUrlFileName(url);
    return !file.empty() && NameHasExtension(file, word);
}

// Index of the first entry matching ext, -1 when none. An empty slot ends
// the search.
int FindEntryIndex(const CQXCustomArray& list, std::string_view ext)
{
    // The cast below is valid only for records of exactly this size, so a list of other records,
    // or one without data, counts as having no match.
    if (list.GetRecordSize() != int(sizeof(QXFileTypeEntry)) || !list.GetData())
        return -1;
    const auto* entries = static_cast<const QXFileTypeEntry*>(list.GetData());
    // An entry matches only an extension that starts with its first letter.
    const char first = ext.empty() ? '\0' : QxToLower(ext[0]);
    for (int i = 0; i < list.GetSize(); ++i) {
        const QXFileTypeEntry& e = entries[i];
        if (e.extension[0] == '\0')
            return -1;
        if (QxToLower(e.extension[0]) == first && MatchesEntryExtension(e, ext))
            return i;
    }
    return -1;
}

} // namespace

// enabled is optional and is written only on a match, so a caller must not rely on it after a
// false result.
bool CQXDoc::FindExtension(const CQXCustomArray& list, std::string_view ext, int* enabled)
{
    int i = FindEntryIndex(list, ext);
    if (i < 0)
        return false;
    if (enabled)
        *enabled = GetFileTypeEntry(list, i)->enabled;
    return true;
}

// With sameEnabled, an entry with the right extension but another enabled flag is passed over and
// the search goes on.
QXFileTypeEntry* CQXDoc::FindListEntry(const CQXCustomArray& list, const QXFileTypeEntry& entry,
                                       bool sameEnabled)
{
    std::string_view ext = entry.GetExtension();
    for (int i = 0; i < list.GetSize(); ++i) {
        QXFileTypeEntry* e = GetFileTypeEntry(list, i);
        if (!e || e->extension[0] == '\0')
            return nullptr;
        if (MatchesEntryExtension(*e, ext) && (!sameEnabled || e->enabled == entry.enabled))
            return e;
    }
    return nullptr;
}

bool CQXDoc::RemoveExtension(CQXCustomArray& list, std::string_view ext)
{
    int i = FindEntryIndex(list, ext);
    return i >= 0 && list.RemoveAt(i) != 0;
}

bool CQXDoc::GetEnabledExtension(const CQXCustomArray& list, int i, std::string& out)
{
    if (i < 0)
        return false;
    for (int k = 0; k < list.GetSize(); ++k) {
        const QXFileTypeEntry* e = GetFileTypeEntry(list, k);
        if (!e)
            return false;
        // i counts enabled entries only: with entries on, off, on and i = 1, the first lowers i to
        // 0, the second is skipped and the third is returned.
        if (e->enabled && i-- == 0) {
            out.assign(e->GetExtension());
            return true;
        }
    }
    return false;
}

bool CQXDoc::IsCssUrl(std::string_view url) { return UrlHasExtension(url, "css"); }
bool CQXDoc::IsScriptFileName(std::string_view text) { return NameHasExtension(text, "js"); }
bool CQXDoc::IsScriptUrl(std::string_view url) { return UrlHasExtension(url, "js"); }
bool CQXDoc::IsScriptNode(const CQXDocNode& node, std::string_view localPath)
{
    // Either test is enough, so a node filed under another group still counts when its local name
    // ends in .js.
    return node.typeGroup == QX_FT_SCRIPT || IsScriptFileName(localPath);
}
bool CQXDoc::IsFlashUrl(std::string_view url) { return UrlHasExtension(url, "swf"); }

bool CQXDoc::SetNodeKindForType(int group, CQXDocNode* node)
{
    if (!node)
        return false;
    bool readLinks = group == QX_FT_HTML || group == QX_FT_SCRIPT || IsPdfNode(group, node) ||
                     IsSwfNode(group, node) || IsVrmlNode(group, node) ||
                     IsPlaylistNode(group, node) || IsFlvNode(group, node) ||
                     IsSvgNode(group, node);
    node->kind = static_cast<std::uint8_t>(readLinks ? QX_NODE_PAGE : QX_NODE_FILE);
    return true;
}

bool CQXDoc::IsBelowMaxFileSize(unsigned int size) const
{
    // A size equal to the limit passes: with largestFile 1000, 1000 is accepted and 1001 is not.
    return !(m_settings.largestFileOn && double(size) > m_settings.largestFile);
}

bool CQXDoc::IsAboveMinFileSize(unsigned int size) const
{
    return !(m_settings.smallestFileOn && double(size) < m_settings.smallestFile);
}

bool CQXDoc::CheckSizeLimitsByType(unsigned int size, std::string_view url, bool smallest,
                                   int* applied) const
{
    if (applied)
        *applied = 0;
    // The lock stays held through the check, since the list is used by pointer and not copied.
    std::lock_guard<std::recursive_mutex> lock(const_cast<CQXDoc*>(this)->m_settingsLock);
    const CQXCustomArray* list = m_settings.GetFileTypeList(GetFileTypeGroupIn(&m_settings, url, false, nullptr));
    if (!list)
        return true;
    std::string file = GetUrlFileName(url);
    if (file.empty())
        return true;
    return CheckTypeSizeLimit(*list, AfterLastDot(file), size, smallest, applied);
}

bool CQXDoc::CheckTypeSizeLimit(const CQXCustomArray& list, std::string_view ext,
                                unsigned int size, bool smallest, int* applied)
{
    // applied tells a limit that was met from one that does not exist: both return true, but only
    // the first sets it to 1.
    if (applied)
        *applied = 0;
    int i = FindEntryIndex(list, ext);
    if (i < 0)
        return true;
    const QXFileTypeEntry* e = GetFileTypeEntry(list, i);
    if (smallest) {
        // With minSize 500, a size of 500 returns true and 499 false, applied being 1 both times.
        if (!e->minLimitOn)
            return true;
        if (applied)
            *applied = 1;
        return double(size) >= e->minSize;
    }
    if (!e->maxLimitOn)
        return true;
    if (applied)
        *applied = 1;
    return double(size) <= e->maxSize;
}
