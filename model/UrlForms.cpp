/*
 * Takes URLs and local paths apart, compares them and turns links found in a page into absolute
 * URLs. Nearly everything rests on two primitives, the length of a known scheme and the position
 * of a separator; host, root, path offset and file name are cut from the text with these. Link
 * resolution picks one case by the link's first characters, joins the link to the base folder,
 * places the fragment and then normalizes the result in a fixed order. Results go into strings or
 * buffers of the caller, or are views that live as long as the text passed in.
 */
#include "model/UrlForms.h"

#include "model/StringSearch.h"
#include "model/UrlIndex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Each entry ends in "//": code below cuts two characters to get "http:". MakeAbsoluteUrl also
// tests for a first letter 'h' or 'f' before it walks the table, so an entry with another first
// letter needs that test widened.
constexpr std::string_view kSchemes[] = {"http://", "https://", "ftp://", "file://"};

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

inline bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int LastIndexOf(std::string_view s, char c)
{
    size_t p = s.rfind(c);
    return p == std::string_view::npos ? -1 : int(p);
}

} // namespace

// ---- Schemes ----

size_t GetUrlSchemeLength(std::string_view url)
{
    // No entry is a prefix of another, so at most one matches. The text is at least as long as the
    // length returned, which lets callers use it as an offset without a check.
    for (std::string_view s : kSchemes)
        if (StartsWithNoCase(url, s))
            return s.size();
    return 0;
}

std::string GetUrlScheme(std::string_view url)
{
    return std::string(url.substr(0, GetUrlSchemeLength(url)));
}

bool ContainsUrlScheme(std::string_view text) { return GetUrlSchemeLength(text) != 0; }

void StripUrlScheme(std::string_view url, std::string& out)
{
    out.assign(url.substr(GetUrlSchemeLength(url)));
}

void DropSchemeWithoutSlashes(std::string& link)
{
    for (std::string_view s : kSchemes) {
        std::string_view name = s.substr(0, s.size() - 2); // "http:"
        if (StartsWithNoCase(link, name) && !StartsWithNoCase(link, s))
            link.erase(0, name.size());
    }
}

// Any two separators: a browser reads "\" as "/" in a web address, so "/\h/x"
// names host h too. Taken as relative it would be appended to the page's
// folder, and a server that merges slashes answers it with the same page
// again, one level deeper each time.
bool IsSchemeRelative(std::string_view text)
{
    return text.size() >= 2 && IsSep(text[0]) && IsSep(text[1]);
}

// ---- Parts of a URL ----

// Plain loops: find_first_of/find_last_of with a set cost a library call a character.
int FindFirstSeparator(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (IsSep(text[i]))
            return int(i);
    return -1;
}

int FindLastSeparator(std::string_view text)
{
    for (size_t i = text.size(); i > 0; --i)
        if (IsSep(text[i - 1]))
            return int(i - 1);
    return -1;
}

bool GetUrlHost(std::string_view url, std::string& out)
{
    size_t schemeLen = GetUrlSchemeLength(url);
    std::string_view rest = url.substr(schemeLen);
    int sep = FindFirstSeparator(rest);
    if (sep < 0) {
        if (schemeLen == 0)
            return false;
        out.assign(rest);
        return true;
    }
    out.assign(rest.substr(0, size_t(sep)));
    return true;
}

bool GetUrlRoot(std::string_view url, std::string& out)
{
    size_t schemeLen = GetUrlSchemeLength(url);
    int sep = FindFirstSeparator(url.substr(schemeLen));
    if (sep < 0)
        return false;
    out.assign(url.substr(0, schemeLen + size_t(sep)));
    return true;
}

int GetUrlPathOffset(std::string_view url)
{
    size_t schemeLen = GetUrlSchemeLength(url);
    int sep = FindFirstSeparator(url.substr(schemeLen));
    if (sep >= 0)
        return int(schemeLen) + sep;
    if (schemeLen != 0)
        return int(url.size()) - 1;
    return -1;
}

namespace {

// The file-name rule on a view; the result is a view into url.
std::string_view UrlFileNameView(std::string_view url)
{
    // Longer input is cut to what a fixed URL buffer holds, so the view and the buffer forms agree
    // on the name.
    url = url.substr(0, std::min(url.size(), QX_URL_BUFFER_SIZE - 1));
    // Searched backwards a block at a time.
    auto last = [](std::string_view t, char c) -> const char* {
        // An empty view may hold a null pointer, which must not reach memrchr.
        return t.empty() ? nullptr : static_cast<const char*>(memrchr(t.data(), c, t.size()));
    };
    if (const char* q = last(url, '?'))
        url = url.substr(0, size_t(q - url.data()));
    if (const char* c = last(url, '^'))
        url = url.substr(0, size_t(c - url.data()));
    const char* slash = last(url, '/');
    const std::string_view tail = slash ? url.substr(size_t(slash - url.data()) + 1) : url;
    const char* back = last(tail, '\\');
    std::string_view name = back ? tail.substr(size_t(back - tail.data()) + 1) : tail;
    size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return {};
    // Starts at the first '.', so a ';' in front of it stays in the name. A '?' can still occur
    // here, since only the last one was cut: "a.htm?x=1?y" arrives as "a.htm?x=1" and gives
    // "a.htm".
    for (size_t i = dot; i < name.size(); ++i)
        if (name[i] == '?' || name[i] == ';')
            return name.substr(0, i);
    return name;
}

} // namespace

void GetUrlFileName(const char* url, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    // strnlen stops at the buffer limit, so no more than that is read from a long url.
    std::string_view u = url ? std::string_view(url, strnlen(url, QX_URL_BUFFER_SIZE - 1)) : std::string_view();
    std::string_view name = UrlFileNameView(u);
    size_t n = std::min(name.size(), size - 1);
    if (n)
        memcpy(out, name.data(), n);
    out[n] = '\0';
}

void GetUrlFileName(std::string_view url, std::string& out, size_t size)
{
    std::string_view name = UrlFileNameView(url);
    // Keeps size - 1 from wrapping; a size of 0 gives an empty name, like a buffer with room for
    // the terminator alone.
    if (size == 0)
        size = 1;
    out.assign(name.substr(0, std::min(name.size(), size - 1)));
}

std::string GetUrlFileName(std::string_view url)
{
    return std::string(UrlFileNameView(url));
}

std::string_view GetUrlFileNameView(std::string_view url) { return UrlFileNameView(url); }

std::string GetFileExtension(std::string_view name)
{
    // Separators are not looked at: pass a name, not a path, since "a.b/c" would give "b/c".
    size_t d = name.rfind('.');
    return d == std::string_view::npos ? std::string() : std::string(name.substr(d + 1));
}

bool SplitFolderPath(std::string_view path, std::string& out)
{
    int sep = FindLastSeparator(path);
    if (sep < 0)
        return false;
    out.assign(path.substr(0, size_t(sep)));
    return true;
}

bool GetDriveLetter(std::string_view path, char& out)
{
    if (path.size() < 2 || path[1] != ':')
        return false;
    out = QxToUpper(path[0]);
    return true;
}

// ---- Comparisons ----

bool IsSameHost(std::string_view a, std::string_view b)
{
    if (EqualsNoCase(a, b))
        return true;
    auto withWww = [](std::string_view h) {
        std::string s;
        s.reserve(h.size() + 4);
        if (!StartsWithNoCase(h, "www"))
            s = "www.";
        for (char c : h)
            s += QxToLower(c);
        return s;
    };
    return EqualsNoCase(withWww(a), withWww(b));
}

bool GetUrlOrigin(std::string_view url, std::string& scheme, std::string& host, int& port)
{
    const size_t schemeLen = GetUrlSchemeLength(url);
    scheme = schemeLen ? std::string(url.substr(0, schemeLen)) : std::string("http://");
    for (char& c : scheme)
        c = QxToLower(c);
    std::string_view authority = url.substr(schemeLen);
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view portText;
    // An IPv6 address holds colons of its own, so the port is looked for after the ']' and the
    // brackets stay part of the host.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            portText = authority.substr(close + 2);
        }
        authority = authority.substr(0, close + 1);
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            authority = authority.substr(0, colon);
        }
    }
    // At most five digits get through, so the sum below stays under 100000 and cannot overflow an
    // int.
    if (authority.empty() || portText.size() > 5)
        return false;
    port = scheme == "https://" ? 443 : scheme == "ftp://" ? 21 : scheme == "http://" ? 80 : 0;
    if (!portText.empty()) {
        int p = 0;
        for (char c : portText) {
            if (c < '0' || c > '9')
                return false;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535)
            return false;
        port = p;
    }
    host.assign(authority);
    return true;
}

bool IsSameOrigin(std::string_view a, std::string_view b)
{
    std::string schemeA, hostA, schemeB, hostB;
    int portA = 0, portB = 0;
    return GetUrlOrigin(a, schemeA, hostA, portA) && GetUrlOrigin(b, schemeB, hostB, portB) &&
           schemeA == schemeB && portA == portB && IsSameHost(hostA, hostB);
}

bool IsSameUrl(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const size_t fold = UrlIndexFoldLength(a);
    // Both fold lengths must agree, otherwise a part compared without case in one URL would face a
    // part compared exactly in the other.
    return fold == UrlIndexFoldLength(b) && EqualsNoCase(a.substr(0, fold), b.substr(0, fold)) &&
           a.substr(fold) == b.substr(fold);
}

bool IsSameUrlOrFolder(std::string_view a, std::string_view b, bool exact)
{
    if (IsSameUrl(a, b))
        return true;
    // IsSameUrl refuses texts of different length, so a folder with and without its last separator
    // is matched by the search below.
    if (exact)
        return false;
    auto oneSepMore = [](std::string_view longer, size_t pos, size_t len) {
        return longer.size() - pos - len == 1 && IsSep(longer[pos + len]);
    };
    size_t p = a.find(b);
    if (p != std::string_view::npos)
        return oneSepMore(a, p, b.size());
    p = b.find(a);
    if (p != std::string_view::npos)
        return oneSepMore(b, p, a.size());
    return false;
}

// ---- Resolution ----

std::optional<std::string_view> PageNameOfQueryLink(std::string_view link, std::string_view base,
                                                    std::string_view pageUrl)
{
    if (link.empty() || link[0] != '?')
        return std::nullopt;
    const std::string_view page = pageUrl.substr(0, pageUrl.find_first_of("?#"));
    const int sep = FindLastSeparator(page);
    if (sep < 0 || page.substr(0, size_t(sep) + 1) != base)
        return std::nullopt;
    return page.substr(size_t(sep) + 1);
}

void PrefixQueryLinkWithPageName(std::string& link, std::string_view base, std::string_view pageUrl)
{
    if (const auto name = PageNameOfQueryLink(link, base, pageUrl))
        link.insert(0, *name);
}

namespace {
// A name with an extension of letters and digits after its last dot, the
// first a letter: "x.htm", not "Unicode6.0.0".
bool LooksLikeFileName(std::string_view segment)
{
    const size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == segment.size())
        return false;
    const std::string_view ext = segment.substr(dot + 1);
    // The cast is needed: isalpha and isalnum are undefined for negative values, which bytes from
    // 0x80 are where char is signed.
    if (!std::isalpha(static_cast<unsigned char>(ext[0])))
        return false;
    for (char c : ext)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}
} // namespace

// The branches are tried in order, each relying on the ones before having failed. base is expected
// to end in its separator, because links are appended to it directly. base and pageUrl are read
// after out has been written, so neither may be a view into out; for the link alone such an
// overlap is handled.
void MakeAbsoluteUrl(std::string_view linkIn, std::string& out, std::string_view base,
                     std::string_view pageUrl, bool& rootRelative)
{
    if (linkIn.empty()) {
        out.assign(base);
        return;
    }
    if (linkIn == "#") {
        out.assign(pageUrl);
        return;
    }
    // The link is read while out is written: a link inside out is copied first.
    std::string copy;
    // std::less_equal orders pointers into unrelated objects, for which the built-in <= gives no
    // dependable result.
    const std::less_equal<const char*> notAfter;
    if (notAfter(out.data(), linkIn.data()) && notAfter(linkIn.data(), out.data() + out.size())) {
        copy.assign(linkIn);
        linkIn = copy;
    }
    std::string_view link = linkIn;
    // Every scheme of the table begins with 'h' or 'f'.
    if (const char c0 = QxToLower(link[0]); c0 == 'h' || c0 == 'f') {
        for (std::string_view s : kSchemes) {
            const std::string_view name = s.substr(0, s.size() - 2); // "http:"
            if (StartsWithNoCase(link, name) && !StartsWithNoCase(link, s))
                link.remove_prefix(name.size());
        }
    }

    if (const auto name = PageNameOfQueryLink(link, base, pageUrl)) {
        out.assign(base);
        out += *name;
        out += link;
    } else if (FindFirstSeparator(link) < 0) {
        // Also takes a link that became empty when "http:" was removed, so the branches below may
        // read link[0].
        out.assign(base);
        out += link;
    } else if (IsSep(link[0]) && !(link.size() > 1 && IsSep(link[1]))) {
        const size_t schemeLen = GetUrlSchemeLength(base);
        const int sep = FindFirstSeparator(base.substr(schemeLen));
        if (sep < 0)
            out.clear();
        else
            out.assign(base.substr(0, schemeLen + size_t(sep)));
        out += link;
        rootRelative = true;
    } else if (link.size() >= 3 && link[0] == '.' && link[1] == '.' && IsSep(link[2])) {
        // The leading "../" climb here; any further dot segment goes below.
        size_t n = 0, restAt = 0;
        while (link.size() >= restAt + 3 && link[restAt] == '.' && link[restAt + 1] == '.' &&
               IsSep(link[restAt + 2])) {
            ++n;
            restAt += 3;
        }
        out.assign(base);
        int y = GetUrlPathOffset(base);
        if (!out.empty() && IsSep(out.back()))
            out.pop_back();
        for (size_t i = 0; i < n; ++i) {
            int s = FindLastSeparator(out);
            if (s < 0 || s < y)
                break;
            out.resize(size_t(s));
        }
        out += '/';
        out.append(link.substr(restAt));
    } else if (link.size() >= 2 && link[0] == '.' && IsSep(link[1])) {
        out.assign(base);
        out.append(link.substr(2));
    } else if (ContainsUrlScheme(link)) {
        out.assign(link);
    } else if (link.compare(0, 4, "www.") == 0 || link.compare(0, 5, "www2.") == 0) {
        out = "http://";
        out += link;
    } else if (IsSchemeRelative(link)) {
        out.assign(base.substr(0, GetUrlSchemeLength(base)));
        out.append(link.substr(2));
    } else {
        out.assign(base);
        out += link;
    }

    size_t hash = out.find('#');
    if (hash != std::string::npos) {
        int ps = FindLastSeparator(pageUrl);
        std::string_view pageName = ps < 0 ? std::string_view() : pageUrl.substr(size_t(ps) + 1);
        // "#frag" alone is a place in the page; "dir/#frag" one in dir/.
        if (hash == 0) {
            out.insert(0, pageName);
        } else if (IsSep(out[hash - 1]) && linkIn[0] == '#') {
            out.insert(hash, pageName);
        } else if (IsSep(out[hash - 1])) {
            // "x.htm/#a" stands for "x.htm#a"; a folder such as
            // "Unicode6.0.0/" keeps its slash.
            std::string_view l(out.data(), hash - 1);
            int ls = FindLastSeparator(l);
            if (ls >= 0 && LooksLikeFileName(l.substr(size_t(ls) + 1)))
                out.erase(hash - 1, 1);
        }
    }
    // The order matters. Blanks at the ends must go before spaces are escaped, or they would stay
    // as "%20"; and '\' must have become '/' before dot segments are removed, since that step
    // splits at '/' alone.
    TrimString(out);
    FixPathSeparators(out, false);
    RemoveUrlDotSegments(out);
    UnifySentSpellings(out);
}

// Compacts the text in place: out is never ahead of at, so no byte is overwritten before it is
// read. from must not lie beyond to or the end of the text, because the length erased at the end
// is to - out.
void DecodeHighEscapes(std::string& text, size_t from, size_t to)
{
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(c | 0x20);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    to = std::min(to, text.size());
    size_t out = from;
    for (size_t at = from; at < to;) {
        if (text[at] == '%' && to - at >= 3) {
            const int hi = hexValue(text[at + 1]), lo = hexValue(text[at + 2]);
            // A high digit of 8 or more means a byte from 0x80. "%C3" gives 12 * 16 + 3 = 0xC3,
            // while "%2F" or "%25" stay escaped, as decoding them would change how the URL is
            // split or read.
            if (hi >= 8 && lo >= 0) {
                text[out++] = static_cast<char>(hi * 16 + lo);
                at += 3;
                continue;
            }
        }
        text[out++] = text[at++];
    }
    text.erase(out, to - out);
}

void UnifySentSpellings(std::string& url)
{
    const size_t schemeLen = GetUrlSchemeLength(url);
    if (schemeLen == 0 ||
        (url.find('%', schemeLen) == std::string::npos && url.find(' ', schemeLen) == std::string::npos))
        return;
    const int pathAt = GetUrlPathOffset(url);
    if (pathAt < 0)
        return;
    DecodeHighEscapes(url, size_t(pathAt), url.find('#', size_t(pathAt)));
    // The fragment, if any, moves two bytes on with each space escaped.
    size_t end = std::min(url.find('#', size_t(pathAt)), url.size());
    for (size_t at = url.find(' ', size_t(pathAt)); at < end; at = url.find(' ', at + 3)) {
        url.replace(at, 1, "%20");
        end += 2;
    }
}

namespace {
// 1 for a "." segment, 2 for "..", 0 otherwise; a dot may be spelled "%2e".
int DotSegmentKind(std::string_view seg)
{
    int dots = 0;
    for (size_t i = 0; i < seg.size(); ++dots) {
        if (seg[i] == '.')
            i += 1;
        else if (seg.size() - i >= 3 && seg[i] == '%' && seg[i + 1] == '2' && QxToLower(seg[i + 2]) == 'e')
            i += 3;
        else
            return 0;
        // Reached with a third dot, so "..." is an ordinary name. An empty segment gives 0 as
        // well, which keeps the double slash of "a//b".
        if (dots == 2)
            return 0;
    }
    return dots;
}
} // namespace

void RemoveUrlDotSegments(std::string& url)
{
    const size_t schemeLen = GetUrlSchemeLength(url);
    if (schemeLen == 0)
        return;
    // A dot segment begins "/." or "/%"; most addresses hold neither (a
    // host's dots follow no '/').
    const std::string_view rest = std::string_view(url).substr(schemeLen);
    bool dotted = false;
    for (const char c : {'.', '%'})
        for (size_t i = rest.find(c); i != std::string_view::npos && !dotted; i = rest.find(c, i + 1))
            dotted = i > 0 && rest[i - 1] == '/';
    if (!dotted)
        return;
    // When '?' or '#' comes before the first '/', there is no path, and slashes inside the query
    // are not segments.
    const size_t pathAt = url.find_first_of("/?#", schemeLen);
    if (pathAt == std::string::npos || url[pathAt] != '/')
        return;
    const size_t pathEnd = std::min(url.find_first_of("?#", pathAt), url.size());
    const std::string_view path(url.data() + pathAt, pathEnd - pathAt);
    // The segments are views into url, so the result is built in a separate string and swapped in
    // at the end. "/a/b/../c" keeps a and b, drops b at "..", adds c and gives "/a/c". A ".." with
    // nothing kept has no effect, which holds the path below the host.
    std::vector<std::string_view> kept;
    size_t from = 1;
    for (;;) {
        const size_t slash = path.find('/', from);
        const bool last = slash == std::string_view::npos;
        const std::string_view seg = path.substr(from, last ? std::string_view::npos : slash - from);
        const int kind = DotSegmentKind(seg);
        if (kind == 2 && !kept.empty())
            kept.pop_back();
        if (kind == 0)
            kept.push_back(seg);
        else if (last)
            kept.emplace_back(); // "a/.." and "a/." name the folder: keep its '/'
        if (last)
            break;
        from = slash + 1;
    }
    std::string rebuilt(url, 0, pathAt);
    for (std::string_view seg : kept) {
        rebuilt += '/';
        rebuilt += seg;
    }
    rebuilt.append(url, pathEnd, std::string::npos);
    url.swap(rebuilt);
}

// ---- Local file names ----

void MoveExtensionAfterQuery(std::string& name, std::string_view ext,
                             bool (*isKnownMediaExtension)(std::string_view ext))
{
    // d is the last '.', b the last separator, q the last '^'; cut is where the old extension
    // starts, -1 for none. With ext "htm", "page.php^id=1" is cut at 4 and becomes
    // "page.htm^id=1". ext must not be a view into name, which is changed before ext is read.
    int d = LastIndexOf(name, '.');
    int b = FindLastSeparator(name);
    int q = LastIndexOf(name, '^');
    int cut = -1;
    std::string tail;
    if (q >= 0) {
        if (d > q) {
            std::string_view after = std::string_view(name).substr(size_t(d) + 1);
            if (isKnownMediaExtension && isKnownMediaExtension(after)) {
                // The '.' in the query starts a real extension, so this one is replaced and no
                // tail is kept: "page.php^f=a.jpg" becomes "page.php^f=a.htm".
                cut = d;
            } else {
                tail = name.substr(size_t(q));
                int d2 = q > 0 ? LastIndexOf(std::string_view(name).substr(0, size_t(q)), '.') : -1;
                cut = d2 > b ? d2 : -1;
            }
        } else {
            tail = name.substr(size_t(q));
            // A '.' before the last separator belongs to a folder: "a.b/c" has no extension to cut
            // and becomes "a.b/c.htm".
            cut = d > b ? d : -1;
        }
    } else {
        cut = d > b ? d : -1;
    }
    if (cut >= 0)
        name.resize(size_t(cut));
    else if (q >= 0)
        name.resize(size_t(q)); // the query text follows the new extension
    name += '.';
    name.append(ext);
    name += tail;
}

// ---- Other ----

std::string_view TrimmedView(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank((unsigned char)text[b]))
        ++b;
    while (e > b && IsBlank((unsigned char)text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

void TrimString(std::string& text)
{
    const std::string_view trimmed = TrimmedView(text);
    // The view points into text, so a new string is made from it before text is replaced; text
    // without outer blanks is left untouched.
    if (trimmed.size() != text.size())
        text = std::string(trimmed);
}

void SafeStrCat(char* buffer, size_t size, const char* text)
{
    if (!buffer || size == 0 || !text)
        return;
    size_t len = strnlen(buffer, size);
    if (len >= size) { // not terminated: terminate, append nothing
        buffer[size - 1] = '\0';
        return;
    }
    // One byte is kept for the terminator: a buffer of 8 holding "abcde" has room for 2 more, so
    // "xyz" is appended as "xy". text must be terminated and must not overlap the buffer.
    size_t n = std::min(strlen(text), size - 1 - len);
    if (n)
        memcpy(buffer + len, text, n);
    buffer[len + n] = '\0';
}

void SafeStrCopy(char* buffer, size_t size, const char* text)
{
    if (!buffer || size == 0)
        return;
    // Reads at most size - 1 characters of text, so a longer one need not be terminated within
    // that range. A null text gives an empty string.
    size_t n = text ? strnlen(text, size - 1) : 0;
    memcpy(buffer, text ? text : "", n);
    buffer[n] = '\0';
}

bool IsValidSystemTime(const QXSystemTime& t)
{
    static const QXSystemTime zero{};
    if (memcmp(&t, &zero, sizeof t) == 0)
        return false;
    // Month, day and time are not looked at; a record with just a fitting year passes.
    return t.wYear != 0 && t.wYear < 2038;
}

void FixPathSeparators(std::string& text, bool toLocalPath)
{
    if (!toLocalPath) {
        char* const end = text.data() + text.size();
        // p may reach end after the last hit; the search then covers zero bytes and returns null,
        // which ends the loop.
        for (char* p = text.data(); (p = static_cast<char*>(std::memchr(p, '\\', size_t(end - p))));)
            *p++ = '/';
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (c == '\\')
            c = '/';
        // Runs after the '\' test, so both separators count: "a \b" becomes "a_/b". Just the blank
        // next to the separator changes; two blanks leave the first one as it is.
        if (c == '/' && i > 0 && text[i - 1] == ' ')
            text[i - 1] = '_';
    }
}
