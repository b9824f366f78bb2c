#pragma once
// The rule that gives every URL of a project its local file path, and the
// text helpers it is built from. CQXDoc::MakeLocalFileName gathers its
// inputs from the document and calls MakeLocalName.
//
// Local paths use '/' only. Whatever the URL holds (escapes, "..", control
// characters), the result lies below the download folder.
#include "model/CQXCustomArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Folder layouts.
enum QXFolderLayout : int {
    QX_LAYOUT_RELATIVE = 0,  // "Relative"
    QX_LAYOUT_URLS = 1,      // "Based on URLs"
    QX_LAYOUT_ONE_DIR = 2,   // "One directory"
};

inline constexpr size_t QX_MAX_LOCAL_PATH = 240;    // longer paths get hashed names
inline constexpr size_t QX_MAX_HASHED_FOLDER = 260; // folder part of a hashed name stays below

// Everything the naming rule reads besides the URL.
struct QXLocalNameContext {
    std::string_view folder;       // current download folder, ends with '/'
    std::string_view startFolder;  // start folder URL, ends with a separator
    int layout = QX_LAYOUT_RELATIVE;
    bool retainNames = false;      // "One directory": keep only the file name
    std::string_view defaultPage = "default.htm";
    bool renameHtml = true;        // "Rename non-standard HTML files"
    bool keepQuery = true;         // "Keep query text in the file name"
    const CQXCustomArray* htmlTypes = nullptr; // QXFileTypeEntry records of the HTML group
};

// Where the changed flag goes: the caller's pointer when given, else the
// document's flag (both may be null).
struct QXChangedFlags {
    int* caller = nullptr;
    std::atomic<int>* document = nullptr;
    void Set() const
    {
        if (caller)
            *caller = 1;
        else if (document)
            document->store(1, std::memory_order_relaxed);
    }
    void SetCallerOnly() const
    {
        if (caller)
            *caller = 1;
    }
};

// A fragment names no file: when url has one, nameBare(bare) names the
// address before it (bare, which naming may lengthen) and the fragment goes
// back after what naming made of it; false when url has none.
template <class NameBare>
bool NameWithoutFragment(std::string& url, std::string& bare, NameBare&& nameBare)
{
    const size_t fragment = url.find('#');
    if (fragment == std::string::npos)
        return false;
    bare.assign(url, 0, fragment);
    nameBare(bare);
    if (bare.size() != fragment)
        url.insert(fragment, bare, fragment, std::string::npos);
    return true;
}

// The naming rule. url may gain a trailing '/' (mayAppendSlash).
void MakeLocalName(const QXLocalNameContext& ctx, std::string& url, std::string& out,
                   bool mayAppendSlash, bool isPage, const QXChangedFlags& flags);

// Steps of the finishing pipeline; they change path only from position
// `from` on (the download folder's text before it stays as it is).
void AppendDefaultPageName(const QXLocalNameContext& ctx, std::string& path, size_t from,
                           bool isPage, const QXChangedFlags& flags);
void AppendHtmToDynamicPage(const QXLocalNameContext& ctx, std::string& path, size_t from, bool isPage,
                            const QXChangedFlags& flags);
void ShortenLongFileName(const QXLocalNameContext& ctx, std::string& path, std::string_view url);

// folder + "/Qx<crc16><crc32>.<ext>" of the URL's index key.
std::string HashedFileName(std::string_view folder, std::string_view ext, std::string_view url);
uint32_t Crc32(const void* bytes, size_t length);
uint32_t Crc16(const void* bytes, size_t length);

// Decodes %xx escapes in place; false when no '%' was met. A '%' without a
// readable number becomes '_'. The string form ends the text at a decoded NUL.
bool DecodePercentEscapes(char* buffer);
bool DecodePercentEscapesInString(std::string& text);
void FixPathSeparatorsInBuffer(char* buffer, bool toLocal);
// '?' -> '^'; '*', '"', '<', '>', '|', ':' -> '_'; '\' -> '/'; the second
// separator of a doubled one -> '_'. From position `from` on.
void ReplaceInvalidFileNameCharsFrom(std::string& text, size_t from);
// Position of part in text, ignoring ASCII case and taking '\' as '/'; -1.
int FindPathNoCase(std::string_view text, std::string_view part);
// Separators counted from the left: the next '/', else the next '\'.
int CountSeparators(std::string_view text);
// "." and ".." segments, NUL and control characters after `from` made harmless,
// so that text stays below its first `from` characters.
void ConfineLocalPath(std::string& text, size_t from);
// path with "_n" before the extension of its file name (before a "^query"
// tail, which follows the extension): "a/b.html" -> "a/b_2.html".
std::string NumberedLocalName(std::string_view path, int n);
