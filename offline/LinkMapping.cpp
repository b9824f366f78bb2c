#include "offline/LinkMapping.h"

#include "extract/CQXParser.h"
#include "extract/QXPageCharset.h"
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

std::string OnlineLinkText(std::string_view url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>') {
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string OnlineLinkText(std::string_view pageText, std::string_view url)
{
    // The page's text names the address with character references or with
    // escapes of its bytes; a page that wrote escapes gets them again.
    const bool escaped = pageText.find('%') != std::string_view::npos;
    if (pageText.size() > url.size() && (escaped || pageText.find('&') != std::string_view::npos)) {
        std::string decoded(pageText);
        DecodeEntities(decoded);
        UnifySentSpellings(decoded);
        if (decoded == url)
            return std::string(pageText);
    }
    std::string text = OnlineLinkText(url);
    if (escaped)
        QxEscapeHighBytes(text);
    return text;
}
