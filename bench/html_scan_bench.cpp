// HTML scanner throughput: the HTML documentation installed on this
// machine (or generated pages when there is none), and one long line.
#include "extract/CQXParser.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counts the links the scanner reports. OnLinks may be called many times for one page, so it adds
// each batch to count and empties the list. The other arguments are ignored.
class CountSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList& links, std::string&, int, CQXDocNode*, bool, std::string*) override {
        count += links.size();
        // The list belongs to the caller. Emptying it keeps a batch from being counted again if
        // the caller goes on filling the same list.
        links.clear();
    }
    // Not reset between pages or iterations, so a reader has to divide it by the number of
    // iterations.
    size_t count = 0;
};

// Each row holds one anchor and one image, and the head adds a stylesheet, so links = 200 gives
// 401 addresses. Quoted and unquoted attribute values both occur.
std::string GeneratedPage(int links) {
    std::string p = "<html><head><title>Generated</title><link rel=stylesheet href=s.css></head><body>\n";
    for (int i = 0; i < links; ++i) {
        p += "<div class=\"row\"><p>Some text of paragraph " + std::to_string(i) +
             " with <b>markup</b> and words.</p><a href=\"page" + std::to_string(i) +
             ".htm\" title=\"t\">link</a> <img src=\"img/i" + std::to_string(i) + ".gif\" alt=\"x\"></div>\n";
    }
    return p + "</body></html>\n";
}

// The pages are read on the first call and kept until the program ends. Callers fetch them before
// their timed loop, so disk access stays out of the figures.
const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> out;
        size_t total = 0;
        std::error_code ec;
        // The error_code overloads do not throw: without this folder the loop body never runs and
        // the generated pages take over.
        for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const auto ext = it->path().extension().string();
            // A failed query leaves an error in ec, but the increment that follows overwrites it,
            // so such an entry is skipped and the walk goes on.
            if ((ext != ".html" && ext != ".htm") || !it->is_regular_file(ec))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            out.push_back(ss.str());
            total += out.back().size();
            // Checked after a page is stored, so the total can pass 64 MiB by part of the last
            // page.
            if (total > (size_t(64) << 20))
                break;
        }
        if (out.empty())
            for (int i = 0; i < 200; ++i)
                out.push_back(GeneratedPage(200));
        return out;
    }();
    return pages;
}

// Scans a page as the download scans one held in memory; with out, the
// page copy is made too.
bool ScanBuffer(const std::string& page, CountSink& sink, std::string* out = nullptr) {
    // A new parser for each page carries no state over from the one before; its construction is
    // part of the measured time.
    CQXParser parser;
    std::string base = "http://h/d/";
    return parser.ScanHtmlBytes(sink, page, base, nullptr, out != nullptr, out);
}

// The installed pages scanned for links; with copy, their page copies
// are written too (as when links are converted).
void ScanInstalledPages(benchmark::State& state, bool copy) {
    const auto& pages = Pages();
    size_t bytes = 0;
    for (const auto& p : pages)
        bytes += p.size();
    CountSink sink;
    std::string out;
    for (auto _ : state)
        for (const auto& p : pages)
            ScanBuffer(p, sink, copy ? &out : nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["pages"] = double(pages.size());
    // kAvgIterations divides by the iteration count, which gives the links found in one pass over
    // the pages.
    state.counters["links"] = benchmark::Counter(double(sink.count), benchmark::Counter::kAvgIterations);
}

void BM_InstalledPages(benchmark::State& state) { ScanInstalledPages(state, false); }
BENCHMARK(BM_InstalledPages)->Unit(benchmark::kMillisecond);

void BM_InstalledPagesCopied(benchmark::State& state) { ScanInstalledPages(state, true); }
BENCHMARK(BM_InstalledPagesCopied)->Unit(benchmark::kMillisecond);

// One minified page of the given size without a single line break.
void BM_SingleLine(benchmark::State& state) {
    // The argument is in MiB: 5 << 20 is 5,242,880 bytes.
    const size_t size = size_t(state.range(0)) << 20;
    std::string page;
    page.reserve(size + 200);
    for (int i = 0; page.size() < size; ++i)
        page += "<div class=\"c\"><a href=\"p" + std::to_string(i) + ".htm\">x</a><img src=i" + std::to_string(i) +
                ".gif><span>text text</span></div>";
    CountSink sink;
    for (auto _ : state)
        ScanBuffer(page, sink);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
// If the cost is linear in the line length, bytes per second stay level over the four sizes.
BENCHMARK(BM_SingleLine)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// The same long line as one string (no line pieces).
void BM_SingleLineText(benchmark::State& state) {
    std::string page;
    // 10 MiB, like the largest size of BM_SingleLine, but the rows differ: one anchor each and no
    // image.
    for (int i = 0; page.size() < (size_t(10) << 20); ++i)
        page += "<a href=\"p" + std::to_string(i) + ".htm\">x</a><p>some words here</p>";
    CountSink sink;
    for (auto _ : state) {
        CQXParser parser;
        std::string base = "http://h/";
        parser.ScanHtmlText(sink, page, base, nullptr, false, nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_SingleLineText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
