// Any bytes read as a language file: nothing is answered before the whole
// file passed its check; after it, lookups end, stay inside the file and
// give valid UTF-8; a file that fails the check is closed.
#include "platform/CQXLng.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

bool IsUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// Number of texts found; each must be valid UTF-8.
int Lookups(const CQXLng& lng) {
    std::string t;
    int found = 0;
    auto check = [&](bool ok) {
        if (ok) {
            Require(IsUtf8(t));
            ++found;
        }
    };
    for (int id : {0, -1, 1, 128, 242, 65261}) {
        check(lng.GetMenuItemText(128, id, t));
        check(lng.GetDialogCaption(id, t));
        check(lng.GetDialogItemText(242, id, t));
        check(lng.GetString(0, id, t));
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CQXLng lng;
    if (!lng.OpenBytes(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    Require(lng.ReadHeader() == std::min<std::size_t>(size, CQXLng::kHeaderSize));
    Require(Lookups(lng) == 0);   // an unchecked file answers nothing
    if (!lng.Validate()) {
        Require(!lng.IsOpen());
        return 0;
    }
    Lookups(lng);
    lng.ForEachString([](int, const std::string& text) { Require(IsUtf8(text)); });
    return 0;
}
