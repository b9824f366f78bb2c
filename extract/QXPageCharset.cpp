/*
 * Works out which character set a page is in and turns its bytes and links into UTF-8. The set
 * comes from a byte order mark, the server's value or a meta tag, in that order, and its name can
 * be handed on to the conversions. These go through iconv in Convert and fall back to windows-1252
 * when the named set cannot be opened. No state is kept between calls.
 */
#include "extract/QXPageCharset.h"
#include "model/UrlForms.h"
#include "platform/AsciiCase.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Works byte by byte and keeps the length, so a position in the result is also valid in the
// source. CharsetAfterKey relies on this.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value after "charset=" at pos: quoted or up to a delimiter.
std::string CharsetValueAt(std::string_view s, size_t pos)
{
    while (pos < s.size() && IsSpace(static_cast<unsigned char>(s[pos])))
        ++pos;
    // An opening quote is skipped without being remembered; the closing one ends the value because
    // it is not among the accepted characters. The result is empty when no accepted character
    // follows.
    if (pos < s.size() && (s[pos] == '"' || s[pos] == '\''))
        ++pos;
    size_t end = pos;
    while (end < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[end]);
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':'))
            break;
        ++end;
    }
    return std::string(s.substr(pos, end - pos));
}

// Searches the lowered copy but cuts the value from text, so its case is kept: "CharSet = 'UTF-8'"
// gives "UTF-8". A "charset" with no equals sign or an empty value is passed over and the search
// goes on behind it.
std::string CharsetAfterKey(std::string_view text, std::string_view lower)
{
    for (size_t at = lower.find("charset"); at != std::string_view::npos; at = lower.find("charset", at + 7)) {
        size_t p = at + 7;
        while (p < lower.size() && IsSpace(static_cast<unsigned char>(lower[p])))
            ++p;
        if (p < lower.size() && lower[p] == '=') {
            std::string value = CharsetValueAt(text, p + 1);
            if (!value.empty())
                return value;
        }
    }
    return {};
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte in first place gets 0 and fails.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// False means iconv_open gave no descriptor, and out is then untouched, so a caller can try
// another set. Once it is open the result is true, even when bytes had to be replaced.
bool Convert(std::string_view bytes, const std::string& from, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four bytes of room for each input byte, plus slack, cover the three that a replacement
    // takes. Ten bytes of input get 56.
    out.assign(bytes.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(bytes.data());
    size_t left = bytes.size();
    char* dst = out.data();
    size_t room = out.size();
    while (left > 0) {
        // iconv moves src, dst and both counts forward even when it fails, so the code below
        // starts right at the byte that stopped it.
        if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            break;
        // A byte the set does not know is shown as U+FFFD and skipped.
        if (room < 3)
            break;
        std::memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        room -= 3;
        ++src;
        --left;
        // Puts the converter back in its initial shift state before it goes on after the skipped
        // byte.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    // room is the unused tail, so this cuts the buffer to what was written.
    out.resize(out.size() - room);
    return true;
}

// Whether a "<meta" in any case starts at at.
bool IsMetaOpenAt(std::string_view s, size_t at)
{
    static constexpr std::string_view kOpen = "<meta";
    // at must not lie past the end, or the unsigned subtraction would wrap.
    if (s.size() - at < kOpen.size())
        return false;
    // Starts at 1 because the caller has already found the '<'. Setting bit 0x20 lowers a letter:
    // 'M' 0x4D becomes 'm' 0x6D.
    for (size_t i = 1; i < kOpen.size(); ++i)
        if ((static_cast<unsigned char>(s[at + i]) | 0x20) != static_cast<unsigned char>(kOpen[i]))
            return false;
    return true;
}

} // namespace

std::string QxCharsetOfContentType(std::string_view contentType)
{
    return CharsetAfterKey(contentType, Lower(contentType));
}

std::string QxFindMetaCharset(std::string_view head)
{
    // Only the meta tags are lowered, not the whole head.
    for (size_t at = head.find('<'); at != std::string_view::npos; at = head.find('<', at + 1)) {
        if (!IsMetaOpenAt(head, at))
            continue;
        const size_t end = head.find('>', at);
        // A head cut off inside a tag has no '>', and the rest of it is then searched as the tag.
        const size_t stop = end == std::string_view::npos ? head.size() : end;
        const std::string_view tag = head.substr(at, stop - at);
        std::string value = CharsetAfterKey(tag, Lower(tag));
        if (!value.empty())
            return value;
        // Together with the loop's + 1 this steps over the five bytes of "<meta".
        at += 4;
    }
    return {};
}

// The mark in the bytes themselves outranks the server's value, and the meta tags are read only
// when both are absent. The result is empty when nothing names a set.
std::string QxPageCharset(std::string_view head, std::string_view serverCharset)
{
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        return "UTF-8";
    if (head.substr(0, 2) == "\xFF\xFE")
        return "UTF-16LE";
    if (head.substr(0, 2) == "\xFE\xFF")
        return "UTF-16BE";
    if (!serverCharset.empty())
        return std::string(serverCharset);
    return QxFindMetaCharset(head);
}

// Valid UTF-8 is returned as it is when the set is UTF-8 or unnamed. Otherwise the two differ: a
// lone byte 0xE9 becomes U+FFFD under "utf-8", but "é" by way of windows-1252 when no set is
// named. If no conversion can be opened, the bytes come back unchanged.
std::string QxToUtf8(std::string_view bytes, std::string_view charset)
{
    std::string out;
    const std::string set = Lower(charset);
    if (set == "utf-8" || set == "utf8" || set.empty()) {
        if (IsValidUtf8(bytes))
            return std::string(bytes);
        if (!set.empty() && Convert(bytes, "UTF-8", out))
            return out;
    } else if (Convert(bytes, std::string(charset), out)) {
        return out;
    }
    if (Convert(bytes, "WINDOWS-1252", out))
        return out;
    return std::string(bytes);
}

std::string QxFoldWhiteSpace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (IsSpace(static_cast<unsigned char>(c))) {
            // A run of white space is only noted here and written as one blank before the next
            // character. Leading and trailing runs therefore vanish: " a \n b " gives "a b".
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// An empty name is not legacy. The prefix test also covers names such as "utf-16le".
bool QxIsLegacyCharset(std::string_view charset)
{
    return !charset.empty() && !EqualsNoCase(charset, "utf-8") && !EqualsNoCase(charset, "utf8") &&
           !StartsWithNoCase(charset, "utf-16") && !EqualsNoCase(charset, "unicode");
}

namespace {

// The part's bytes in the set as UTF-8; windows-1252, then Latin-1, when
// the set is unknown to iconv.
std::string PartToUtf8(std::string_view part, std::string_view charset)
{
    std::string out;
    if (!QxHasHighBytes(part))
        return std::string(part);
    if (!charset.empty() && Convert(part, std::string(charset), out))
        return out;
    if (Convert(part, "WINDOWS-1252", out) || Convert(part, "ISO-8859-1", out))
        return out;
    return std::string(part);
}

} // namespace

// True does not always mean the link changed: one without high bytes is left alone and just
// returns legacy.
bool QxLinkToUtf8(std::string& link, std::string_view pageCharset, bool legacy)
{
    if (!QxHasHighBytes(link))
        return legacy;
    const size_t query = link.find('?');
    const size_t hash = link.find('#');
    // npos is the largest value, so a missing '?' or '#' drops out of the minimum, and with
    // neither the path is the whole link.
    const size_t pathEnd = std::min(query, hash);
    const std::string_view path = std::string_view(link).substr(0, pathEnd);
    // A link that is not legacy is converted only when no set is named and its path is not UTF-8
    // already.
    if (!legacy && (!pageCharset.empty() || IsValidUtf8(path)))
        return false;
    std::string out = PartToUtf8(path, pageCharset);
    // A '?' behind the '#' belongs to the fragment and is converted with it. A real query is
    // copied byte for byte, so in "é?q=é#é" only the first and last "é" are converted.
    if (query < hash) {
        const size_t queryEnd = hash == std::string::npos ? link.size() : hash;
        out.append(link, query, queryEnd - query);
    }
    if (hash != std::string::npos)
        out += PartToUtf8(std::string_view(link).substr(hash), pageCharset);
    // path is a view into link, so link may be replaced only after out is complete.
    link = std::move(out);
    return true;
}

void QxEscapeHighBytes(std::string& text)
{
    if (!QxHasHighBytes(text))
        return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // ASCII passes through, '%' included, so escapes already there are not escaped twice. The
        // UTF-8 bytes C3 A9 become "%C3%A9".
        if (b < 0x80) {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    text = std::move(out);
}

void QxDecodeHighEscapes(std::string& text) { DecodeHighEscapes(text); }
