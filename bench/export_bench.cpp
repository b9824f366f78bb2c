// ZIP and MHT exports of the generated 20,000-page site (bench/make_site.py)
// from disk: bytes of input per second. The site is made once in a
// temporary folder and its tree built from the files, as a copy has it.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "offline/ExportJob.h"
#include "platform/FrameChannel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The generated files, their total size and a document with one node per file, all directly under
// the root.
struct Site {
    fs::path root;
    std::int64_t bytes = 0;
    CQXDoc doc;

    Site() {
        // The process id keeps two runs at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("qx-export-bench-" + std::to_string(::getpid()));
        const std::string cmd = "python3 '" + std::string(QX_SOURCE_DIR) + "/bench/make_site.py' '" +
                                (root / "site").string() + "' 20000";
        if (std::system(cmd.c_str()) != 0) std::abort();
        doc.EnsureRootNode();
        doc.m_settings.downloadFolder = (root / "site").string() + "/";
        doc.m_projectPath = (root / "bench.qxp").string();
        doc.SaveProjectFile(doc.m_projectPath);
        CQXDocNode* top = doc.GetTree()->GetRoot();
        for (const auto& e : fs::recursive_directory_iterator(root / "site")) {
            if (!e.is_regular_file()) continue;
            // A file "site/a/b.html" gives "a/b.html", with the forward slashes an address needs.
            const std::string rel = e.path().lexically_relative(root / "site").generic_string();
            CQXDocNode* n = doc.AddNodeWithUrl(top, true, QX_NODE_FILE, "http://bench.example/" + rel);
            n->SetLocalPath(e.path().string());
            n->typeGroup = e.path().extension() == ".html" ? 1 : 2;
            bytes += static_cast<std::int64_t>(e.file_size());
        }
    }
    ~Site() {
        std::error_code ec;
        // The output folder lies under root as well, so this removes the exports together with the
        // site.
        fs::remove_all(root, ec);
    }
};

Site& TheSite() {
    // The order of these statics matters: the frame channel is in place before the site's document
    // does any work, and since statics are destroyed in reverse order it also outlives the
    // document.
    static QXDiscardFrameChannel frame;
    static QXScopedMainFrame scoped(&frame);
    static Site site;
    return site;
}

// Runs both benchmarks on the one shared site; only the export type and the target differ.
void Export(benchmark::State& state, int type) {
    Site& site = TheSite();
    QXExportJob job = site.doc.GetExportChoices();
    job.type = type;
    job.includeProject = 0;
    // ZIP gets the path of an archive file as its target, MHT a folder.
    job.target = (site.root / (type == QX_EXPORT_ZIP ? "out/site.zip" : "out")).string();
    // Counted once before the loop, so the count is not part of the measured time.
    const int total = site.doc.CountExportTotal();
    for (auto _ : state) {
        // Only a result of 1 counts as success; any other marks the benchmark as failed.
        if (site.doc.RunExport(job, nullptr, total) != 1) state.SkipWithError("export failed");
    }
    // The rate is based on the size of the input files, not on that of the archive written.
    state.SetBytesProcessed(state.iterations() * site.bytes);
    state.counters["files"] = total;
}

void BM_ZipExport(benchmark::State& state) { Export(state, QX_EXPORT_ZIP); }
void BM_MhtExport(benchmark::State& state) { Export(state, QX_EXPORT_MHT); }

}  // namespace

// A fixed three passes keep the run short, and real time includes disk waits and work on other
// threads.
BENCHMARK(BM_ZipExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MhtExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
