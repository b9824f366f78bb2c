/*
 * Hands out tree nodes from fixed-size chunks that never move, so a node's address holds until
 * Clear. A freed node keeps its slot, goes on a free list linked through next, and is reused
 * before a new slot is opened. An id joins the slot (low 32 bits) with a serial renewed at each
 * allocation, which lets Find reject ids of freed nodes, while Contains checks raw pointers
 * against the chunks sorted by address. The pool takes no lock, so callers must serialise its use.
 */
#include "model/CQXNodePool.h"

#include "model/QXHugeBuffer.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>

namespace {
// Serials are unique across all pools of the process (until they wrap after
// 2^32 allocations), so an id never names two nodes, even across DeleteAll.
std::atomic<std::uint32_t> g_nextSerial{0};

std::uint32_t NextSerial()
{
    std::uint32_t s = g_nextSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    // Find takes serial 0 as no node, so the value is skipped when the counter wraps.
    while (s == 0)
        s = g_nextSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    return s;
}
} // namespace

bool CQXNodePool::ByStart(const ChunkRef& a, const ChunkRef& b)
{
    return std::less<const CQXDocNode*>()(a.start, b.start);
}

CQXDocNode* CQXNodePool::Allocate() noexcept
{
    CQXDocNode* node = m_freeList;
    // A reused slot gets a new serial below: if slot 5 had serial 9 and now gets 12, an old id
    // with 9 no longer matches in Find.
    if (node) {
        m_freeList = node->next;
        node->next = nullptr;
    } else {
        if (m_used == m_chunks.size() * kChunkSize) {
            // Keeps slot numbers and m_used within 32 bits.
            if (m_used >= 0xFFFFFFFFu - kChunkSize)
                return nullptr;
            // The first chunk takes ordinary pages: a small project touches few
            // of them, where a huge page is zeroed whole at the first node.
            void* memory = QxAllocHuge(kChunkSize * sizeof(CQXDocNode), !m_chunks.empty());
            if (!memory)
                return nullptr;
            try {
                // Reserved before the chunk is recorded, so the insert below needs no memory and
                // cannot throw out of this noexcept method.
                m_sortedChunks.reserve(m_chunks.size() + 1);
                m_chunks.push_back(static_cast<CQXDocNode*>(memory));
            } catch (...) {
                QxFreeHuge(memory, kChunkSize * sizeof(CQXDocNode));
                return nullptr;
            }
            const ChunkRef ref{m_chunks.back(), static_cast<std::uint32_t>(m_chunks.size() - 1)};
            m_sortedChunks.insert(std::upper_bound(m_sortedChunks.begin(), m_sortedChunks.end(), ref, ByStart),
                                  ref);
        }
        node = new (&m_chunks[m_used >> kChunkBits][m_used & (kChunkSize - 1)]) CQXDocNode();
        node->m_slot = m_used++;
    }
    node->m_serial = NextSerial();
    node->m_live = true;
    ++m_live;
    return node;
}

void CQXNodePool::Free(CQXDocNode* node) noexcept
{
    // Also turns away a node already freed; linking it twice would make the free list circular.
    if (!Contains(node))
        return;
    node->ResetFields();
    node->m_live = false;
    node->next = m_freeList;
    m_freeList = node;
    --m_live;
}

CQXDocNode* CQXNodePool::Find(std::uint64_t id) const noexcept
{
    const auto slot = static_cast<std::uint32_t>(id & 0xFFFFFFFFu);
    const auto serial = static_cast<std::uint32_t>(id >> 32);
    if (serial == 0 || slot >= m_used)
        return nullptr;
    CQXDocNode* node = &m_chunks[slot >> kChunkBits][slot & (kChunkSize - 1)];
    return node->m_live && node->m_serial == serial ? node : nullptr;
}

bool CQXNodePool::Contains(const CQXDocNode* node) const noexcept
{
    if (!node || m_sortedChunks.empty())
        return false;
    const ChunkRef probe{node, 0};
    // Finds the first chunk that starts after node; only the one before it can hold the address.
    // std::less gives an order even between separate allocations, where a plain < need not.
    auto it = std::upper_bound(m_sortedChunks.begin(), m_sortedChunks.end(), probe, ByStart);
    if (it == m_sortedChunks.begin())
        return false;
    const ChunkRef& chunk = *(it - 1);
    const std::less<const CQXDocNode*> before;
    if (!before(node, chunk.start + kChunkSize))
        return false;
    // Measured in bytes, since subtracting node pointers is defined only for whole elements.
    const auto offset = reinterpret_cast<const char*>(node) - reinterpret_cast<const char*>(chunk.start);
    if (offset % static_cast<std::ptrdiff_t>(sizeof(CQXDocNode)) != 0)
        return false;
    // Only slots handed out hold constructed nodes.
    const auto slot = (chunk.index << kChunkBits) + static_cast<std::uint32_t>(node - chunk.start);
    // The slot test must come first: past m_used the memory holds no constructed node whose m_live
    // could be read.
    return slot < m_used && node->m_live;
}

void CQXNodePool::Clear() noexcept
{
    // Freed nodes are destroyed here too, as Free only resets them and leaves the object
    // constructed.
    for (std::uint32_t i = 0; i < m_used; ++i)
        m_chunks[i >> kChunkBits][i & (kChunkSize - 1)].~CQXDocNode();
    for (CQXDocNode* chunk : m_chunks)
        QxFreeHuge(chunk, kChunkSize * sizeof(CQXDocNode));
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_sortedChunks.clear();
    m_sortedChunks.shrink_to_fit();
    m_freeList = nullptr;
    m_used = 0;
    m_live = 0;
}
