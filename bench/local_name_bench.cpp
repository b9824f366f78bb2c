// Local file names per second for a realistic mix of URLs.
#include "model/CQXDoc.h"
#include "offline/LocalNames.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// 64 rounds of eight shapes give 512 URLs: page, image, folder with a trailing slash, query,
// another folder, another host, percent escapes and a fragment.
std::vector<std::string> UrlMix()
{
    std::vector<std::string> urls;
    for (int i = 0; i < 64; ++i) {
        const std::string n = std::to_string(i);
        urls.push_back("http://www.site.example/docs/guide/chapter" + n + ".html");
        urls.push_back("http://www.site.example/docs/guide/images/fig" + n + ".png");
        urls.push_back("http://www.site.example/docs/guide/section" + n + "/");
        urls.push_back("http://www.site.example/docs/guide/view.php?id=" + n + "&lang=en");
        urls.push_back("http://www.site.example/static/css/theme" + n + ".css");
        urls.push_back("http://cdn.other.example/lib/v" + n + "/script.js");
        urls.push_back("http://www.site.example/docs/guide/My%20File%20" + n + ".pdf");
        urls.push_back("http://www.site.example/docs/guide/page" + n + ".htm#part" + n);
    }
    return urls;
}

// Measures the free function MakeLocalName with a context built by hand, so neither a document nor
// its locks take part.
void RunMix(benchmark::State& state, int layout)
{
    QXProjectSettings s;
    // The defaults have to be filled in first, since the HTML type list is read from these
    // settings below.
    CQXDoc::SetDefaultSettings(s);
    QXLocalNameContext ctx;
    ctx.folder = "/home/user/Downloads/Site/";
    ctx.startFolder = "http://www.site.example/docs/guide/";
    ctx.layout = layout;
    ctx.htmlTypes = s.GetFileTypeList(QX_FT_HTML);
    const std::vector<std::string> urls = UrlMix();
    std::string url, out;
    size_t i = 0;
    for (auto _ : state) {
        // The call works on a copy, so the mix stays the same for later rounds. Both strings live
        // outside the loop and can keep their capacity. The index wraps: round 512 uses the first
        // URL again.
        url = urls[i++ % urls.size()];
        MakeLocalName(ctx, url, out, true, true, {});
        // Keeps the compiler from dropping the work because the name is never read.
        benchmark::DoNotOptimize(out.data());
    }
    // One name is made per iteration, so items per second are names per second.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_LocalName_Relative(benchmark::State& state) { RunMix(state, QX_LAYOUT_RELATIVE); }
void BM_LocalName_BasedOnUrls(benchmark::State& state) { RunMix(state, QX_LAYOUT_URLS); }
void BM_LocalName_OneDirectory(benchmark::State& state) { RunMix(state, QX_LAYOUT_ONE_DIR); }

// Through the document: folder and start folder copied under their locks.
void BM_LocalName_Document(benchmark::State& state)
{
    CQXDoc doc;
    CQXDoc::SetDefaultSettings(doc.m_settings);
    // Folder and start address match those in RunMix, so the two can be set side by side.
    doc.SetCurrentFolder("/home/user/Downloads/Site/");
    doc.SetStartUrl("http://www.site.example/docs/guide/");
    const std::vector<std::string> urls = UrlMix();
    std::string url, out;
    size_t i = 0;
    for (auto _ : state) {
        url = urls[i++ % urls.size()];
        doc.MakeLocalFileName(url, out, true, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_LocalName_Relative);
BENCHMARK(BM_LocalName_BasedOnUrls);
BENCHMARK(BM_LocalName_OneDirectory);
BENCHMARK(BM_LocalName_Document);
BENCHMARK_MAIN();
