#pragma once
// The character set of a page and its title as text: the set named by a
// byte-order mark, the server's Content-Type or the page's meta tag, and
// the title's bytes read in it, given as UTF-8 with its white space folded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// "text/html; charset=EUC-KR" -> "EUC-KR"; empty when none is named.
std::string QxCharsetOfContentType(std::string_view contentType);
// The set a <meta charset> or <meta http-equiv="Content-Type"> of the
// page's first bytes names; empty when none does.
std::string QxFindMetaCharset(std::string_view head);
// The set of a page: a byte-order mark first, then the server's, then the
// page's own.
std::string QxPageCharset(std::string_view head, std::string_view serverCharset);
// Bytes in charset as UTF-8. Without a set (or one iconv does not know),
// valid UTF-8 stays as it is and anything else is read as windows-1252.
std::string QxToUtf8(std::string_view bytes, std::string_view charset);
// Runs of white space become one space; none at either end.
std::string QxFoldWhiteSpace(std::string_view text);

// Links: a browser names a link's path (and fragment) in UTF-8 whatever the
// page's set, and sends its query in the page's set. QxLinkToUtf8 reads the
// path and fragment of a link that holds bytes above 0x7F in the page's
// set: a legacy set declared (QxIsLegacyCharset), or with none declared
// bytes that are no UTF-8, read as windows-1252. True when the page is such
// (by its set or by this link): the text written back into it for this link
// then escapes its bytes above 0x7F, which any set reads alike.
// legacy: QxIsLegacyCharset(pageCharset), asked once a page.
bool QxLinkToUtf8(std::string& link, std::string_view pageCharset, bool legacy);
// A set named and neither UTF-8 nor UTF-16.
bool QxIsLegacyCharset(std::string_view charset);
// Asked of every link: inline, eight bytes at a time.
inline bool QxHasHighBytes(std::string_view text)
{
    const char* p = text.data();
    size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return true;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    return false;
}
// Each byte above 0x7F as "%XX"; QxDecodeHighEscapes undoes only those.
void QxEscapeHighBytes(std::string& text);
void QxDecodeHighEscapes(std::string& text);
