// The Download Info view's logic fed with recorded status records and a
// clock of the test's own.
#include "views/QXDownloadInfoHost.h"
#include "views/QXDownloadInfoState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the state's questions from public fields and records its commands, so a test can set the
// file limit beforehand and check afterwards which slots were aborted and which addresses shown.
class FakeHost : public QXDownloadInfoHost {
public:
    int GetFileLimit() const override { return fileLimit; }
    std::string GetDefaultPageName() const override { return "default.htm"; }
    int GetDownloadSpeed() const override { return speed; }
    void SetDownloadSpeed(int s) override { speed = s; }
    bool IsDownloading() const override { return true; }
    void AbortConnection(int slot) override { aborted.push_back(slot); }
    void ShowFile(const std::string& url) override { shown.push_back(url); }

    int fileLimit = 0;
    int speed = 10;
    std::vector<int> aborted;
    std::vector<std::string> shown;
};

// The mask decides which cells count. The strings are stored regardless, so a test can pass "" for
// a cell whose bit is off and check that the row keeps its old text.
QXDownloadStatus Row(int slot, std::uint32_t mask, const std::string& url, const std::string& size,
                     const std::string& status, std::uint32_t group = 1)
{
    QXDownloadStatus s;
    s.mask = mask;
    s.row = slot;
    s.rowType = group;
    s.url = url;
    s.sizeText = size;
    s.text = status;
    return s;
}

// v is a byte count or one of the two run markers; all of them travel in the same field.
QXDownloadStatus Bytes(std::int32_t v)
{
    QXDownloadStatus s;
    s.mask = QXDS_SPEED;
    s.speedValue = v;
    return s;
}

// The four texts go in the order found, done, filtered, failed; the two size texts are fixed.
QXDownloadStatus Counters(const std::string& found, const std::string& done, const std::string& filtered,
                          const std::string& failed, std::uint32_t clearRows = 0)
{
    QXDownloadStatus s;
    s.mask = QXDS_MASK_COUNTERS;
    s.totalText = found;
    s.doneText = done;
    s.filteredText = filtered;
    s.failedText = failed;
    s.bytesText = "1.5 MB";
    s.totalSizeText = "700 KB";
    s.clearRows = clearRows;
    return s;
}

// The state reads the time through a lambda over now, so a test moves time by assigning to it. The
// state is declared last and therefore destroyed first, while the host it points to still exists.
class InfoFixture : public ::testing::Test {
protected:
    InfoFixture() : state([this] { return now; }) { state.SetHost(&host); }
    // A failed ASSERT only leaves this helper; the test that called it goes on.
    void Feed(const QXDownloadStatus& s) { ASSERT_EQ(state.OnDownloadStatus(&s), 1); }
    void Start()
    {
        Feed(Bytes(QXDS_SPEED_RUN_START));
    }
    void Tick(int seconds = 1)
    {
        // The clock moves before the timer call, so each call finds one more second passed.
        for (int i = 0; i < seconds; ++i) {
            ++now;
            state.OnTimer();
        }
    }
    std::int64_t now = 1'700'000'000;
    FakeHost host;
    QXDownloadInfoState state;
};

TEST_F(InfoFixture, RowsFormAnUnbrokenRunAndKeepCellsNotGiven)
{
    Feed(Row(5, QXDS_MASK_ROW, "http://h/a.html", "1 KB", "Done"));
    // Slot 5 in an empty list makes six rows: 0 to 4 are blank fillers.
    ASSERT_EQ(state.GetRows().size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(state.GetRows()[static_cast<size_t>(i)], QXInfoRow{}) << i;
    EXPECT_EQ(state.GetRows()[5].label, "http://h/a.html");   // no fitter: unchanged
    EXPECT_EQ(state.GetRows()[5].image, 1);

    Feed(Row(2, QXDS_MASK_ROW, "http://h/b.gif", "", "Analyzing...", 2));
    // Only the status bit is set, so the empty address and the default group 1 must leave the
    // label and picture 2 alone.
    Feed(Row(2, QXDS_ROW_STATUS, "", "", "40 %"));
    EXPECT_EQ(state.GetRows()[2].label, "http://h/b.gif");
    EXPECT_EQ(state.GetRows()[2].status, "40 %");
    EXPECT_EQ(state.GetRows()[2].image, 2);
    EXPECT_EQ(state.GetRowUrl(2), "http://h/b.gif");

    // A worker leaving blanks its row: all three cells given empty.
    Feed(Row(2, QXDS_MASK_ROW, "", "", "", 0));
    EXPECT_EQ(state.GetRows()[2], QXInfoRow{});
    EXPECT_EQ(state.GetRowUrl(2), "");

    // Slots outside the accepted range return -1 and must not lengthen the list.
    EXPECT_EQ(state.UpdateConnectionRow(100, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(state.UpdateConnectionRow(-1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(state.GetRows().size(), 6u);

    // The reset flag empties the list and changes no row, even with row bits.
    QXDownloadStatus reset = Row(1, QXDS_MASK_ROW, "http://h/c", "", "x");
    reset.clearRows = 1;
    Feed(reset);
    EXPECT_TRUE(state.GetRows().empty());
    EXPECT_EQ(state.GetTexts().remaining, "0:00:00");
}

TEST_F(InfoFixture, FileTypeGroupsPickTheirPictures)
{
    // The single bits 4 and 64 share picture 8 with 3, which combines two bits.
    const std::vector<std::pair<std::uint32_t, int>> cases = {
        {0, 0}, {1, 1}, {2, 2}, {8, 3}, {16, 4}, {32, 5}, {128, 6}, {256, 7}, {64, 8}, {4, 8}, {3, 8}};
    for (auto [group, image] : cases)
        EXPECT_EQ(QXDownloadInfoState::ImageOfGroup(group), image) << group;
}

TEST_F(InfoFixture, CountersShowWithALeadingSpaceAndKeepTheirNumbers)
{
    // The text is shown as given behind one extra space, while the number is read past leading
    // blanks and up to the first non-digit: "  120 links" gives 120.
    Feed(Counters("  120 links", "-7", "abc", "3"));
    const QXInfoTexts& t = state.GetTexts();
    EXPECT_EQ(t.found, "   120 links");
    EXPECT_EQ(t.processed, " -7");
    EXPECT_EQ(t.filtered, " abc");
    EXPECT_EQ(t.errors, " 3");
    // The size texts cross over: bytesText appears as totalSize and totalSizeText as downloaded.
    EXPECT_EQ(t.totalSize, " 1.5 MB");
    EXPECT_EQ(t.downloaded, " 700 KB");
    EXPECT_EQ(state.GetFoundTotal(), 120);
    EXPECT_EQ(state.GetProcessedCount(), -7);
    QXDownloadStatus status;
    status.mask = QXDS_STATUS_TEXT;
    status.text = "Downloading...";
    Feed(status);
    EXPECT_EQ(state.GetTexts().status, " Downloading...");
    EXPECT_EQ(state.OnDownloadStatus(nullptr), 0);
}

TEST_F(InfoFixture, IdleSecondsHalveTheSpeedAndTheAverageCountsAllBytes)
{
    Start();
    EXPECT_TRUE(state.IsTimerRunning());
    EXPECT_EQ(state.GetTexts().speed, " 0.0 KB/sec");
    EXPECT_EQ(state.GetTexts().elapsed, "0:00:00");
    for (int s = 0; s < 89; ++s) {
        // Two records within one second add up: 2 x 10240 bytes show as 20.0 KB/sec.
        Feed(Bytes(10240));
        Feed(Bytes(10240));
        Tick();
    }
    EXPECT_EQ(state.GetTexts().speed, " 20.0 KB/sec");
    Tick();   // the 90th second receives nothing
    EXPECT_EQ(state.GetTexts().speed, " 10.0 KB/sec");
    // Four idle seconds in all halve the speed four times: 20, 10, 5, 2.5, 1.25.
    Tick(3);
    EXPECT_DOUBLE_EQ(state.GetLastSpeed(), 20.0 / 16);
    EXPECT_EQ(state.GetTexts().avgSpeed, " 19.1 KB/sec");   // 89 x 20 KB over 93 s
    EXPECT_EQ(state.GetTexts().elapsed, "0:01:33");
    EXPECT_EQ(state.GetTotalBytes(), 89u * 20480u);

    Feed(Bytes(QXDS_SPEED_RUN_END));
    EXPECT_FALSE(state.IsTimerRunning());
    EXPECT_EQ(state.GetTexts().elapsed, "0:01:33");   // kept
    // A new run restarts the clock and empties the plot.
    const unsigned starts = state.GetTimerStarts();
    Start();
    EXPECT_EQ(state.GetTimerStarts(), starts + 1);
    // The new run's plot already holds one sample before any tick.
    EXPECT_EQ(state.GetPlot().GetSamples().size(), 1u);
    EXPECT_EQ(state.GetTotalBytes(), 0u);
}

TEST_F(InfoFixture, ElapsedDropsWholeDays)
{
    Start();
    now += 25 * 3600;
    state.OnTimer();
    EXPECT_EQ(state.GetTexts().elapsed, "1:00:00");
    // 25 h plus 22 h 59 min 59 s is 47:59:59; less one whole day, 23:59:59 remains.
    now += 3599 + 3600 * 22;
    state.OnTimer();
    EXPECT_EQ(state.GetTexts().elapsed, "23:59:59");
}

TEST_F(InfoFixture, RemainingTimeFollowsTheCountersAndTheFileLimit)
{
    Start();
    EXPECT_EQ(state.GetTexts().remaining, "0:00:01");   // nothing found yet
    Feed(Counters("40", "0", "0", "0"));
    state.UpdateRemaining(false);
    EXPECT_EQ(state.GetTexts().remaining, "0:00:01");   // elapsed 0, never below 1 s

    host.fileLimit = 1000;
    Feed(Counters("40", "400", "60", "40"));
    // The counter text says 40, but the host's file limit of 1000 is the total used.
    EXPECT_EQ(state.GetFoundTotal(), 1000);
    // No timer call follows, so UpdateRemaining has to read the clock itself.
    now += 600;
    state.UpdateRemaining(false);
    EXPECT_EQ(state.GetTexts().remaining, "0:05:00");
    // More done than found: still at least a second.
    Feed(Counters("40", "2000", "0", "0"));
    // The limit still holds the total at 1000, so 2000 done would leave a negative rest.
    state.UpdateRemaining(false);
    EXPECT_EQ(state.GetTexts().remaining, "0:00:01");
}

TEST_F(InfoFixture, RowCommandsNeedARowWithAnAddress)
{
    // Filling slot 3 also creates blank rows 0 to 2, which makes row 1 present but without an
    // address.
    Feed(Row(3, QXDS_MASK_ROW, "http://h/x.zip", "", "10 %", 256));
    EXPECT_FALSE(state.StopSelectedFile(1));   // empty row
    EXPECT_FALSE(state.StopSelectedFile(4));   // beyond the last row
    EXPECT_FALSE(state.ShowSelectedFile(-1));
    EXPECT_TRUE(state.StopSelectedFile(3));
    EXPECT_TRUE(state.ShowSelectedFile(3));
    // The row index is passed to the host as the slot; the refused calls left no entry.
    EXPECT_EQ(host.aborted, std::vector<int>{3});
    EXPECT_EQ(host.shown, std::vector<std::string>{"http://h/x.zip"});
    state.SetDownloadSpeed(4);
    EXPECT_EQ(host.speed, 4);
}

TEST_F(InfoFixture, TheFitterShapesLabelsOnlyWithAHost)
{
    state.SetUrlFitter([](const std::string& u) { return "[" + u + "]"; });
    Feed(Row(0, QXDS_URL, "http://h/", "", ""));
    EXPECT_EQ(state.GetRows()[0].label, "[http://h/]");
    // Without a host the fitter is bypassed, though it is still set: the label is the plain
    // address cut to 1039 characters, while the stored address keeps all 2000.
    state.SetHost(nullptr);
    Feed(Row(0, QXDS_URL, std::string(2000, 'u'), "", ""));
    EXPECT_EQ(state.GetRows()[0].label, std::string(1039, 'u'));
    EXPECT_EQ(state.GetRowUrl(0).size(), 2000u);
}

} // namespace
