// The end of a download run against nginx on 127.0.0.1: log and report
// entries, the link conversion after the run with its countdown, and the
// end actions of an unattended run.
#include "engine/DownloadRun.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/AppServices.h"
#include "platform/EndActions.h"
#include "platform/FrameChannel.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace qxtest;

namespace {

// Downloads a three-file site through CQXDoc as a command-line run would, then reads what the run
// left: the log, the report, the links in a saved page, and the countdowns and exit calls noted by
// the recording host. SetUp writes the site and installs the host; a test may change files or
// queue a countdown answer before Run, which returns once the download has ended. The host and the
// flags are shared by the whole process, so TearDown resets both.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character only, so overlapping matches would be counted too.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class RunEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The start page leads to the sub page and the image, and the sub page only leads back,
        // which makes the three files the log and report are checked for.
        WriteFile(site.str() + "/index.html",
                  "<html><body><a href=\"/sub/page.html\">p</a> <img src=\"img.png\"></body></html>\n");
        WriteFile(site.str() + "/sub/page.html", "<html><body><a href=\"/index.html\">home</a></body></html>\n");
        WriteFile(site.str() + "/img.png", "PNG");
        InstallEndActionHost(&host);
    }
    void TearDown() override {
        // The host is a member of the fixture, so it must be uninstalled before the fixture is
        // destroyed.
        InstallEndActionHost(nullptr);
        SetCommandLineFlags({});
    }

    // One run of the site as a project file given on the command line.
    void Run(const QXCommandLineFlags& flags) {
        SetCommandLineFlags(flags);
        doc = std::make_unique<CQXDoc>();
        // Comes before the assignments below, which it would otherwise overwrite.
        CQXDoc::SetDefaultSettings(doc->m_settings);
        ASSERT_TRUE(doc->EnsureRootNode());
        // The log takes its place from this path: Site.qxp gives Site.log in the same folder.
        doc->m_projectPath = home.str() + "/Site.qxp";
        doc->m_settings.title = "Site";
        doc->m_settings.startUrls[0] = nginx->Url("/index.html");
        doc->m_settings.startUrlCount = 1;
        doc->m_settings.downloadFolder = home.str() + "/copy/";
        doc->m_settings.connections = 2;
        doc->m_settings.timeout = 10;
        doc->m_settings.retries = 0;
        doc->m_settings.report = 1;
        doc->m_settings.linkConversion = 1;
        // With this off, saved links stay as served until the step after the run, so the sub page
        // tells whether that step took place.
        doc->m_settings.convertWhileDownloading = 0;
        doc->m_settings.exportAfterDownload = 1;
        doc->SetWorkerStartDelay(10);
        doc->SetDownloadType(1);
        ASSERT_TRUE(doc->StartUrlListDownload({doc->m_settings.startUrls[0]}, 1, nullptr));
        ASSERT_TRUE(doc->WaitForDownloadEnd(60000));
    }
    std::string Page() { return ReadFile(home.str() + "/copy/sub/page.html"); }

    // The site folder must be declared before nginx, whose initializer uses its path. The pages
    // are written later, in SetUp, but before anything requests them.
    TempDir site, home;
    std::unique_ptr<NginxServer> nginx = std::make_unique<NginxServer>(site.str());
    QXRecordingEndActionHost host;
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped{&frame};
    std::unique_ptr<CQXDoc> doc;
};

TEST_F(RunEnd, LogReportConversionAndExit) {
    ASSERT_TRUE(nginx->ok()) << nginx->error();
    QXCommandLineFlags flags;
    flags.download = flags.exit = flags.convert = true;
    flags.project = home.str() + "/Site.qxp";
    Run(flags);

    const std::string log = ReadFile(home.str() + "/Site.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("^Download is Started \\(.+\\)\r\n\r\n"))) << log;
    const size_t done = log.find("\r\nDownload is Completed (");
    const size_t summary = log.find("\r\nSummary:\r\n Number of Files: 3        Total Size: ");
    EXPECT_NE(done, std::string::npos) << log;
    EXPECT_NE(summary, std::string::npos) << log;
    // Both positions were checked first, because a missing text gives the largest value and would
    // make this comparison meaningless.
    EXPECT_LT(done, summary) << log;
    // Asked for, with no export folder: said so, no countdown.
    EXPECT_NE(log.find("Export after download was skipped: no export folder is set."), std::string::npos) << log;

    const std::string report = ReadFile(doc->GetReportPath());
    EXPECT_EQ(report.find("<HTML>"), 0u);
    EXPECT_EQ(Count(report, "<TR class=\"data\" id=\"downloaded\">"), 3u) << report;
    // The closing text is 7 + 2 + 7 + 4 = 20 characters, so nothing may follow it.
    EXPECT_EQ(report.substr(report.size() - 20), "</BODY>\r\n</HTML>\r\n\r\n");

    // Converted after the countdown, then the program closes.
    ASSERT_EQ(host.Countdowns().size(), 1u);
    EXPECT_EQ(host.Countdowns()[0].rfind("5:Converting Links in", 0), 0u) << host.Countdowns()[0];
    // The page is saved in sub, so /index.html becomes ../index.html.
    EXPECT_NE(Page().find("href=\"../index.html\""), std::string::npos) << Page();
    EXPECT_EQ(host.ExitCalls(), std::vector<bool>{false});
}

TEST_F(RunEnd, CancelledCountdownAndFailedFiles) {
    ASSERT_TRUE(nginx->ok()) << nginx->error();
    WriteFile(site.str() + "/sub/page.html", "<a href=\"/gone.html\">x</a> <a href=\"/index.html\">home</a>\n");
    // Queued before Run, because the countdown is asked for while the run ends.
    host.PushCountdownAnswer(false);
    QXCommandLineFlags flags;
    flags.download = flags.convert = true;   // no -E: the program stays
    flags.project = home.str() + "/Site.qxp";
    Run(flags);
    EXPECT_EQ(host.Countdowns().size(), 1u);
    // The countdown was shown but declined, so the link is still as served.
    EXPECT_NE(Page().find("href=\"/index.html\""), std::string::npos) << Page();
    EXPECT_TRUE(host.ExitCalls().empty());
    const std::string report = ReadFile(doc->GetReportPath());
    EXPECT_NE(report.find("<TR class=\"data\" id=\"error\">"), std::string::npos) << report;
    EXPECT_NE(report.find("/gone.html"), std::string::npos) << report;
}

}  // namespace
