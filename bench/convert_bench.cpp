// Link conversion of a generated copy of 20,000 pages: MB/s converted.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 20000;

// The text depends on i alone, so each run converts the same input. Links to pages and the
// stylesheet are absolute addresses, while the picture's is relative to the host.
std::string PageText(int i) {
    std::string t = "<html><head><title>Page " + std::to_string(i) + "</title>\n";
    t += "<link rel=\"stylesheet\" href=\"http://bench.example/site/style.css\">\n</head><body>\n";
    for (int k = 1; k <= 20; ++k) {
        // Spreads the links over the site and wraps at its end: page 0 links to 13, 26 and so on
        // up to 260, and page 19999 with k = 1 gives 140006 % 20000 = 6.
        const int target = (i * 7 + k * 13) % kPages;
        // About one link per 450 bytes, as on a documentation page.
        t += "<p>Paragraph " + std::to_string(k) +
             " holds the ordinary running text of a documentation page: an explanation of an option, "
             "what it changes and when to use it, followed by an example and a note about the defaults "
             "that apply when nothing is set. Pages of a manual read like this one, with a link to a "
             "related section at the end of most paragraphs.</p>\n";
        t += "<a href=\"http://bench.example/site/d" + std::to_string(target % 100) + "/p" + std::to_string(target) +
             ".htm\">link " + std::to_string(target) + "</a>\n";
    }
    t += "<img src=\"/site/img/logo.gif\" alt=\"logo\">\n</body></html>\n";
    return t;
}

// A project with its tree and page texts. The texts stay in memory so that WriteFiles can put the
// unconverted pages back before each pass.
struct Site {
    fs::path dir;
    std::string folder;
    CQXDoc doc;
    std::vector<std::pair<std::string, std::string>> files;  // path, text
    std::uint64_t bytes = 0;

    Site() {
        // QX_BENCH_DIR picks the file system (default: the system's temporary folder).
        const char* base = std::getenv("QX_BENCH_DIR");
        // mkdtemp writes the final name over the XXXXXX, so it needs a string it may change.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qxconvXXXXXX";
        dir = ::mkdtemp(tmpl.data());
        // The trailing slash matters, as the paths below are made by plain concatenation.
        folder = dir.string() + "/";
        CQXDoc::SetDefaultSettings(doc.m_settings);
        doc.m_settings.downloadFolder = folder;
        doc.m_settings.startUrls[0] = "http://bench.example/site/index.htm";
        doc.m_settings.startUrlCount = 1;
        doc.m_settings.linkConversion = 1;
        doc.SetConvertNewFilesOnly(0);
        doc.EnsureRootNode();
        CQXDocNode* start = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE,
                                               "http://bench.example/site/index.htm");
        start->typeGroup = 1;
        fs::create_directories(folder + "img");
        // The picture the pages link to exists as an empty file; it has no node and adds nothing
        // to the byte count.
        std::FILE* logo = std::fopen((folder + "img/logo.gif").c_str(), "wb");
        std::fclose(logo);
        for (int i = 0; i < kPages; ++i) {
            // Page 12345 becomes "d45/p12345.htm". PageText forms its links by the same rule, so
            // the two must change together for the links to hit pages of the tree.
            const std::string rel = "d" + std::to_string(i % 100) + "/p" + std::to_string(i) + ".htm";
            CQXDocNode* n = doc.AddNodeWithUrl(start, true, QX_NODE_PAGE, "http://bench.example/site/" + rel);
            n->typeGroup = 1;
            n->SetStatus(QX_STATUS_DOWNLOADED);
            n->SetLocalPath(folder + rel);
            files.emplace_back(folder + rel, PageText(i));
            // Counts the text before conversion, the figure the throughput is based on.
            bytes += files.back().second.size();
        }
        // WriteFiles creates no folders, so all hundred must exist before its first call.
        for (int d = 0; d < 100; ++d)
            fs::create_directories(folder + "d" + std::to_string(d));
    }
    ~Site() {
        std::error_code ec;
        // With an error code, a failed removal does not throw out of the destructor.
        fs::remove_all(dir, ec);
    }
    void WriteFiles() {
        for (const auto& [path, text] : files) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
};

void BM_ConvertGeneratedSite(benchmark::State& state) {
    // Static, so calling the function again does not rebuild the 20,000 nodes and texts.
    static Site site;
    for (auto _ : state) {
        // Writing the files back is kept out of the measured time.
        state.PauseTiming();
        site.WriteFiles();
        state.ResumeTiming();
        site.doc.ConvertLinks(false, nullptr, nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(site.bytes) * state.iterations());
    state.counters["pages"] = kPages;
    // One MB here is 1,048,576 bytes.
    state.counters["MB"] = double(site.bytes) / (1 << 20);
}
// Three passes are fixed, and wall-clock time is used so that waiting for the disk and work on
// other threads count.
BENCHMARK(BM_ConvertGeneratedSite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
