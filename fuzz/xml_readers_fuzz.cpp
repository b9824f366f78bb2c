// Feeds, the generic XML walk, WML and SVG over arbitrary bytes saved as a file.
#include "extract/CQXRssUtil.h"
#include "extract/CQXSvgUtil.h"
#include "extract/CQXWmlUtil.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzTempPath("xml");
    WriteFuzzInput(path, data, size);
    QXNullLinkSink sink;
    QXReaderContext ctx{nullptr, &sink};
    std::string base = "http://h/d/", title;
    // The list and the base are not reset between readers, so a later one starts with whatever the
    // earlier ones left there.
    QXLinkList links;
    CQXRssUtil rss;
    // Feed parsing runs only on input that the detector accepts; the readers below get every
    // input.
    if (rss.IsFeed(path))
        rss.ParseFeed(path, links, title, base, nullptr, ctx, false);
    rss.ParseXml(path, links, base, nullptr, ctx, true);
    CQXWmlUtil wml;
    wml.ExtractLinks(path, links, title, base, nullptr, nullptr, false);
    CQXSvgUtil svg;
    svg.Parse(path, links, base, nullptr, ctx, false);
    CQXXmlUtil xml;
    // This reader takes the bytes straight from memory, as a view without a terminator.
    xml.LoadString(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
