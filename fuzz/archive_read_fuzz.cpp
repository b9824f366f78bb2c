// Reads arbitrary bytes as a ZIP archive and extracts every entry: no
// crash or hang, and nothing is ever written outside the target folder.
#include "FuzzSupport.h"
#include "platform/QXZipArchive.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::filesystem::path& Work() { return FuzzWorkFolder("qx-archive-fuzz-"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path zipPath = Work() / "in.zip";
    const fs::path target = Work() / "t";
    {
        std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    QXZipArchive zip;
    if (zip.OpenForReading(zipPath.string())) {
        zip.SetPassword(size % 2 ? "pw" : "");
        const std::int64_t n = zip.EntryCount();
        for (std::int64_t i = 0; i < n && i < 64; ++i) {
            const std::string name = QXZipArchive::EntryNameOf(zip.EntryName(i));
            FuzzRequire(name.empty() || (name[0] != '/' && ("/" + name + "/").find("/../") == std::string::npos));
            // Entries that claim to be large are not unpacked here.
            if (zip.EntrySize(i) <= (1u << 20)) zip.ExtractBelow(i, target.string());
        }
        zip.Close();
    }
    // Only the archive and the target folder exist in the work folder.
    for (const auto& e : fs::directory_iterator(Work()))
        FuzzRequire(e.path() == zipPath || e.path() == target);
    std::error_code ec;
    fs::remove_all(target, ec);
    return 0;
}
