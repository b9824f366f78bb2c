/*
 * Shortens an address to a pixel width by dropping its scheme and then whole leading parts, as
 * measured by the caller's width function.
 */
#include "views/QXUrlFit.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t kMaxText = 1039;

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

std::string WithoutScheme(const std::string& url)
{
    for (const char* scheme : {"http://", "https://", "ftp://", "file://"})
        if (StartsWithNoCase(url, scheme))
            return url.substr(std::char_traits<char>::length(scheme));
    return url;
}

} // namespace

std::string FitUrlToColumn(const std::string& url, int room, const QXTextWidth& width,
                           const std::string& defaultPage)
{
    if (url.empty() || room == 0)
        return {};
    // Room for the "../" mark is taken off first, even if nothing is cut later.
    room -= width("../");
    std::string s = WithoutScheme(url);
    bool cut = false;
    // When too wide, "a.com/b/c.htm" becomes "b/c.htm", then "c.htm"; a last part without a
    // separator stays, however wide it is.
    while (width(s) > room) {
        const std::size_t sep = s.find_first_of("/\\");
        if (sep == std::string::npos)
            break;
        s.erase(0, sep + 1);
        cut = true;
    }
    if (s.empty())
        s = defaultPage;
    else if (s.back() == '/' || s.back() == '\\')
        s.pop_back();
    if (cut)
        s = "../" + s;
    if (s.size() > kMaxText)
        s.resize(kMaxText);
    return s;
}
