// The user-interface thread during a copy: ui_stall_bench URL OUTDIR
// [CONNECTIONS]. Shows the main window, runs the download from it and
// measures the longest gap between ticks of a 5 ms timer on the UI thread
// (the longest time the event loop did not run). bench/ui_stall_bench.sh
// serves the generated site and runs it.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
double ThreadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}
// QX_STALL_TRACE=1: a watchdog prints the UI thread's stack whenever it
// has not ticked for 40 ms (addresses; addr2line names them).
std::atomic<long long> g_lastTickMs{0};
std::atomic<bool> g_watch{true};

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void DumpStack(int)
{
    void* frames[48];
    const int n = backtrace(frames, 48);
    static const char kHead[] = "--- UI thread stack\n";
    (void)!write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
}

std::thread StartWatchdog(pthread_t ui)
{
    signal(SIGUSR2, DumpStack);
    return std::thread([ui] {
        long long dumpedFor = -1;
        while (g_watch.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const long long last = g_lastTickMs.load();
            if (last && NowMs() - last > 40 && dumpedFor != last) {
                dumpedFor = last;
                pthread_kill(ui, SIGUSR2);
            }
        }
    });
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::puts("ui_stall_bench: run bench/ui_stall_bench.sh (it serves a site)");
        return 0;
    }
    QApplication qapp(argc, argv);
    CQXApp app;
    if (!app.InitInstance({}))
        return 1;
    // The Contents pane in front: the tree grows with the copy.
    if (CQXMainFrame* frame = app.GetMainFrameWindow())
        frame->SetActivePane(2);
    QXScriptedUiPrompts prompts;   // no box waits for a user
    InstallUiPrompts(&prompts);
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || !doc->EnsureRootNode())
        return 1;
    doc->m_settings.startUrls[0] = argv[1];
    doc->m_settings.downloadFolder = std::string(argv[2]) + "/";
    doc->m_settings.connections = argc > 3 ? std::atoi(argv[3]) : 10;
    doc->m_settings.retries = 0;
    doc->m_settings.treeLimitOn = 0;
    doc->SetDownloadType(1);

    QElapsedTimer clock, sinceTick;
    qint64 longest = 0, ticks = 0;
    std::vector<qint64> gaps;
    double lastCpu = ThreadCpuMs();
    bool started = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        g_lastTickMs.store(started ? NowMs() : 0);
        const double cpu = ThreadCpuMs();
        if (started && gap > longest)
            longest = gap;
        if (started)
            gaps.push_back(gap);
        // A gap with little CPU time of this thread: it waited (a lock, or
        // the scheduler), else it worked.
        if (started && gap > 50)
            std::printf("stall %lld ms (thread cpu %.0f ms) ending at %.2f s\n", gap, cpu - lastCpu,
                        clock.elapsed() / 1000.0);
        lastCpu = cpu;
        ++ticks;
        if (started && !doc->IsDownloading() && !doc->IsRunThreadActive()) {
            g_lastTickMs.store(0);
            tick.stop();
            const double s = clock.elapsed() / 1000.0;
            std::sort(gaps.begin(), gaps.end());
            const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
            const auto over50 = gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), qint64{50});
            std::printf("ui_stall files=%d seconds=%.2f ticks=%lld longest_gap_ms=%lld p99_gap_ms=%lld "
                        "gaps_over_50ms=%lld state=%d\n",
                        doc->GetDownloadedCount(), s, ticks, longest, p99, static_cast<long long>(over50),
                        doc->GetLastDownloadState());
            QApplication::quit();
        }
    });
    QTimer::singleShot(500, [&] {
        app.GetMainFrameWindow()->GetTabbedView();
        std::vector<std::string> urls{argv[1]};
        clock.start();
        sinceTick.start();
        started = doc->StartUrlListDownload(urls, 1, nullptr);
        if (!started)
            QApplication::exit(1);
    });
    tick.start(5);
    std::thread watchdog;
    if (std::getenv("QX_STALL_TRACE"))
        watchdog = StartWatchdog(pthread_self());
    const int rc = QApplication::exec();
    g_watch.store(false);
    if (watchdog.joinable())
        watchdog.join();
    InstallUiPrompts(nullptr);
    app.ExitInstance();
    return rc != 0 ? rc : (doc->GetLastDownloadState() == 2 ? 0 : 2);
}
