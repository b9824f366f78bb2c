/*
 * Keeps the process-wide default limits behind a mutex, judges unpacking ratios and finds the free
 * space for a folder.
 */
#include "platform/QXExtractLimits.h"

#include <mutex>
#include <sys/statvfs.h>

namespace {

std::mutex g_lock;

// Callers must hold g_lock while they use the returned reference.
QXExtractLimits& Stored() {
    static QXExtractLimits limits;
    return limits;
}

}  // namespace

QXExtractLimits QXExtractLimits::Defaults() {
    std::lock_guard<std::mutex> g(g_lock);
    return Stored();
}

void QXExtractLimits::SetDefaults(const QXExtractLimits& limits) {
    std::lock_guard<std::mutex> g(g_lock);
    Stored() = limits;
}

bool QXExtractLimits::RatioExceeded(std::uint64_t unpacked, std::uint64_t packed) const {
    if (unpacked <= ratioFloor) return false;
    // A product beyond 64 bits is larger than any unpacked size, so the ratio cannot be exceeded.
    if (maxRatio != 0 && packed > UINT64_MAX / maxRatio) return false;
    return unpacked > maxRatio * packed;
}

std::optional<std::uint64_t> QXExtractLimits::FreeBytes(const std::string& folder) const {
    if (freeSpace) return freeSpace(folder);
    std::string at = folder.empty() ? std::string(".") : folder;
    for (;;) {
        struct statvfs vfs {};
        if (::statvfs(at.c_str(), &vfs) == 0)
            return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
        const size_t slash = at.find_last_of('/');
        if (slash == std::string::npos || at == "/") return std::nullopt;
        // Climbs until a folder exists: /a/b/c, /a/b, /a, then "/". A relative path without a
        // slash gives up instead.
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}
