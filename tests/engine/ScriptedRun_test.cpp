// Download runs against the scripted server, counting every request it
// receives: each address fetched once plus only the retries the settings
// allow, with one, two and ten workers; failures of the start address;
// the time and disk limits during a transfer; continue after a kill.
#include "engine/DownloadRun.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "support/Servers.h"
#include "support/StatusRecords.h"
#include "support/TreeCounts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace qxtest;
namespace fs = std::filesystem;

namespace {

// Request targets of the scripted server's log ("GET /x?y HTTP/1.1" lines).
std::map<std::string, int> RequestCounts(const std::string& log) {
    std::map<std::string, int> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("GET ", 0) != 0) continue;
        const size_t end = line.find(' ', 4);
        ++out[line.substr(4, end - 4)];
    }
    return out;
}

class ScriptedRunFixture : public ::testing::Test {
protected:
    void SetUpDoc(const std::string& startUrl, int connections, int retries) {
        doc.reset();
        doc = std::make_unique<CQXDoc>();
        ASSERT_TRUE(doc->EnsureRootNode());
        doc->m_settings.startUrls[0] = startUrl;
        doc->m_settings.startUrlCount = 1;
        // A folder of its own per run set-up: no file of an earlier case is "unchanged".
        copy = out.str() + "/copy" + std::to_string(++setUps);
        doc->m_settings.downloadFolder = copy + "/";
        doc->m_settings.connections = connections;
        doc->m_settings.timeout = 10;
        doc->m_settings.retries = retries;
        doc->m_settings.levelLimitOn = 0;
        doc->m_settings.linkConversion = 0;
        doc->m_projectPath = out.str() + "/site.qxp";
        doc->SetWorkerStartDelay(10);
    }

    void Run(int type) {
        doc->SetDownloadType(type);
        ASSERT_TRUE(doc->StartUrlListDownload({doc->m_settings.startUrls[0]}, 1, nullptr));
        ASSERT_TRUE(doc->WaitForDownloadEnd(240000)) << "run did not end";
    }

    int CountStatus(int status) { return qxtest::CountNodesWithStatus(*doc, status); }

    int NodesWithUrl(const std::string& url) {
        int n = 0;
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        for (CQXDocNode* x = doc->m_tree.GetRoot(); x; x = CQXDocTree::NextPreOrder(x, doc->m_tree.GetRoot()))
            if (x->kind != QX_NODE_ROOT && x->GetUrl() == url) ++n;
        return n;
    }

    CQXDocNode* NodeOf(const std::string& url) { return doc->FindNodeByUrl(url, false, true, true); }
    std::string Log() { return ReadFile(out.str() + "/site.log"); }

    ScriptServer server;
    TempDir out;
    std::string copy;
    int setUps = 0;
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scopedFrame{&frame};
    std::unique_ptr<CQXDoc> doc;
};

}  // namespace

// A tree of pages, each with an image. With fail=K every K-th page and image
// fails on its first request (500, or cut short), so it is fetched exactly
// twice with retries allowed; every other address exactly once.
TEST_F(ScriptedRunFixture, EachAddressIsFetchedOncePlusItsRetries) {
    ASSERT_TRUE(server.ok());
    struct Case { int workers, retries, pages, fail; bool cut; };
    const Case cases[] = {
        {1, 0, 30, 0, false}, {2, 0, 30, 0, false}, {10, 0, 60, 0, false},
        {1, 2, 20, 5, false}, {2, 2, 20, 4, true},  {10, 2, 40, 3, false},
        {10, 2, 16, 1, false}, {10, 2, 20, 2, true},
    };
    int runNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("workers " + std::to_string(c.workers) + ", fail " + std::to_string(c.fail) +
                     (c.cut ? " cut" : ""));
        // A folder of its own per case: the once-only failures are per path.
        const std::string dir = "/tree/" + std::to_string(c.pages) +
                                (c.fail ? "-f" + std::to_string(c.fail) : std::string()) + (c.cut ? "-cut" : "") +
                                "-r" + std::to_string(++runNo);
        auto before = RequestCounts(server.RequestLog());
        SetUpDoc(server.Url(dir + "/0.html"), c.workers, c.retries);
        Run(1);
        ASSERT_EQ(doc->GetLastDownloadState(), 2);
        auto after = RequestCounts(server.RequestLog());
        for (const auto& [path, n] : before) after[path] -= n;
        int requests = 0;
        for (const auto& [path, n] : after) {
            if (n == 0) continue;
            requests += n;
            ASSERT_EQ(path.rfind(dir + "/", 0), 0u) << path;
            const std::string name = path.substr(dir.size() + 1);
            const int k = std::stoi(name);
            const bool failsOnce = c.fail && k % c.fail == c.fail - 1;
            EXPECT_EQ(n, failsOnce ? 2 : 1) << path;
        }
        EXPECT_EQ(requests, 2 * c.pages + (c.fail ? 2 * (c.pages / c.fail) : 0));
        EXPECT_EQ(CountStatus(QX_STATUS_DOWNLOADED), 2 * c.pages);
        EXPECT_EQ(doc->m_tree.GetCount(), 2 * c.pages);
        EXPECT_EQ(doc->GetDownloadedCount(), 2 * c.pages);
        EXPECT_EQ(doc->GetErrorCount(), 0);
    }
}

// The start address gets its retries like any file; its failure is logged
// and counted, and the run does not pass for a clean one.
TEST_F(ScriptedRunFixture, FailedStartAddressIsRetriedLoggedAndCounted) {
    ASSERT_TRUE(server.ok());
    struct Case { const char* name; std::string url; int retries; int timeout; };
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/index.html", 3, 10},
        {"500", server.Url("/status?code=500"), 3, 10},
        {"401", server.Url("/auth401"), 2, 10},
        {"cut", server.Url("/short"), 2, 10},
        {"stall", server.Url("/hang?s=30"), 1, 2},
        {"404", server.Url("/missing.html"), 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = RequestCounts(server.RequestLog());
        SetUpDoc(c.url, 3, c.retries);
        doc->m_settings.timeout = c.timeout;
        Run(1);
        auto after = RequestCounts(server.RequestLog());
        const std::string target = c.url.substr(c.url.find('/', 7));
        const int expected = std::string(c.name) == "refused" ? 0 : std::string(c.name) == "404" ? 1 : 1 + c.retries;
        EXPECT_EQ(after[target] - before[target], expected);
        EXPECT_EQ(doc->GetErrorCount(), 1);
        EXPECT_EQ(doc->GetDownloadedCount(), 0);
        CQXDocNode* n = NodeOf(c.url);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->status, QX_STATUS_ERROR);
        EXPECT_EQ(n->attempts, std::string(c.name) == "404" ? 0 : c.retries);
        EXPECT_EQ(doc->m_tree.GetCount(), 1);
        const std::string log = Log();
        EXPECT_NE(log.find(target), std::string::npos) << log;
    }
}

// One page, ten connections, a long pause between worker starts: the run
// ends when the page is done, without releasing the other workers.
TEST_F(ScriptedRunFixture, RunEndsWhenThePoolHasEnded) {
    ASSERT_TRUE(server.ok());
    SetUpDoc(server.Url("/page"), 10, 0);
    doc->SetWorkerStartDelay(60000);
    Run(1);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    int released = 0;
    for (int k = 0; k < CQXDoc::kMaxWorkers; ++k) released += doc->m_workerReleased[static_cast<size_t>(k)].load();
    EXPECT_LE(released, 2);
}

// A start page with no links, run again as an update and as a continue with
// five connections: one node, one request per update, none per continue.
TEST_F(ScriptedRunFixture, OneUrlIsOneNodeInEveryRunType) {
    ASSERT_TRUE(server.ok());
    const std::string url = server.Url("/page?alone=1");
    SetUpDoc(url, 5, 0);
    doc->m_settings.treeInitialise = 0;
    for (int type : {1, 1, 2, 1}) {
        SCOPED_TRACE(type);
        auto before = RequestCounts(server.RequestLog());
        Run(type);
        auto after = RequestCounts(server.RequestLog());
        EXPECT_EQ(after["/page?alone=1"] - before["/page?alone=1"], type == 2 ? 0 : 1);
        EXPECT_EQ(NodesWithUrl(url), 1);
        EXPECT_EQ(doc->m_tree.GetCount(), 1);
        EXPECT_EQ(doc->GetLastDownloadState(), 2);
    }
}

// A project saved as the preparation of a run leaves it (empty tree, run
// state "running") and then killed: the continue fetches the start address.
TEST_F(ScriptedRunFixture, ContinueAfterAKillBeforeTheFirstSave) {
    ASSERT_TRUE(server.ok());
    const std::string dir = "/tree/7k";
    SetUpDoc(server.Url(dir + "/0.html"), 3, 0);
    doc->SetLastDownloadState(4);
    ASSERT_TRUE(doc->SaveProjectFile(doc->m_projectPath));
    const std::string project = doc->m_projectPath;
    doc.reset();  // first, so that the new document becomes the current one
    doc = std::make_unique<CQXDoc>();
    ASSERT_TRUE(doc->LoadProjectFile(project, false));
    doc->SetWorkerStartDelay(10);
    ASSERT_TRUE(doc->ChooseDownloadType(true));
    ASSERT_EQ(doc->GetDownloadType(), 2);
    Run(2);
    EXPECT_EQ(doc->GetLastDownloadState(), 2);
    EXPECT_EQ(CountStatus(QX_STATUS_DOWNLOADED), 14);
    for (const auto& [path, n] : RequestCounts(server.RequestLog())) EXPECT_EQ(n, 1) << path;
}

// One connection: a.png is skipped as too big, then missing.html answers
// 404. The 404 is stored with the missing page, not the skip.
TEST_F(ScriptedRunFixture, FailureAfterASkippedFileKeepsItsOwnResult) {
    ASSERT_TRUE(server.ok());
    SetUpDoc(server.Url("/page?links=/body%3Ftype%3Dimage/png%26a.png,/missing.html"), 1, 0);
    doc->m_settings.largestFileOn = 1;
    doc->m_settings.largestFile = 100;
    Run(1);
    CQXDocNode* big = NodeOf(server.Url("/body?type=image/png&a.png"));
    CQXDocNode* missing = NodeOf(server.Url("/missing.html"));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(big->status, QX_STATUS_FILTERED);
    EXPECT_EQ(missing->status, QX_STATUS_ERROR);
    EXPECT_EQ(missing->GetReason(), 404);
    EXPECT_EQ(doc->GetErrorCount(), 1);
}

// The time limit ends a start address that trickles; the disk limit ends
// an endless body. Neither passes for downloaded, and the saved part of
// the endless body stays within the limit.
TEST_F(ScriptedRunFixture, TimeAndDiskLimitsActDuringATransfer) {
    ASSERT_TRUE(server.ok());
    struct Case { const char* name; const char* path; int reason; void (*set)(QXProjectSettings&); };
    const Case cases[] = {
        {"time", "/trickle", 2, [](QXProjectSettings& s) { s.timeLimitOn = 1; s.timeLimit = 0; }},
        {"disk", "/chunked", 3, [](QXProjectSettings& s) { s.diskLimitOn = 1; s.diskLimit = 1 << 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpDoc(server.Url(c.path), 2, 0);
        c.set(doc->m_settings);
        Run(1);
        EXPECT_EQ(doc->GetStopReason(), c.reason);
        EXPECT_EQ(doc->GetLastDownloadState(), 1);
        CQXDocNode* n = NodeOf(server.Url(c.path));
        ASSERT_NE(n, nullptr);
        EXPECT_NE(n->status, QX_STATUS_DOWNLOADED);
        std::uintmax_t saved = 0;
        for (const auto& e : fs::recursive_directory_iterator(copy))
            if (e.is_regular_file()) saved += e.file_size();
        EXPECT_LE(saved, 1u << 20);
    }
}

// A start address that announces 10 GB and then sends nothing ends at the
// time-out of the project as read back (8 s stored, 10 s used), with the
// time-out logged; the server holds the connection three times as long.
TEST_F(ScriptedRunFixture, StalledBodyEndsAtTheProjectTimeout) {
    ASSERT_TRUE(server.ok());
    const std::string url = server.Url("/hang?s=30&len=10737418240");
    SetUpDoc(url, 1, 0);
    doc->m_settings.timeout = 8;
    ASSERT_TRUE(doc->SaveProjectFile(doc->m_projectPath));
    const std::string project = doc->m_projectPath;
    doc.reset();
    doc = std::make_unique<CQXDoc>();
    ASSERT_TRUE(doc->LoadProjectFile(project, false));
    doc->m_projectPath = project;
    ASSERT_EQ(doc->GetTimeout(), 10);
    doc->SetWorkerStartDelay(10);
    Run(1);
    CQXDocNode* n = NodeOf(url);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->status, QX_STATUS_ERROR);
    EXPECT_EQ(doc->GetErrorCount(), 1);
    EXPECT_EQ(doc->GetDownloadedCount(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find(" Error ('12002') - '" + url + "'"), std::string::npos) << log;
}

// Every byte of a file that arrives slowly reaches the Download Info view's
// speed records, with or without a length, with or without rows shown.
TEST_F(ScriptedRunFixture, SpeedRecordsSumToTheBytesReceived) {
    ASSERT_TRUE(server.ok());
    for (const bool rows : {true, false}) {
        for (const char* path : {"/paced?n=204800", "/paced?n=204800&type=text/html", "/paced?n=204800&nolen=1&k=5000"}) {
            SCOPED_TRACE(std::string(path) + (rows ? " rows" : ""));
            QXRecordingFrameChannel recorder;
            recorder.SetShowsConnectionRows(rows);
            QXScopedMainFrame scoped{&recorder};
            SetUpDoc(server.Url(path), 1, 0);
            Run(1);
            EXPECT_EQ(CountStatus(QX_STATUS_DOWNLOADED), 1);
            int starts = 0, ends = 0;
            bool late = false;
            EXPECT_EQ(SpeedBytes(recorder, &starts, &ends, &late), 204800);
            EXPECT_FALSE(late) << "bytes after the run's end";
            EXPECT_EQ(starts, 2);
            EXPECT_EQ(ends, 2);
        }
    }
}

// Download Branch on the root right after the project is opened: the
// project's start address, its folder as the start folder, the whole site.
TEST_F(ScriptedRunFixture, BranchOnTheRootOfAFreshlyOpenedProject) {
    ASSERT_TRUE(server.ok());
    SetUpDoc(server.Url("/tree/7b/0.html"), 2, 0);
    ASSERT_TRUE(doc->SaveProjectFile(doc->m_projectPath));
    const std::string project = doc->m_projectPath;
    doc.reset();
    doc = std::make_unique<CQXDoc>();
    ASSERT_TRUE(doc->OpenProjectByPath(project, false));
    doc->SetWorkerStartDelay(10);
    const std::string start = doc->GetCurrentStartUrl();
    ASSERT_EQ(start, server.Url("/tree/7b/0.html"));
    doc->SetDownloadType(1);
    ASSERT_TRUE(doc->StartUrlListDownload({start}, 1, doc->m_tree.GetRoot()));
    ASSERT_TRUE(doc->WaitForDownloadEnd(240000));
    EXPECT_EQ(doc->GetBaseUrl(), server.Url("/tree/7b/"));
    EXPECT_EQ(CountStatus(QX_STATUS_DOWNLOADED), 14);
    EXPECT_EQ(doc->GetErrorCount(), 0);

    // A branch below: its own files once each, the start folder the project's.
    CQXDocNode* branch = NodeOf(server.Url("/tree/7b/1.html"));
    ASSERT_NE(branch, nullptr);
    std::set<std::string> inBranch;
    for (CQXDocNode* x = branch; x; x = CQXDocTree::NextPreOrder(x, branch))
        inBranch.insert(x->GetUrl().substr(server.Url("").size()));
    ASSERT_GE(inBranch.size(), 2u);
    const auto before = RequestCounts(server.RequestLog());
    ASSERT_TRUE(doc->StartUrlListDownload({branch->GetUrl()}, 1, branch));
    ASSERT_TRUE(doc->WaitForDownloadEnd(240000));
    EXPECT_EQ(doc->GetBaseUrl(), server.Url("/tree/7b/"));
    auto after = RequestCounts(server.RequestLog());
    for (const auto& [path, n] : before) after[path] -= n;
    std::set<std::string> fetched;
    for (const auto& [path, n] : after) {
        if (n == 0) continue;
        EXPECT_EQ(n, 1) << path;
        fetched.insert(path);
    }
    EXPECT_EQ(fetched, inBranch);
}
