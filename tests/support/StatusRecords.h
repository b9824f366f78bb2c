#pragma once
// What a recording frame saw of the Download Info view's status records.
#include "model/QXMessages.h"
#include "model/QXStatusCoalescer.h"
#include "platform/FrameChannel.h"

#include <cstdint>

namespace qxtest {

// The bytes the speed records reported, sent and posted alike; with ends,
// the records of run ends (speed -2) and whether bytes came after one.
inline std::int64_t SpeedBytes(const QXRecordingFrameChannel& frame, int* starts = nullptr, int* ends = nullptr,
                               bool* bytesAfterEnd = nullptr) {
    std::int64_t bytes = 0;
    int s = 0, e = 0;
    bool late = false;
    for (const QXFrameRecord& r : frame.Records()) {
        if (r.msg != WM_QX_DOWNLOAD_STATUS) continue;
        std::size_t count = 0;
        const QXDownloadStatus* st = DownloadStatusRecords(r.payload.get(), &count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!st[i].Has(QXDS_SPEED)) continue;
            if (st[i].speedValue == QXDS_SPEED_RUN_START) {
                ++s;
            } else if (st[i].speedValue == QXDS_SPEED_RUN_END) {
                ++e;
            } else {
                late = late || e > 0;
                bytes += st[i].speedValue;
            }
        }
    }
    if (starts) *starts = s;
    if (ends) *ends = e;
    if (bytesAfterEnd) *bytesAfterEnd = late;
    return bytes;
}

}  // namespace qxtest
