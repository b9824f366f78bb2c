#include "model/QXNodeChangeCoalescer.h"

#include "model/QXMessages.h"
#include "platform/FrameChannel.h"

#include <memory>
#include <utility>

QXNodeChangeCoalescer::QXNodeChangeCoalescer(std::chrono::milliseconds interval) : m_interval(interval) {}

QXNodeChangeCoalescer::~QXNodeChangeCoalescer() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_pacer.joinable()) m_pacer.join();
}

void QXNodeChangeCoalescer::Add(std::uint64_t id, bool withChildren) {
    std::unique_lock<std::mutex> g(m_lock);
    const bool wake = m_pending.empty();
    auto [it, added] = m_slot.try_emplace(id, m_pending.size());
    if (added)
        m_pending.push_back({id, withChildren ? 1 : 0});
    else if (withChildren)
        m_pending[it->second].withChildren = 1;
    if (!m_pacer.joinable()) m_pacer = std::thread([this] { Pace(); });
    g.unlock();
    if (wake) m_wake.notify_one();
}

std::vector<QXNodeChange> QXNodeChangeCoalescer::Take() {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<QXNodeChange> batch;
    batch.swap(m_pending);
    m_slot.clear();
    return batch;
}

void QXNodeChangeCoalescer::Flush() {
    std::lock_guard<std::mutex> p(m_postLock);
    std::vector<QXNodeChange> batch = Take();
    if (batch.empty()) return;
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return;
    try {
        frame->Post(WM_QX_TREE_INSERT, 0, 0,
                    std::make_unique<QXFramePayloadOf<std::vector<QXNodeChange>>>(std::move(batch)));
    } catch (...) {
    }
}

void QXNodeChangeCoalescer::Pace() {
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        m_wake.wait(g, [this] { return m_stop || !m_pending.empty(); });
        if (m_stop) return;
        // Gather what comes within one interval, then post it together.
        if (m_wake.wait_for(g, m_interval, [this] { return m_stop; })) return;
        g.unlock();
        Flush();
        g.lock();
    }
}
