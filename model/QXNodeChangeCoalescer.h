#pragma once
// Node changes for the contents tree, coalesced: while a run goes on, the
// changed nodes' ids are gathered (a node changed twice is sent once, its
// with-children flags joined) and a pacer posts them as one
// WM_QX_TREE_INSERT batch, at most one batch per interval. Senders never
// wake the frame themselves. Other tree messages go out after a Flush of
// what is pending, so the frame sees every change in order.
#include "model/QXPacer.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

// One changed node of a WM_QX_TREE_INSERT batch.
struct QXNodeChange {
    std::uint64_t id = 0;
    int withChildren = 0;
};

class QXNodeChangeCoalescer {
public:
    explicit QXNodeChangeCoalescer(std::chrono::milliseconds interval = std::chrono::milliseconds(33));
    QXNodeChangeCoalescer(const QXNodeChangeCoalescer&) = delete;
    QXNodeChangeCoalescer& operator=(const QXNodeChangeCoalescer&) = delete;

    void Add(std::uint64_t id, bool withChildren);
    // Posts what is pending now, from the caller's thread.
    void Flush();
    // The pending changes in the order of their first change; nothing is
    // pending afterwards.
    std::vector<QXNodeChange> Take();

private:
    std::mutex m_lock;
    std::vector<QXNodeChange> m_pending;
    std::unordered_map<std::uint64_t, std::size_t> m_slot;   // id -> index in m_pending
    // Posts in order: a Flush and the pacer never overlap.
    std::mutex m_postLock;
    QXPacer m_pacer;   // last: it stops before the rest goes
};
