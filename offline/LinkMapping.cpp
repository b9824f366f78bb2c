#include "offline/LinkMapping.h"

#include "extract/CQXParser.h"
#include "model/StringSearch.h"
#include "model/UrlForms.h"

bool FileUrlToPath(std::string_view url, std::string& out)
{
    // Only a URL that is itself a file URL names a local file.
    if (!StartsWithNoCase(url, "file://"))
        return false;
    std::string p(url.substr(7));
    if (p.size() > 1 && p[1] == '|')
        p[1] = ':';
    FixPathSeparators(p, true);
    if (p.size() >= 4 && p.compare(0, 3, "///") == 0 && p[3] != '/')
        p.erase(0, 1);
    out = std::move(p);
    return true;
}

bool IsOnlineAddress(std::string_view text)
{
    return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://") || StartsWithNoCase(text, "ftp://");
}

namespace {
std::string OnlineText(std::string_view url, bool escapeHighBytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>' ||
            (escapeHighBytes && static_cast<unsigned char>(c) >= 0x80)) {
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

std::string OnlineLinkText(std::string_view url) { return OnlineText(url, false); }

std::string OnlineLinkText(std::string_view pageText, std::string_view url)
{
    if (pageText.size() > url.size() && pageText.find('&') != std::string_view::npos) {
        std::string decoded(pageText);
        DecodeEntities(decoded);
        if (decoded == url)
            return std::string(pageText);
    }
    // The address holds the characters of the page's escapes; a page that
    // wrote escapes gets them again.
    const bool escaped = pageText.find('%') != std::string_view::npos;
    if (escaped && pageText.size() > url.size()) {
        std::string decoded(pageText);
        DecodeEntities(decoded);
        DecodeSentEscapes(decoded);
        if (decoded == url)
            return std::string(pageText);
    }
    return OnlineText(url, escaped);
}
