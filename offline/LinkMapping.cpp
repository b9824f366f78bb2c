#include "offline/LinkMapping.h"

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
