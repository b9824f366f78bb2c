#pragma once
// ZIP archives written byte by byte, so an entry can state any size it
// likes: lying sizes, archives that unpack far beyond their own size. And a
// guard that scales the extraction limits down for one test.
#include "platform/QXExtractLimits.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxtest {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // The size the archive states; -1: the true one.
    std::int64_t statedSize = -1;
    bool deflate = true;
};

inline std::string Deflated(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// The archive's bytes: local headers, data, central directory, end record.
inline std::string ZipBytes(const std::vector<ZipEntry>& entries) {
    auto put16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>((v >> 8) & 0xff);
    };
    auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, v & 0xffff);
        put16(s, v >> 16);
    };
    std::string out, central;
    for (const ZipEntry& e : entries) {
        const std::string data = e.deflate ? Deflated(e.bytes) : e.bytes;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size())));
        const auto size = static_cast<std::uint32_t>(e.statedSize < 0 ? e.bytes.size() : e.statedSize);
        const auto offset = static_cast<std::uint32_t>(out.size());
        std::string common;  // version needed .. name length
        put16(common, 20);
        put16(common, 0x800);  // UTF-8 names
        put16(common, e.deflate ? 8 : 0);
        put16(common, 0);
        put16(common, 0x21);  // 1980-01-01
        put32(common, crc);
        put32(common, static_cast<std::uint32_t>(data.size()));
        put32(common, size);
        put16(common, static_cast<unsigned>(e.name.size()));
        put32(out, 0x04034b50);
        out += common;
        put16(out, 0);
        out += e.name;
        out += data;
        put32(central, 0x02014b50);
        put16(central, 0x031e);  // made on Unix
        central += common;
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0100644u << 16);
        put32(central, offset);
        central += e.name;
    }
    const auto centralAt = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

// Sets the defaults new archives start from; the old ones come back after.
class ScopedExtractLimits {
public:
    explicit ScopedExtractLimits(const QXExtractLimits& limits) : saved_(QXExtractLimits::Defaults()) {
        QXExtractLimits::SetDefaults(limits);
    }
    ~ScopedExtractLimits() { QXExtractLimits::SetDefaults(saved_); }
    ScopedExtractLimits(const ScopedExtractLimits&) = delete;
    ScopedExtractLimits& operator=(const ScopedExtractLimits&) = delete;

private:
    QXExtractLimits saved_;
};

// Limits a few hundred kilobytes wide, with plenty of free space.
inline QXExtractLimits SmallLimits() {
    QXExtractLimits l;
    l.maxEntryBytes = 512 << 10;
    l.maxTotalBytes = 1 << 20;
    l.maxRatio = 50;
    l.ratioFloor = 64 << 10;
    l.freeSpace = [](const std::string&) { return std::optional<std::uint64_t>(1ull << 40); };
    return l;
}

}  // namespace qxtest
