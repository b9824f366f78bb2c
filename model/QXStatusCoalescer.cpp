/*
 * Merges small status updates in place until they are taken as one batch and posted to the main
 * frame. Add fills row slots, one counter record and a byte sum under m_lock, and pokes the pacer
 * when nothing was pending before. The pacer's callback or a direct caller then runs Flush, which
 * takes and posts under m_postLock. DownloadStatusRecords is the receiving end and reads a single
 * record or a batch alike.
 */
#include "model/QXStatusCoalescer.h"

#include "model/QXMessages.h"
#include "platform/FrameChannel.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr std::uint32_t kRowFields = QXDS_URL | QXDS_SIZE | QXDS_ROW_STATUS;
constexpr std::uint32_t kCounterFields = QXDS_MASK_COUNTERS;
}  // namespace

QXStatusCoalescer::QXStatusCoalescer(std::chrono::milliseconds interval) : m_pacer(interval, [this] { Flush(); }) {}

bool QXStatusCoalescer::IsCoalescable(const QXDownloadStatus& s) {
    // One bit outside the three groups refuses the whole record, since Add would silently drop
    // that part.
    if (s.clearRows != 0 || (s.mask & ~(kRowFields | QXDS_SPEED | kCounterFields)) != 0) return false;
    if ((s.mask & QXDS_SPEED) && s.speedValue < 0) return false;
    if ((s.mask & kRowFields) && (s.row < 0 || s.row >= QXDS_MAX_ROWS)) return false;
    return s.mask != 0;
}

// Expects a record that IsCoalescable accepted: s.row indexes m_rows unchecked.
void QXStatusCoalescer::Add(const QXDownloadStatus& s) {
    std::unique_lock<std::mutex> g(m_lock);
    if (s.mask & kRowFields) {
        QXDownloadStatus& r = m_rows[static_cast<std::size_t>(s.row)];
        r.row = s.row;
        r.rowType = s.rowType;
        // Bits accumulate, so a size update does not lose a URL still waiting in the same row.
        r.mask |= s.mask & kRowFields;
        if (s.mask & QXDS_URL) r.url = s.url;
        if (s.mask & QXDS_SIZE) r.sizeText = s.sizeText;
        if (s.mask & QXDS_ROW_STATUS) r.text = s.text;
    }
    if (s.mask & kCounterFields) {
        QXDownloadStatus& c = m_counters;
        c.mask |= s.mask & kCounterFields;
        if (s.mask & QXDS_DONE) c.doneText = s.doneText;
        if (s.mask & QXDS_BYTES) c.bytesText = s.bytesText;
        if (s.mask & QXDS_TOTAL) c.totalText = s.totalText;
        if (s.mask & QXDS_FILTERED) c.filteredText = s.filteredText;
        if (s.mask & QXDS_FAILED) c.failedText = s.failedText;
        if (s.mask & QXDS_TOTAL_SIZE) c.totalSizeText = s.totalSizeText;
    }
    if (s.mask & QXDS_SPEED) {
        m_speedBytes += s.speedValue;
        m_speedPending = true;
    }
    // One poke is enough for a pending batch; later calls find m_pending set until Take clears it.
    const bool wake = !m_pending;
    m_pending = true;
    g.unlock();
    if (wake) m_pacer.Poke();
}

std::vector<QXDownloadStatus> QXStatusCoalescer::Take() {
    std::vector<QXDownloadStatus> batch;
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_pending) return batch;
    for (QXDownloadStatus& r : m_rows) {
        if (r.mask == 0) continue;
        batch.push_back(std::move(r));
        r = QXDownloadStatus{};
    }
    if (m_counters.mask != 0) {
        batch.push_back(std::move(m_counters));
        m_counters = QXDownloadStatus{};
    }
    while (m_speedPending) {
        // Bytes beyond one record's range go out in several.
        QXDownloadStatus s;
        s.mask = QXDS_SPEED;
        // A sum of 5,000,000,000 goes out as 2147483647, 2147483647 and 705032706; a pending sum
        // of 0 still yields one record.
        const std::int64_t n = std::min<std::int64_t>(m_speedBytes, std::numeric_limits<std::int32_t>::max());
        s.speedValue = static_cast<std::int32_t>(n);
        m_speedBytes -= n;
        m_speedPending = m_speedBytes > 0;
        batch.push_back(std::move(s));
    }
    m_pending = false;
    return batch;
}

void QXStatusCoalescer::PostBatch(std::vector<QXDownloadStatus> batch) {
    if (batch.empty()) return;
    QXFrameChannel* frame = GetMainFrame();
    if (!frame) return;
    try {
        frame->PostWith(WM_QX_DOWNLOAD_STATUS, 0, 0, std::move(batch));
    } catch (...) {
    }
}

void QXStatusCoalescer::Flush() {
    // Held across both steps; otherwise a second thread could take newer records and post them
    // before the older batch.
    std::lock_guard<std::mutex> p(m_postLock);
    PostBatch(Take());
}

// The result points into the payload, so it is usable only while the payload lives.
const QXDownloadStatus* DownloadStatusRecords(const QXFramePayload* payload, std::size_t* count) {
    *count = 0;
    if (!payload) return nullptr;
    if (const QXDownloadStatus* one = payload->As<QXDownloadStatus>()) {
        *count = 1;
        return one;
    }
    if (const auto* batch = payload->As<std::vector<QXDownloadStatus>>()) {
        *count = batch->size();
        return batch->data();
    }
    return nullptr;
}
