// URL-range expansion over arbitrary addresses, with small limits so that
// every input ends quickly.
#include "extract/CQXParser.h"

#include <cstdint>
#include <string>

namespace {
class NullSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList& links, std::string&, int, CQXDocNode*, bool, std::string*) override { links.clear(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    CQXParser parser;
    NullSink log;
    QXRangeLimits limits;
    limits.maxAddresses = 5000;
    limits.maxBytes = size_t(4) << 20;
    QXLinkList list;
    parser.ExpandUrlRangeList(url, nullptr, list, true, limits, &log);
    if (list.size() > limits.maxAddresses)
        __builtin_trap();
    return 0;
}
