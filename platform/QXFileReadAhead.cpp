/*
 * Loads files on reader threads while one consumer adds paths and takes the results back in order.
 * Batches travel round a ring: Add fills the slot at m_fill, Publish hands it over, Run claims and
 * reads it, and Take waits for the front batch and recycles it once used up. m_lock guards the
 * hand-over counters and flags, while a batch's items belong to one side at a time and need no
 * lock. Add and Take must therefore run on the same thread.
 */
#include "platform/QXFileReadAhead.h"
#include "platform/UsableCpus.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The extra slot is the one being filled while kMaxBatches others are out.
QXFileReadAhead::QXFileReadAhead(std::uint64_t wholeLimit, std::function<Transform()> makeTransform)
    : m_wholeLimit(wholeLimit), m_makeTransform(std::move(makeTransform)), m_ring(kMaxBatches + 1) {}

QXFileReadAhead::~QXFileReadAhead() {
    {
        // Setting the flag under the lock keeps a reader from missing the wake-up between its test
        // and its sleep.
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_readers) t.join();
}

unsigned QXFileReadAhead::ReaderCount() {
    // One more than the CPUs: a reader waiting in the kernel leaves none idle.
    return std::clamp(UsableCpuCount() + 1, 3u, 8u);
}

namespace {
// A buffer larger than this is given back when its item is reused.
constexpr size_t kKeepBytes = 64u << 10;
}  // namespace

void QXFileReadAhead::Add(std::string_view path, std::uint64_t tag, void* ref) {
    Batch& b = Slot(m_fill);
    if (b.used == b.items.size()) b.items.emplace_back();
    Item& item = b.items[b.used++];
    item.path.assign(path);
    item.tag = tag;
    item.ref = ref;
    ++m_added;
    // With 16 batches out a full one stays here; Take publishes it after freeing a slot.
    if (b.used >= kBatchItems && m_fill - m_front < kMaxBatches) Publish();
}

void QXFileReadAhead::Recycle(Batch& b) {
    m_held.fetch_sub(b.bytes);
    for (size_t i = 0; i < b.used; ++i) {
        Item& item = b.items[i];
        // clear() would keep the capacity; the swap really frees the memory.
        if (item.data.capacity() > kKeepBytes) std::string().swap(item.data);
        item.data.clear();
        item.error = 0;
        item.size = 0;
        item.mtime = 0;
        item.mode = 0;
        item.crc = 0;
        item.method = 0;
    }
    b.used = 0;
    b.bytes = 0;
    b.done = false;
}

void QXFileReadAhead::Publish() {
    if (m_readers.empty()) {
        const unsigned n = ReaderCount();
        for (unsigned i = 0; i < n; ++i) m_readers.emplace_back([this] { Run(); });
    }
    std::lock_guard<std::mutex> g(m_lock);
    m_published = ++m_fill;
    // Without idle readers no signal is needed, as a busy one tests the counters again before it
    // sleeps.
    if (m_idle > 0) m_work.notify_one();
}

QXFileReadAhead::Item& QXFileReadAhead::Take() {
    for (;;) {
        // The wanted batch is still the one being filled; without publishing it the wait below
        // would never end.
        if (m_front == m_fill) Publish();
        Batch& b = Slot(m_front);
        if (!m_frontDone) {
            // Readers may as well start on the last, partly filled batch.
            if (Slot(m_fill).used > 0 && m_fill - m_front < kMaxBatches) Publish();
            std::unique_lock<std::mutex> g(m_lock);
            m_waiting = true;
            m_ready.wait(g, [&] { return b.done; });
            m_waiting = false;
            m_frontDone = true;
        }
        if (m_pos < b.used) {
            ++m_taken;
            return b.items[m_pos++];
        }
        // Recycled only on the call after its last item, so the reference handed out before stays
        // usable until then.
        Recycle(b);
        ++m_front;
        m_pos = 0;
        m_frontDone = false;
        if (Slot(m_fill).used >= kBatchItems && m_fill - m_front < kMaxBatches) Publish();
    }
}

void QXFileReadAhead::Run() {
    const Transform transform = m_makeTransform ? m_makeTransform() : Transform();
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        ++m_idle;
        m_work.wait(g, [&] { return m_stop || m_claimed < m_published; });
        --m_idle;
        if (m_stop) return;
        // Claiming under the lock gives each batch to one reader, which then reads it unlocked.
        Batch& b = Slot(m_claimed++);
        g.unlock();
        std::uint64_t held = 0;
        for (size_t i = 0; i < b.used && !m_stop; ++i) ReadItem(b.items[i], transform, held);
        g.lock();
        b.bytes = held;
        b.done = true;
        if (m_waiting) m_ready.notify_one();
    }
}

void QXFileReadAhead::ReadItem(Item& item, const Transform& transform, std::uint64_t& held) {
    item.state = Item::kMissing;
    if (item.path.empty()) return;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the regular-file test
    // then turns it away.
    const int fd = ::open(item.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        item.error = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    item.size = size;
    item.mtime = st.st_mtime;
    item.mode = st.st_mode;
    bool fits = size <= m_wholeLimit;
    // Reserves first and tests after, so two readers cannot both claim the same room. With 60 MiB
    // held, a 10 MiB file makes 70, over the 64 MiB budget, and is handed back as deferred.
    if (fits && m_held.fetch_add(size) + size > kBudget) {
        m_held.fetch_sub(size);
        fits = false;
    }
    if (!fits) {
        ::close(fd);
        item.state = Item::kDeferred;
        return;
    }
    item.data.resize(static_cast<size_t>(size));
    size_t have = 0;
    bool ok = true;
    while (have < item.data.size()) {
        const ssize_t r = ::read(fd, item.data.data() + have, item.data.size() - have);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            item.error = errno;
            ok = false;
        }
        // Zero means that the file shrank after fstat; the item then keeps the bytes that were
        // there.
        if (r <= 0) break;
        have += static_cast<size_t>(r);
    }
    ::close(fd);
    if (!ok) {
        m_held.fetch_sub(size);
        item.data.clear();
        item.state = Item::kError;
        return;
    }
    item.data.resize(have);
    item.size = have;
    item.state = Item::kRead;
    if (transform) transform(item);
    // Swaps the reserved file size for what the transform left: 100 KiB packed to 30 returns 70 to
    // the budget.
    const std::uint64_t now = item.data.size();
    if (now > size)
        m_held.fetch_add(now - size);
    else
        m_held.fetch_sub(size - now);
    held += now;
}
