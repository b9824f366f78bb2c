#pragma once
// Reads files ahead of the thread that writes them out. The consumer adds
// paths in its own order and takes them back in that order; reader threads
// open, check and read each file whole and pass it through an optional
// transform (packing, encoding) before it is taken. Work goes out in
// batches of consecutive files, so the threads meet once per batch rather
// than once per file.
//
// Memory stays bounded: at most kMaxBatches batches are out, and the file
// data held at once stays under kBudget. A file over the whole-file limit,
// or one that would pass the budget, is left to the consumer (kDeferred),
// which reads it itself, streamed if need be.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QXFileReadAhead {
public:
    static constexpr size_t kBatchItems = 64;
    static constexpr size_t kMaxBatches = 16;
    static constexpr std::uint64_t kBudget = 64u << 20;

    struct Item {
        enum State {
            kMissing,   // no path, or it cannot be opened (error), or it is not a regular file
            kRead,      // data holds the file, or what the transform made of it
            kDeferred,  // too large to read ahead: the consumer reads it
            kError,     // opened but reading failed (error)
        };
        std::string path;
        std::uint64_t tag = 0;  // the consumer's own
        void* ref = nullptr;    // the consumer's own
        State state = kMissing;
        int error = 0;
        std::uint64_t size = 0;  // bytes read (kRead), else the size found
        std::time_t mtime = 0;
        std::uint32_t mode = 0;  // st_mode
        std::string data;
        // For the transform's own use.
        std::uint32_t crc = 0;
        int method = 0;
    };
    using Transform = std::function<void(Item&)>;

    // Files up to wholeLimit bytes are read ahead. makeTransform, when set,
    // is called once on each reader thread for a transform of its own.
    explicit QXFileReadAhead(std::uint64_t wholeLimit, std::function<Transform()> makeTransform = {});
    ~QXFileReadAhead();  // stops the readers and waits for them
    QXFileReadAhead(const QXFileReadAhead&) = delete;
    QXFileReadAhead& operator=(const QXFileReadAhead&) = delete;

    // True when nothing more may be added before an item is taken.
    bool Full() const { return m_ring[m_fill % m_ring.size()].used >= kBatchItems; }
    // True when every added item was taken.
    bool Empty() const { return m_added == m_taken; }
    void Add(std::string_view path, std::uint64_t tag = 0, void* ref = nullptr);
    // The oldest item not taken yet, once it is read; stays valid until the
    // next Take. Not to be called when Empty.
    Item& Take();

    // Reader threads: one more than the CPUs this process may run on, 3 to 8.
    static unsigned ReaderCount();

private:
    // Items are kept from batch to batch with their buffers, so that steady
    // work allocates nothing.
    struct Batch {
        std::vector<Item> items;
        size_t used = 0;
        std::uint64_t bytes = 0;  // of the budget, held by its items
        bool done = false;
    };
    void Recycle(Batch& batch);
    Batch& Slot(std::uint64_t seq) { return m_ring[seq % m_ring.size()]; }
    void Publish();
    void Run();
    void ReadItem(Item& item, const Transform& transform, std::uint64_t& held);

    const std::uint64_t m_wholeLimit;
    const std::function<Transform()> m_makeTransform;
    std::vector<Batch> m_ring;
    // The consumer's own: the batch being filled, the batch being taken
    // and the place in it.
    std::uint64_t m_fill = 0, m_front = 0;
    size_t m_pos = 0;
    bool m_frontDone = false;
    std::uint64_t m_added = 0, m_taken = 0;

    std::mutex m_lock;
    std::condition_variable m_work, m_ready;
    std::uint64_t m_published = 0, m_claimed = 0;  // batches
    std::atomic<std::uint64_t> m_held{0};          // bytes held by read items
    unsigned m_idle = 0;
    bool m_waiting = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_readers;
};
