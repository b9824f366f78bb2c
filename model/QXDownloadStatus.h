#pragma once
// Texts and counters for the Download Info view, sent with
// WM_QX_DOWNLOAD_STATUS. `mask` says which optional fields are present; the
// receiver reads nothing else. The record owns its texts, so a copy (a
// queued delivery, a test recording) never points at the sender's stack.
#include <cstdint>
#include <string>

constexpr std::uint32_t QXDS_URL = 0x01;          // url: connection row column 1
constexpr std::uint32_t QXDS_SIZE = 0x02;         // sizeText: row column 2
constexpr std::uint32_t QXDS_ROW_STATUS = 0x04;   // text: row column 3
constexpr std::uint32_t QXDS_DONE = 0x08;         // doneText: downloaded files
constexpr std::uint32_t QXDS_BYTES = 0x10;        // bytesText: project bytes
constexpr std::uint32_t QXDS_STATUS_TEXT = 0x20;  // text: the view's status text
constexpr std::uint32_t QXDS_SPEED = 0x40;        // speedValue
constexpr std::uint32_t QXDS_TOTAL = 0x80;        // totalText: links of the run
constexpr std::uint32_t QXDS_FILTERED = 0x100;    // filteredText
constexpr std::uint32_t QXDS_FAILED = 0x200;      // failedText
constexpr std::uint32_t QXDS_TOTAL_SIZE = 0x400;  // totalSizeText

// Masks the engine and its helpers send.
constexpr std::uint32_t QXDS_MASK_ROW = 0x07;            // URL, size, status of a row
constexpr std::uint32_t QXDS_MASK_ROW_ANALYZE = 0x05;    // URL and "Analyzing..."
constexpr std::uint32_t QXDS_MASK_ROW_PROGRESS = 0x44;   // row "%d %%" and bytes
constexpr std::uint32_t QXDS_MASK_START = 0x60;          // "Starting..." and speed -1
constexpr std::uint32_t QXDS_MASK_PREPARED = 0x7D8;      // counters and speed -1
constexpr std::uint32_t QXDS_MASK_COUNTERS = 0x798;      // counters after each file
constexpr std::uint32_t QXDS_MASK_FINAL = 0x7F8;         // counters, speed -2, status

// speedValue meanings besides "bytes just received".
constexpr std::int32_t QXDS_SPEED_RUN_START = -1;
constexpr std::int32_t QXDS_SPEED_RUN_END = -2;

// Rows 0..99 are connection rows (the worker index); -1 concerns no row.
constexpr std::int32_t QXDS_NO_ROW = -1;
constexpr std::int32_t QXDS_MAX_ROWS = 100;

struct QXDownloadStatus {
    std::uint32_t mask = 0;
    std::string url;
    std::string sizeText;
    std::string text;        // row status (0x04) or general status (0x20)
    std::string doneText;
    std::string bytesText;
    std::string totalText;
    std::int32_t speedValue = 0;
    std::int32_t row = QXDS_NO_ROW;
    std::uint32_t rowType = 0;   // file-type group bit of the row's file
    std::string filteredText;
    std::string failedText;
    std::string totalSizeText;
    std::uint32_t clearRows = 0;  // non-zero: delete all rows, update none

    bool Has(std::uint32_t bits) const { return (mask & bits) == bits; }
    // The row this record updates, or -1: none when clearRows is set, when
    // the row is out of 0..99, or when no row field is present.
    std::int32_t TargetRow() const {
        if (clearRows != 0 || row < 0 || row >= QXDS_MAX_ROWS) return QXDS_NO_ROW;
        if ((mask & (QXDS_URL | QXDS_SIZE | QXDS_ROW_STATUS)) == 0) return QXDS_NO_ROW;
        return row;
    }
};
