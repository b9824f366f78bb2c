// Any bytes read as the update-information file: the reader never fails
// open, and what it returns stays within its value buffers.
#include "extract/QXUpdateInfo.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzTempPath("xml");
    WriteFuzzInput(path, data, size);
    QXUpdateInfo info;
    const bool ok = info.ReadFile(path);
    if (ok && info.version.empty()) std::abort();
    for (const std::string* s : {&info.version, &info.features, &info.download, &info.alternative})
        if (s->size() > 1039) std::abort();
    return 0;
}
