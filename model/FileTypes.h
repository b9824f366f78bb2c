#pragma once
// File-type classification: the group of a file name or URL through the
// project's file-type lists, fixed tests by the built-in extension tables,
// and the built-in lists themselves. The list operations and the size
// limits are members of CQXDoc ("Settings record" section).
#include "model/QXFileTypeEntry.h"
#include "model/QXProjectSettings.h"

#include <string>
#include <string_view>

class CQXCustomArray;
class CQXDoc;
class CQXDocNode;

// ---- Built-in lists ----
// A group's base list (the default list contents and the reference the
// project file stores differences against) and the extras a reset appends.
// Null-terminated arrays; an empty array for groups without entries.
const char* const* GetBaseFileTypes(int group);
const char* const* GetExtraFileTypes(int group);

// ---- Group of a name ----
// Group of a file name or URL through the lists of a settings record (null:
// no project, so no list matches).
// enabled (may be null) gets the matching entry's enabled byte; for an
// extension no list holds it gets 1, or 0 with strict.
int GetFileTypeGroupIn(const QXProjectSettings* settings, std::string_view name, bool strict, int* enabled);
// The same through the open project (GetCurrentDoc).
int GetFileTypeGroup(std::string_view name, bool strict = false, int* enabled = nullptr);
int GetFileTypeGroupOf(std::string_view name, int* enabled = nullptr, bool strict = false);
// For URLs whose file name may hold odd characters: 0 when the extension
// holds anything but letters and digits.
int GetUrlTypeGroupIn(const QXProjectSettings* settings, std::string_view url, bool strict, int* enabled);
int GetUrlTypeGroup(std::string_view url, bool strict = false, int* enabled = nullptr);

// ---- Fixed tests of an extension (text after a ".") ----
// The built-in lists of group (QX_FT_ value) hold ext.
bool IsExtensionOfGroup(std::string_view ext, int group);
bool IsHtmlExtension(std::string_view ext);
bool IsImageExtension(std::string_view ext);
bool IsAudioExtension(std::string_view ext);
bool IsVideoExtension(std::string_view ext);
bool IsDocumentExtension(std::string_view ext);
// Any of the five above.
bool IsKnownMediaExtension(std::string_view ext);
bool IsStaticPageExtension(std::string_view ext);

// ---- Fixed tests of a name ----
// The text after the last "." is css.
bool IsCssFileName(std::string_view text);

// ---- Tests of a node by group ----
// True when group is the named one and either the node's parse hint is the
// named one or the node URL's text after its last "." is one of the words.
bool IsFlvNode(int group, const CQXDocNode* node);      // 16, hint 1, flv
bool IsPlaylistNode(int group, const CQXDocNode* node); // 8, hint 1, m3u
bool IsPdfNode(int group, const CQXDocNode* node);      // 128, hint 1, pdf
bool IsSvgNode(int group, const CQXDocNode* node);      // 2, hint 1, svg svgz
bool IsSwfNode(int group, const CQXDocNode* node);      // 64, hint 1, swf
bool IsVrmlNode(int group, const CQXDocNode* node);     // 128, hint 2, wrl wrz

// ---- Lists ----
// True when ext matches the entry's extension: ext begins with it, ignoring
// case, followed by the end, a blank, CR, LF, '?' or ';'.
bool MatchesEntryExtension(const QXFileTypeEntry& entry, std::string_view ext);
// Entry i of a file-type list; null out of range or when the list does not
// hold 64-byte entries.
QXFileTypeEntry* GetFileTypeEntry(const CQXCustomArray& list, int i);
int CountEnabledExtensions(const CQXCustomArray& list);
