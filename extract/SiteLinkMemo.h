#pragma once
// What links to saved files came to on earlier pages, for the pages after:
// a site's menus, headers and footers name the same files on every page.
// A link read against the same folder (or, beginning with one '/', against
// the same server) names the same file of the copy, so a page finds the
// file here and makes only its own relative text from it. Only links whose
// target was saved when they were kept are here, so nothing of a page's
// own (the links it records for the end of the run, new nodes) is skipped.
//
// Everything is forgotten when the document, its saved files, its naming
// folders or its conversion settings change (Use). Two tables take turns:
// when the newer fills up, the older is dropped and the newer becomes the
// older, and what is found in the older moves to the newer, so the links
// every page names stay while links named once go.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QXSiteLinkMemo {
public:
    // What an outcome holds for.
    struct State {
        const void* doc = nullptr;
        std::uint64_t savedEpoch = 0;
        std::uint64_t naming = 0;
        int conversion = 0; // the conversion settings, packed by the caller
        bool operator==(const State&) const = default;
    };

    struct Outcome {
        std::string_view file;     // the target's local path
        std::string_view fragment; // the address's "#..." or empty
        bool setsNameChanged = false;
    };

    // Forgets everything when state differs from the last call's.
    void Use(const State& state);

    // The text a link is resolved against, with its hash.
    struct Context {
        std::string_view text;
        std::uint64_t hash = 0;
    };
    // The context of a link written so: the base, or for a link that begins
    // with one '/' the base's server. None when resolving it reads more
    // than that (the page's own address for "?" and "#" links; entities,
    // blanks and bytes above 0x7F are decoded per page). Valid while base
    // is unchanged.
    std::optional<Context> ContextOf(std::string_view written, std::string_view base);

    // The outcome kept for the link, or null; valid until the next call.
    const Outcome* Find(const Context& context, int tagIndex, std::string_view written);
    void Keep(const Context& context, int tagIndex, std::string_view written, std::string_view file,
              std::string_view fragment, bool setsNameChanged);

    // Links found here so far.
    std::size_t Hits() const { return m_hits; }

private:
    // Of one table; a page menu of thousands of links still fits.
    static constexpr std::size_t kMaxKept = 2048;
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 10;

    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t at = 0; // context, written, file, fragment
        std::uint16_t contextLength = 0, writtenLength = 0, fileLength = 0, fragmentLength = 0;
        std::uint8_t tagIndex = 0;
        bool used = false;
        bool setsNameChanged = false;
    };

    struct Table {
        std::vector<Slot> entries;
        std::string bytes;
        std::size_t kept = 0;

        Slot* Find(std::uint64_t hash, std::string_view context, int tagIndex, std::string_view written);
        bool Full(std::size_t moreBytes) const { return kept >= kMaxKept || bytes.size() + moreBytes > kMaxBytes; }
        void Add(std::uint64_t hash, std::string_view context, int tagIndex, std::string_view written,
                 std::string_view file, std::string_view fragment, bool setsNameChanged);
        void Clear();
    };

    static std::uint64_t Hash(const Context& context, int tagIndex, std::string_view written);
    void Add(std::uint64_t hash, std::string_view context, int tagIndex, std::string_view written,
             std::string_view file, std::string_view fragment, bool setsNameChanged);
    const Outcome* Found(std::string_view file, std::string_view fragment, bool setsNameChanged);

    State m_state;
    // The base of the last ContextOf, with its hash and its server's.
    std::string m_base;
    std::uint64_t m_baseHash = 0, m_serverHash = 0;
    std::size_t m_serverLength = 0; // 0: none
    Table m_newer, m_older;
    std::string m_moved; // an outcome found in the older table, while it moves
    Outcome m_found;
    std::size_t m_hits = 0;
};
