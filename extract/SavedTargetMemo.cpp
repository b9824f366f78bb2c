/*
 * A direct-mapped table: hash % kSlots picks the one slot an address can occupy, and the epoch
 * passed in decides whether the contents still count.
 */
#include "extract/SavedTargetMemo.h"

void QXSavedTargetMemo::Use(std::uint64_t epoch) {
    if (epoch == m_epoch && !m_slots.empty())
        return;
    m_slots.assign(kSlots, Slot{});
    m_epoch = epoch;
}

bool QXSavedTargetMemo::Find(std::uint64_t epoch, std::uint64_t hash, std::string_view url, int& depth) {
    if (epoch != m_epoch || m_slots.empty())
        return false;
    const Slot& s = m_slots[hash % kSlots];
    // Hashes 5 and 1029 share slot 5, so hash and address must both match.
    if (!s.used || s.hash != hash || s.url != url)
        return false;
    depth = s.depth;
    return true;
}

void QXSavedTargetMemo::Keep(std::uint64_t epoch, std::uint64_t hash, std::string_view url, int depth) {
    Use(epoch);
    Slot& s = m_slots[hash % kSlots];
    s.hash = hash;
    s.url.assign(url);
    s.depth = depth;
    s.used = true;
}
