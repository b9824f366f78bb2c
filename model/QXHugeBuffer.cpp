/*
 * Maps zeroed memory straight from the kernel, plain or trimmed to a 2 MiB boundary, and keeps one
 * atomic total of the mapped bytes; no length is stored, so the free works it out from the
 * caller's byte count by the same rounding.
 */
#include "model/QXHugeBuffer.h"

#include <atomic>

#include <sys/mman.h>

namespace {
constexpr std::size_t kHuge = std::size_t{2} << 20;
std::atomic<std::size_t> g_hugeBytes{0};
// 2 MiB stays as it is; one byte more becomes 4 MiB.
std::size_t Rounded(std::size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge; }
} // namespace

void* QxAllocHuge(std::size_t bytes, bool huge) noexcept
{
    if (bytes == 0)
        return nullptr;
    if (bytes < kHuge || !huge) {
        // The length QxFreeHuge unmaps.
        const std::size_t size = bytes < kHuge ? bytes : Rounded(bytes);
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        g_hugeBytes += size;
        return p;
    }
    // Over-map by one huge page and trim to a 2 MiB boundary.
    const std::size_t size = Rounded(bytes);
    void* raw = ::mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    char* base = static_cast<char*>(raw);
    // With base at 5 MiB and size 4 MiB, 5 to 11 is mapped, aligned is 6, and 1 MiB goes at each
    // end.
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::size_t>(base) + kHuge - 1) & ~(kHuge - 1));
    if (aligned > base)
        ::munmap(base, static_cast<std::size_t>(aligned - base));
    char* end = aligned + size;
    char* rawEnd = base + size + kHuge;
    if (rawEnd > end)
        ::munmap(end, static_cast<std::size_t>(rawEnd - end));
    ::madvise(aligned, size, MADV_HUGEPAGE);
    g_hugeBytes += size;
    return aligned;
}

// bytes must be the count given to QxAllocHuge, or the wrong length is unmapped and the total
// drifts.
void QxFreeHuge(void* p, std::size_t bytes) noexcept
{
    if (!p || bytes == 0)
        return;
    const std::size_t size = bytes < kHuge ? bytes : Rounded(bytes);
    ::munmap(p, size);
    g_hugeBytes -= size;
}

std::size_t QxHugeBytesInUse() noexcept { return g_hugeBytes.load(); }

