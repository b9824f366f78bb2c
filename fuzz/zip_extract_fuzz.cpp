// Any bytes unpacked whole as an archive under small extraction limits
// (the first byte picks the free space and the disk limit): no more bytes
// are ever written than the limits allow, nothing appears outside the
// target folder, and a refused archive leaves no file in it.
#include "FuzzSupport.h"
#include "platform/QXZipArchive.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::filesystem::path& Work() { return FuzzWorkFolder("qx-extract-fuzz-"); }

// Bytes this thread has handed to write() so far; nullopt without the
// kernel's accounting. Read without streams: a stream's virtual calls can
// make the sanitizer probe memory by writes to a pipe of its own, which
// this count would take for the extraction's.
std::optional<std::uint64_t> BytesWritten() {
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    text[n] = '\0';
    const char* at = std::strstr(text, "wchar:");
    if (!at) return std::nullopt;
    return std::strtoull(at + 6, nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fs::path zipPath = Work() / "in.zip";
    const fs::path target = Work() / "t";
    {
        std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    QXExtractLimits limits;
    limits.maxEntryBytes = 64 << 10;
    limits.maxTotalBytes = 256 << 10;
    limits.maxRatio = 20;
    limits.ratioFloor = 4 << 10;
    const std::uint64_t free = (data[0] & 0x0f) * (16u << 10) + 1;
    limits.freeSpace = [free](const std::string&) { return std::optional<std::uint64_t>(free); };
    if (data[0] & 0x10) limits.diskLimit = (data[0] >> 5) * (8u << 10);
    std::uint64_t cap = std::min<std::uint64_t>(limits.maxTotalBytes, free);
    if (limits.diskLimit) cap = std::min(cap, *limits.diskLimit);

    QXZipArchive zip;
    if (zip.OpenForReading(zipPath.string())) {
        zip.SetPassword(data[0] & 0x80 ? "pw" : "");
        zip.SetLimits(limits);
        const std::optional<std::uint64_t> before = BytesWritten();
        const bool ok = zip.ExtractAllBelow(target.string());
        const std::optional<std::uint64_t> after = BytesWritten();
        if (before && after) FuzzRequire(*after - *before <= cap);
        std::uint64_t files = 0, bytes = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(target, ec); !ec && it != fs::recursive_directory_iterator();
             ++it) {
            FuzzRequire(!it->is_symlink());
            if (it->is_regular_file()) {
                ++files;
                bytes += it->file_size();
            }
        }
        FuzzRequire(bytes <= cap);
        FuzzRequire(ok || files == 0);
        FuzzRequire(ok || !zip.LastError().empty());
        zip.Close();
    }
    // Only the archive and the target folder exist in the work folder.
    for (const auto& e : fs::directory_iterator(Work())) FuzzRequire(e.path() == zipPath || e.path() == target);
    std::error_code ec;
    fs::remove_all(target, ec);
    return 0;
}
