/*
 * Turns an address into the path of its local copy below the download folder. MakeLocalName first
 * picks a raw name by the layout and by where the address lies relative to the start folder, then
 * runs it through a fixed series of steps: decoding, separators, default page, page extension,
 * shortening and confining. The steps get the length of the folder prefix, or find it again, so
 * that they change only what follows it. Their order matters, since a later step works on
 * characters that an earlier one has decoded or replaced.
 */
#include "offline/LocalNames.h"

#include "model/FormEncoding.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "model/QXFileTypeEntry.h"
#include "model/UrlForms.h"
#include "model/UrlIndex.h"

#include <array>
#include <cstring>

namespace {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

int LastSep(std::string_view s) { return FindLastSeparator(s); }

int LastOf(std::string_view s, char c)
{
    size_t p = s.rfind(c);
    return p == std::string_view::npos ? -1 : int(p);
}

// Flattening for the one-directory layout.
void Flatten(const QXLocalNameContext& ctx, std::string& text, const QXChangedFlags& flags)
{
    // With retainNames only the last part stays, so "img/a.gif" becomes "a.gif" and equal names
    // from different folders meet in one name.
    if (ctx.retainNames) {
        int s = LastSep(text);
        if (s >= 0)
            text.erase(0, size_t(s) + 1);
    } else {
        CQXDoc::ReplacePathSeparators(text, '_');
    }
    flags.SetCallerOnly();
}

// "%x" scan of the two characters after a '%': blanks, a sign and a shorter
// number are accepted. False when no number can be read.
bool ScanHexPair(char a, char b, unsigned char& value)
{
    const char in[2] = {a, b};
    auto hex = [](char c, int& v) {
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        return true;
    };
    size_t i = 0;
    // The range from tab to carriage return takes in the line breaks and the vertical tab too.
    while (i < 2 && (in[i] == ' ' || (in[i] >= '\t' && in[i] <= '\r')))
        ++i;
    bool neg = false;
    if (i < 2 && (in[i] == '+' || in[i] == '-')) {
        neg = in[i] == '-';
        ++i;
    }
    int v = 0, d = 0, digits = 0;
    for (; i < 2 && hex(in[i], d); ++i, ++digits)
        v = v * 16 + d;
    if (!digits)
        return false;
    // "4a" gives 0x4A, "4g" gives 4, " 5" gives 5 and "-1" wraps to 255; the caller skips both
    // characters in each case.
    value = (unsigned char)(neg ? -v : v);
    return true;
}

// Decoding of text from `from` on; a decoded '/' becomes '_' when slashToUnderscore
// (it is no separator once separators have been made local). Returns whether a
// '%' was met. Ends the text at a decoded NUL.
bool DecodeFrom(std::string& text, size_t from, bool slashToUnderscore)
{
    bool met = false;
    size_t n = text.size();
    // Up to the first '%' every byte stays where it is.
    const size_t first = from < n ? text.find('%', from) : std::string::npos;
    // Decoding only shortens, so the write position w cannot overtake r and the text is rewritten
    // in place.
    size_t w = first == std::string::npos ? n : first;
    for (size_t r = w; r < n;) {
        char c = text[r];
        if (c != '%') {
            text[w++] = c;
            ++r;
            continue;
        }
        met = true;
        unsigned char v = 0;
        // Two characters must follow the '%'. In "%%41" the first '%' cannot be read and becomes
        // '_', then "%41" gives 'A', so the result is "_A".
        if (n - r > 2 && ScanHexPair(text[r + 1], text[r + 2], v)) {
            char out = char(v);
            if (slashToUnderscore && out == '/')
                out = '_';
            text[w++] = out;
            r += 3;
        } else {
            text[w++] = '_';
            ++r;
        }
    }
    text.resize(w);
    size_t nul = text.find('\0', from);
    if (nul != std::string::npos)
        text.resize(nul);
    return met;
}

bool IsLocalSep(char c) { return c == '/'; }

// ext ends its terminated text (IsExtension reads up to the terminator).
bool MatchesHtmlType(const CQXCustomArray* list, const char* ext)
{
    // The records are cast to QXFileTypeEntry below, so a list with shorter records is refused.
    if (!list || !*ext || list->GetRecordSize() < int(sizeof(QXFileTypeEntry)))
        return false;
    for (int i = 0, n = list->GetSize(); i < n; ++i) {
        auto* entry = static_cast<const QXFileTypeEntry*>(list->GetAt(i));
        if (entry && entry->extension[0] && IsExtension(ext, entry->extension))
            return true;
    }
    return false;
}

std::string_view DefaultPage(const QXLocalNameContext& ctx, bool isPage)
{
    // The view may point into ctx, which has to outlive its use.
    if (!isPage)
        return "default.";
    return ctx.defaultPage.empty() ? std::string_view("default.htm") : ctx.defaultPage;
}

} // namespace

// ---- Hashes ----

uint32_t Crc32(const void* bytes, size_t length)
{
    // Built once, on the first call. The constant is the usual CRC-32 polynomial in reflected
    // form, which is why the bits are shifted to the right.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        r = table[(r ^ p[i]) & 0xFF] ^ (r >> 8);
    return r ^ 0xFFFFFFFFu;
}

uint32_t Crc16(const void* bytes, size_t length)
{
    // Two tables of 16 replace one of 256: the entry for a byte is the XOR of the entries for its
    // low and its high four bits.
    static constexpr uint32_t lo[16] = {0x0000, 0xC0C1, 0xC181, 0x0140, 0xC301, 0x03C0, 0x0280, 0xC241,
                                        0xC601, 0x06C0, 0x0780, 0xC741, 0x0500, 0xC5C1, 0xC481, 0x0440};
    static constexpr uint32_t hi[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                        0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4600};
    auto* p = static_cast<const unsigned char*>(bytes);
    // The register starts with 32 one bits, so ones still shift down during the first two bytes. A
    // start of 0xFFFF would give other values and with them other hashed names. From two bytes on
    // the result fits 16 bits; empty input returns 0xFFFFFFFF.
    uint32_t r = 0xFFFFFFFFu;
    for (size_t k = 0; k < length; ++k) {
        uint32_t i = (p[k] ^ r) & 0xFF;
        r = (r >> 8) ^ lo[i & 15] ^ hi[i >> 4];
    }
    return r;
}

std::string HashedFileName(std::string_view folder, std::string_view ext, std::string_view url)
{
    // Hashed names of earlier copies were made from the whole address
    // lower-cased; they stay so.
    std::string key;
    MakeUrlIndexKey(url, key, false);
    for (char& c : key)
        c = QxToLower(c);
    // At most "Qx", two numbers of eight digits, the dot and the terminator: 20 characters. The
    // numbers are not padded with zeros.
    char name[48];
    snprintf(name, sizeof name, "Qx%x%x.", unsigned(Crc16(key.data(), key.size())),
             unsigned(Crc32(key.data(), key.size())));
    std::string out(folder);
    if (out.empty() || !IsLocalSep(out.back()))
        out += '/';
    out += name;
    out.append(ext.empty() ? std::string_view("htm") : ext);
    return out;
}

// ---- Text helpers ----

bool DecodePercentEscapes(char* buffer)
{
    if (!buffer)
        return false;
    bool met = false;
    char* w = buffer;
    for (char* r = buffer; *r;) {
        if (*r != '%') {
            *w++ = *r++;
            continue;
        }
        met = true;
        unsigned char v = 0;
        // r[1] is tested first, so r[2] is not read when the text ends right after the '%'.
        if (r[1] && r[2] && ScanHexPair(r[1], r[2], v)) {
            *w++ = char(v);
            r += 3;
        } else {
            *w++ = '_';
            ++r;
        }
    }
    *w = '\0';
    return met;
}

bool DecodePercentEscapesInString(std::string& text) { return DecodeFrom(text, 0, false); }

void FixPathSeparatorsInBuffer(char* buffer, bool toLocal)
{
    if (!buffer)
        return;
    std::string s(buffer);
    FixPathSeparators(s, toLocal);
    memcpy(buffer, s.data(), s.size());
}

void ReplaceInvalidFileNameCharsFrom(std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i) {
        char& c = text[i];
        switch (c) {
        // The '^' marks where the query starts; ShortenLongFileName and NumberedLocalName look for
        // it.
        case '?': c = '^'; break;
        case '*': case '"': case '<': case '>': case '|': case ':': c = '_'; break;
        case '\\':
        case '/':
            // The second of two separators becomes '_', so "a//b" gives "a/_b" and no empty folder
            // name arises. At i == from the character before is the prefix's last, so its slash
            // counts as well.
            c = (i > 0 && text[i - 1] == '/') ? '_' : '/';
            break;
        default: break;
        }
    }
}

namespace {

char PathNorm(char c) { return c == '\\' ? '/' : QxToUpper(c); }

// The caller makes sure that part fits into text at this place; the lengths are not checked here.
bool MatchesPathAt(std::string_view text, size_t at, std::string_view part)
{
    for (size_t k = 0; k < part.size(); ++k)
        if (PathNorm(text[at + k]) != PathNorm(part[k]))
            return false;
    return true;
}

// FindPathNoCase(text, part) == 0 without looking further.
bool StartsWithPathNoCase(std::string_view text, std::string_view part)
{
    return part.size() <= text.size() && MatchesPathAt(text, 0, part);
}

} // namespace

int FindPathNoCase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return -1;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (MatchesPathAt(text, i, part))
            return int(i);
    return -1;
}

void ConfineLocalPath(std::string& text, size_t from)
{
    if (from > text.size())
        return;
    // NUL and control characters go.
    size_t w = from;
    for (size_t r = from; r < text.size(); ++r) {
        unsigned char c = (unsigned char)text[r];
        // Done before the segments are looked at, or a control character between two dots would
        // hide a ".." that appears once it is removed.
        if (c < 0x20 || c == 0x7F)
            continue;
        text[w++] = char(c);
    }
    text.resize(w);
    // "." and ".." segments become "_" and "__"; a '\' is no separator here.
    size_t segStart = from;
    // Runs one past the last character, so that the final segment is checked too. "a/../b" becomes
    // "a/__/b", with the length unchanged.
    for (size_t i = from; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '/')
            continue;
        size_t len = i - segStart;
        if ((len == 1 || len == 2) && text.compare(segStart, len, std::string_view("..", len)) == 0)
            for (size_t k = segStart; k < i; ++k)
                text[k] = '_';
        segStart = i + 1;
    }
    // Nothing is left after the prefix, which would name the folder itself.
    if (text.size() == from)
        text += "default.htm";
}

int CountSeparators(std::string_view t)
{
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t p = t.find('/', pos);
        if (p == std::string_view::npos)
            p = t.find('\\', pos);
        if (p == std::string_view::npos)
            return n;
        ++n;
        pos = p + 1;
    }
}

// ---- Finishing pipeline ----

void AppendDefaultPageName(const QXLocalNameContext& ctx, std::string& p, size_t from, bool isPage,
                           const QXChangedFlags& flags)
{
    std::string_view d = DefaultPage(ctx, isPage);
    int sep = LastSep(p);
    int dot = LastOf(p, '.');
    // A last part without a dot is taken for a folder: "/s/docs" becomes "/s/docs/default.htm"
    // with that default page, while "/s/a.htm" stays.
    if (!p.empty() && IsSep(p.back())) {
        p.append(d);
    } else if (!(dot >= 0 && dot > sep)) {
        p += '/';
        p.append(d);
    }
    // The fragment goes from the file name.
    size_t nameAt = size_t(LastSep(p) + 1);
    // The search starts no earlier than from, as the download folder may hold a '#' of its own.
    size_t hash = p.find('#', std::max(nameAt, from));
    if (hash != std::string::npos)
        p.resize(hash);
    // MakeLocalName has decoded once already, so this meets what was escaped twice: "%252F" is
    // "%2F" by now and becomes '_', not a new separator. It comes before the replacement below, so
    // that a decoded '?' or ':' is replaced too.
    if (DecodeFrom(p, from, true))
        flags.Set();
    ReplaceInvalidFileNameCharsFrom(p, from);
}

void AppendHtmToDynamicPage(const QXLocalNameContext& ctx, std::string& p, size_t from, bool isPage,
                            const QXChangedFlags& flags)
{
    from = std::min(from, p.size());
    const std::string_view name = GetUrlFileNameView(std::string_view(p).substr(from));
    if (name.empty()) {
        if (isPage) {
            p += ".htm";
            flags.Set();
        }
        return;
    }
    if (!ctx.renameHtml)
        return;
    // Copied because MatchesHtmlType needs terminated text. Without a dot LastOf gives -1 and the
    // whole name is taken.
    const std::string ext1(name.substr(size_t(LastOf(name, '.') + 1)));
    const char* e1 = ext1.c_str();
    int d = LastOf(p, '.');
    // A dot before from belongs to the download folder and is no extension.
    if (d < int(from))
        return;
    const char* e2 = p.c_str() + d + 1;
    if (!MatchesHtmlType(ctx.htmlTypes, e1) && !MatchesHtmlType(ctx.htmlTypes, e2))
        return;
    if (IsStaticPageExtension(e2))
        return;
    // A style sheet that keeps query text ("site.css^v=3") ends in ".css":
    // a browser takes a sheet from disk only by that extension.
    const std::string_view add = EqualsNoCase(ext1, "css") ? ".css" : ".htm";
    // With "php" among the HTML types and not a static extension, "page.php" becomes
    // "page.php.htm". A name that ends in the extension already does not get it twice.
    if (p.size() < 4 || !EqualsNoCase(std::string_view(p).substr(p.size() - 4), add)) {
        p += add;
        flags.Set();
    }
}

void ShortenLongFileName(const QXLocalNameContext& ctx, std::string& p, std::string_view url)
{
    // Dots and carets inside the download folder must not be taken for those of the name.
    const size_t from = p.compare(0, ctx.folder.size(), ctx.folder) == 0 ? ctx.folder.size() : 0;
    int caret = LastOf(p, '^');
    if (caret < int(from))
        caret = -1;
    // A short path is hashed as well when it holds a query and keepQuery is off.
    if (p.size() <= QX_MAX_LOCAL_PATH && (ctx.keepQuery || caret < 0))
        return;
    if (caret >= 0)
        p.resize(size_t(caret));
    int dot = LastOf(p, '.');
    std::string_view x = dot < int(from) ? std::string_view() : std::string_view(p).substr(size_t(dot) + 1);
    // Only the text from the last '^' was cut, so another may remain: "a.php^x^y" is now
    // "a.php^x", and "php^x" gives "php".
    x = x.substr(0, x.find('^'));
    size_t slash = x.find('/'), back = x.find('\\');
    if (slash != std::string_view::npos || back != std::string_view::npos) {
        if (slash != std::string_view::npos && (back == std::string_view::npos || slash > back))
            x = x.substr(0, slash);
        else
            x = x.substr(0, back);
    }
    // An extension that is not a static page's is not carried over; the copy is named as "htm".
    std::string ext = IsStaticPageExtension(x) ? std::string(x) : std::string("htm");
    std::string_view g(p);
    // The first pass removes the file name, further ones remove folders from the end until the
    // rest is short enough. The hash is made from the whole address, so the removed folders still
    // count in the name.
    do {
        int s = LastSep(g);
        if (s < 0)
            break;
        g = g.substr(0, size_t(s));
    } while (g.size() >= QX_MAX_HASHED_FOLDER);
    // The walk up may have left the download folder; the hashed file then goes right into it.
    if (g.empty() || g.find(ctx.folder) == std::string_view::npos)
        g = ctx.folder;
    p = HashedFileName(g, ext, url);
}

// ---- The rule ----

namespace {

// A login address with every value of its login data replaced, so that no
// password (nor any other field) ends up in a file name. Equal for equal
// actions and field names.
std::string WithoutLoginValues(std::string_view url)
{
    // The marker must be present, as MakeLocalName checks before the call.
    const size_t marker = url.find(QX_LOGIN_MARKER);
    std::string out(url.substr(0, marker + QX_LOGIN_MARKER.size()));
    std::string_view data = url.substr(marker + QX_LOGIN_MARKER.size());
    // "user=a&pw=b" becomes "user=_&pw=_"; a field without '=' stays as it is. A second run
    // changes nothing more, which ends the recursion in MakeLocalName.
    for (bool first = true; first || !data.empty(); first = false) {
        const size_t amp = data.find('&');
        const std::string_view pair = data.substr(0, amp);
        data = amp == std::string_view::npos ? std::string_view() : data.substr(amp + 1);
        if (!first)
            out += '&';
        const size_t eq = pair.find('=');
        out.append(pair.substr(0, eq));
        if (eq != std::string_view::npos)
            out += "=_";
    }
    return out;
}

} // namespace

void MakeLocalName(const QXLocalNameContext& ctx, std::string& url, std::string& out,
                   bool mayAppendSlash, bool isPage, const QXChangedFlags& flags)
{
    // The name and the type come from the address before the fragment.
    std::string bare;
    const auto nameBare = [&](std::string& b) { MakeLocalName(ctx, b, out, mayAppendSlash, isPage, flags); };
    if (NameWithoutFragment(url, bare, nameBare))
        return;
    if (url.find(QX_LOGIN_MARKER) != std::string::npos) {
        std::string named = WithoutLoginValues(url);
        if (named != url) {
            // Works on the copy, so the caller's url keeps its login data.
            MakeLocalName(ctx, named, out, mayAppendSlash, isPage, flags);
            return;
        }
    }
    const std::string_view f = ctx.folder;
    const std::string_view b = ctx.startFolder;
    const std::string_view d = DefaultPage(ctx, isPage);
    // An unknown layout value is treated as the relative one.
    const int layout = (ctx.layout >= 0 && ctx.layout <= 2) ? ctx.layout : QX_LAYOUT_RELATIVE;
    const bool urls = layout == QX_LAYOUT_URLS;
    const bool oneDir = layout == QX_LAYOUT_ONE_DIR;

    out.clear();
    out.reserve(f.size() + url.size() + d.size() + 8);
    out.append(f);
    // The length of the download folder; the steps below leave the text before it alone.
    const size_t from = out.size();
    auto schemeLess = [](std::string_view u) { return u.substr(GetUrlSchemeLength(u)); };

    if (FindLastSeparator(url) < 0) {
        out.append(d);
    } else if (url == b) {
        if (urls)
            out.append(schemeLess(url));
        out.append(d);
    } else if (url.size() + 1 == b.size() && IsSep(b.back()) && b.compare(0, url.size(), url) == 0) {
        if (mayAppendSlash && url.find('?') == std::string::npos)
            url += '/';
        if (urls)
            out.append(schemeLess(b));
        out.append(d);
    } else if (!b.empty() && StartsWithPathNoCase(url, b)) {
        if (urls) {
            out.append(schemeLess(url));
        } else if (oneDir) {
            std::string r = url.substr(b.size());
            Flatten(ctx, r, flags);
            out += r;
        } else {
            out.append(url, b.size(), std::string::npos);
        }
    } else if (!url.empty() && StartsWithPathNoCase(b, url)) {
        if (urls) {
            out.append(schemeLess(url));
        } else {
            std::string t(b.substr(url.size()));
            if (t.empty() || !IsSep(t[0]))
                t.insert(t.begin(), '/');
            if (IsSep(t.back()))
                t.pop_back();
            std::string r = "Upper" + std::to_string(CountSeparators(t));
            if (oneDir)
                Flatten(ctx, r, flags);
            out += r;
        }
    } else {
        std::string s(schemeLess(url));
        int sep = LastSep(s);
        int dot = LastOf(s, '.');
        // Found out before Flatten removes the separators. A bare "host.com" has no separator, so
        // its dot does not make it a file name.
        bool isFile = sep >= 0 && dot > sep;
        if (oneDir)
            Flatten(ctx, s, flags);
        out += s;
        if (!isFile) {
            if (IsSep(url.back()))
                out.append(d);
            else {
                out += oneDir ? '_' : '/';
                out.append(d);
            }
        }
        flags.Set();
    }

    // Finishing pipeline.
    DecodeFrom(out, from, false);
    // Separators to local form after the download folder; a blank before
    // a separator becomes '_'.
    for (size_t i = from; i < out.size(); ++i) {
        if (out[i] == '\\')
            out[i] = '/';
        // The test i > from keeps a blank at the end of the download folder: "a /b" becomes "a_/b"
        // only in the part made here.
        if (out[i] == '/' && i > from && out[i - 1] == ' ')
            out[i - 1] = '_';
    }
    AppendDefaultPageName(ctx, out, from, isPage, flags);
    AppendHtmToDynamicPage(ctx, out, from, isPage, flags);
    ShortenLongFileName(ctx, out, url);
    // Last, because the decoding and replacing above can produce dot segments and control
    // characters.
    ConfineLocalPath(out, from);
}

std::string NumberedLocalName(std::string_view path, int n)
{
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
    // The number goes before the extension in front of the query: "site.css^v=1.2.css" with 2
    // becomes "site_2.css^v=1.2.css". Without a '^' min turns npos into the length.
    const size_t end = std::min(path.find('^', name), path.size());
    const size_t dot = path.substr(0, end).rfind('.');
    // A dot in a folder name or at the start of the file name begins no extension, so ".data"
    // becomes ".data_2".
    const size_t at = dot != std::string_view::npos && dot > name ? dot : end;
    std::string out(path.substr(0, at));
    out += '_';
    out += std::to_string(n);
    out.append(path.substr(at));
    return out;
}
