/*
 * Checks the messages a document sends to the main frame by installing a test channel as that
 * frame and reading back what arrives. A QXScopedMainFrame makes the channel current, a document
 * call produces records, and the test compares message number, posted flag, wParam, lParam and
 * payload. Direct messages are on record when the call returns, while row status updates and node
 * changes during a run wait in a coalescer and go out as posted batches. Tests that count batched
 * records therefore force them out first, and Clear drops records left over from setup. The later
 * tests drive the coalescers on their own, or from several threads at once.
 */
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include <future>
#include <stdexcept>
#include <set>
#include <thread>

namespace {

// True when another thread cannot take the lock right now.
bool HeldElsewhere(std::recursive_mutex& m) {
    // The try has to run on a second thread: a recursive mutex lets its owner lock it again, so a
    // try_lock on the calling thread would succeed even while that thread holds it. A lock taken
    // here is given back on the same helper thread, and get() waits for the answer, so the probe
    // leaves the mutex as it found it.
    return std::async(std::launch::async, [&m] {
               if (!m.try_lock()) return true;
               m.unlock();
               return false;
           }).get();
}

// Members are destroyed in reverse order, so the document goes before the channel it has been
// sending to. The scope that installs the channel is local to each test body and ends before
// either of them.
class DocNotify : public ::testing::Test {
protected:
    QXRecordingFrameChannel frame;
    CQXDoc doc;
};

// With no frame to receive anything, the senders fall into two groups. Status, run state and title
// report 0 or false, because their result tells whether the frame took the message; the other
// calls below still return 1.
TEST(DocNotifyNoFrame, SendersWithoutMainFrame) {
    // Guards the premise: a frame left installed by an earlier test would make the zero results
    // below fail for the wrong reason.
    ASSERT_EQ(GetMainFrame(), nullptr);
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    EXPECT_EQ(doc.SendDownloadStatus(0x20, "", "", "Stopped", "", "", -1, 0, 1, false), 0);
    EXPECT_EQ(doc.NotifyRunState(1), 0);
    EXPECT_FALSE(doc.UpdateTitle());
    EXPECT_EQ(doc.NotifyTreeRebuild(), 1);
    EXPECT_EQ(doc.NotifyTreeSuspend(1), 1);
    EXPECT_EQ(doc.NotifyTreeCleared(), 1);
    EXPECT_EQ(doc.NotifyNodeChanged(1, root), 1);
    EXPECT_EQ(doc.NotifyNodeDeleted(root), 1);
    EXPECT_EQ(doc.AppendLogText("x"), 1);
    EXPECT_EQ(doc.ClearLogView(), 1);
    EXPECT_EQ(doc.RefreshTexts(), 1);
    EXPECT_EQ(doc.NotifyProjectCurrent(), 1);
    EXPECT_EQ(doc.NotifyProjectFile("/a.qxp"), 1);
    EXPECT_EQ(doc.NotifyProjectState(0, 2), 1);
    EXPECT_EQ(doc.NotifyProjectOpened("/a.qxp"), 1);
    EXPECT_EQ(doc.NotifyRibbonRefresh(), 1);
}

// One row of the sender table: the call to make and the single record it must leave. When
// lParamIsNode is set, the expected lParam is the root pointer, which is known only at run time,
// and the lParam column is ignored.
struct NotifyCase {
    const char* name;
    std::function<int(CQXDoc&, CQXDocNode*)> call;
    unsigned msg;
    bool posted;
    std::uintptr_t wParam;
    bool lParamIsNode;
    std::intptr_t lParam;
};

TEST_F(DocNotify, EachSenderProducesItsMessage) {
    QXScopedMainFrame scope(&frame);
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    // The posted column separates messages the caller waits for from those it queues. The two
    // suspend rows share one message number and differ in wParam, 1 to suspend and 0 to resume;
    // the run state rows do the same through lParam.
    const NotifyCase cases[] = {
        {"rebuild", [](CQXDoc& d, CQXDocNode*) { return d.NotifyTreeRebuild(); },
         WM_QX_TREE_REBUILD, false, 0, false, 0},
        {"suspend", [](CQXDoc& d, CQXDocNode*) { return d.NotifyTreeSuspend(1); },
         WM_QX_TREE_SUSPEND, true, 1, false, 0},
        {"resume", [](CQXDoc& d, CQXDocNode*) { return d.NotifyTreeSuspend(0); },
         WM_QX_TREE_SUSPEND, true, 0, false, 0},
        {"clear", [](CQXDoc& d, CQXDocNode*) { return d.NotifyTreeCleared(); },
         WM_QX_TREE_CLEAR, false, 0, false, 0},
        {"changed", [](CQXDoc& d, CQXDocNode* n) { return d.NotifyNodeChanged(1, n); },
         WM_QX_TREE_INSERT, true, 1, true, 0},
        {"changed alone", [](CQXDoc& d, CQXDocNode* n) { return d.NotifyNodeChanged(0, n); },
         WM_QX_TREE_INSERT, true, 0, true, 0},
        {"deleted", [](CQXDoc& d, CQXDocNode* n) { return d.NotifyNodeDeleted(n); },
         WM_QX_TREE_DELETE, true, 0, true, 0},
        {"run start", [](CQXDoc& d, CQXDocNode*) { return d.NotifyRunState(1); },
         WM_QX_FRAME_SYNC, false, 0, false, 1},
        {"run end", [](CQXDoc& d, CQXDocNode*) { return d.NotifyRunState(0); },
         WM_QX_FRAME_SYNC, false, 0, false, 0},
        {"current", [](CQXDoc& d, CQXDocNode*) { return d.NotifyProjectCurrent(); },
         WM_QX_PROJECT_CURRENT, false, 0, false, 0},
        {"state", [](CQXDoc& d, CQXDocNode*) { return d.NotifyProjectState(7, 5); },
         WM_QX_PROJECT_STATUS, false, 7, false, 5},
        {"ribbon", [](CQXDoc& d, CQXDocNode*) { return d.NotifyRibbonRefresh(); },
         WM_QX_RIBBON_REFRESH, true, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous row, or the creation of the root, has recorded, so the size
        // check below counts this call alone.
        frame.Clear();
        EXPECT_EQ(c.call(doc, root), 1);
        auto recs = frame.Records();
        // An ASSERT rather than an EXPECT, since the lines after it index recs[0].
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].msg, c.msg);
        EXPECT_EQ(recs[0].posted, c.posted);
        EXPECT_EQ(recs[0].wParam, c.wParam);
        if (c.lParamIsNode) {
            EXPECT_EQ(recs[0].lParam, reinterpret_cast<std::intptr_t>(root));
            // Node messages name the node twice: by pointer in lParam and by a 64-bit id in the
            // payload. Looking the id up in the document has to lead back to the same node.
            ASSERT_NE(recs[0].PayloadAs<std::uint64_t>(), nullptr);
            EXPECT_EQ(doc.FindNodeById(*recs[0].PayloadAs<std::uint64_t>()), root);
        } else {
            EXPECT_EQ(recs[0].lParam, c.lParam);
        }
    }
}

// Appending and clearing the log share one message. wParam 1 with the text appends, wParam 0 with
// an empty string clears, so an empty payload alone does not tell a receiver which was meant. The
// empty project name must also arrive as a real, empty string payload and not as a missing one.
TEST_F(DocNotify, TextsTravelAsPayload) {
    QXScopedMainFrame scope(&frame);
    doc.AppendLogText("line\r\n");
    doc.ClearLogView();
    doc.NotifyProjectFile("/p/site.qxp");
    doc.NotifyProjectOpened("");
    auto recs = frame.Records();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].msg, WM_QX_LOG_TEXT);
    EXPECT_EQ(recs[0].wParam, 1u);
    EXPECT_EQ(*recs[0].PayloadAs<std::string>(), "line\r\n");
    EXPECT_EQ(recs[1].msg, WM_QX_LOG_TEXT);
    EXPECT_EQ(recs[1].wParam, 0u);
    EXPECT_EQ(*recs[1].PayloadAs<std::string>(), "");
    EXPECT_EQ(recs[2].msg, WM_QX_PROJECT_FILE);
    EXPECT_EQ(*recs[2].PayloadAs<std::string>(), "/p/site.qxp");
    EXPECT_EQ(recs[3].msg, WM_QX_PROJECT_SELECT);
    EXPECT_EQ(*recs[3].PayloadAs<std::string>(), "");
}

// Walks through the three treeUpdate values during a run: 0 refuses the change and returns 0, 1
// posts it immediately, 2 hands it to the coalescer. A null node is refused with 0 before any of
// this matters, for changes and deletions alike.
TEST_F(DocNotify, NodeChangedRefusesNullAndQuietTreeDuringDownload) {
    QXScopedMainFrame scope(&frame);
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    frame.Clear();
    EXPECT_EQ(doc.NotifyNodeChanged(1, nullptr), 0);
    EXPECT_EQ(doc.NotifyNodeDeleted(nullptr), 0);
    // The setting counts only while a run is on, so the flag is set directly instead of starting a
    // download.
    doc.m_running = 1;
    doc.m_settings.treeUpdate = 0;
    EXPECT_EQ(doc.NotifyNodeChanged(1, root), 0);
    EXPECT_TRUE(frame.Records().empty());
    // Rows that open as they change get each change at once.
    doc.m_settings.treeUpdate = 1;
    EXPECT_EQ(doc.NotifyNodeChanged(1, root), 1);
    EXPECT_EQ(frame.Messages(), std::vector<unsigned>{WM_QX_TREE_INSERT});
    // The same message number carries two payload types. A single 64-bit id marks an immediate
    // change, while a batch carries a vector of QXNodeChange, so the type is what tells the two
    // routes apart.
    ASSERT_NE(frame.Records()[0].PayloadAs<std::uint64_t>(), nullptr);
    // Otherwise the change goes out in the next batch.
    frame.Clear();
    doc.m_settings.treeUpdate = 2;
    EXPECT_EQ(doc.NotifyNodeChanged(1, root), 1);
    // Flush puts out whatever is still pending, so the test does not depend on when the pacing
    // thread wakes. With a single change there is one record either way.
    doc.m_nodeCoalescer.Flush();
    const auto recs = frame.Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].msg, WM_QX_TREE_INSERT);
    const auto* batch = recs[0].PayloadAs<std::vector<QXNodeChange>>();
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->size(), 1u);
    EXPECT_EQ(batch->front().id, root->GetId());
    EXPECT_EQ(batch->front().withChildren, 1);
}

TEST_F(DocNotify, ShowNodeSelectsOnlyAKnownUrl) {
    QXScopedMainFrame scope(&frame);
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* node = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE,
                                          "http://example.test/a.html");
    ASSERT_NE(node, nullptr);
    // Setup records are dropped here, so the empty check after the unknown address speaks for
    // ShowNode alone.
    frame.Clear();
    EXPECT_EQ(doc.ShowNode("http://example.test/missing.html"), 0);
    EXPECT_TRUE(frame.Records().empty());
    EXPECT_EQ(doc.ShowNode("http://example.test/a.html"), 1);
    auto recs = frame.Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].msg, WM_QX_TREE_SELECT);
    EXPECT_TRUE(recs[0].posted);
    EXPECT_EQ(recs[0].lParam, reinterpret_cast<std::intptr_t>(node));
}

// Follows two status records down the two routes. The closing one has no row and goes straight to
// the frame; the row update is coalescable and waits for a batch.
TEST_F(DocNotify, DownloadStatusCopiesTheMaskedFields) {
    QXScopedMainFrame scope(&frame);
    // The mask 0x7F8 sets bits 3 to 10, so the address "u" is passed in but must not be copied:
    // bit 0x01 is clear. The mask, not whether an argument is empty, decides what a receiver gets.
    EXPECT_EQ(doc.SendDownloadStatus(0x7F8, "u", "s", "Completed...", "12", "3.0 KB", -1, 0, 1,
                                     false, "40", QXDS_SPEED_RUN_END, "5", "2", "9.0 KB"),
              1);
    EXPECT_EQ(doc.SendDownloadStatus(QXDS_MASK_ROW, "http://h/a", "1 KB", "Downloading...", "", "",
                                     3, 2, 0, true),
              1);
    // Without this the row update could still be pending and the count of two would depend on
    // timing. The direct record stays first, because it was on record before the row update was
    // even added.
    doc.m_statusCoalescer.Flush();
    auto recs = frame.Records();
    ASSERT_EQ(recs.size(), 2u);
    for (const auto& r : recs) EXPECT_EQ(r.msg, WM_QX_DOWNLOAD_STATUS);
    // The final record is sent; the row update goes out posted in a batch.
    EXPECT_FALSE(recs[0].posted);
    EXPECT_TRUE(recs[1].posted);
    const QXDownloadStatus* fin = recs[0].PayloadAs<QXDownloadStatus>();
    ASSERT_NE(fin, nullptr);
    EXPECT_EQ(fin->mask, 0x7F8u);
    EXPECT_EQ(fin->text, "Completed...");
    EXPECT_EQ(fin->doneText, "12");
    EXPECT_EQ(fin->bytesText, "3.0 KB");
    EXPECT_EQ(fin->totalText, "40");
    EXPECT_EQ(fin->speedValue, QXDS_SPEED_RUN_END);
    EXPECT_EQ(fin->filteredText, "5");
    EXPECT_EQ(fin->failedText, "2");
    EXPECT_EQ(fin->totalSizeText, "9.0 KB");
    EXPECT_EQ(fin->url, "");       // bit 0x01 not in the mask
    EXPECT_EQ(fin->TargetRow(), QXDS_NO_ROW);

    std::size_t count = 0;
    // A batched payload can hold several records, so it is read through DownloadStatusRecords,
    // which returns the first one and stores how many follow in a row. Here one update makes a
    // batch of one.
    const QXDownloadStatus* row = DownloadStatusRecords(recs[1].payload.get(), &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(row->url, "http://h/a");
    EXPECT_EQ(row->sizeText, "1 KB");
    EXPECT_EQ(row->text, "Downloading...");
    EXPECT_EQ(row->rowType, 2u);
    EXPECT_EQ(row->TargetRow(), 3);
}

TEST(DownloadStatusRecord, TargetRow) {
    // A record has a target row when its number is 0 to 99, clearRows is 0 and the mask holds a
    // row field. Row 99 passes and 100 gives -1. Mask 0x7F8 has none of the three low bits, so row
    // 5 is ignored, while 0x44 contains bit 0x04 and keeps row 7.
    struct { std::uint32_t mask; int row; std::uint32_t clear; int expect; } cases[] = {
        {0x07, 0, 0, 0}, {0x07, 99, 0, 99}, {0x07, 100, 0, -1}, {0x07, -1, 0, -1},
        {0x07, 5, 1, -1}, {0x7F8, 5, 0, -1}, {0x44, 7, 0, 7},
    };
    for (const auto& c : cases) {
        QXDownloadStatus s;
        s.mask = c.mask;
        s.row = c.row;
        s.clearRows = c.clear;
        EXPECT_EQ(s.TargetRow(), c.expect) << c.mask << " row " << c.row;
    }
}

// The reply function runs inside the send, on the sending thread, which makes it the place to see
// whether a lock is held at that moment. Throwing from it then shows that the senders catch the
// exception and still release their locks.
TEST_F(DocNotify, LocksAreHeldDuringTheSendAndReleasedAfterAThrow) {
    QXScopedMainFrame scope(&frame);
    bool statusHeld = false, logHeld = false, treeHeld = false;
    frame.SetReply([&](const QXFrameRecord& r) -> std::intptr_t {
        if (r.msg == WM_QX_DOWNLOAD_STATUS) statusHeld = HeldElsewhere(doc.m_statusLock);
        if (r.msg == WM_QX_LOG_TEXT) logHeld = HeldElsewhere(doc.m_logTextLock);
        if (r.msg == WM_QX_TREE_CLEAR) treeHeld = HeldElsewhere(doc.m_treeNotifyLock);
        throw std::runtime_error("receiver failed");
    });
    // The status call reports the failed receiver with 0, while the log and tree calls return 1
    // even though the same exception hit them.
    EXPECT_EQ(doc.SendDownloadStatus(0x20, "", "", "Stopped", "", "", -1, 0, 0, true), 0);
    EXPECT_EQ(doc.AppendLogText("x"), 1);
    EXPECT_EQ(doc.NotifyTreeCleared(), 1);
    EXPECT_TRUE(statusHeld);
    EXPECT_TRUE(logHeld);
    EXPECT_TRUE(treeHeld);
    // Asked from another thread again, because the test thread could relock a recursive mutex it
    // had failed to release and would notice nothing.
    EXPECT_FALSE(HeldElsewhere(doc.m_statusLock));
    EXPECT_FALSE(HeldElsewhere(doc.m_logTextLock));
    EXPECT_FALSE(HeldElsewhere(doc.m_treeNotifyLock));

    // Without the lock flag the status lock stays free.
    frame.SetReply([&](const QXFrameRecord&) -> std::intptr_t {
        statusHeld = HeldElsewhere(doc.m_statusLock);
        return 1;
    });
    // statusHeld is still true from the first half, so finding it false afterwards also proves
    // that this reply ran. The result 1 is passed on from the receiver.
    EXPECT_EQ(doc.SendDownloadStatus(0x20, "", "", "Stopping...", "", "", -1, 0, 0, false), 1);
    EXPECT_FALSE(statusHeld);
}

// The title text depends on the open flag as well as the settings: with no project open, "My Site"
// is ignored and the plain program name is sent. Settings passed as an argument take the place of
// the document's own for that call.
TEST_F(DocNotify, TitleAndLanguageRefresh) {
    QXScopedMainFrame scope(&frame);
    doc.m_settings.title = "My Site";
    EXPECT_TRUE(doc.UpdateTitle());
    doc.SetProjectOpen(1);
    EXPECT_TRUE(doc.UpdateTitle());
    QXProjectSettings pending = doc.m_settings;
    pending.title = "Renamed";
    EXPECT_TRUE(doc.UpdateTitle(&pending));
    doc.RefreshTexts();
    auto recs = frame.Records();
    // Three titles, the language message and the title that RefreshTexts sends again make five,
    // which leaves no record for SetProjectOpen: changing the flag does not refresh the title by
    // itself.
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(*recs[0].PayloadAs<std::string>(), "Quarrydex");
    EXPECT_EQ(*recs[1].PayloadAs<std::string>(), "Quarrydex - My Site");
    EXPECT_EQ(*recs[2].PayloadAs<std::string>(), "Quarrydex - Renamed");
    EXPECT_EQ(recs[3].msg, WM_QX_LANGUAGE_CHANGED);
    EXPECT_TRUE(recs[3].posted);
    EXPECT_EQ(recs[4].msg, WM_QX_WINDOW_TITLE);
}

TEST_F(DocNotify, RootTitleFollowsAppliedSettings) {
    QXScopedMainFrame scope(&frame);
    QXProjectSettings s = doc.m_settings;
    s.title = "New title";
    // The title comes from the settings passed in, not from m_settings. Without a root there is
    // nothing to rename, and the call reports 0.
    EXPECT_EQ(doc.UpdateRootTitle(s), 0);  // no root yet
    ASSERT_TRUE(doc.EnsureRootNode());
    frame.Clear();
    EXPECT_EQ(doc.UpdateRootTitle(s), 1);
    EXPECT_EQ(doc.GetTree()->GetRoot()->GetTitle(), "New title");
    EXPECT_EQ(frame.Messages(), std::vector<unsigned>{WM_QX_TREE_INSERT});
}

TEST(DocExternalBrowser, ProgramChoiceOverridesProjectSetting) {
    CQXDoc doc;
    // The browser id is shared by the whole program, so it is put back at the end for the tests
    // that follow. The loop uses EXPECT, which does not leave the function early, so the restoring
    // line is reached even when a row fails.
    int saved = GetBrowserId();
    // Only -1 lets the project setting decide. Id 1 keeps the external browser off although the
    // project asks for it, and ids 0 and 2 turn it on although the project does not.
    struct { int browser; int project; bool expect; } cases[] = {
        {-1, 0, false}, {-1, 1, true}, {1, 1, false}, {2, 0, true}, {0, 0, true},
    };
    for (const auto& c : cases) {
        SetBrowserId(c.browser);
        doc.m_settings.externalViewer = c.project;
        EXPECT_EQ(doc.UseExternalBrowser(), c.expect) << c.browser << "/" << c.project;
    }
    SetBrowserId(saved);
}

// Workers never wait for the frame: row updates are merged and posted in
// batches; each row ends with its last update, the tree and log messages
// all arrive.
TEST(DocNotifyConcurrency, WorkersSendStatusWhileTheTreeIsNotified) {
    // Declaration order matters: the document is destroyed first, and its coalescers with it,
    // while the channel is still installed and alive.
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scope(&frame);
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    frame.Clear();
    constexpr int kWorkers = 6, kEach = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // Worker w writes to row w alone, so the updates of a row have one well-defined order and
        // its last address is known. With a row shared between workers, the final value would be a
        // matter of chance.
        workers.emplace_back([&doc, w] {
            for (int i = 0; i < kEach; ++i)
                doc.SendDownloadStatus(QXDS_MASK_ROW, "http://h/" + std::to_string(i), "", "", "",
                                       "", w, 1, 0, true);
        });
    }
    // The tree and log calls run on the test thread while the workers send. No run is on, so node
    // changes are not batched and each call leaves its own record.
    for (int i = 0; i < kEach; ++i) {
        doc.NotifyNodeChanged(0, root);
        doc.AppendLogText("t");
    }
    for (auto& t : workers) t.join();
    // The workers must have finished first; a flush before the joins could miss their final
    // updates.
    doc.m_statusCoalescer.Flush();
    int others = 0;
    std::size_t rowRecords = 0;
    std::vector<std::string> last(kWorkers);
    for (const auto& r : frame.Records()) {
        if (r.msg != WM_QX_DOWNLOAD_STATUS) {
            ++others;
            continue;
        }
        EXPECT_TRUE(r.posted);
        std::size_t n = 0;
        const QXDownloadStatus* st = DownloadStatusRecords(r.payload.get(), &n);
        for (std::size_t i = 0; i < n; ++i) last[static_cast<size_t>(st[i].TargetRow())] = st[i].url;
        rowRecords += n;
    }
    // 200 node changes and 200 log lines give 400 messages, none merged. The row records have only
    // an upper bound, 6 * 200 = 1200, since merging depends on how the threads happen to run.
    EXPECT_EQ(others, 2 * kEach);
    EXPECT_LE(rowRecords, static_cast<size_t>(kWorkers * kEach));
    for (const std::string& u : last) EXPECT_EQ(u, "http://h/" + std::to_string(kEach - 1));
}

// Merging: the latest text of each field wins, speed bytes add up, rows
// come out by number, then the counters, then the speed.
TEST(StatusCoalescer, MergesRowsCountersAndSpeed) {
    auto rec = [](std::uint32_t mask, int row, const char* url, const char* text, int speed, const char* done) {
        QXDownloadStatus s;
        s.mask = mask;
        s.row = row;
        s.url = url;
        s.text = text;
        s.speedValue = speed;
        s.doneText = done;
        return s;
    };
    QXStatusCoalescer c;
    c.Add(rec(QXDS_MASK_ROW, 5, "http://h/b", "Downloading...", 0, ""));
    c.Add(rec(QXDS_MASK_ROW, 3, "http://h/a", "Downloading...", 0, ""));
    c.Add(rec(QXDS_MASK_ROW_PROGRESS, 3, "", "50 %", 100, ""));
    c.Add(rec(QXDS_MASK_COUNTERS, -1, "", "", 0, "1"));
    c.Add(rec(QXDS_MASK_COUNTERS, -1, "", "", 0, "2"));
    c.Add(rec(QXDS_SPEED, 3, "", "", 50, ""));
    const std::vector<QXDownloadStatus> batch = c.Take();
    // Six records shrink to four: rows 3 and 5, one counter record and one speed record. Row 3
    // comes first although row 5 was added earlier.
    ASSERT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch[0].row, 3);
    EXPECT_EQ(batch[0].mask, QXDS_MASK_ROW);
    EXPECT_EQ(batch[0].url, "http://h/a");
    EXPECT_EQ(batch[0].text, "50 %");
    EXPECT_EQ(batch[1].row, 5);
    EXPECT_EQ(batch[1].url, "http://h/b");
    EXPECT_EQ(batch[2].mask, QXDS_MASK_COUNTERS);
    EXPECT_EQ(batch[2].doneText, "2");
    EXPECT_EQ(batch[2].TargetRow(), QXDS_NO_ROW);
    EXPECT_EQ(batch[3].mask, QXDS_SPEED);
    EXPECT_EQ(batch[3].speedValue, 150);
    // Take hands over the pending records and leaves the coalescer empty, so nothing goes out
    // twice.
    EXPECT_TRUE(c.Take().empty());

    // Merging is allowed for updates that a newer one may replace: rows 0 to 99, counters and
    // ordinary speed. Records that mark a start or an end, clear the rows, set the general status
    // text or have an empty mask must reach the frame individually and in order, so they are
    // refused.
    struct { std::uint32_t mask; int row; int speed; std::uint32_t clear; bool expect; } cases[] = {
        {QXDS_MASK_ROW, 0, 0, 0, true},          {QXDS_MASK_ROW, 99, 0, 0, true},
        {QXDS_MASK_ROW, 100, 0, 0, false},       {QXDS_MASK_ROW, -1, 0, 0, false},
        {QXDS_MASK_ROW_PROGRESS, 2, 10, 0, true}, {QXDS_MASK_COUNTERS, -1, 0, 0, true},
        {QXDS_STATUS_TEXT, -1, 0, 0, false},     {QXDS_MASK_START, -1, QXDS_SPEED_RUN_START, 0, false},
        {QXDS_SPEED, -1, QXDS_SPEED_RUN_END, 1, false}, {QXDS_MASK_FINAL, -1, QXDS_SPEED_RUN_END, 0, false},
        {QXDS_MASK_ROW, 1, 0, 1, false},         {0, -1, 0, 0, false},
    };
    for (const auto& k : cases) {
        QXDownloadStatus s;
        s.mask = k.mask;
        s.row = k.row;
        s.speedValue = k.speed;
        s.clearRows = k.clear;
        EXPECT_EQ(QXStatusCoalescer::IsCoalescable(s), k.expect) << k.mask << " row " << k.row;
    }
}

// The pacing thread posts at most one batch per interval.
TEST(StatusCoalescer, PostsAtMostOneBatchPerInterval) {
    // Notes only the moment of each post. The pacing thread calls Post while the test thread calls
    // Count, so both go through the mutex.
    class TimedChannel final : public QXFrameChannel {
    public:
        using QXFrameChannel::Post;
        using QXFrameChannel::Send;
        bool Post(unsigned, std::uintptr_t, std::intptr_t, std::unique_ptr<QXFramePayload>) override {
            std::lock_guard<std::mutex> g(lock);
            times.push_back(std::chrono::steady_clock::now());
            return true;
        }
        std::intptr_t Send(unsigned, std::uintptr_t, std::intptr_t, const QXFramePayload*) override { return 0; }
        std::size_t Count() {
            std::lock_guard<std::mutex> g(lock);
            return times.size();
        }
        std::mutex lock;
        std::vector<std::chrono::steady_clock::time_point> times;
    } frame;
    QXScopedMainFrame scope(&frame);
    constexpr auto kInterval = std::chrono::milliseconds(20);
    {
        // The inner block ends the coalescer's life before the recorded times are read.
        QXStatusCoalescer c(kInterval);
        QXDownloadStatus s;
        s.mask = QXDS_MASK_ROW;
        s.row = 1;
        // Runs until four posts have been seen instead of for a fixed time, which gives at least
        // three gaps to measure. A new address on every pass keeps something pending, so the
        // interval is what holds the posts back.
        for (int i = 0; frame.Count() < 4; ++i) {
            s.url = "http://h/" + std::to_string(i);
            c.Add(s);
            std::this_thread::yield();
        }
    }
    std::lock_guard<std::mutex> g(frame.lock);
    for (std::size_t i = 1; i < frame.times.size(); ++i)
        EXPECT_GE(frame.times[i] - frame.times[i - 1], kInterval) << i;
}

// Off screen nobody sees the rows: they cost no message; counters and speed
// still go out.
TEST(StatusCoalescer, RowsNobodySeesAreDropped) {
    QXRecordingFrameChannel frame;
    // The channel answers that its connection rows are not visible. The 100 updates below, spread
    // over rows 0 to 9, must then leave no record even after a flush.
    frame.SetShowsConnectionRows(false);
    QXScopedMainFrame scope(&frame);
    CQXDoc doc;
    for (int i = 0; i < 100; ++i)
        doc.SendDownloadStatus(QXDS_MASK_ROW, "http://h/x", "1 KB", "Downloading...", "", "", i % 10, 1, 0, true);
    doc.m_statusCoalescer.Flush();
    EXPECT_TRUE(frame.Records().empty());
    // This record mixes a row text with 700 speed bytes. The text is dropped along with its row,
    // but the speed belongs to the total and has to survive.
    doc.SendDownloadStatus(QXDS_MASK_ROW_PROGRESS, "", "", "10 %", "", "", 2, 1, 0, true, "", 700);
    doc.SendDownloadStatus(QXDS_MASK_COUNTERS, "", "", "", "7", "1 KB", QXDS_NO_ROW, 0, 0, true, "9");
    doc.m_statusCoalescer.Flush();
    // The pacing thread may have posted part of it already.
    std::string done;
    // Speed is added up over all records because it may arrive in parts, while the counter text
    // simply keeps its latest value.
    int speed = 0;
    for (const auto& r : frame.Records()) {
        std::size_t n = 0;
        const QXDownloadStatus* st = DownloadStatusRecords(r.payload.get(), &n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(st[i].mask & (QXDS_URL | QXDS_SIZE | QXDS_ROW_STATUS), 0u);
            if (st[i].mask & QXDS_DONE) done = st[i].doneText;
            if (st[i].mask & QXDS_SPEED) speed += st[i].speedValue;
        }
    }
    EXPECT_EQ(done, "7");
    EXPECT_EQ(speed, 700);
}

} // namespace

// A node changed again before its batch goes out is sent once, in the place
// of its first change, with the with-children flags joined.
TEST(NodeChangeCoalescer, MergesRepeatedChangesInFirstChangeOrder) {
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scope(&frame);
    // An interval of an hour keeps the pacing thread out of the test, so Flush alone decides when
    // the batch is posted.
    QXNodeChangeCoalescer c(std::chrono::hours(1));
    c.Add(7, false);
    c.Add(3, true);
    c.Add(7, true);
    c.Add(9, false);
    c.Add(3, false);
    EXPECT_TRUE(frame.Records().empty());
    c.Flush();
    // Nothing is pending by now, so the second flush must not post an empty batch; the single
    // record below proves it.
    c.Flush();
    const auto recs = frame.Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].msg, WM_QX_TREE_INSERT);
    EXPECT_TRUE(recs[0].posted);
    const auto* batch = recs[0].PayloadAs<std::vector<QXNodeChange>>();
    ASSERT_NE(batch, nullptr);
    std::vector<std::pair<std::uint64_t, int>> got;
    for (const QXNodeChange& n : *batch) got.emplace_back(n.id, n.withChildren);
    // Node 7 was added without children and later with them, which joins to 1. Node 3 keeps its 1
    // although its second change had none. Node 9 changed once and stays 0.
    EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, int>>{{7, 1}, {3, 1}, {9, 0}}));
}

// During a run workers' node changes reach the frame in paced batches: every
// changed node arrives, no batch names a node twice, and a deletion comes
// after the changes made before it.
TEST(DocNotifyConcurrency, RunNodeChangesArriveBatchedAndInOrder) {
    QXRecordingFrameChannel frame;
    QXScopedMainFrame scope(&frame);
    CQXDoc doc;
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* root = doc.GetTree()->GetRoot();
    constexpr int kWorkers = 4, kNodes = 50, kRounds = 20;
    std::vector<CQXDocNode*> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(doc.AddNodeWithUrl(root, true, QX_NODE_PAGE, "http://h.test/" + std::to_string(i) + ".html"));
    frame.Clear();
    // Switches node changes from immediate posting to batches; treeUpdate stays at its default.
    doc.m_running = 1;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&doc, &nodes, w] {
            // Worker w takes nodes w, w + 4, w + 8 and so on, so no node is shared. Over 20 rounds
            // the 50 nodes are reported 1000 times, with the children flag alternating between 0
            // and 1.
            for (int r = 0; r < kRounds; ++r)
                for (int i = w; i < kNodes; i += kWorkers) EXPECT_EQ(doc.NotifyNodeChanged(r % 2, nodes[static_cast<size_t>(i)]), 1);
        });
    for (auto& t : workers) t.join();
    // No Flush is called here: the deletion itself has to push out the pending changes first, or
    // the frame would hear of a change to a node it has already been told to drop.
    EXPECT_EQ(doc.NotifyNodeDeleted(nodes[0]), 1);
    doc.m_running = 0;
    const auto recs = frame.Records();
    ASSERT_FALSE(recs.empty());
    // 1000 calls may leave no more than 50 records, deletion included, which shows that changes
    // are really being merged.
    EXPECT_LE(recs.size(), static_cast<size_t>(kNodes));
    std::set<std::uint64_t> seen;
    // Stops before the last record, the deletion, whose payload is a single id and not a batch.
    for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
        EXPECT_EQ(recs[i].msg, WM_QX_TREE_INSERT);
        const auto* batch = recs[i].PayloadAs<std::vector<QXNodeChange>>();
        ASSERT_NE(batch, nullptr);
        std::set<std::uint64_t> inBatch;
        for (const QXNodeChange& n : *batch) {
            // insert() reports false in second when the id is already in this batch. A repeat
            // across batches is fine, which is why the set starts afresh for each record.
            EXPECT_TRUE(inBatch.insert(n.id).second) << n.id;
            seen.insert(n.id);
        }
    }
    std::set<std::uint64_t> all;
    for (CQXDocNode* n : nodes) all.insert(n->GetId());
    EXPECT_EQ(seen, all);
    EXPECT_EQ(recs.back().msg, WM_QX_TREE_DELETE);
    ASSERT_NE(recs.back().PayloadAs<std::uint64_t>(), nullptr);
    EXPECT_EQ(*recs.back().PayloadAs<std::uint64_t>(), nodes[0]->GetId());
}
