/*
 * Packs a list of project names and files into one flat byte block and unpacks such a block again.
 * Both directions share the header's field and record sizes, so record i starts at byte 4 + 520 *
 * i. The reader checks the count and each terminator, and one bad field discards the records
 * already read.
 */
#include "model/QXProjectsClipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Cut to the field (259 bytes and the NUL), not inside a UTF-8 sequence.
void PutField(char* dst, const std::string& value) {
    // No terminator is written here: the zero-filled block supplies it, so at most 259 bytes may
    // be copied. With a two-byte character at bytes 258 and 259, value[259] is a continuation
    // byte, n steps back to 258 and the whole character is dropped.
    std::size_t n = std::min(value.size(), kQXClipFieldSize - 1);
    if (n < value.size())
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    std::memcpy(dst, value.data(), n);
}

bool GetField(const char* src, std::string& out) {
    const void* nul = std::memchr(src, 0, kQXClipFieldSize);
    if (!nul) return false;
    out.assign(src, static_cast<const char*>(nul));
    return true;
}

}  // namespace

std::string BuildProjectsClipboardBlock(const std::vector<QXClipboardProject>& projects, std::size_t slots) {
    slots = std::max(slots, projects.size());
    std::string block(4 + kQXClipRecordSize * slots, '\0');
    const auto count = static_cast<std::uint32_t>(projects.size());
    for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        char* rec = block.data() + 4 + kQXClipRecordSize * i;
        PutField(rec, projects[i].name);
        PutField(rec + kQXClipFieldSize, projects[i].file);
    }
    return block;
}

bool ReadProjectsClipboardBlock(std::string_view block, std::vector<QXClipboardProject>& out, std::string* error) {
    out.clear();
    auto fail = [&](const char* why) {
        out.clear();
        if (error) *error = std::string("The projects on the clipboard cannot be read: ") + why + ".";
        return false;
    };
    if (block.size() < 4) return fail("the data is too short");
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= static_cast<std::uint32_t>(static_cast<unsigned char>(block[static_cast<std::size_t>(i)])) << (8 * i);
    const auto count = static_cast<std::int32_t>(raw);
    if (count < 0) return fail("the count is negative");
    // Whole records are counted: 1044 bytes give room for 2. Testing this before reserve keeps a
    // wrong count from asking for a huge allocation; spare slots after the last record are
    // ignored.
    const std::size_t room = (block.size() - 4) / kQXClipRecordSize;
    if (static_cast<std::size_t>(count) > room) return fail("the count goes beyond the data");
    out.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const char* rec = block.data() + 4 + kQXClipRecordSize * i;
        QXClipboardProject p;
        if (!GetField(rec, p.name) || !GetField(rec + kQXClipFieldSize, p.file))
            return fail("a field has no end");
        out.push_back(std::move(p));
    }
    if (error) error->clear();
    return true;
}
