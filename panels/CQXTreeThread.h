#pragma once
// The contents tree's own thread: takes the pane's requests one at a time,
// computes each from the document (QXTreeChangeBuilder) and hands the ready
// change to the sink, which passes it on to the user-interface thread. It
// touches no widget. Posting never waits for the thread.
#include "panels/QXTreeChange.h"
#include "panels/QXTreeChangeBuilder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

class CQXDoc;

class CQXTreeThread {
public:
    enum class Request { Rebuild, Clear, Insert, Expand, Select, Delete, Children };
    using Sink = std::function<void(QXTreeChange&&)>;

    // Pending requests a quit discards at most; the rest are left unhandled.
    static constexpr int kQuitDrainLimit = 10001;

    CQXTreeThread(CQXDoc& doc, Sink sink);
    ~CQXTreeThread();   // stops the thread
    CQXTreeThread(const CQXTreeThread&) = delete;
    CQXTreeThread& operator=(const CQXTreeThread&) = delete;

    void Start();
    // value: Insert 1 = with descendants; Expand the mode. id: the node.
    // An Insert for a node that already waits is merged into it (a burst of
    // changes of one node during a run costs one row update).
    void Post(Request request, std::uint64_t id = 0, int value = 0);
    // Nothing queued and nothing being computed.
    bool IsIdle() const;
    // For tests: Insert requests merged into waiting ones so far.
    int Merged() const { return m_merged.load(); }
    // Node requests are dropped while disabled (the document is replacing its
    // tree); Rebuild enables, Clear disables.
    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }
    // Ends the thread after its current request; pending ones are dropped.
    // Stop also waits for the end; RequestStop does not.
    void Stop();
    void RequestStop();
    // For tests: how many requests the last stop discarded.
    int Discarded() const { return m_discarded; }

private:
    struct Message {
        Request request;
        std::uint64_t id;
        int value;
    };
    void Run();
    void Handle(const Message& message);

    QXTreeChangeBuilder m_builder;
    Sink m_sink;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    bool m_handling = false;       // under m_lock
    std::condition_variable m_wake;
    std::deque<Message> m_queue;   // under m_lock
    // Nodes with an Insert in the queue and its merged value; under m_lock.
    std::unordered_map<std::uint64_t, int> m_pendingInserts;
    std::atomic<int> m_merged{0};
    int m_discarded = 0;
    std::thread m_thread;
};
