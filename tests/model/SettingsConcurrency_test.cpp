// The settings dialog's lists applied while a download runs (also run under
// TSan): the workers read the URL rules and the file-type lists under the
// settings lock, so replacing them mid-run is safe and the run completes.
#include "model/CQXDoc.h"
#include "platform/FrameChannel.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace qxtest;

TEST(SettingsConcurrency, ListsReplacedDuringARun)
{
    TempDir site, home;
    std::string index = "<html><body>";
    for (int i = 0; i < 12; ++i) {
        index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>";
        WriteFile(site.str() + "/p" + std::to_string(i) + ".html",
                  "<html><body>" + std::string(3000, 'x') + "</body></html>");
    }
    WriteFile(site.str() + "/index.html", index + "</body></html>");
    // One page paced at 1500 bytes a second: its 3 KB take the run past two
    // of nginx's second ticks (the first second's share goes at once), at
    // least a second of edits while the workers read the lists.
    NginxServer nginx(site.str(), "user", "secret", "location = /p5.html { limit_rate 1500; }");
    ASSERT_TRUE(nginx.ok()) << nginx.error();
    QXDiscardFrameChannel frame;
    QXScopedMainFrame scoped(&frame);

    CQXDoc doc;
    CQXDoc::SetDefaultSettings(doc.m_settings);
    ASSERT_TRUE(doc.EnsureRootNode());
    doc.m_projectPath = home.str() + "/Site.qxp";
    doc.m_settings.startUrls[0] = nginx.Url("/index.html");
    doc.m_settings.downloadFolder = home.str() + "/copy/";
    doc.m_settings.connections = 4;
    doc.m_settings.retries = 0;
    doc.SetWorkerStartDelay(10);
    doc.SetDownloadType(1);
    QXProjectSettings before = doc.m_settings;   // taken before the run starts
    ASSERT_TRUE(doc.StartUrlListDownload({doc.m_settings.startUrls[0]}, 1, nullptr));

    // Rules and list entries that match nothing of the site, added and
    // removed over and over while the workers read them.
    int applied = 0;
    while (doc.IsRunThreadActive() && applied < 400) {
        QXProjectSettings edited = before;
        if (applied % 2 == 0) {
            auto rule = std::make_unique<CQXUrl>();
            rule->filePattern = "*.none" + std::to_string(applied);
            edited.urlFilters.Add(std::move(rule));
            QXFileTypeEntry e = QXFileTypeEntry::Make("zz" + std::to_string(applied));
            edited.GetFileTypeList(QX_FT_OTHER)->Add(&e);
        } else {
            edited.urlFilters.RemoveAll();
            CQXDoc::SetDefaultFileTypes(*edited.GetFileTypeList(QX_FT_OTHER), QX_FT_OTHER);
        }
        EXPECT_TRUE(doc.ApplyEditedSettings(before, edited));
        before = edited;
        ++applied;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(doc.WaitForDownloadEnd(60000));
    EXPECT_GT(applied, 10);
    EXPECT_EQ(doc.GetLastDownloadState(), 2);
    int pages = 0;
    for (const auto& e : fs::recursive_directory_iterator(home.str() + "/copy"))
        if (e.is_regular_file() && e.path().extension() == ".html")
            ++pages;
    EXPECT_EQ(pages, 13);
}
