#pragma once
// Bounds on what one archive may hand over when it is read or unpacked.
// Every entry is held to the size its archive states, to a size of its own
// and to a ratio of unpacked to packed bytes; an archive's entries together
// to a total, to the project's disk limit when one is set and to the free
// space of the folder they go to, all checked before anything is written.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct QXExtractLimits {
    std::uint64_t maxEntryBytes = 16ull << 30;
    std::uint64_t maxTotalBytes = 64ull << 30;
    // Unpacked bytes per packed byte, checked once an entry is larger than
    // ratioFloor (small files of one repeated byte pack far better).
    std::uint64_t maxRatio = 100;
    std::uint64_t ratioFloor = 16ull << 20;
    // The project's disk limit, when one is set.
    std::optional<std::uint64_t> diskLimit;
    // Free bytes for new files in folder, nullopt when unknown; empty: the
    // file system's own figure.
    std::function<std::optional<std::uint64_t>(const std::string& folder)> freeSpace;

    // The values new archives start from; tests scale them down.
    static QXExtractLimits Defaults();
    static void SetDefaults(const QXExtractLimits& limits);

    bool RatioExceeded(std::uint64_t unpacked, std::uint64_t packed) const;
    // Free bytes of the file system that holds folder (or its nearest
    // existing parent).
    std::optional<std::uint64_t> FreeBytes(const std::string& folder) const;
};
