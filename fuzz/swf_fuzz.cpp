// Flash movies (plain, compressed, with conversion) and FLV detection over
// arbitrary bytes saved as a file.
#include "extract/CQXSwfUtil.h"
#include "platform/AppServices.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
class NullSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList& links, std::string&, int, CQXDocNode*, bool, std::string*) override { links.clear(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        std::string p;
        MakeTempFileNameExt(p, "swf");
        return p;
    }();
    NullSink sink;
    QXSwfOptions options = CQXSwfUtil::OptionsFor(nullptr, "http://h/d/");
    options.ctx.sink = &sink;
    options.maxInflatedBytes = 4 << 20;
    options.mapLink = [](const std::string& link) { return link.size() % 2 ? "l/" + link : std::string("x"); };
    for (bool convert : {false, true}) {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        QXLinkList links;
        CQXSwfUtil swf;
        swf.Parse(path, links, options, convert);
    }
    CQXSwfUtil::IsFlvFile(path);
    return 0;
}
