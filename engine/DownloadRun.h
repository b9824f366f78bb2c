#pragma once
// Parameter records and entry functions of the download threads: the
// project-list thread, the URL-list thread, the controller of one run and
// the worker threads of its pools.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CQXDoc;

inline constexpr int kQXJobAddresses = 100;

// Owned by the download thread of Start.
struct QXProjectRunList {
    CQXDoc* doc = nullptr;
    std::vector<std::string> paths;
    std::vector<std::intptr_t> itemIds;
};

// Handed to RunDownload, which deletes it once the addresses are copied.
struct QXDownloadJob {
    CQXDoc* doc = nullptr;
    std::array<std::string, kQXJobAddresses> urls;
    int count = 0;
};

// One per worker thread; the thread's entry deletes it.
struct QXWorkerParam {
    CQXDoc* doc = nullptr;
    int index = 0;
    int first = 0;
    const std::string* startAddress = nullptr;  // worker 0 only
};

// Start addresses of a job: copies trimmed of white space; at most 100.
QXDownloadJob* MakeDownloadJob(CQXDoc* doc, const std::vector<std::string>& urls, int count);

int ProjectsDownloadThreadProc(QXProjectRunList* list);
int UrlListDownloadThreadProc(QXDownloadJob* job);
// The controller of one run; false without a document or when the
// preparation failed.
bool RunDownload(QXDownloadJob* job);
int DownloadWorkerThreadProc(QXWorkerParam* param);
bool DownloadWorker(CQXDoc* doc, int index, bool first, const std::string* startAddress);
void OnDownloadWorkerFailed(int code, QXWorkerParam* param);
