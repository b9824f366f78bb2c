// Copies a site with the download engine:
//   site_copy_bench URL OUTDIR [CONNECTIONS [START_DELAY_MS]]
// (the delay between worker starts, 500 ms unless given).
// Prints files, seconds and files per second. bench/site_copy_bench.sh runs
// it next to wget2 over generated sites served by nginx.
#include "model/CQXDoc.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::puts("site_copy_bench: run bench/site_copy_bench.sh (it serves a site and compares peers)");
        return 0;
    }
    CQXDoc doc;
    if (!doc.EnsureRootNode()) return 1;
    doc.m_settings.startUrls[0] = argv[1];
    doc.m_settings.downloadFolder = std::string(argv[2]) + "/";
    doc.m_settings.connections = argc > 3 ? std::atoi(argv[3]) : 10;
    doc.m_settings.retries = 0;
    doc.m_settings.treeLimitOn = 0;
    if (argc > 4) doc.SetWorkerStartDelay(std::atoi(argv[4]));
    doc.SetDownloadType(1);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::string> urls{argv[1]};
    if (!doc.StartUrlListDownload(urls, 1, nullptr)) return 1;
    doc.WaitForDownloadEnd();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int files = doc.GetDownloadedCount();
    std::printf("quarrydex files=%d seconds=%.2f files_per_second=%.0f state=%d\n", files, s, files / s,
                doc.GetLastDownloadState());
    return doc.GetLastDownloadState() == 2 ? 0 : 2;
}
