/*
 * Gathers changes under m_lock, one slot per id, and hands them to the frame as one batch, from
 * the pacer's thread or from a direct Flush.
 */
#include "model/QXNodeChangeCoalescer.h"

#include "model/QXMessages.h"
#include "platform/FrameChannel.h"

#include <utility>

QXNodeChangeCoalescer::QXNodeChangeCoalescer(std::chrono::milliseconds interval)
    : m_pacer(interval, [this] { Flush(); }) {}

void QXNodeChangeCoalescer::Add(std::uint64_t id, bool withChildren) {
    std::unique_lock<std::mutex> g(m_lock);
    // Only a change that finds nothing pending pokes the pacer; later ones join its batch.
    const bool wake = m_pending.empty();
    auto [it, added] = m_slot.try_emplace(id, m_pending.size());
    if (added)
        m_pending.push_back({id, withChildren ? 1 : 0});
    else if (withChildren)
        m_pending[it->second].withChildren = 1;
    g.unlock();
    if (wake) m_pacer.Poke();
}

std::vector<QXNodeChange> QXNodeChangeCoalescer::Take() {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<QXNodeChange> batch;
    batch.swap(m_pending);
    m_slot.clear();
    return batch;
}

void QXNodeChangeCoalescer::Flush() {
    // Held from Take to the post, so a later batch cannot overtake an earlier one.
    std::lock_guard<std::mutex> p(m_postLock);
    std::vector<QXNodeChange> batch = Take();
    if (batch.empty()) return;
    // Without a frame the batch just taken is dropped.
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return;
    try {
        frame->PostWith(WM_QX_TREE_INSERT, 0, 0, batch);
    } catch (...) {
    }
}
