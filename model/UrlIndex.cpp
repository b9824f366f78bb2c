/*
 * Reduces URLs to keys that ignore the case of scheme and host, and keeps a linear-probing hash
 * table of nodes under those keys. Insert, Remove and Find each cut the URL to its key range, hash
 * it without building a string, and probe from the slot named by the hash's top bits. Insert and
 * Find confirm a hash match against the node's own URL, read at that moment, so an indexed node
 * must outlive its entry. Hashing and comparing must fold the same bytes, or equal keys would
 * start from different slots.
 */
#include "model/UrlIndex.h"
#include "platform/AsciiCase.h"

#include "model/QXHugeBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }


// ASCII lower-casing of eight bytes at once.
inline std::uint64_t Lower8(std::uint64_t x)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high = 0x8080808080808080ull;
    const std::uint64_t low7 = x & ~high;
    // Adding to seven-bit values cannot carry into the next byte: the largest sum is 0x7F + 0x3F =
    // 0xBE. A byte's top bit ends up set in geA from 'A' upwards and in gtZ from '[' upwards.
    const std::uint64_t geA = low7 + ones * (0x80 - 'A');
    const std::uint64_t gtZ = low7 + ones * (0x7F - 'Z');
    // The XOR leaves the top bit of 'A' to 'Z' alone, and ~x drops bytes above 0x7F. Shifted by 2,
    // 0x80 becomes 0x20, the bit that turns 'A' (0x41) into 'a' (0x61).
    const std::uint64_t upper = (geA ^ gtZ) & ~x & high;
    return x | (upper >> 2);
}

inline std::uint64_t Mix(std::uint64_t h)
{
    // Each step can be undone, so different inputs stay different. The mixing matters because Home
    // uses the top bits alone.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

std::string_view UrlIndexKeyRange(std::string_view url, bool keepTrailing)
{
    const size_t hash = url.find('#');
    if (hash != std::string_view::npos)
        url = url.substr(0, hash);
    if (!keepTrailing && !url.empty() && IsSep(url.back()))
        url.remove_suffix(1);
    return url;
}

size_t UrlIndexFoldLength(std::string_view url)
{
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0)
        return 0;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '+' || c == '-' || c == '.';
        if (!schemeChar)
            return 0;
    }
    // A plain loop: find_first_of with a set costs a library call a character.
    for (size_t i = colon + 3; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '/' || c == '\\' || c == '?' || c == '#')
            return i;
    }
    return url.size();
}

void MakeUrlIndexKey(std::string_view url, std::string& key, bool keepTrailing)
{
    const std::string_view range = UrlIndexKeyRange(url, keepTrailing);
    const size_t fold = std::min(UrlIndexFoldLength(range), range.size());
    key.assign(range);
    for (size_t i = 0; i < fold; ++i)
        key[i] = QxToLower(range[i]);
}

std::string MakeUrlIndexKey(std::string_view url, bool keepTrailing)
{
    std::string key;
    MakeUrlIndexKey(url, key, keepTrailing);
    return key;
}

namespace {

// Eight bytes of the key at p, whose first fold bytes are lower-cased.
inline std::uint64_t KeyWord(const char* p, size_t n, size_t fold)
{
    // n is at most 8. Bytes not loaded stay zero, and Lower8 leaves zeros alone.
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    if (fold >= n)
        return Lower8(w);
    if (fold == 0)
        return w;
    // The first fold bytes: the low ones of the loaded word on a little-endian machine.
    const std::uint64_t low = (std::uint64_t(1) << (8 * fold)) - 1;
    const std::uint64_t high = ~(~std::uint64_t(0) >> (8 * fold));
    const std::uint64_t folded = std::endian::native == std::endian::little ? low : high;
    return (Lower8(w) & folded) | (w & ~folded);
}

// Hash of a key range (UrlIndexKeyRange's result), its scheme and host
// lower-cased on the fly.
std::uint64_t HashKeyRange(std::string_view r)
{
    const char* p = r.data();
    size_t n = r.size();
    size_t fold = UrlIndexFoldLength(r);
    // The length takes part because the last word is padded with zeros: a short tail and the same
    // tail followed by zero bytes would otherwise hash alike.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0x2127599bf4325c37ull);
    while (n >= 8) {
        std::uint64_t w;
        if (fold == 0)
            std::memcpy(&w, p, 8);
        else
            w = KeyWord(p, 8, fold);
        h = (h ^ w) * 0x880355f21e6d1965ull;
        h ^= h >> 29;
        p += 8;
        n -= 8;
        // With a fold of 13 the first word is lower-cased whole, the second in its first 5 bytes,
        // later ones not at all.
        fold = fold > 8 ? fold - 8 : 0;
    }
    if (n)
        h = (h ^ KeyWord(p, n, fold)) * 0x880355f21e6d1965ull;
    return Mix(h);
}

// Equal keys: scheme and host without regard to case, the rest exactly.
bool KeyRangesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The empty test also keeps memcmp from getting the null pointer an empty view may hold.
    if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0)
        return true;
    const size_t fold = UrlIndexFoldLength(a);
    // Lower-casing changes no delimiter, so equal keys have equal fold lengths.
    if (fold != UrlIndexFoldLength(b))
        return false;
    return EqualsNoCase(a.substr(0, fold), b.substr(0, fold)) && a.substr(fold) == b.substr(fold);
}


} // namespace

std::uint64_t HashUrlIndexKey(std::string_view url, bool keepTrailing)
{
    return HashKeyRange(UrlIndexKeyRange(url, keepTrailing));
}

bool UrlIndexKeysEqual(std::string_view a, std::string_view b, bool keepTrailing)
{
    return KeyRangesEqual(UrlIndexKeyRange(a, keepTrailing), UrlIndexKeyRange(b, keepTrailing));
}

// ---- CQXUrlIndex ----

namespace {
unsigned Log2Slots(std::size_t expected)
{
    // Load stays at or below 3/4.
    const std::size_t want = expected + expected / 3 + 1;
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < want && bits < 62)
        ++bits;
    return bits;
}
} // namespace

CQXUrlIndex::CQXUrlIndex(std::size_t expected)
{
    const unsigned bits = Log2Slots(expected);
    m_slots = static_cast<Slot*>(QxAllocHuge((std::size_t{1} << bits) * sizeof(Slot)));
    if (!m_slots)
        throw std::bad_alloc();
    m_capacity = std::size_t{1} << bits;
    // With 2048 slots the shift is 53, so Home yields 0 to 2047.
    m_shift = 64 - bits;
}

CQXUrlIndex::~CQXUrlIndex() { QxFreeHuge(m_slots, m_capacity * sizeof(Slot)); }

void CQXUrlIndex::Clear()
{
    std::fill(m_slots, m_slots + m_capacity, Slot{});
    m_size = 0;
}

// Doubles the table. Members change only once the new buffer exists, so a failure leaves the old
// table usable.
bool CQXUrlIndex::Grow()
{
    const unsigned bits = 64 - m_shift + 1;
    const std::size_t capacity = std::size_t{1} << bits;
    Slot* slots = static_cast<Slot*>(QxAllocHuge(capacity * sizeof(Slot)));
    if (!slots)
        return false;
    Slot* old = m_slots;
    const std::size_t oldCapacity = m_capacity;
    m_slots = slots;
    m_capacity = capacity;
    m_shift = 64 - bits;
    const std::size_t mask = capacity - 1;
    for (std::size_t k = 0; k < oldCapacity; ++k) {
        const Slot& s = old[k];
        if (!s.node)
            continue;
        // The stored hash is enough to place an entry again; the old keys were unique, so no URL
        // is compared.
        std::size_t i = Home(s.hash);
        while (m_slots[i].node)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
    QxFreeHuge(old, oldCapacity * sizeof(Slot));
    return true;
}

std::string_view CQXUrlIndex::SlotUrl(const Slot& s)
{
    // The block's line is on its way while the node is read; it is never read
    // through the slot, so a block that SetUrl has since replaced does no harm.
    __builtin_prefetch(s.urlBlock);
    return s.node->UrlView();
}

bool CQXUrlIndex::InsertHashed(std::uint64_t hash, CQXDocNode* node, std::string_view url)
{
    const std::size_t mask = m_capacity - 1;
    std::size_t i = Home(hash);
    for (; m_slots[i].node; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        // The same node under the same hash is a match without reading its URL. The hash test
        // comes first, so other slots in the chain cost no visit to their nodes.
        if (s.hash == hash && (s.node == node || UrlIndexKeysEqual(SlotUrl(s), url, false))) {
            s.node = node;
            s.urlBlock = node->UrlStorage();
            return true;
        }
    }
    // Checked only after the key proved absent, so a replacement never needs memory. 2048 slots
    // take 1536 entries and the next one grows the table. The free quarter is also what ends every
    // probe.
    if ((m_size + 1) * 4 > m_capacity * 3) {
        if (!Grow())
            return false;
        // Growing moved the entries, so slot i means nothing now and the probe starts over.
        return InsertHashed(hash, node, url);
    }
    m_slots[i] = Slot{hash, node, node->UrlStorage()};
    ++m_size;
    return true;
}

bool CQXUrlIndex::Insert(CQXDocNode* node)
{
    if (!node)
        return false;
    const std::string_view url = node->UrlView();
    if (UrlIndexKeyRange(url, false).empty())
        return true;  // an empty key is never found; nothing to keep
    return InsertHashed(HashUrlIndexKey(url, false), node, url);
}

bool CQXUrlIndex::Remove(const CQXDocNode* node, std::string_view url)
{
    if (!node || UrlIndexKeyRange(url, false).empty())
        return false;
    const std::uint64_t hash = HashUrlIndexKey(url, false);
    const std::size_t mask = m_capacity - 1;
    std::size_t i = Home(hash);
    for (;; i = (i + 1) & mask) {
        if (!m_slots[i].node)
            return false;
        // Matched by node and hash, not by the node's URL: the entry can still be found under its
        // old URL after the node has been given another.
        if (m_slots[i].node == node && m_slots[i].hash == hash)
            break;
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    std::size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!m_slots[j].node)
            break;
        const std::size_t k = Home(m_slots[j].hash);
        // An entry stays when its home k lies after the hole i and up to j, going round the end;
        // moved into the hole it would sit before its home and be lost to probes. With the hole at
        // 14 of 16 slots and an entry at 1, home 15 stays and home 14 moves.
        const bool stays = (i <= j) ? (i < k && k <= j) : (i < k || k <= j);
        if (stays)
            continue;
        m_slots[i] = m_slots[j];
        i = j;
    }
    // i is now the last hole left by the moves; clearing it ends the chain there.
    m_slots[i] = Slot{};
    --m_size;
    return true;
}

CQXDocNode* CQXUrlIndex::Find(std::string_view url, bool exact) const
{
    const std::string_view key = UrlIndexKeyRange(url, false);
    if (key.empty())
        return nullptr;
    // Passes the full url, not the key, since an exact search needs the trailing separator the key
    // has lost.
    return Find(url, exact, HashKeyRange(key));
}

CQXDocNode* CQXUrlIndex::Find(std::string_view url, bool exact, std::uint64_t hash) const
{
    const std::string_view key = UrlIndexKeyRange(url, false);
    if (key.empty())
        return nullptr;
    const std::size_t mask = m_capacity - 1;
    for (std::size_t i = Home(hash); m_slots[i].node; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.hash != hash)
            continue;
        const std::string_view nodeUrl = SlotUrl(s);
        // Different keys can share a 64-bit hash, so a mismatch goes on along the chain.
        if (!KeyRangesEqual(UrlIndexKeyRange(nodeUrl, false), key))
            continue;
        if (exact && !UrlIndexKeysEqual(nodeUrl, url, true))
            return nullptr;
        return s.node;
    }
    return nullptr;
}

bool CQXUrlIndex::MergeFrom(const CQXUrlIndex& other)
{
    for (std::size_t k = 0; k < other.m_capacity; ++k) {
        const Slot& s = other.m_slots[k];
        // Reuses the stored hash. When growing fails, the entries copied so far remain.
        if (s.node && !InsertHashed(s.hash, s.node, SlotUrl(s)))
            return false;
    }
    return true;
}
