#pragma once
// The "QX_PROJECTS" clipboard block: little-endian int32 count, then per
// record 260 bytes of project name and 260 bytes of project file, each
// NUL-terminated and cut to 259 bytes. The block has room for `slots`
// records (one per selected entry, folders too); unused bytes are zero.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct QXClipboardProject {
    std::string name;
    std::string file;
    bool operator==(const QXClipboardProject&) const = default;
};

constexpr std::size_t kQXClipFieldSize = 260;
constexpr std::size_t kQXClipRecordSize = 2 * kQXClipFieldSize;

std::string BuildProjectsClipboardBlock(const std::vector<QXClipboardProject>& projects,
                                        std::size_t slots);
// False with error set when the block is short, its count negative or
// beyond the block, or a field lacks its terminator; out is then empty.
bool ReadProjectsClipboardBlock(std::string_view block, std::vector<QXClipboardProject>& out,
                                std::string* error);
