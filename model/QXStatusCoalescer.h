#pragma once
// Download status for the frame, coalesced: records that only update
// connection rows, speed bytes or the run counters are merged (the latest
// text of each field wins, speed bytes add up) and a pacing thread posts
// what is pending as one batch, at most one batch per interval. Senders
// never wait for the frame. Other records go out as before, after a Flush
// of what is pending, so the frame sees everything in order.
#include "model/QXDownloadStatus.h"
#include "model/QXPacer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class QXStatusCoalescer {
public:
    explicit QXStatusCoalescer(std::chrono::milliseconds interval = std::chrono::milliseconds(33));
    QXStatusCoalescer(const QXStatusCoalescer&) = delete;
    QXStatusCoalescer& operator=(const QXStatusCoalescer&) = delete;

    // Whether Add takes the record: no status text, no clearing, no run
    // start or end, only row fields of a row 0..99, speed bytes and counters.
    static bool IsCoalescable(const QXDownloadStatus& s);
    // Merges a coalescable record; the pacing thread posts it in time.
    void Add(const QXDownloadStatus& s);
    // Posts what is pending now, from the caller's thread.
    void Flush();
    // The pending records (rows by number, then counters, then speed bytes);
    // nothing is pending afterwards.
    std::vector<QXDownloadStatus> Take();

private:
    void PostBatch(std::vector<QXDownloadStatus> batch);

    std::mutex m_lock;
    bool m_pending = false;
    std::array<QXDownloadStatus, QXDS_MAX_ROWS> m_rows;
    QXDownloadStatus m_counters;
    std::int64_t m_speedBytes = 0;
    bool m_speedPending = false;
    // Posts in order: a Flush and the pacer never overlap.
    std::mutex m_postLock;
    QXPacer m_pacer;   // last: it stops before the rest goes
};

// The records of a WM_QX_DOWNLOAD_STATUS payload: one sent record or a
// posted batch.
class QXFramePayload;
const QXDownloadStatus* DownloadStatusRecords(const QXFramePayload* payload, std::size_t* count);
