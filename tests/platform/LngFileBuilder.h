/*
 * Writes a 256-byte header, then for each section a 16-byte head and its groups, each a 28-byte
 * record with its text followed by items of 20 bytes plus text. Records point to each other by
 * offsets from the start of the file, with 0 for none. A test fills the public fields, calls
 * Build, and can then change any number in the result with SetInt at a remembered offset.
 */
#pragma once
// Builds language files byte by byte in the written layout, and remembers
// where each record went so a test can damage it.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct LngItem { std::int32_t id; std::string text; };
struct LngGroup {
    std::int32_t id;
    std::string text;
    std::vector<LngItem> items;
    std::int32_t countOverride = -1;   // item count field, when >= 0
};

class LngFileBuilder {
public:
    std::string languageName = "German";
    std::uint8_t font2CharSet = 1;
    std::string font2Face;
    std::map<int, std::vector<LngGroup>> sections;   // 1..4

    // Offsets of what Build wrote: section head, group records, item records.
    std::map<int, std::size_t> headAt;
    // Counts on through all sections in the order written: with one group in section 1, groupAt[1]
    // is the first group of the next section.
    std::vector<std::size_t> groupAt;
    std::vector<std::size_t> itemAt;

    std::string Build()
    {
        std::string b(256, '\0');
        Put(b, 0, "Quarrydex Language File v1.0");
        Put(b, 30, languageName);
        // Three entries of 44 bytes start at 68, 112 and 156. Byte 8 is set to 1 in each, and the
        // next line replaces the one at 112.
        for (int i = 0; i < 3; ++i)
            b[static_cast<std::size_t>(68 + i * 44 + 8)] = 1;
        b[112 + 8] = static_cast<char>(font2CharSet);
        Put(b, 112 + 10, font2Face);
        headAt.clear();
        groupAt.clear();
        itemAt.clear();
        for (auto& [number, groups] : sections) {
            const std::size_t head = b.size();
            headAt[number] = head;
            // The header keeps one offset per section from 200 on, so section 3 is at 208. A
            // section left out keeps its 0.
            SetInt(b, 200 + static_cast<std::size_t>(number - 1) * 4, static_cast<std::int32_t>(head));
            b.append(16, '\0');
            SetInt(b, head, number);
            // The head is already appended, so the size is where the first group will start: 272
            // for a head at 256.
            SetInt(b, head + 12, groups.empty() ? 0 : static_cast<std::int32_t>(b.size()));
            std::size_t prevGroup = 0;
            std::size_t prevItem = 0;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const LngGroup& grp = groups[g];
                const std::size_t at = b.size();
                groupAt.push_back(at);
                if (prevGroup)
                    SetInt(b, prevGroup + 24, static_cast<std::int32_t>(at));
                b.append(28, '\0');
                SetInt(b, at, number);
                SetInt(b, at + 4, grp.id);
                // An override makes the count disagree with the items really written.
                SetInt(b, at + 8, grp.countOverride >= 0 ? grp.countOverride
                                                         : static_cast<std::int32_t>(grp.items.size()));
                SetInt(b, at + 12, static_cast<std::int32_t>(grp.text.size()));
                SetInt(b, at + 20, static_cast<std::int32_t>(prevGroup));
                b += grp.text;
                if (!grp.items.empty())
                    SetInt(b, at + 16, static_cast<std::int32_t>(b.size()));
                // Starts again for each group, so the forward links end with the group, while
                // prevItem runs on and links back across the groups of a section.
                std::size_t prevInGroup = 0;
                for (const LngItem& it : grp.items) {
                    const std::size_t ia = b.size();
                    itemAt.push_back(ia);
                    if (prevInGroup)
                        SetInt(b, prevInGroup + 16, static_cast<std::int32_t>(ia));
                    b.append(20, '\0');
                    SetInt(b, ia, number);
                    SetInt(b, ia + 4, it.id);
                    SetInt(b, ia + 8, static_cast<std::int32_t>(it.text.size()));
                    SetInt(b, ia + 12, static_cast<std::int32_t>(prevItem));
                    b += it.text;
                    prevInGroup = ia;
                    prevItem = ia;
                }
                prevGroup = at;
            }
        }
        return b;
    }

    // Stores the low byte first, so 272 becomes 10 01 00 00 in hex. The unsigned copy makes the
    // shifts well defined for negative values. The four bytes must already exist in the string.
    static void SetInt(std::string& b, std::size_t at, std::int32_t value)
    {
        auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i, v >>= 8)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
    }

private:
    // Adds no terminator, as the header is already zero. The text must fit its field, or it runs
    // into the next one.
    static void Put(std::string& b, std::size_t at, const std::string& text)
    {
        std::memcpy(b.data() + at, text.data(), text.size());
    }
};
