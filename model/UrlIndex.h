#pragma once
// The URL index: contents-tree nodes found by a normalised form of their URL.
//
// Key of a URL: cut before the first '#', one trailing '/' or '\' removed
// (unless keepTrailing), its scheme and host ASCII lower-cased; the path and
// query keep their case (servers and file systems tell them apart). The map
// keeps no key strings: a slot holds the key's 64-bit hash and the node, and a candidate is confirmed
// against the node's own URL. A slot also keeps the address of the node's URL
// block, so a candidate's node and URL are fetched in parallel, not in turn.
// Open addressing, linear probing, backward-shift removal. Keys are unique:
// inserting a node whose key is present replaces the older entry. Not
// locked: the document guards it with its URL-index lock.
#include "model/CQXDocNode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The key as a string.
std::string MakeUrlIndexKey(std::string_view url, bool keepTrailing);
void MakeUrlIndexKey(std::string_view url, std::string& key, bool keepTrailing);
// Length of the scheme and host part of url ("scheme://host[:port]"), the
// part of a key without regard to case; 0 when url has no scheme.
size_t UrlIndexFoldLength(std::string_view url);
// The part of the URL the key is made of (before lower-casing).
std::string_view UrlIndexKeyRange(std::string_view url, bool keepTrailing);
// Hash of MakeUrlIndexKey(url, keepTrailing) without making the key.
std::uint64_t HashUrlIndexKey(std::string_view url, bool keepTrailing);
// MakeUrlIndexKey(a, k) == MakeUrlIndexKey(b, k) without making the keys.
bool UrlIndexKeysEqual(std::string_view a, std::string_view b, bool keepTrailing);

class CQXUrlIndex {
public:
    // Room for about expected entries without growing.
    explicit CQXUrlIndex(std::size_t expected = 800);
    ~CQXUrlIndex();
    CQXUrlIndex(const CQXUrlIndex&) = delete;
    CQXUrlIndex& operator=(const CQXUrlIndex&) = delete;

    // Adds the node under its URL's key, replacing an entry with that key.
    // False (nothing changed) for a null node or when memory runs out.
    bool Insert(CQXDocNode* node);
    // Removes the entry of the key of url when it maps to this node (an
    // entry that a newer node replaced stays). True when one was removed.
    bool Remove(const CQXDocNode* node, std::string_view url);
    bool Remove(const CQXDocNode* node) { return Remove(node, node ? node->UrlView() : std::string_view()); }
    // The node under the URL's key; with exact, only when the two addresses
    // also agree in their trailing separator. Null for an empty key.
    CQXDocNode* Find(std::string_view url, bool exact) const;
    // Find with the key's hash made beforehand (HashUrlIndexKey(url, false)).
    CQXDocNode* Find(std::string_view url, bool exact, std::uint64_t keyHash) const;
    // Copies every entry of other in (same key replaces). False on out of memory.
    bool MergeFrom(const CQXUrlIndex& other);

    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    std::size_t MemoryBytes() const { return m_capacity * sizeof(Slot); }
    void Clear();

private:
    struct Slot {
        std::uint64_t hash = 0;
        CQXDocNode* node = nullptr;  // null: empty slot
        const void* urlBlock = nullptr;  // node->UrlStorage() when indexed; a prefetch hint only
    };

    // The slot's node's current URL.
    static std::string_view SlotUrl(const Slot& s);

    bool InsertHashed(std::uint64_t hash, CQXDocNode* node, std::string_view key);
    bool Grow();
    std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> m_shift); }

    // Zeroed buffer (empty slots are all zero) of a power-of-two size.
    Slot* m_slots = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    unsigned m_shift = 64;
};
