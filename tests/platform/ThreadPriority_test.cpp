// Background threads sit below the main thread, each on its own (never the
// whole process), and marking twice or from a marked creator adds nothing.
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
} // namespace

TEST(ThreadPriority, BackgroundThreadsSitBelowTheMainThreadOnly)
{
    const int main = NiceOfThread(getpid());
    const int expected = std::min(19, main + kBackgroundNiceSteps);
    int marked = -100, again = -100, child = -100;
    std::thread worker([&] {
        MarkBackgroundThread();
        marked = OwnNice();
        MarkBackgroundThread();
        again = OwnNice();
        // A thread made by a background thread starts at its nice; marking
        // it keeps that level.
        std::thread inner([&] {
            MarkBackgroundThread();
            child = OwnNice();
        });
        inner.join();
    });
    worker.join();
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(child, expected);
    EXPECT_EQ(NiceOfThread(getpid()), main);

    // The interactive hint keeps the thread's nice.
    std::thread ui([&] {
        MarkInteractiveThread();
        marked = OwnNice();
    });
    ui.join();
    EXPECT_EQ(marked, main);
}
