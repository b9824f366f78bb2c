/*
 * Keeps link outcomes in a hash table whose slots hold offsets into one byte buffer. A slot is in
 * use only while its generation equals the memo's, so forgetting raises a counter and leaves the
 * memory in place. Page, base and mode are not part of the key, so Begin must run before Find and
 * Keep whenever one of them changes.
 */
#include "extract/LinkMemo.h"

#include <cstring>
#include <functional>

void QXLinkMemo::Begin(const CQXDocNode* page, const std::string& base, unsigned mode) {
    if (page == m_page && mode == m_mode && base == m_base)
        return;
    Forget();
    m_page = page;
    m_base = base;
    m_mode = mode;
}

// Beyond the outcomes, this drops the page pointers, so a node of the new scan at a reused address
// is not taken for the old one.
void QXLinkMemo::StartScan() {
    Forget();
    m_page = nullptr;
    m_base.clear();
    m_mode = 0;
    m_holderPage = nullptr;
    m_holder.clear();
    m_markedPage = nullptr;
}

void QXLinkMemo::Forget() {
    m_kept = 0;
    m_bytes.clear();
    // After a wrap to 0, old slots could match again. They are all reset to 0, the unused mark,
    // and counting restarts at 1.
    if (++m_generation == 0) {
        for (Slot& s : m_slots)
            s.generation = 0;
        m_generation = 1;
    }
}

std::uint64_t QXLinkMemo::Hash(int tagIndex, std::string_view written) {
    return std::hash<std::string_view>{}(written) ^ (std::uint64_t(unsigned(tagIndex)) * 0x9E3779B97F4A7C15ull);
}

// The table size is a power of two, 64 doubled, so the mask replaces a modulo. Probing ends
// because Keep leaves at least half the slots free, and single slots are never released, so no gap
// cuts a chain.
QXLinkMemo::Slot& QXLinkMemo::Lookup(std::uint64_t hash, int tagIndex, std::string_view written) {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.generation != m_generation)
            return s;
        if (s.hash == hash && s.keyLength == written.size() + 1 && m_bytes[s.keyAt] == char(tagIndex) &&
            std::memcmp(m_bytes.data() + s.keyAt + 1, written.data(), written.size()) == 0)
            return s;
    }
}

// Only the slots move. The offsets into m_bytes stay valid, and the kept keys are distinct, so a
// free slot is enough and no key is compared.
void QXLinkMemo::Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.generation != m_generation)
            continue;
        std::size_t i = s.hash & mask;
        while (m_slots[i].generation == m_generation)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

const QXLinkMemo::Outcome* QXLinkMemo::Find(int tagIndex, std::string_view written) {
    const Slot& s = Lookup(Hash(tagIndex, written), tagIndex, written);
    if (s.generation != m_generation)
        return nullptr;
    // The one m_found is reused, so the next successful Find overwrites the outcome returned here.
    m_found.replace = s.replace;
    m_found.localText = std::string_view(m_bytes).substr(s.textAt, s.textLength);
    return &m_found;
}

void QXLinkMemo::Keep(int tagIndex, std::string_view written, bool replace, const std::string& localText) {
    if (m_kept >= kMaxKept || m_bytes.size() + written.size() + localText.size() >= kMaxBytes)
        Forget();
    // With 32 kept in 64 slots, 2 * 33 = 66 makes the table double. This must come before Lookup,
    // whose reference would dangle after a Grow.
    if (2 * (m_kept + 1) > m_slots.size())
        Grow();
    const std::uint64_t hash = Hash(tagIndex, written);
    Slot& s = Lookup(hash, tagIndex, written);
    if (s.generation != m_generation) {
        s.generation = m_generation;
        s.hash = hash;
        s.keyAt = std::uint32_t(m_bytes.size());
        s.keyLength = std::uint32_t(written.size() + 1);
        m_bytes.push_back(char(tagIndex));
        m_bytes.append(written);
        ++m_kept;
    }
    // A key kept before gets its new text appended and its slot pointed there; the old bytes stay
    // until the next Forget.
    s.replace = replace;
    s.textAt = std::uint32_t(m_bytes.size());
    s.textLength = replace ? std::uint32_t(localText.size()) : 0;
    if (replace)
        m_bytes.append(localText);
}
