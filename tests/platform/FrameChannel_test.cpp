#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ending the inner scope has to bring back outer and not null, so each scope must remember what it
// replaced. The first assertion also needs earlier tests to have left no frame installed.
TEST(FrameChannel, NoFrameUntilInstalledAndScopedRestores) {
    ASSERT_EQ(GetMainFrame(), nullptr);
    QXRecordingFrameChannel outer, inner;
    {
        QXScopedMainFrame a(&outer);
        EXPECT_EQ(GetMainFrame(), &outer);
        {
            QXScopedMainFrame b(&inner);
            EXPECT_EQ(GetMainFrame(), &inner);
        }
        EXPECT_EQ(GetMainFrame(), &outer);
    }
    EXPECT_EQ(GetMainFrame(), nullptr);
}

TEST(FrameChannel, PostKeepsItsOwnCopyOfThePayload) {
    QXRecordingFrameChannel ch;
    std::string text = "first";
    ch.PostWith(0x8105, 1, 2, text);
    // Changing the variable after the post would show up in the record if the channel had kept a
    // reference.
    text = "changed";
    auto recs = ch.Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(recs[0].posted);
    EXPECT_EQ(recs[0].wParam, 1u);
    EXPECT_EQ(recs[0].lParam, 2);
    ASSERT_NE(recs[0].PayloadAs<std::string>(), nullptr);
    EXPECT_EQ(*recs[0].PayloadAs<std::string>(), "first");
    // Wrong type gives null rather than a bad cast.
    EXPECT_EQ(recs[0].PayloadAs<int>(), nullptr);
}

TEST(FrameChannel, SendRecordsACopyAndReturnsTheReply) {
    QXRecordingFrameChannel ch;
    EXPECT_EQ(ch.SendWith(0x8151, 0, 0, std::string("/p/a.qxp")), 1);  // default reply
    ch.SetReply([](const QXFrameRecord& r) -> std::intptr_t {
        return r.msg == 0x8113 ? 42 : 0;
    });
    EXPECT_EQ(ch.Send(0x8113, 0, 1), 42);
    // The exception passes through Send to the caller, yet the message is still among the three
    // records below, so recording comes before the reply function runs.
    ch.SetReply([](const QXFrameRecord&) -> std::intptr_t { throw std::runtime_error("x"); });
    EXPECT_THROW(ch.Send(0x80FF), std::runtime_error);

    auto recs = ch.Records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_FALSE(recs[0].posted);
    EXPECT_EQ(*recs[0].PayloadAs<std::string>(), "/p/a.qxp");
    EXPECT_EQ(ch.Messages(), (std::vector<unsigned>{0x8151, 0x8113, 0x80FF}));
    ch.Clear();
    EXPECT_TRUE(ch.Records().empty());
}

TEST(FrameChannel, DiscardAcceptsEverything) {
    QXDiscardFrameChannel ch;
    EXPECT_TRUE(ch.PostWith(1, 0, 0, std::string("x")));
    EXPECT_EQ(ch.Send(1), 0);
}

// Eight threads with 500 messages each must give 4000 records. Odd numbers are posted and even
// ones sent, so both paths compete for the same list; wParam names the thread, and lParam and the
// payload both carry the counter.
TEST(FrameChannelConcurrency, ParallelSendersAreAllRecorded) {
    QXRecordingFrameChannel ch;
    constexpr int kThreads = 8, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ch, t] {
            for (int i = 0; i < kEach; ++i) {
                if (i % 2) ch.PostWith(0x8102, static_cast<std::uintptr_t>(t), i, i);
                else ch.SendWith(0x8103, static_cast<std::uintptr_t>(t), i, i);
            }
        });
    }
    // All senders have to be finished before the records are counted.
    for (auto& th : threads) th.join();
    auto recs = ch.Records();
    ASSERT_EQ(recs.size(), static_cast<size_t>(kThreads * kEach));
    // Each thread's messages keep their order.
    std::vector<int> last(kThreads, -1);
    // Starting from -1 lets counter 0 pass, and the strict comparison catches a repeated message
    // as well as a swapped one.
    for (const auto& r : recs) {
        EXPECT_GT(r.lParam, last[r.wParam]);
        last[r.wParam] = static_cast<int>(r.lParam);
        EXPECT_EQ(*r.PayloadAs<int>(), r.lParam);
    }
}

// Each kind of prompt has a default for when nothing is queued, and a queued answer replaces it
// for one call.
TEST(UiPrompts, HeadlessDefaultsAndScriptedAnswers) {
    QXScriptedUiPrompts ui;
    EXPECT_EQ(ui.MessageBox("q", QX_MB_YESNO), QX_IDYES);
    EXPECT_EQ(ui.MessageBox("e", QX_MB_OK | QX_MB_ICONERROR), QX_IDOK);
    ui.PushMessageBoxAnswer(QX_IDNO);
    EXPECT_EQ(ui.MessageBox("again", QX_MB_YESNO), QX_IDNO);
    EXPECT_EQ(ui.MessageBoxTexts(), (std::vector<std::string>{"q", "e", "again"}));

    QXFileDialogResult res;
    QXFileDialogRequest req;
    req.title = "Open Project File";
    // With no answer queued the dialog counts as cancelled, but the request is still kept, which
    // makes two requests in the end.
    EXPECT_FALSE(ui.FileDialog(req, res));
    ui.PushFileDialogAnswer("/a/b.qxt", 2);
    ASSERT_TRUE(ui.FileDialog(req, res));
    EXPECT_EQ(res.path, "/a/b.qxt");
    EXPECT_EQ(res.filterIndex, 2);
    EXPECT_EQ(ui.FileDialogRequests().size(), 2u);

    std::string pw = "keep";
    EXPECT_FALSE(ui.AskPassword(pw));
    ui.PushPassword("secret");
    EXPECT_TRUE(ui.AskPassword(pw));
    EXPECT_EQ(pw, "secret");

    // With nothing queued the second argument comes back. A queued 0 is an answer in its own right
    // and wins over it.
    EXPECT_EQ(ui.ChooseDownloadType(2 | 8, 8), 8);
    ui.PushDownloadType(0);
    EXPECT_EQ(ui.ChooseDownloadType(2, 1), 0);

    int a = ui.ShowWaitBox("Opening the project, please wait...");
    int b = ui.ShowWaitBox("x");
    EXPECT_EQ(ui.OpenWaitBoxes(), 2);
    ui.CloseWaitBox(a);
    ui.CloseWaitBox(b);
    EXPECT_EQ(ui.OpenWaitBoxes(), 0);

    ui.StartTimer(QX_TIMER_AUTOSAVE);
    // Starting a running timer again adds no second entry, so the list below holds it once.
    ui.StartTimer(QX_TIMER_AUTOSAVE);
    ui.StartTimer(QX_TIMER_UPDATE_CHECK);
    ui.StopTimer(QX_TIMER_UPDATE_CHECK);
    EXPECT_EQ(ui.RunningTimers(), (std::vector<int>{QX_TIMER_AUTOSAVE}));
}

TEST(UiPrompts, InstalledImplementationIsUsedThenHeadlessAgain) {
    QXScriptedUiPrompts ui;
    // Taken before the scope starts, as the address to compare with once it has ended.
    QXUiPrompts* headless = &GetUiPrompts();
    {
        QXScopedUiPrompts scope(&ui);
        EXPECT_EQ(&GetUiPrompts(), &ui);
    }
    EXPECT_EQ(&GetUiPrompts(), headless);
}

} // namespace
