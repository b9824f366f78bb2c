/*
 * Checks the texts a download run leaves behind: formatted sizes and dates, the log file with its
 * copy in the log pane, and the HTML report. The LogReport fixture derives the log path from a
 * project path and installs a recording frame, so each test can compare the file with what was
 * sent to the pane. A log is started with OpenLogFile and then appended to; a report needs its
 * path set and CreateReportFile called before header, rows and footer. The last tests write from
 * several threads at once and check that a login password appears in none of the outputs.
 */
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/QXMessages.h"
#include "offline/ReportText.h"
#include "platform/FrameChannel.h"
#include "platform/QXSystemTime.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace {

TEST(ReportText, SizesTimesAndEscaping)
{
    // Units change at 1024, so 1023 stays in bytes and 1536 / 1024 gives 1.5 KB. GB is the largest
    // unit: 2048 GB is not turned into a higher one.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 bytes"}, {1023, "1023 bytes"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
        {5u << 20, "5.0 MB"}, {std::uint64_t(2048) << 30, "2048.0 GB"}};
    for (auto [v, text] : sizes)
        EXPECT_EQ(FormatByteSize(v), text) << v;
    // The second argument overrides the number with "unknown"; the third makes it a percentage.
    EXPECT_EQ(FormatByteSize(0, true), "unknown");
    EXPECT_EQ(FormatByteSize(42, false, true), "42%");

    EXPECT_EQ(FormatDateTimeParts(2024, 6, 7, 15, 5, 9, true, true), "3:05:09 PM, June 7, 2024");
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM. The first flag adds
    // the seconds; the second chooses between the 12-hour and 24-hour form.
    EXPECT_EQ(FormatDateTimeParts(2024, 6, 7, 0, 5, 9, false, true), "12:05 AM, June 7, 2024");
    EXPECT_EQ(FormatDateTimeParts(2024, 6, 7, 12, 0, 0, false, true), "12:00 PM, June 7, 2024");
    EXPECT_EQ(FormatDateTimeParts(2024, 6, 7, 15, 5, 9, true, false), "15:05:09, June 7, 2024");

    EXPECT_EQ(EscapeHtml("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
    // Both %d and %s take the next string from the list, %% becomes one percent sign, and %x, with
    // no argument left for it, is kept as written.
    EXPECT_EQ(FillUiFormat("%d of %s, 100%%, %x", {"3", "five"}), "3 of five, 100%, %x");
    EXPECT_EQ(GetFileTypeGroupName(128), "Document");
    EXPECT_EQ(GetFileTypeGroupName(4), "");
}

class LogReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQXDoc::SetDefaultSettings(doc.m_settings);
        folder = dir.str() + "/";
        doc.m_projectPath = folder + "Site.qxp";
        // Works from m_projectPath, so the path has to be set first: Site.qxp gives Site.log in
        // the same folder.
        doc.UpdateLogFilePath();
        doc.m_settings.downloadFolder = folder + "dl";
        doc.m_settings.title = "Docs";
    }
    std::string Log() { return qxtest::ReadFile(folder + "Site.log"); }
    qxtest::TempDir dir;
    std::string folder;
    CQXDoc doc;
    QXRecordingFrameChannel frame;
    // Declared after frame, so it is destroyed first and the frame outlives its time as the main
    // frame.
    QXScopedMainFrame scoped{&frame};
};

TEST_F(LogReport, LogEntriesByKind)
{
    ASSERT_EQ(doc.m_logPath, folder + "Site.log");
    ASSERT_TRUE(doc.OpenLogFile());
    ASSERT_TRUE(doc.WriteLogEntry(0));
    doc.m_downloadedCount.store(3);
    doc.m_projectBytes.store(1536);
    // This reason supplies the words after the dash in the "Stopped" entry; with reason 0 further
    // down, the entry ends at the bracket.
    doc.m_stopReason.store(2);
    ASSERT_TRUE(doc.WriteLogEntry(2));
    ASSERT_TRUE(doc.WriteLogEntry(3));
    doc.LogMessageWithText(65073, "/x/y.htm");
    const std::regex expected(
        "Download is Started \\([0-9]+:[0-9]{2}:[0-9]{2}.*, [A-Z][a-z]+ [0-9]+, [0-9]{4}\\)\r\n\r\n"
        "\r\nDownload is Stopped \\(.*\\) - Total Time exceeded the limit\r\n"
        "\r\nSummary:\r\n Number of Files: 3        Total Size: 1.5 KB\r\n"
        " Error writing file '/x/y.htm'\r\n");
    // regex_match must cover the whole file, so an extra or missing line fails. The dot does not
    // match a line break, which keeps each pattern within its own line.
    EXPECT_TRUE(std::regex_match(Log(), expected)) << Log();
    // Each entry also went to the pane, after the pane was emptied.
    const auto recs = frame.Records();
    // Five records: one from opening the log, three from WriteLogEntry and one from
    // LogMessageWithText.
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0].wParam, 0u);
    EXPECT_EQ(*recs[4].PayloadAs<std::string>(), " Error writing file '/x/y.htm'\r\n");

    // A stopped run without a reason, in preview.
    doc.m_stopReason.store(0);
    doc.m_preview.store(1);
    // Opening again empties the log, since keepLog is off; otherwise the earlier entries would
    // break the full match below.
    ASSERT_TRUE(doc.OpenLogFile());
    ASSERT_TRUE(doc.WriteLogEntry(2));
    EXPECT_TRUE(std::regex_match(Log(), std::regex("\r\nPreview is Stopped \\([^)]*\\)\r\n")));
}

TEST_F(LogReport, KeptLogGetsASeparatorPerRun)
{
    doc.m_settings.keepLog = 1;
    ASSERT_TRUE(doc.OpenLogFile());
    doc.WriteLogEntry(4, "first");
    // The file already has content, so a blank line and the row of asterisks are added before the
    // new run. The first open added nothing.
    ASSERT_TRUE(doc.OpenLogFile());
    doc.WriteLogEntry(4, "second");
    EXPECT_EQ(Log(), "first\r\n\r\n**********\r\nsecond\r\n");
    doc.m_settings.keepLog = 0;
    ASSERT_TRUE(doc.OpenLogFile());
    EXPECT_EQ(Log(), "");
    // The folders in this path do not exist, and a log that cannot be opened is reported as false.
    doc.m_logPath = folder + "no/such/dir/x.log";
    EXPECT_FALSE(doc.WriteLogEntry(4, "lost"));
}

TEST_F(LogReport, LargeLogIsCutForThePane)
{
    qxtest::WriteFile(folder + "Site.log", std::string(40000, 'a'));
    frame.Clear();
    ASSERT_TRUE(doc.LoadLogIntoPane());
    const auto recs = frame.Records();
    ASSERT_EQ(recs.size(), 2u);
    const std::string note = "Note: The Log File is too big to be loaded completely.";
    // The pane text is 30720 characters in all, note included. The note has 54 and the line break
    // 2, which leaves 30664 of the 40000 letters.
    EXPECT_EQ(*recs[1].PayloadAs<std::string>(), std::string(30720 - note.size() - 2, 'a') + "\r\n" + note);
    // The explicit length keeps the zero byte and the "cd" behind it in the file. The pane text
    // ends at that byte.
    qxtest::WriteFile(folder + "Site.log", std::string("ab\0cd", 5));
    ASSERT_TRUE(doc.LoadLogIntoPane());
    EXPECT_EQ(*frame.Records().back().PayloadAs<std::string>(), "ab");
}

TEST_F(LogReport, ReportHeadingRowsAndFooter)
{
    EXPECT_EQ(doc.BuildReportPath(), folder + "dl/_QXReport/Docs_Report.htm");
    doc.m_settings.title = "../../etc/x";
    // Slashes in the title become underscores, so a title cannot lead the report out of its
    // folder.
    EXPECT_EQ(doc.BuildReportPath(), folder + "dl/_QXReport/.._.._etc_x_Report.htm");
    doc.m_settings.title = "Caf\xe9";  // a page title in Windows-1252
    // The single byte E9 comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(doc.BuildReportPath(), folder + "dl/_QXReport/Caf\xc3\xa9_Report.htm");
    doc.m_settings.title = "Docs";
    // Stores the path that the later calls use, so it must follow the last change of the title.
    doc.UpdateReportPath();

    // Off: nothing is written, and that is no failure.
    EXPECT_TRUE(doc.WriteReportHeader());
    EXPECT_FALSE(doc.ReportFileExists());
    doc.m_settings.report = 1;
    // Turning the report on is not enough: the header is refused until CreateReportFile has made
    // the file.
    EXPECT_FALSE(doc.WriteReportHeader());  // never created here
    ASSERT_TRUE(doc.CreateReportFile());

    doc.m_settings.startUrls[0] = "http://h.example/a";
    doc.m_settings.startUrls[1] = "http://h.example/b";
    doc.m_settings.startUrls[2] = "http://h.example/c?x=<b>";
    doc.m_settings.startUrlCount = 3;
    doc.m_settings.singleSite = 0;
    ASSERT_TRUE(doc.WriteReportHeader());
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* node = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, "http://h.example/a&b.htm");
    node->typeGroup = 1;
    node->level = 2;
    QXSystemTime t;
    t.wYear = 2024; t.wMonth = 6; t.wDay = 7; t.wHour = 15; t.wMinute = 5;
    ASSERT_TRUE(doc.WriteReportRow(node, "", false, 0, 0, t, 1536));
    // Without a node the address comes from the second argument, and the type and level cells hold
    // only a non-breaking space.
    ASSERT_TRUE(doc.WriteReportRow(nullptr, "http://h.example/<script>.gif", true, 404, 0, QXSystemTime{}, 0));
    // The value 8 in the fifth argument turns this successful row into "From cache".
    ASSERT_TRUE(doc.WriteReportRow(nullptr, "http://h.example/c.gif", false, 0, 8, QXSystemTime{}, 0));
    // A failed file shows no date, even when the transfer had one from before.
    ASSERT_TRUE(doc.WriteReportRow(nullptr, "http://h.example/e.gif", true, 500, 0, t, 0));
    // Retries exhausted on a cut file: 50 % of it arrived.
    CQXDocNode* cut = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_FILE, "http://h.example/cut.zip");
    cut->SetReason(QX_REASON_INCOMPLETE);
    // For a node with the incomplete reason the last argument is a percentage, so 50 is shown as
    // 50% and not as 50 bytes.
    ASSERT_TRUE(doc.WriteReportRow(cut, "", true, 0, 0, t, 50));
    ASSERT_TRUE(doc.WriteReportFooter());

    const std::string r = qxtest::ReadFile(doc.GetReportPath());
    EXPECT_EQ(r.find("<HTML>\r\n<HEAD>\r\n"), 0u);
    size_t urlRows = 0;
    for (size_t p = r.find(">URL:<"); p != std::string::npos; p = r.find(">URL:<", p + 1))
        ++urlRows;
    // One row for each of the three start addresses, because singleSite is 0.
    EXPECT_EQ(urlRows, 3u);
    EXPECT_NE(r.find("http://h.example/c?x=&lt;b&gt;"), std::string::npos);
    EXPECT_NE(r.find("<TR class=\"data\" id=\"downloaded\">\r\n<TD><CENTER>Downloaded</CENTER></TD>\r\n"
                     "<TD>http://h.example/a&amp;b.htm</TD>\r\n<TD><CENTER>HTML</CENTER></TD>\r\n"
                     "<TD><CENTER>1.5 KB</CENTER></TD>\r\n<TD><CENTER>"),
              std::string::npos);
    // Only the date and the level are compared here; the time of day before them is left open.
    EXPECT_NE(r.find("June 7, 2024</CENTER></TD>\r\n<TD><CENTER>2</CENTER></TD>\r\n</TR>"), std::string::npos);
    EXPECT_NE(r.find("<TR class=\"data\" id=\"error\">\r\n<TD><CENTER><FONT COLOR=#FF0000>Error 404</FONT>"
                     "</CENTER></TD>\r\n<TD>http://h.example/&lt;script&gt;.gif</TD>\r\n"
                     "<TD><CENTER>&nbsp;</CENTER></TD>\r\n<TD><CENTER>0 bytes</CENTER></TD>\r\n"
                     "<TD><CENTER>&nbsp;</CENTER></TD>\r\n<TD><CENTER>&nbsp;</CENTER></TD>"),
              std::string::npos);
    EXPECT_NE(r.find("id=\"cache\">\r\n<TD><CENTER>From cache</CENTER>"), std::string::npos);
    EXPECT_NE(r.find("<TD>http://h.example/e.gif</TD>\r\n<TD><CENTER>&nbsp;</CENTER></TD>\r\n"
                     "<TD><CENTER>0 bytes</CENTER></TD>\r\n<TD><CENTER>&nbsp;</CENTER></TD>"),
              std::string::npos);
    EXPECT_NE(r.find("<TR class=\"data\" id=\"error\">\r\n<TD><CENTER><FONT COLOR=#FF0000>Incomplete download"
                     "</FONT></CENTER></TD>\r\n<TD>http://h.example/cut.zip</TD>"),
              std::string::npos);
    EXPECT_NE(r.find("<TD><CENTER>50%</CENTER></TD>\r\n<TD><CENTER>&nbsp;</CENTER></TD>"), std::string::npos);
    // The logo beside the report is an image of its own.
    const std::string logo = qxtest::ReadFile(folder + "dl/_QXReport/qxlogo.gif");
    // A GIF begins with this signature and ends with the trailer byte 3B, a semicolon, so the two
    // checks cover both ends of the file.
    EXPECT_EQ(logo.substr(0, 6), "GIF89a");
    EXPECT_EQ(logo.back(), ';');
    EXPECT_EQ(r.find("<script>"), std::string::npos);
    const std::string footer = "\r\n\r\n</TABLE>\r\n\r\n</BODY>\r\n</HTML>\r\n\r\n";
    EXPECT_EQ(r.substr(r.size() - footer.size()), footer);

    // Single address: only the first URL row.
    doc.m_settings.singleSite = 1;
    // Starts the report over. Without it the second start address from the earlier header would
    // still be found below.
    ASSERT_TRUE(doc.CreateReportFile());
    ASSERT_TRUE(doc.WriteReportHeader());
    const std::string h = qxtest::ReadFile(doc.GetReportPath());
    // The "<" ends the cell, so this cannot match the longer address a&amp;b.htm.
    EXPECT_NE(h.find("http://h.example/a<"), std::string::npos);
    EXPECT_EQ(h.find("http://h.example/b"), std::string::npos);
    EXPECT_EQ(CQXDoc::GetReportLogoPath(doc.GetReportPath()), folder + "dl/_QXReport/qxlogo.gif");
}

} // namespace

namespace {

// Workers write log entries and report rows at the same time: each arrives whole.
TEST(LogReportConcurrency, EntriesAndRowsNeverInterleave)
{
    qxtest::TempDir dir;
    CQXDoc doc;
    CQXDoc::SetDefaultSettings(doc.m_settings);
    // Set directly, without a project path or OpenLogFile; WriteLogEntry creates the file itself.
    doc.m_logPath = dir.str() + "/p.log";
    doc.m_settings.report = 1;
    doc.m_settings.downloadFolder = dir.str();
    doc.m_settings.title = "T";
    doc.UpdateReportPath();
    ASSERT_TRUE(doc.CreateReportFile());
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped(&frame);
    std::vector<std::thread> threads;
    // Each thread writes its own letter, so a mixed line or row shows two different letters. The
    // number is captured by value because the loop changes it while the threads run.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&doc, t] {
            const std::string text(200, char('a' + t));
            for (int i = 0; i < 100; ++i) {
                doc.WriteLogEntry(4, text);
                doc.WriteReportRow(nullptr, "http://h.example/" + text, false, 0, 0, QXSystemTime{}, 1);
            }
        });
    for (auto& th : threads)
        th.join();
    // Every line of the log is one whole entry.
    const std::string log = qxtest::ReadFile(dir.str() + "/p.log");
    size_t lines = 0;
    // An entry is 200 letters plus CR and LF, 202 bytes. Stepping by that length keeps every start
    // aligned only if no entry was torn; six threads with 100 entries each give 600.
    for (size_t p = 0; p < log.size(); p += 202, ++lines) {
        ASSERT_LE(p + 202, log.size());
        EXPECT_EQ(log.substr(p, 202), std::string(200, log[p]) + "\r\n");
    }
    EXPECT_EQ(lines, 600u);
    // Every row holds one writer's URL and ends before the next begins.
    const std::string report = qxtest::ReadFile(doc.GetReportPath());
    size_t rows = 0;
    for (size_t p = report.find("<TR class"); p != std::string::npos; p = report.find("<TR class", p + 1), ++rows) {
        const size_t end = report.find("</TR>", p);
        ASSERT_NE(end, std::string::npos);
        const std::string row = report.substr(p, end - p);
        const size_t u = row.find("http://h.example/");
        ASSERT_NE(u, std::string::npos);
        // The address prefix has 17 characters, then come 200 equal letters and the 5 characters
        // of the closing tag, 205 in all.
        EXPECT_EQ(row.substr(u + 17, 205), std::string(200, row[u + 17]) + "</TD>");
        // The search starts at 1 to skip the row's own opening tag.
        EXPECT_EQ(row.find("<TR", 1), std::string::npos);
    }
    EXPECT_EQ(rows, 600u);
}

// A login address keeps its password out of the log, the log pane, the
// report and the connection rows; other values and addresses stay.
TEST_F(LogReport, LoginPasswordIsMaskedWhereverAddressesAreShown)
{
    doc.m_settings.password = "pa ss&1";
    // The password in its encoded form: the space becomes a plus sign and the ampersand %26.
    const std::string login = "http://h.example/login.php?qxlogin.user=ann&pw=pa+ss%261&go=1";
    const std::string masked = "http://h.example/login.php?qxlogin.user=ann&pw=*****&go=1";

    ASSERT_TRUE(doc.OpenLogFile());
    ASSERT_TRUE(doc.WriteLogEntry(4, "HTTP Error 500: " + login + " (retry)"));
    doc.LogMessageWithText(59900, login);
    // The same value in an address without the login marker must stay readable, which shows that
    // the masking looks at the address and not only at the value.
    ASSERT_TRUE(doc.WriteLogEntry(4, "http://h.example/a.php?x=pa+ss%261"));
    EXPECT_EQ(Log(), "HTTP Error 500: " + masked + " (retry)\r\n" + masked + "\r\n" +
                         "http://h.example/a.php?x=pa+ss%261\r\n");

    doc.SendDownloadStatus(QXDS_MASK_ROW, login, "1 KB", "Done " + login, {}, {}, 0, 1, 0, true);
    // Status records are collected before they are sent, so without the flush the frame might not
    // hold this one yet.
    doc.m_statusCoalescer.Flush();
    std::string shown;
    for (const QXFrameRecord& r : frame.Records()) {
        if (const std::string* text = r.PayloadAs<std::string>())
            shown += *text;
        // Stays 0 for payloads that carry no status records, so the loop below does nothing for
        // them.
        std::size_t n = 0;
        const QXDownloadStatus* st = DownloadStatusRecords(r.payload.get(), &n);
        for (std::size_t i = 0; i < n; ++i)
            shown += st[i].url + "|" + st[i].text;
    }
    // The only password text shown is that of the address that is no login.
    size_t seen = 0;
    for (size_t p = shown.find("pa+ss"); p != std::string::npos; p = shown.find("pa+ss", p + 1))
        ++seen;
    EXPECT_EQ(seen, 1u) << shown;
    EXPECT_NE(shown.find(masked + "|Done " + masked), std::string::npos) << shown;

    doc.UpdateReportPath();
    doc.m_settings.report = 1;
    ASSERT_TRUE(doc.CreateReportFile());
    ASSERT_TRUE(doc.EnsureRootNode());
    CQXDocNode* node = doc.AddNodeWithUrl(doc.GetTree()->GetRoot(), true, QX_NODE_PAGE, login);
    ASSERT_TRUE(doc.WriteReportRow(node, "", false, 0, 0, QXSystemTime{}, 10));
    ASSERT_TRUE(doc.WriteReportRow(nullptr, login, true, 500, 0, QXSystemTime{}, 0));
    const std::string r = qxtest::ReadFile(doc.GetReportPath());
    // Here no occurrence is allowed at all, because both rows, the one from the node and the one
    // from a plain string, hold the login address.
    EXPECT_EQ(r.find("pa+ss"), std::string::npos) << r;
    // The masked address is HTML-escaped like any other, which turns its ampersands into &amp;.
    EXPECT_NE(r.find("pw=*****&amp;go=1"), std::string::npos) << r;
}

} // namespace
