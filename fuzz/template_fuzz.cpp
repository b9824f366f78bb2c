// Reads arbitrary bytes as a template, writes the result and reads it back:
// no crash or hang for any input, the fields a run relies on stay in range,
// and a template written from what was read reads back to the same text.
#include "model/CQXDoc.h"
#include "model/CQXTempl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QXProjectSettings s;
    CQXDoc::SetDefaultSettings(s);
    CQXTempl::ReadText(std::string_view(reinterpret_cast<const char*>(data), size), s);
    Require(s.connections >= 1 && s.connections <= CQXDoc::kMaxWorkers);
    Require(s.pause >= 0 && s.pause <= 3600);
    Require(s.startUrlCount >= 1 && s.startUrlCount <= kQXMaxStartUrls);
    // The first write may shorten values (quotes, six decimals); from then
    // on a template reads back to itself.
    QXProjectSettings once;
    CQXDoc::SetDefaultSettings(once);
    Require(CQXTempl::ReadText(CQXTempl::WriteText(s), once));
    const std::string text = CQXTempl::WriteText(once);
    QXProjectSettings twice;
    CQXDoc::SetDefaultSettings(twice);
    Require(CQXTempl::ReadText(text, twice));
    Require(CQXTempl::WriteText(twice) == text);
    return 0;
}
