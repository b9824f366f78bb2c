#pragma once
// Text operations on URLs: schemes, hosts, paths, file names, comparisons
// and resolution of links. They work on byte strings, never fail, and keep
// no state, so they run on any thread.
//
// Known schemes, tested in this order at the start of the text ignoring
// case: "http://", "https://", "ftp://", "file://". A separator is '/' or '\'.
#include "platform/QXSystemTime.h"

#include <cstddef>
#include <string>
#include <optional>
#include <string_view>

// Size of the fixed buffers used for URLs and local paths (1039 characters
// plus the terminator).
inline constexpr size_t QX_URL_BUFFER_SIZE = 1040;

// ---- Schemes ----
// The scheme the URL begins with ("http://", ...), or "" when none.
std::string GetUrlScheme(std::string_view url);
// Length of the scheme the URL begins with, 0 when none.
size_t GetUrlSchemeLength(std::string_view url);
bool ContainsUrlScheme(std::string_view text);
// out = url without its leading scheme (unchanged when it has none).
void StripUrlScheme(std::string_view url, std::string& out);
// "http:page.htm" -> "page.htm" (a scheme name and colon without the slashes).
void DropSchemeWithoutSlashes(std::string& link);
// Begins with two separators, "/" or "\" in any mix ("//", "\\", "/\").
bool IsSchemeRelative(std::string_view text);

// ---- Parts of a URL ----
// The host (with port) of the URL. With no separator after the scheme: the
// whole rest and true when a scheme was removed; false and out unchanged
// when the URL has no scheme.
bool GetUrlHost(std::string_view url, std::string& out);
// Scheme + host without a trailing separator ("http://host"). False, out
// unchanged, when the rest after the scheme has no separator.
bool GetUrlRoot(std::string_view url, std::string& out);
// Position of the first separator after the host; with none, the position of
// the last character when a scheme was removed, else -1.
int GetUrlPathOffset(std::string_view url);
// File-name part of the URL into a terminated buffer (size >= 1): cut at the
// last '?' and then the last '^', the text after the last separator, "" when
// it has no '.', cut at a ';' after its first '.'.
void GetUrlFileName(const char* url, char* out, size_t size);
// The same into a string; size bounds the result like the buffer size.
void GetUrlFileName(std::string_view url, std::string& out, size_t size = QX_URL_BUFFER_SIZE);
std::string GetUrlFileName(std::string_view url);
// The same name as a view into url.
std::string_view GetUrlFileNameView(std::string_view url);
// Text after the last '.' of the name, "" when none.
std::string GetFileExtension(std::string_view name);
// Position of the first / last separator, or -1.
int FindFirstSeparator(std::string_view text);
int FindLastSeparator(std::string_view text);
// out = the text before the last separator; false when there is none.
bool SplitFolderPath(std::string_view path, std::string& out);
// The upper-cased first character when the second one is ':'.
bool GetDriveLetter(std::string_view path, char& out);

// ---- Comparisons ----
// Equal ignoring case, or equal once both carry a "www." prefix.
bool IsSameHost(std::string_view a, std::string_view b);
// Scheme, host and port of a URL (no scheme: "http://"; no port: the
// scheme's own); false when it names no host.
bool GetUrlOrigin(std::string_view url, std::string& scheme, std::string& host, int& port);
// Same scheme and port, and hosts equal by IsSameHost.
bool IsSameOrigin(std::string_view a, std::string_view b);
// Equal, the scheme and host without regard to case, the path and query
// exactly (they name different files when their case differs).
bool IsSameUrl(std::string_view a, std::string_view b);
// IsSameUrl; unless exact, also when one is the other plus one trailing
// separator.
bool IsSameUrlOrFolder(std::string_view a, std::string_view b, bool exact);

// ---- Resolution ----
// Absolute form of a link found in a page (steps of the document operation
// CQXDoc::MakeAbsoluteUrl). rootRelative is set to true when the link was
// root-relative ("/a/b.htm"); it is never cleared.
void MakeAbsoluteUrl(std::string_view link, std::string& out, std::string_view base,
                     std::string_view pageUrl, bool& rootRelative);
// A link that is a query alone ("?page=2") goes with the page's own path.
// When the page lies in the base folder: the page's file name ("list.php",
// "" for a folder page), else none.
std::optional<std::string_view> PageNameOfQueryLink(std::string_view link, std::string_view base,
                                                    std::string_view pageUrl);
// Puts that file name in front of such a link, so that it resolves against
// the base folder like any relative link ("list.php?page=2").
void PrefixQueryLinkWithPageName(std::string& link, std::string_view base, std::string_view pageUrl);
// Removes the "." and ".." segments (also spelled with "%2e") from the path
// of an absolute URL, as a browser does: "http://h/a/b/../c" -> "http://h/a/c";
// never climbs above the host. Query and fragment are left as they are.
void RemoveUrlDotSegments(std::string& url);
// The spellings of a path and query that a request sends alike become one,
// as they are one address for a browser: escapes of bytes from 0x80 become
// those bytes ("caf%C3%A9.html" and "caf\xC3\xA9.html"), a space becomes
// "%20" ("a b.html" and "a%20b.html").
void UnifySentSpellings(std::string& url);
// The "%XX" escapes of bytes from 0x80 in text[from, to) as those bytes.
void DecodeHighEscapes(std::string& text, size_t from = 0, size_t to = std::string::npos);

// ---- Local file names ----
// Gives a local file name the extension ext (without '.'); keeps query text
// after '^' behind the new extension. isKnownMediaExtension decides whether a
// '.' inside the query text starts a real extension (null: never).
void MoveExtensionAfterQuery(std::string& name, std::string_view ext,
                             bool (*isKnownMediaExtension)(std::string_view ext));

// ---- Other ----
// Removes leading and trailing white space (space, tab, CR, LF, VT, FF).
void TrimString(std::string& text);
// The text without its leading and trailing white space.
std::string_view TrimmedView(std::string_view text);
// Appends text to a terminated buffer of the given size, cutting it to fit.
void SafeStrCat(char* buffer, size_t size, const char* text);
// Copies text into a buffer of the given size, cut to size - 1, terminated.
void SafeStrCopy(char* buffer, size_t size, const char* text);
// False for an all-zero record; else year not 0 and below 2038.
bool IsValidSystemTime(const QXSystemTime& time);
// Every '\' becomes '/' (toLocalPath false); with toLocalPath the local
// separator is '/' too, and a blank before a separator becomes '_'.
void FixPathSeparators(std::string& text, bool toLocalPath);
