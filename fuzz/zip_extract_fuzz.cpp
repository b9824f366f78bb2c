// Any bytes unpacked whole as an archive under small extraction limits
// (the first byte picks the free space and the disk limit): no more bytes
// are ever written than the limits allow, nothing appears outside the
// target folder, and a refused archive leaves no file in it.
#include "FuzzSupport.h"
#include "platform/QXZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::filesystem::path& Work() { return FuzzWorkFolder("qx-extract-fuzz-"); }

// Bytes this thread has handed to write() so far; nullopt without the
// kernel's accounting.
std::optional<std::uint64_t> BytesWritten() {
    std::ifstream in("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "wchar:") return value;
    return std::nullopt;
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
