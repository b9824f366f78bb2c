#pragma once
// The addresses a worker has found saved, with their folder depth, kept for
// the run: a site's menu names the same saved pages on every page, and
// asking the tree about each would take its lock once per link. The memory
// starts over when the document's epoch changes (a node deleted or marked
// for download again, a page deleted by the keyword filter, the settings
// edited, a run's start or end): a file once saved stays so until then.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QXSavedTargetMemo {
public:
    // True with the depth when the address was kept in this epoch.
    bool Find(std::uint64_t epoch, std::uint64_t hash, std::string_view url, int& depth);
    void Keep(std::uint64_t epoch, std::uint64_t hash, std::string_view url, int depth);

private:
    static constexpr std::size_t kSlots = 1024; // one address a slot, the last one wins

    struct Slot {
        std::uint64_t hash = 0;
        std::string url;
        int depth = 0;
        bool used = false;
    };
    void Use(std::uint64_t epoch);

    std::uint64_t m_epoch = 0;
    std::vector<Slot> m_slots;
};
