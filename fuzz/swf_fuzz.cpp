// Flash movies (plain, compressed, with conversion) and FLV detection over
// arbitrary bytes saved as a file.
#include "extract/CQXSwfUtil.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzTempPath("swf");
    QXNullLinkSink sink;
    QXSwfOptions options = CQXSwfUtil::OptionsFor(nullptr, "http://h/d/");
    options.ctx.sink = &sink;
    options.maxInflatedBytes = 1 << 20;
    options.mapLink = [](const std::string& link) { return link.size() % 2 ? "l/" + link : std::string("x"); };
    for (bool convert : {false, true}) {
        WriteFuzzInput(path, data, size);
        QXLinkList links;
        CQXSwfUtil swf;
        swf.Parse(path, links, options, convert);
    }
    CQXSwfUtil::IsFlvFile(path);
    return 0;
}
