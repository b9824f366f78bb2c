// URL-range expansion over arbitrary addresses, with small limits so that
// every input ends quickly.
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    CQXParser parser;
    QXNullLinkSink log;
    QXRangeLimits limits;
    limits.maxAddresses = 5000;
    limits.maxBytes = size_t(4) << 20;
    QXLinkList list;
    parser.ExpandUrlRangeList(url, nullptr, list, true, limits, &log);
    if (list.size() > limits.maxAddresses)
        __builtin_trap();
    return 0;
}
