// A briefly held lock taken by many threads at once: each holder has it
// alone (a plain counter ends exact; ThreadSanitizer sees every access
// ordered), a holder may take it again, and it is free after the guard or
// the deferred lock.
#include "platform/BriefLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

TEST(BriefLockConcurrency, EveryHolderHasTheLockAlone) {
    std::recursive_mutex m;
    long counter = 0;
    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (i % 2) {
                    BriefLockGuard<std::recursive_mutex> outer(m);
                    const long seen = counter;
                    BriefLockGuard<std::recursive_mutex> inner(m); // taken again by its holder
                    counter = seen + 1;
                } else {
                    // Deferred, then taken where first needed; a second take holds it once.
                    std::unique_lock<std::recursive_mutex> lock(m, std::defer_lock);
                    TakeBriefly(lock);
                    const long seen = counter;
                    TakeBriefly(lock);
                    counter = seen + 1;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    std::thread other([&] {
        ASSERT_TRUE(m.try_lock());
        m.unlock();
    });
    other.join();
}
