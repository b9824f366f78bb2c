// The Contents pane's tree on a 1,000,000-node project (the limit off): a
// rebuild with the first level, and one folder of 100,000 children opened,
// as the tree thread computes them, and the same through the model and the
// tree view (off screen) up to the laid-out rows the user sees.
#include "model/CQXDoc.h"
#include "panels/CQXTree.h"
#include "panels/QXContentsTreeModel.h"
#include "panels/QXTreeChangeBuilder.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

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

// The view's side: the rows applied to the model and laid out by a shown
// tree view; children are computed when the view asks (no thread here, so
// the figure is the whole path the user waits for).
struct ShownTree {
    explicit ShownTree(CQXDoc& doc) : builder(doc)
    {
        view.SetTreeModel(&model);
        model.SetChildrenRequest([this](std::uint64_t id) { model.Apply(builder.Children(id)); });
        view.resize(400, 800);
        view.show();
    }
    void Open()
    {
        QXTreeChange top = builder.Rebuild();
        const std::uint64_t root = top.rows.front().id;
        model.Apply(std::move(top));
        model.Apply(builder.Children(root));
        view.expand(model.index(0, 0));
        QApplication::processEvents();
    }
    QXTreeChangeBuilder builder;
    QXContentsTreeModel model;
    CQXTree view;
};

void BM_ViewFirstLevelOfMillionNodes(benchmark::State& state)
{
    Project& p = Shared();
    ShownTree tree(p.doc);
    for (auto _ : state)
        tree.Open();
}
BENCHMARK(BM_ViewFirstLevelOfMillionNodes)->Unit(benchmark::kMillisecond);

void BM_ViewExpandFolderOf100000(benchmark::State& state)
{
    Project& p = Shared();
    ShownTree tree(p.doc);
    for (auto _ : state) {
        state.PauseTiming();
        tree.Open();
        const QModelIndex folder = tree.model.IndexOfNode(p.big);
        state.ResumeTiming();
        tree.view.expand(folder);
        QApplication::processEvents();
        if (tree.model.rowCount(tree.model.IndexOfNode(p.big)) != 100000)
            state.SkipWithError("the folder's rows did not come");
    }
}
BENCHMARK(BM_ViewExpandFolderOf100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
