// Contents tree and URL index: a tree of 1,000,000 nodes with realistic URLs
// built through the document's add path, then every URL looked up through
// the index. Reports nodes/s, look-ups/s and heap bytes per node (strings
// and index included). QX_TREE_BENCH_NODES overrides the node count.
#include "model/CQXDoc.h"
#include "model/QXHugeBuffer.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::size_t NodeCount()
{
    const char* env = std::getenv("QX_TREE_BENCH_NODES");
    return env ? static_cast<std::size_t>(std::strtoull(env, nullptr, 10)) : 1000000;
}

// About 60 bytes each, as a crawled site gives them.
const std::vector<std::string>& Urls()
{
    static const std::vector<std::string> urls = [] {
        std::vector<std::string> v;
        const std::size_t n = NodeCount();
        v.reserve(n);
        char buf[128];
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "https://www.example-site.com/section%zu/topic-%zu/page%zu.html",
                          i % 97, (i / 97) % 1013, i);
            v.emplace_back(buf);
        }
        return v;
    }();
    return urls;
}

std::size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + QxHugeBytesInUse();
}

// Pages of about 30 links each, every fifth link a page of its own.
void BuildTree(CQXDoc& doc, const std::vector<std::string>& urls)
{
    CQXDocNode* root = doc.GetTree()->GetRoot();
    std::vector<CQXDocNode*> pages{root};
    std::size_t page = 0, onPage = 0;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const bool isPage = i % 5 == 0;
        CQXDocNode* n = doc.AddNodeWithUrl(pages[page], true, isPage ? QX_NODE_PAGE : QX_NODE_FILE, urls[i]);
        if (!n)
            std::abort();
        if (isPage)
            pages.push_back(n);
        if (++onPage == 30 && page + 1 < pages.size()) {
            ++page;
            onPage = 0;
        }
    }
}

void BM_AddAndIndex(benchmark::State& state)
{
    const auto& urls = Urls();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<CQXDoc>();
        doc->EnsureRootNode();
        doc->BuildUrlIndex(true, true);
        malloc_trim(0);
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        BuildTree(*doc, urls);
        state.PauseTiming();
        const std::size_t after = HeapInUse();
        state.counters["bytes_per_node"] =
            static_cast<double>(after - before) / static_cast<double>(urls.size());
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(urls.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddAndIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_IndexLookup(benchmark::State& state)
{
    const auto& urls = Urls();
    CQXDoc doc;
    doc.EnsureRootNode();
    doc.BuildUrlIndex(true, true);
    BuildTree(doc, urls);
    // Links arrive in no particular order; each query text is fresh (hot) as
    // a link just made absolute would be.
    std::vector<std::string> queries(urls);
    std::shuffle(queries.begin(), queries.end(), std::mt19937(1));
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& q : queries)
            found += doc.FindNodeByUrl(q, true, false, false) != nullptr;
    }
    if (found != urls.size() * state.iterations())
        state.SkipWithError("a node was not found");
    state.counters["lookups_per_s"] =
        benchmark::Counter(static_cast<double>(urls.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IndexLookup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Look-ups in insertion order, the tree lock taken for each (as workers do).
void BM_IndexLookupTreeLock(benchmark::State& state)
{
    const auto& urls = Urls();
    CQXDoc doc;
    doc.EnsureRootNode();
    doc.BuildUrlIndex(true, true);
    BuildTree(doc, urls);
    std::size_t found = 0;
    for (auto _ : state)
        for (const std::string& u : urls)
            found += doc.FindNodeByUrl(u, true, true, false) != nullptr;
    benchmark::DoNotOptimize(found);
    state.counters["lookups_per_s"] =
        benchmark::Counter(static_cast<double>(urls.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IndexLookupTreeLock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
