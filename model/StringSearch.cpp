/*
 * Finds words and fragments in C strings and string views, with or without regard to ASCII case,
 * and turns 8-bit text into UTF-8. The case-insensitive searches inside a text go through one
 * scanner that returns a position; the public functions turn that into a pointer, an index or a
 * yes/no on the character that follows. Null C strings are made empty before they are scanned. The
 * UTF-8 conversion first checks the whole text and re-encodes it byte by byte when that check
 * fails. No state is kept between calls.
 */
#include "model/StringSearch.h"

#include <cstring>

namespace {

// Position of the first case-insensitive occurrence of part in hay at or after from.
size_t FindFold(std::string_view hay, std::string_view part, size_t from) {
    if (from > hay.size())
        return std::string_view::npos;
    if (part.empty())
        return from;
    const char first = QxToUpper(part[0]);
    // Wraps to a huge value when part is longer than hay; the next test returns before it is used.
    const size_t last = hay.size() - part.size();
    if (part.size() > hay.size())
        return std::string_view::npos;
    for (size_t i = from; i <= last; ++i) {
        if (QxToUpper(hay[i]) != first)
            continue;
        size_t k = 1;
        while (k < part.size() && QxToUpper(hay[i + k]) == QxToUpper(part[k]))
            ++k;
        if (k == part.size())
            return i;
    }
    return std::string_view::npos;
}

// '?' and ';' end a word here but not in IsLineWordEnd: on "htm?x" IsExtension accepts "htm",
// while FindDelimitedNoCase gives -1.
bool IsWordEnd(char c) { return c == '\0' || c == ' ' || c == '\r' || c == '\n' || c == '?' || c == ';'; }
bool IsLineWordEnd(char c) { return c == '\0' || c == ' ' || c == '\r' || c == '\n'; }

// Constructing a string_view from a null pointer is undefined, hence the test.
std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

} // namespace

const char* StrStrNoCase(const char* text, const char* part) {
    std::string_view hay = View(text);
    size_t pos = FindFold(hay, View(part), 0);
    if (pos == std::string_view::npos)
        return nullptr;
    // An empty part matches a null text at 0; the result is then a readable "" and not a pointer
    // into text.
    return text ? text + pos : "";
}

int FindNoCase(std::string_view str, std::string_view part, int start) {
    if (start < 0 || size_t(start) > str.size())
        return -1;
    size_t pos = FindFold(str, part, size_t(start));
    return pos == std::string_view::npos ? -1 : int(pos);
}

const char* FindWordNoCase(const char* text, const char* word) {
    const char* hit = StrStrNoCase(text, word);
    if (!hit)
        return nullptr;
    // The match lies wholly inside text, so this reads at most its terminator.
    return IsWordEnd(hit[std::strlen(word ? word : "")]) ? hit : nullptr;
}

const char* IsExtension(const char* text, const char* name) {
    std::string_view t = View(text), n = View(name);
    if (!text || !StartsWithNoCase(t, n))
        return nullptr;
    return IsWordEnd(text[n.size()]) ? text : nullptr;
}

int FindDelimitedNoCase(std::string_view str, std::string_view word) {
    size_t pos = FindFold(str, word, 0);
    if (pos == std::string_view::npos)
        return -1;
    size_t end = pos + word.size();
    return (end == str.size() || IsLineWordEnd(str[end])) ? int(pos) : -1;
}

int StartsWithWordNoCase(std::string_view str, std::string_view word) {
    if (!StartsWithNoCase(str, word))
        return -1;
    return (word.size() == str.size() || IsLineWordEnd(str[word.size()])) ? 0 : -1;
}

const char* StrStrPathNoCase(const char* text, const char* part) {
    // Each '\' is replaced by one byte in the copies, so a position found there is valid in the
    // original text.
    std::string t(View(text)), p(View(part));
    for (char& c : t) if (c == '\\') c = '/';
    for (char& c : p) if (c == '\\') c = '/';
    size_t pos = FindFold(t, p, 0);
    if (pos == std::string::npos)
        return nullptr;
    return text ? text + pos : "";
}

const char* StrStrExact(const char* text, const char* part) {
    return std::strstr(text ? text : "", part ? part : "");
}

int FindSubstring(std::string_view str, std::string_view part) {
    size_t pos = str.find(part);
    return pos == std::string_view::npos ? -1 : int(pos);
}

int FindSubstringFrom(std::string_view str, std::string_view part, int start) {
    if (start < 0 || size_t(start) > str.size())
        return -1;
    size_t pos = str.find(part, size_t(start));
    return pos == std::string_view::npos ? -1 : int(pos);
}

int ReverseFindUpTo(std::string_view str, char ch, int last) {
    if (last < 0)
        return -1;
    // Widened before adding 1, so the largest int does not overflow. With last = 2, "a/b/c" is
    // searched as "a/b" and '/' is found at 1.
    size_t n = std::min(str.size(), size_t(last) + 1);
    size_t pos = str.substr(0, n).rfind(ch);
    return pos == std::string_view::npos ? -1 : int(pos);
}

bool ContainsDigit(std::string_view str) {
    for (char c : str)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

namespace {

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n counts the continuation bytes the lead byte announces: 0xE2 gives 2. 99 marks a byte
        // that cannot start a character.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
        // Lead bytes 0xC0 and 0xC1 would spell ASCII in two bytes and are refused, as is a
        // sequence cut off by the end of the text.
        if (n == 99 || (n == 1 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1))
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

// Windows-1252 code points for 0x80..0x9F; 0 where the code page has none.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Writes at most three bytes, so cp must not exceed 0xFFFF; the table and the replacement
// character stay below that.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string AnsiToUtf8(std::string_view text) {
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        char32_t cp = c;
        // From 0xA0 on, the byte value is the code point. Byte 0x80 becomes U+20AC, written E2 82
        // AC; 0x81 has no entry and becomes U+FFFD.
        if (c >= 0x80 && c < 0xA0)
            cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}
