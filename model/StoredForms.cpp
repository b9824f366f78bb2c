/*
 * Converts URLs and local paths to forms relative to a base, and such forms back to full ones. The
 * URL pair cuts the base to its folder and expresses the way from there with "../" steps, which
 * the resolver undoes one by one. The path pair does the same for absolute paths and a folder,
 * with or without a closing slash. Input that has no relative form is returned as it came, so
 * callers must expect full values among the stored ones.
 */
#include "model/StoredForms.h"
#include "platform/AsciiCase.h"

#include "model/DownloadFolder.h"
#include "model/UrlForms.h"
#include "model/UrlIndex.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {


// Length of the common prefix of a and b that ends right after a '/' of
// both; the first foldLength characters are compared without regard to case.
size_t CommonFolderPrefix(std::string_view a, std::string_view b, size_t foldLength) {
    // Stays 0 when no '/' is shared. "a/bc/x" and "a/bd/y" agree up to "a/b", but the result is 2,
    // so a folder name is never split.
    size_t last = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i < foldLength ? QxToLower(a[i]) != QxToLower(b[i]) : a[i] != b[i]) break;
        if (a[i] == '/') last = i + 1;
    }
    return last;
}

size_t CountChar(std::string_view s, char c) {
    size_t n = 0;
    for (char x : s) n += x == c;
    return n;
}

// A ".." segment (not a name that merely holds two dots, as "op....html").
bool HasParentSegment(std::string_view path) {
    for (size_t at = path.find(".."); at != std::string_view::npos; at = path.find("..", at + 1)) {
        const bool starts = at == 0 || path[at - 1] == '/' || path[at - 1] == '\\';
        const bool ends = at + 2 == path.size() || path[at + 2] == '/' || path[at + 2] == '\\';
        if (starts && ends) return true;
    }
    return false;
}

std::string FolderOf(std::string_view path) {
    std::string f(path);
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

}  // namespace

std::string MakeStoredUrl(std::string_view url, std::string_view baseUrl) {
    if (url.find("..") != std::string_view::npos || baseUrl.empty()) return std::string(url);
    std::string host, baseHost;
    if (!GetUrlHost(url, host) || !GetUrlHost(baseUrl, baseHost) || !IsSameHost(host, baseHost))
        return std::string(url);
    std::string base(baseUrl);
    // The page name goes and the last '/' stays, so each '/' after the common part stands for one
    // folder to climb.
    base.erase(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    const int rootEnd = GetUrlPathOffset(base);  // the separator after the host
    // Scheme and host without regard to case, the path exactly, as nodes
    // are told apart.
    const size_t fold = UrlIndexFoldLength(url);
    if (fold != UrlIndexFoldLength(base)) return std::string(url);
    size_t common = CommonFolderPrefix(url, base, fold);
    if (rootEnd < 0 || common <= static_cast<size_t>(rootEnd)) return std::string(url);
    const size_t levels = CountChar(std::string_view(base).substr(common), '/');
    std::string rest(url.substr(common));
    std::string out;
    for (size_t i = 0; i < levels; ++i) out += "../";
    if (levels == 0) {
        size_t slash = rest.find('/');
        // A first folder with a dot in its name gets "./" in front: "v1.2/x.htm" becomes
        // "./v1.2/x.htm", while "img/a.gif" stays. ResolveStoredUrl strips it again.
        if (slash != std::string::npos && rest.find('.') < slash) out = "./";
    }
    return out + rest;
}

std::string ResolveStoredUrl(std::string_view stored, std::string_view baseUrl) {
    if (baseUrl.empty() || ContainsUrlScheme(stored)) return std::string(stored);
    std::string base(baseUrl);
    base.erase(base.find_last_of("/\\") == std::string::npos ? 0 : base.find_last_of("/\\") + 1);
    const int rootEnd = GetUrlPathOffset(base);
    // The start folder itself is stored as "" ("./" in older files).
    if (stored.empty()) return base;
    // A leading separator is dropped and the rest joined to the base folder, not to the host's
    // root.
    if (stored[0] == '/' || stored[0] == '\\') return base + std::string(stored.substr(1));
    if (stored.substr(0, 2) == "./" || stored.substr(0, 2) == ".\\") return base + std::string(stored.substr(2));
    while (stored.substr(0, 3) == "../" || stored.substr(0, 3) == "..\\") {
        stored.remove_prefix(3);
        if (base.size() < 2) break;
        size_t sep = base.find_last_of("/\\", base.size() - 2);
        if (sep == std::string::npos || rootEnd < 0 || static_cast<int>(sep) < rootEnd) continue;
        base.erase(sep + 1);
    }
    return base + std::string(stored);
}

std::string MakeRelativePath(std::string_view path, std::string_view folder) {
    std::string out;
    MakeRelativePath(path, folder, out);
    return out;
}

// The path must not be a view of out, which is cleared before the path's tail is appended.
void MakeRelativePath(std::string_view path, std::string_view folder, std::string& out) {
    if (HasParentSegment(path) || folder.empty() || path.empty() || path[0] != '/' ||
        folder[0] != '/') {
        out.assign(path);
        return;
    }
    // The folder is read as FolderOf(folder) would give it, without the copy:
    // an open folder ends in a '/' of its own.
    const bool closed = folder.back() == '/';
    const size_t shorter = std::min(path.size(), folder.size());
    size_t same = 0;
    // Compares eight bytes at a time; a differing block is left to the byte loop, which finds the
    // exact place.
    for (std::uint64_t a, b; same + 8 <= shorter; same += 8) {
        std::memcpy(&a, path.data() + same, 8);
        std::memcpy(&b, folder.data() + same, 8);
        if (a != b) break;
    }
    while (same < shorter && path[same] == folder[same]) ++same;
    // With folder "/a/b" and path "/a/b/c" the path's '/' at 4 stands in for the one the folder
    // lacks, so common becomes 5 and the result is "c".
    if (same == folder.size() && !closed && same < path.size() && path[same] == '/') ++same;
    const size_t lastSlash = path.substr(0, same).rfind('/');
    const size_t common = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    // An open folder's last name has no '/' to count, so it adds one level unless it matched in
    // full: "/a/x" against "/a/b" gives "../x".
    size_t levels = common <= folder.size() && !closed ? 1 : 0;
    for (size_t i = common; i < folder.size(); ++i) levels += folder[i] == '/';
    out.clear();
    out.reserve(levels * 3 + path.size() - common);
    for (size_t i = 0; i < levels; ++i) out += "../";
    out.append(path.substr(common));
}

// An empty value stays empty and is not turned into the folder. A value with a leading separator
// ignores the folder, and when normalizing yields nothing the stored text is returned.
std::string MakeAbsolutePath(std::string_view stored, std::string_view folder) {
    if (stored.empty()) return std::string();
    std::string joined;
    if (stored[0] == '/' || stored[0] == '\\') joined = std::string(stored);
    else if (folder.empty()) return std::string(stored);
    else joined = FolderOf(folder) + std::string(stored);
    std::string out = NormalizeLocalPath(joined);
    return out.empty() ? std::string(stored) : out;
}
