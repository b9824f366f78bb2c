// Save and load of a project with 1,000,000 nodes through a real file.
#include "model/CQXDoc.h"
#include "model/CQXDocTree.h"
#include "platform/CQXArchive.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also the divisor for the bytes per node and the count a loaded project must have.
constexpr int kNodes = 1000000;
// Both benchmarks write this one path, so they must not run at the same time.
const char* kPath = "/tmp/qx_project_file_bench.qxp";

// Builds the project in memory. stringBytes sums the lengths of URL, title and local path, without
// terminators or anything the file format adds.
void Fill(CQXDoc& doc, size_t& stringBytes) {
    doc.m_settings.startUrls[0] = "http://www.example.com/start/";
    CQXDocNode* root = doc.m_tree.CreateRoot("Bench");
    CQXDocNode* page = root;
    stringBytes = 0;
    for (int i = 0; i < kNodes; ++i) {
        std::string url = "http://www.example.com/start/section" + std::to_string(i / 1000) + "/page" +
                          std::to_string(i) + ".htm";
        // Each thousandth node goes below the root and becomes the parent of the next 999. Node
        // 2345 thus lies under node 2000, and the root has 1,000 children.
        CQXDocNode* n = doc.m_tree.AddNode(i % 1000 == 0 ? root : page, true, QX_NODE_PAGE, url);
        n->SetTitle("Page " + std::to_string(i));
        n->SetLocalPath("/tmp/qxbench/section" + std::to_string(i / 1000) + "/page" + std::to_string(i) + ".htm");
        stringBytes += url.size() + n->TitleView().size() + n->LocalPathView().size();
        if (i % 1000 == 0) page = n;
    }
}

void Save(CQXDoc& doc) {
    // O_TRUNC drops an earlier project, so a shorter one leaves no old bytes at the end.
    int fd = ::open(kPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CQXArchive ar = CQXArchive::ForWritingFd(fd);
    ar.SetFilePath(kPath);
    doc.Serialize(ar);
    // Writes out what the archive still buffers while the descriptor is open.
    ar.Flush();
    ::close(fd);
}

void BM_SaveProject(benchmark::State& state) {
    CQXDoc doc;
    size_t stringBytes = 0;
    Fill(doc, stringBytes);
    for (auto _ : state) Save(doc);
    struct stat st {};
    ::stat(kPath, &st);
    state.counters["file_bytes"] = static_cast<double>(st.st_size);
    state.counters["node_string_bytes"] = static_cast<double>(stringBytes);
    // What the format costs beyond the text: a file of 150 MB with 130 MB of strings comes to 20
    // bytes per node.
    state.counters["bytes_per_node_over_strings"] =
        (static_cast<double>(st.st_size) - static_cast<double>(stringBytes)) / kNodes;
}

void BM_LoadProject(benchmark::State& state) {
    {
        // The inner scope frees this document before loading starts, so two full trees are not in
        // memory together.
        CQXDoc doc;
        size_t stringBytes = 0;
        Fill(doc, stringBytes);
        Save(doc);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // On the heap, so that both construction and destruction can happen while the timer is
        // paused. Only opening, reading and closing are measured.
        auto* doc = new CQXDoc;
        state.ResumeTiming();
        int fd = ::open(kPath, O_RDONLY);
        CQXArchive ar = CQXArchive::ForReadingFd(fd);
        ar.SetFilePath(kPath);
        doc->Serialize(ar);
        ::close(fd);
        state.PauseTiming();
        // Keeps a partly read project from passing as a fast load.
        if (doc->m_tree.GetCount() != kNodes) state.SkipWithError("wrong node count");
        delete doc;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
