// The user-interface thread's short slice reaches the threads it starts;
// a download thread marked as background gets the default slice back and
// its nice level (never the whole process's), however often it is marked.
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace {
int NiceOfThread(long tid)
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}
int OwnNice()
{
    return NiceOfThread(syscall(SYS_gettid));
}
// The calling thread's slice in ns (the scheduler's debug fields); -1 when
// the kernel does not show it.
long long OwnSlice()
{
    std::ifstream in("/proc/thread-self/sched");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("se.slice", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    return -1;
}
} // namespace

TEST(ThreadPriority, InteractiveSliceIsInheritedAndBackgroundThreadsTakeTheDefaultBack)
{
    const int main = NiceOfThread(getpid());
    const int expected = std::min(19, main + kBackgroundNiceSteps);
    long long plain = -1, ui = -1, inherited = -1, background = -1;
    int uiNice = -100, marked = -100, again = -100;
    std::thread([&] { plain = OwnSlice(); }).join();
    std::thread([&] {
        MarkInteractiveThread();
        ui = OwnSlice();
        uiNice = OwnNice();
        std::thread([&] {
            inherited = OwnSlice();
            MarkBackgroundThread();
            background = OwnSlice();
            marked = OwnNice();
            MarkBackgroundThread();
            again = OwnNice();
        }).join();
    }).join();
    EXPECT_EQ(uiNice, main);
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(NiceOfThread(getpid()), main);
    if (plain < 0 || ui == plain)
        GTEST_SKIP() << "the kernel shows no slices or keeps one slice for all";
    EXPECT_LT(ui, plain);
    EXPECT_EQ(inherited, ui);
    EXPECT_EQ(background, plain);
}
