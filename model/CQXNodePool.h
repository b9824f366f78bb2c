#pragma once
// Storage of the contents tree's nodes: fixed-size chunks, a free list, and
// per-slot serial numbers, so that a node id names one node for good and a
// freed node's memory stays valid (a stale id is refused, never followed).
// Not locked: the tree's owner serialises allocation and freeing.
#include "model/CQXDocNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CQXNodePool {
public:
    static constexpr std::uint32_t kChunkBits = 14;  // 16384 nodes, under 2 MiB
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

    CQXNodePool() = default;
    ~CQXNodePool() { Clear(); }
    CQXNodePool(const CQXNodePool&) = delete;
    CQXNodePool& operator=(const CQXNodePool&) = delete;

    // A fresh node (fields at their initial values), or null when memory runs out.
    CQXDocNode* Allocate() noexcept;
    // Frees a pooled node; its id is never reused. Null and foreign nodes are ignored.
    void Free(CQXDocNode* node) noexcept;
    // The live node with this id, or null.
    CQXDocNode* Find(std::uint64_t id) const noexcept;
    // True for a live node of this pool; never reads memory outside it.
    bool Contains(const CQXDocNode* node) const noexcept;
    // Frees every node and the memory.
    void Clear() noexcept;

    std::size_t LiveCount() const { return m_live; }
    std::size_t Capacity() const { return m_chunks.size() * kChunkSize; }

private:
    // Raw chunk memory; nodes are constructed as slots are first handed out.
    std::vector<CQXDocNode*> m_chunks;
    struct ChunkRef {
        const CQXDocNode* start;
        std::uint32_t index;
    };
    static bool ByStart(const ChunkRef& a, const ChunkRef& b);
    std::vector<ChunkRef> m_sortedChunks;  // chunk starts by address
    CQXDocNode* m_freeList = nullptr;  // chained through `next`
    std::uint32_t m_used = 0;          // slots handed out at least once
    std::size_t m_live = 0;
};
