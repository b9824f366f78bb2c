// The Projects pane's readers over any bytes (the first byte chooses): the
// list file reads without crash or hang, and what it read writes and reads
// back to the same list; a clipboard block either gives an error or
// records that build the same block again.
#include "model/QXProjectList.h"
#include "model/QXProjectsClipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

std::size_t LongestLine(const std::string& text) {
    std::size_t longest = 0, start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        longest = std::max(longest, nl - start);
        start = nl + 1;
    }
    return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::vector<QXClipboardProject> records;
        std::string error;
        if (!ReadProjectsClipboardBlock(input, records, &error)) {
            Require(records.empty() && !error.empty());
            return 0;
        }
        const std::size_t slots = (input.size() - 4) / kQXClipRecordSize;
        std::vector<QXClipboardProject> again;
        Require(ReadProjectsClipboardBlock(BuildProjectsClipboardBlock(records, slots), again, &error));
        Require(again == records);
        return 0;
    }
    QXProjectList list;
    std::string message;
    list.ReadText(input, &message);
    Require(list.Count() <= QXProjectList::kMaxEntries);
    const std::string text = list.ToText();
    if (LongestLine(text) > QXProjectList::kMaxLine) return 0;
    QXProjectList back;
    back.ReadText(text, &message);
    Require(message.empty());
    Require(back.ToText() == text);
    return 0;
}
