// The Contents pane's tree computation on a 1,000,000-node project (the limit
// off): a rebuild with the first level, and one folder of 100,000 children
// opened, as the tree thread computes them for the view.
#include "model/CQXDoc.h"
#include "panels/QXTreeChangeBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Project {
    Project()
    {
        doc.m_settings.treeLimitOn = 0;
        doc.EnsureRootNode();
        CQXDocNode* root = doc.GetTree()->GetRoot();
        // Ten folders of 100,000 pages each.
        for (int f = 0; f < 10; ++f) {
            CQXDocNode* folder =
                doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "https://site.example/d" + std::to_string(f) + "/");
            folder->SetTitle("Folder " + std::to_string(f));
            if (f == 0)
                big = folder->GetId();
            for (int i = 0; i < 100000; ++i) {
                CQXDocNode* n = doc.AddNodeWithUrl(folder, true, QX_NODE_PAGE,
                                                   "https://site.example/d" + std::to_string(f) + "/p" +
                                                       std::to_string(i) + ".html");
                n->SetTitle("Page " + std::to_string(i));
            }
        }
    }
    CQXDoc doc;
    std::uint64_t big = 0;
};

Project& Shared()
{
    static Project project;
    return project;
}

void BM_RebuildWithFirstLevel(benchmark::State& state)
{
    Project& p = Shared();
    QXTreeChangeBuilder builder(p.doc);
    for (auto _ : state) {
        QXTreeChange top = builder.Rebuild();
        QXTreeChange first = builder.Children(top.rows.front().id);
        benchmark::DoNotOptimize(first.rows.data());
    }
}
BENCHMARK(BM_RebuildWithFirstLevel)->Unit(benchmark::kMillisecond);

void BM_OpenFolderOf100000(benchmark::State& state)
{
    Project& p = Shared();
    QXTreeChangeBuilder builder(p.doc);
    builder.Rebuild();
    for (auto _ : state) {
        QXTreeChange rows = builder.Children(p.big);
        benchmark::DoNotOptimize(rows.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_OpenFolderOf100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
