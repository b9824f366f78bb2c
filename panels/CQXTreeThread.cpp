/*
 * Runs tree building on a background thread: Post queues requests, Run takes them one at a time,
 * and Handle turns each into changes from m_builder for m_sink. The sink is called on this worker
 * thread without m_lock held, so the receiver must pass changes to its own thread. m_lock guards
 * the queue, the pending inserts and m_handling.
 */
#include "panels/CQXTreeThread.h"

#include "platform/ThreadPriority.h"

#include <algorithm>

CQXTreeThread::CQXTreeThread(CQXDoc& doc, Sink sink)
    : m_builder(doc), m_sink(std::move(sink))
{
    m_builder.SetStopFlag(&m_stop);
}

// Joining is required, since destroying a joinable std::thread ends the program.
CQXTreeThread::~CQXTreeThread() { Stop(); }

void CQXTreeThread::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void CQXTreeThread::Post(Request request, std::uint64_t id, int value)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (request == Request::Insert) {
            // One Insert per id waits in the queue. Posting id 7 with 0 and then with 1 leaves one
            // message whose merged value is 1, and the first post has already woken the thread.
            auto [it, added] = m_pendingInserts.try_emplace(id, value);
            if (!added) {
                it->second |= value;
                m_merged.fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
        m_queue.push_back({request, id, value});
    }
    m_wake.notify_one();
}

bool CQXTreeThread::IsIdle() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A message leaves the queue before it is handled, so an empty queue alone does not mean idle.
    return m_queue.empty() && !m_handling;
}

void CQXTreeThread::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock although atomic: otherwise it could fall between the worker's test
        // and its sleep, and the wake-up would be lost.
        m_stop.store(true);
    }
    m_wake.notify_one();
}

void CQXTreeThread::Stop()
{
    RequestStop();
    // The thread finishes at most the request it is on; long walks check the
    // stop flag, so this wait is short.
    if (m_thread.joinable())
        m_thread.join();
}

void CQXTreeThread::Run()
{
    MarkBackgroundThread();
    for (;;) {
        Message message;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_handling = false;
            m_wake.wait(lock, [this] { return m_stop.load() || !m_queue.empty(); });
            // Stopping wins over queued work, which is discarded up to the limit and counted.
            if (m_stop.load()) {
                const int drop = std::min<int>(static_cast<int>(m_queue.size()), kQuitDrainLimit);
                m_queue.erase(m_queue.begin(), m_queue.begin() + drop);
                m_discarded = drop;
                return;
            }
            message = m_queue.front();
            m_queue.pop_front();
            m_handling = true;
            if (message.request == Request::Insert) {
                auto it = m_pendingInserts.find(message.id);
                if (it != m_pendingInserts.end()) {
                    // The queued copy holds only the first value. Erasing the entry makes a later
                    // Insert for this id queue a new message.
                    message.value = it->second;
                    m_pendingInserts.erase(it);
                }
            }
        }
        // An exception leaving the thread function would end the program.
        try {
            Handle(message);
        } catch (...) {
            // The view keeps what it has; the next rebuild replaces it.
        }
    }
}

void CQXTreeThread::Handle(const Message& message)
{
    QXTreeChange change;
    switch (message.request) {
    case Request::Rebuild:
        m_enabled.store(true);
        change = m_builder.Rebuild();
        if (!change.rows.empty()) {
            // Read before the move below empties change.
            const std::uint64_t root = change.rows.front().id;
            m_sink(std::move(change));
            // The fill shows the root open.
            change = m_builder.Children(root);
        }
        break;
    case Request::Clear:
        m_enabled.store(false);
        change.type = QXTreeChange::Clear;
        break;
    case Request::Children:
        // The view waits for its rows: never dropped (nodes are found by id).
        change = m_builder.Children(message.id);
        break;
    default:
        // After Clear, and until the next Rebuild, these requests are ignored.
        if (!m_enabled.load())
            return;
        switch (message.request) {
        case Request::Insert:
            change = m_builder.NodeChanged(message.id, message.value != 0);
            if (change.type == QXTreeChange::Update && change.rows.empty())
                return;
            break;
        case Request::Expand:
            change.type = QXTreeChange::Expand;
            change.mode = message.value;
            break;
        case Request::Select: {
            bool found = false;
            // The rows leading to the node go out first, so that the view has them when Select
            // arrives.
            for (QXTreeChange& load : m_builder.Reveal(message.id, &found))
                m_sink(std::move(load));
            if (!found)
                return;
            change.type = QXTreeChange::Select;
            change.key = message.id;
            break;
        }
        case Request::Delete: {
            const std::vector<std::uint64_t> folders = m_builder.Forget(message.id);
            change.type = QXTreeChange::Remove;
            // With folders A and B returned, the sink gets Remove for the node and then for B;
            // with none, just the node's.
            change.key = folders.empty() ? message.id : folders.back();
            if (!folders.empty()) {
                QXTreeChange node;
                node.type = QXTreeChange::Remove;
                node.key = message.id;
                m_sink(std::move(node));
            }
            break;
        }
        default:
            return;
        }
    }
    m_sink(std::move(change));
}
