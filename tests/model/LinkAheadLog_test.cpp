// The packed log of links written ahead of their targets.
#include "model/LinkAheadLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Expected = std::map<std::uint64_t, std::vector<LinkAheadLog::Link>>;

// Gathers what the log visits into a map and checks on the way that the ids strictly rise, which
// also rules out visiting a holder twice. The first flag is needed because 0 is a valid id and
// would fail the test against the starting value of previous.
Expected Collect(const LinkAheadLog& log) {
    Expected out;
    std::uint64_t previous = 0;
    bool first = true;
    log.ForEachHolder([&](std::uint64_t holder, const std::vector<LinkAheadLog::Link>& links) {
        EXPECT_TRUE(first || holder > previous) << "holders out of order or repeated: " << holder;
        first = false;
        previous = holder;
        out[holder] = links;
    });
    return out;
}

// The sizes are compared first, so finding every wanted holder also proves that there are no extra
// ones. A failed ASSERT leaves only this function; the calling test goes on.
void ExpectSame(const Expected& want, const Expected& got) {
    ASSERT_EQ(want.size(), got.size());
    for (const auto& [holder, links] : want) {
        const auto it = got.find(holder);
        ASSERT_NE(it, got.end()) << holder;
        ASSERT_EQ(links.size(), it->second.size()) << holder;
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].pageText, it->second[i].pageText) << holder << " #" << i;
            EXPECT_EQ(links[i].localText, it->second[i].localText) << holder << " #" << i;
            EXPECT_EQ(links[i].url, it->second[i].url) << holder << " #" << i;
            EXPECT_EQ(links[i].scriptText, it->second[i].scriptText) << holder << " #" << i;
            EXPECT_EQ(links[i].targetUnsaved, it->second[i].targetUnsaved) << holder << " #" << i;
        }
    }
}

} // namespace

TEST(LinkAheadLog, KeepsEveryLinkByHolderInOrder) {
    // Texts that share beginnings with the one before, are prefixes of it,
    // are empty or (now and then) longer than a block; holders interleaved,
    // ids at the ends of the range.
    const std::vector<std::string> texts = {
        "",
        "http://h/a/b.html",
        "http://h/a/b.html#x",
        "http://h/a/",
        "http://h/a/b.htm",
        "http://other/z?q=1",
        "../a/b.html",
        "b.html",
        std::string("\xC3\xA9t\xC3\xA9/\0zero", 11),
    };
    // The fourth id needs more than 32 bits, so it would come back changed if ids were stored any
    // shorter.
    const std::vector<std::uint64_t> holders = {0, 1, 2, (7ull << 32) | 5, std::numeric_limits<std::uint64_t>::max()};
    // The seed is fixed, so each run builds the same links and a failure can be repeated.
    std::mt19937 random(17);
    LinkAheadLog log;
    Expected want;
    for (int i = 0; i < 3000; ++i) {
        // Mostly runs of one holder, as a page's links come; now and then another.
        const std::uint64_t holder = holders[(i / 7 + (random() % 5 == 0 ? random() : 0)) % holders.size()];
        // One of the texts has a zero byte inside, so the log must go by lengths and not by
        // terminators. The digit added to the address gives many that differ only in their last
        // character.
        LinkAheadLog::Link link{texts[random() % texts.size()], texts[random() % texts.size()],
                                texts[random() % texts.size()] + std::to_string(random() % 3)};
        // True for i = 100, 600 and so on up to 2600, so six addresses are this long; the link
        // after each gets a long local text. At 65600 characters the length no longer fits in 16
        // bits, whose largest value is 65535.
        if (i % 500 == 100)
            link.url = std::string(65600, 'x') + std::to_string(i % 3);
        if (i % 500 == 101)
            link.localText = std::string(65600, 'x');
        link.scriptText = random() % 4 == 0;
        link.targetUnsaved = random() % 3 == 0;
        ASSERT_TRUE(log.Append(holder, link.pageText, link.localText, link.url, link.scriptText, link.targetUnsaved));
        // Links are added here in the order they went into the log, so the comparison also checks
        // the order within each holder.
        want[holder].push_back(link);
    }
    EXPECT_EQ(log.Size(), 3000u);
    ExpectSame(want, Collect(log));

    LinkAheadLog taken;
    log.MoveTo(taken);
    EXPECT_EQ(log.Size(), 0u);
    // Moving must hand over the storage too, not just the count: the old log has to report no
    // memory at all.
    EXPECT_EQ(log.MemoryBytes(), 0u);
    EXPECT_TRUE(Collect(log).empty());
    ExpectSame(want, Collect(taken));

    // The emptied log takes links again and knows nothing of the old ones.
    ASSERT_TRUE(log.Append(2, std::string_view(), "b.html", "http://h/a/b.html"));
    // Holder 2 also had links before the move, so finding exactly one shows that none of them came
    // back. Both flags were left out here and in Append, so their defaults have to agree.
    ExpectSame(Expected{{2, {{"", "b.html", "http://h/a/b.html"}}}}, Collect(log));
    taken.Clear();
    EXPECT_EQ(taken.Size(), 0u);
    EXPECT_TRUE(Collect(taken).empty());
}

TEST(LinkAheadLog, PacksAddressesOfOneSite) {
    // The links of a page share the site's address beginning: the log keeps
    // well under the texts' own size.
    LinkAheadLog log;
    size_t textBytes = 0;
    for (std::uint64_t page = 1; page <= 20000; ++page)
        for (int k = 0; k < 8; ++k) {
            // For page 1 and k = 1 this is 31 + 977 = 1008, which gives ../f10/p1008.html. The
            // numbers jump about, so neighbouring links share the beginning of the address but
            // seldom the end.
            const std::string n = std::to_string((page * 31 + k * 977) % 100000);
            const std::string local = "../f" + n.substr(0, 2) + "/p" + n + ".html";
            const std::string url = "http://127.0.0.1:8080/mixed-site/f" + n.substr(0, 2) + "/p" + n + ".html";
            ASSERT_TRUE(log.Append(page, "", local, url));
            textBytes += local.size() + url.size();
        }
    // The log must stay below three quarters of the plain text size, with its own bookkeeping
    // counted in, for 160000 links.
    EXPECT_LT(log.MemoryBytes(), textBytes * 3 / 4);
}

TEST(LinkAheadLogConcurrency, AppendsFromManyThreads) {
    // Each thread writes the links of its own pages, interleaved; every
    // page's links come back whole and in the order its thread wrote them.
    constexpr int kThreads = 8, kPages = 6, kLinks = 1500;
    LinkAheadLog log;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLinks; ++i) {
                // Each thread has six ids to itself, thread 2 for example 12 to 17, with 250 links
                // each. No two threads write to one holder, so the expected order within a holder
                // does not depend on scheduling.
                const std::uint64_t holder = static_cast<std::uint64_t>(t * kPages + i % kPages);
                const std::string n = std::to_string(i);
                // The result is not looked at in the thread; a link that was refused would show in
                // the Size check after the join.
                log.Append(holder, i % 3 ? "" : "p" + n, "../x/" + n + ".html", "http://h/x/" + n + ".html");
            }
        });
    // All writers must have ended before the log is read and compared.
    for (std::thread& t : threads)
        t.join();
    Expected want;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLinks; ++i) {
            const std::string n = std::to_string(i);
            want[static_cast<std::uint64_t>(t * kPages + i % kPages)].push_back(
                {i % 3 ? "" : "p" + n, "../x/" + n + ".html", "http://h/x/" + n + ".html"});
        }
    EXPECT_EQ(log.Size(), static_cast<size_t>(kThreads * kLinks));
    ExpectSame(want, Collect(log));
}

TEST(LinkAheadLogConcurrency, HoldersVisitedInChunksOnSeveralThreadsOnceEach) {
    LinkAheadLog log;
    Expected want;
    for (std::uint64_t holder = 1; holder <= 500; ++holder)
        for (int k = 0; k < int(holder % 7) + 1; ++k) {
            // k is at most 6, so holder * 10 + k never repeats and a link given to the wrong
            // holder would be noticed.
            const std::string n = std::to_string(holder * 10 + std::uint64_t(k));
            ASSERT_TRUE(log.Append(holder, "", "../p" + n + ".html", "http://h/p" + n + ".html"));
            want[holder].push_back({"", "../p" + n + ".html", "http://h/p" + n + ".html"});
        }
    constexpr unsigned kWorkers = 4;
    std::mutex lock;
    Expected got;
    // One entry for each worker, because ids rise only within what one worker visits. The ids
    // start at 1, so 0 is below them all.
    std::vector<std::uint64_t> last(kWorkers, 0);
    std::set<std::thread::id> threads;
    log.ForEachChunkOn(kWorkers, [&](unsigned worker, const std::vector<LinkAheadLog::Holder>& chunk) {
        // The visitor runs on several threads at once, and got, last and threads are shared
        // between them.
        std::lock_guard<std::mutex> g(lock);
        ASSERT_LT(worker, kWorkers);
        EXPECT_FALSE(chunk.empty());
        for (const LinkAheadLog::Holder& h : chunk) {
            EXPECT_GT(h.id, last[worker]) << "worker " << worker << " out of order";
            last[worker] = h.id;
            // emplace refuses an id that is already in the map, so a holder given to two workers
            // is caught here.
            EXPECT_TRUE(got.emplace(h.id, h.links).second) << "holder " << h.id << " visited twice";
        }
        threads.insert(std::this_thread::get_id());
    });
    ExpectSame(want, got);
    // An upper bound only: a quick worker may take several chunks while another gets none, so the
    // exact number of threads can vary.
    EXPECT_LE(threads.size(), size_t(kWorkers));

    // A visit that throws stops the others; the exception comes out once all have ended.
    std::atomic<int> visits{0};
    EXPECT_THROW(log.ForEachChunkOn(kWorkers,
                                    [&](unsigned, const std::vector<LinkAheadLog::Holder>& chunk) {
                                        for (const LinkAheadLog::Holder& h : chunk) {
                                            ++visits;
                                            if (h.id == 40)
                                                throw std::runtime_error("disk full");
                                        }
                                    }),
                 std::runtime_error);
    // Had the others carried on and the thrower alone stopped, the count would still be under 500,
    // since the rest of the chunk after holder 40 is skipped; what this rules out is a visit to
    // all 500 holders.
    EXPECT_LT(visits.load(), 500);
}
