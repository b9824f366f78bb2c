// Any bytes read as a skin file and, on their own, as its "Skin.inf": no
// crash or hang, a file that does not load leaves exactly the defaults, and
// no member read is larger than its limit.
#include "FuzzSupport.h"
#include "platform/CQXSkinMan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CQXSkinMan defaults;
    const std::string& path = FuzzTempPath("qsk");
    WriteFuzzInput(path, data, size);

    CQXSkinMan man;
    man.ReadSkinInf("[Dialogs]\nBkgrndColor=#010203\n");
    if (!man.LoadSkinFile(path, true)) Require(man.Colors() == defaults.Colors() && !man.LastError().empty());
    std::string bytes;
    for (int i = -1; i <= CQXSkinMan::kMemberCount; ++i)
        if (man.ReadSkinMember(i, bytes))
            Require(bytes.size() <= (i == 0 ? CQXSkinMan::kMaxSkinInfBytes : CQXSkinMan::kMaxBitmapBytes));

    CQXSkinMan text;
    text.ReadSkinInf(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::uint32_t v : text.Colors().values) (void)v;
    return 0;
}
