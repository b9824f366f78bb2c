#pragma once
// One entry of a file-type list: a fixed 64-byte record copied byte for byte.
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

struct QXFileTypeEntry {
    static constexpr int kMaxExtension = 32;

    char extension[kMaxExtension + 1]; // without the dot, zero-terminated
    unsigned char enabled;             // 1 fetch files with this extension
    unsigned char maxLimitOn;          // largest-size limit in force
    unsigned char reserved1[5];
    double maxSize;                    // largest size in bytes
    unsigned char minLimitOn;          // smallest-size limit in force
    unsigned char reserved2[7];
    double minSize;                    // smallest size in bytes

    // A zeroed entry.
    static QXFileTypeEntry Make(std::string_view ext, bool on = true)
    {
        QXFileTypeEntry e;
        std::memset(&e, 0, sizeof e);
        e.SetExtension(ext);
        e.enabled = on ? 1 : 0;
        return e;
    }
    // Stores at most 32 characters; false when ext was longer and cut.
    bool SetExtension(std::string_view ext)
    {
        std::memset(extension, 0, sizeof extension);
        size_t n = ext.size() < size_t(kMaxExtension) ? ext.size() : size_t(kMaxExtension);
        std::memcpy(extension, ext.data(), n);
        return n == ext.size();
    }
    std::string_view GetExtension() const
    {
        return std::string_view(extension, strnlen(extension, sizeof extension));
    }
};

static_assert(sizeof(QXFileTypeEntry) == 64);
static_assert(std::is_trivially_copyable_v<QXFileTypeEntry>);
static_assert(std::is_standard_layout_v<QXFileTypeEntry>);
static_assert(offsetof(QXFileTypeEntry, enabled) == 33);
static_assert(offsetof(QXFileTypeEntry, maxLimitOn) == 34);
static_assert(offsetof(QXFileTypeEntry, maxSize) == 40);
static_assert(offsetof(QXFileTypeEntry, minLimitOn) == 48);
static_assert(offsetof(QXFileTypeEntry, minSize) == 56);
