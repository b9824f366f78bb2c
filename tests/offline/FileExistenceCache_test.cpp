// Which files exist, answered from folder listings shared by several threads.
#include "offline/FileExistenceCache.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Files, a folder, a link to a file and a missing name in each of a few
// folders; every thread asks about all of them in its own order, and a
// small bound makes the listings start over while they ask.
TEST(FileExistenceCache, ThreadsAskingTogetherGetTheTruth) {
    qxtest::TempDir dir;
    std::vector<std::pair<std::string, bool>> asked;
    for (int f = 0; f < 12; ++f) {
        const fs::path folder = dir.path() / ("d" + std::to_string(f));
        fs::create_directories(folder / "sub");
        for (int k = 0; k < 20; ++k) {
            qxtest::WriteFile(folder / ("p" + std::to_string(k) + ".html"), "x");
            asked.emplace_back((folder / ("p" + std::to_string(k) + ".html")).string(), true);
        }
        fs::create_symlink(folder / "p0.html", folder / "link.html");
        asked.emplace_back((folder / "link.html").string(), true);
        asked.emplace_back((folder / "sub").string(), false);
        asked.emplace_back((folder / "missing.html").string(), false);
        asked.emplace_back((folder / "sub" / "p0.html").string(), false);
    }
    asked.emplace_back((dir.path() / "nowhere" / "p0.html").string(), false);
    // Folders known only through their parent's listing, and names the
    // parent's listing cannot hold.
    fs::create_directory_symlink(dir.path() / "d1", dir.path() / "linked");
    asked.emplace_back((dir.path() / "linked" / "p3.html").string(), true);
    asked.emplace_back((dir.path() / "nowhere" / "deeper" / "p0.html").string(), false);
    asked.emplace_back((dir.path() / "d2" / "nowhere" / "p0.html").string(), false);
    asked.emplace_back(dir.str() + "/d2/./p4.html", true);
    asked.emplace_back(dir.str() + "/d2//p5.html", true);
    asked.emplace_back(dir.str() + "/d2/sub/../p6.html", true);
    asked.emplace_back(dir.str() + "/", false);

    QXFileExistenceCache cache(2048);
    constexpr int kThreads = 6;
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < asked.size(); ++i) {
                    const auto& [path, exists] = asked[(i * 7 + size_t(t) * 31) % asked.size()];
                    if (cache.IsRegularFile(path) != exists)
                        wrong[size_t(t)].push_back(path);
                }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(wrong[size_t(t)].empty()) << "thread " << t << ": " << wrong[size_t(t)].front();
}

} // namespace
