/*
 * Holds the pointer to the installed frame channel and implements the recording channel. The
 * recorder turns each message into a record and appends it to one list, guarded by a single mutex
 * that also covers the reply function.
 */
#include "platform/FrameChannel.h"

#include <atomic>

namespace {
std::atomic<QXFrameChannel*> g_mainFrame{nullptr};
}

QXFrameChannel* GetMainFrame() { return g_mainFrame.load(std::memory_order_acquire); }

void InstallMainFrame(QXFrameChannel* channel) {
    // The release store pairs with the acquire load in GetMainFrame, so a thread that sees the
    // pointer also sees the channel as it was set up before the install.
    g_mainFrame.store(channel, std::memory_order_release);
}

bool QXRecordingFrameChannel::Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                   std::unique_ptr<QXFramePayload> payload) {
    QXFrameRecord r;
    r.msg = msg;
    r.wParam = wParam;
    r.lParam = lParam;
    r.posted = true;
    r.payload = std::move(payload);
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(r));
    return true;
}

std::intptr_t QXRecordingFrameChannel::Send(unsigned msg, std::uintptr_t wParam,
                                            std::intptr_t lParam,
                                            const QXFramePayload* payload) {
    QXFrameRecord r;
    r.msg = msg;
    r.wParam = wParam;
    r.lParam = lParam;
    r.posted = false;
    // The caller's payload is only borrowed, while the record outlives the call, so it needs a
    // clone.
    if (payload) r.payload = payload->Clone();
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(r);
        reply = reply_;
    }
    // Runs on a copy after the lock is released, so a reply may itself use this channel without
    // deadlocking on the mutex. If it throws, the message is already recorded.
    return reply ? reply(r) : 1;
}

void QXRecordingFrameChannel::SetReply(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(reply);
}

std::vector<QXFrameRecord> QXRecordingFrameChannel::Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<unsigned> QXRecordingFrameChannel::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<unsigned> out;
    out.reserve(records_.size());
    for (const auto& r : records_) out.push_back(r.msg);
    return out;
}

void QXRecordingFrameChannel::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}
