#include "model/CQXDoc.h"
#include "model/QXMessages.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class NewProject : public ::testing::Test {
protected:
    qxtest::TempDir dir;
    QXRecordingFrameChannel frame;
    QXScriptedUiPrompts ui;
    // The scopes hold pointers to frame and ui, so they must be declared after them: members are
    // destroyed in reverse order, and the scopes go first.
    QXScopedMainFrame frameScope{&frame};
    QXScopedUiPrompts uiScope{&ui};
    std::unique_ptr<QXScopedProgramOptions> options;

    void SetUp() override {
        QXProgramOptions o;
        o.AutoSave = 0;
        o.CheckUpdates = 0;
        o.LastDir = dir.str();
        // Nothing here creates dl, so a test that finds its project there also shows that saving
        // makes the folder.
        o.LastFilesDir = (dir.path() / "dl").string();
        options = std::make_unique<QXScopedProgramOptions>(o);
    }
    std::string P(const std::string& name) const { return (dir.path() / name).string(); }
};

} // namespace

TEST_F(NewProject, UrlListLines) {
    struct Case { const char* text; std::vector<std::string> urls; };
    const Case cases[] = {
        {"a.example\r\n\r\n", {"http://a.example"}},
        {"a.example\r\n\r\nhttp://b/\r\nftp://c/\r\n", {"http://a.example", "http://b/", "ftp://c/"}},
        {"a.example\n\nhttp://b/\nftp://c/", {"http://a.example", "http://b/", "ftp://c/"}},
        {"see http://x/ here\n", {"see http://x/ here"}},
        {"file:///tmp/a.html\n", {"file:///tmp/a.html"}},
        {"\n\r\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CQXDoc::SplitUrlList(c.text), c.urls);
    }
}

TEST_F(NewProject, ProjectFromTextIsSavedInsideTheDownloadFolder) {
    CQXDoc doc;
    ASSERT_TRUE(doc.CreateProjectFromText("www.example.com/a/b\r\n\r\n"));
    EXPECT_EQ(doc.m_settings.startUrlCount, 1);
    EXPECT_EQ(doc.m_settings.singleSite, 1);
    EXPECT_EQ(doc.m_settings.startUrls[0], "http://www.example.com/a/b");
    EXPECT_EQ(doc.m_settings.title, "http://www.example.com/a/b");
    // The file name is the address without its scheme, with each slash turned into an underscore,
    // plus .qxp.
    EXPECT_EQ(doc.m_projectPath, P("dl/www.example.com_a_b.qxp"));
    EXPECT_TRUE(fs::exists(doc.m_projectPath));
    EXPECT_FALSE(doc.IsProjectModified());

    // ".." and separators never take the file out of the folder.
    CQXDoc hostile;
    ASSERT_TRUE(hostile.CreateProjectFromText("../../../../etc/x\n"));
    EXPECT_EQ(fs::path(hostile.m_projectPath).parent_path(), fs::path(P("dl")));
    EXPECT_TRUE(fs::exists(hostile.m_projectPath));

    // Macros in the folder are expanded, not made as folder names.
    QXProgramOptions o = GetProgramOptions();
    o.LastFilesDir = (dir.path() / "m" / "[%d]").string();
    // Stays in force until the test ends, so the project of big below is also saved under m.
    QXScopedProgramOptions macro(o);
    CQXDoc dated;
    ASSERT_TRUE(dated.CreateProjectFromText("d.example\n"));
    EXPECT_FALSE(fs::exists(P("m/[%d]")));
    EXPECT_TRUE(fs::exists(dated.m_projectPath));

    // Many lines: 100 addresses, not single site; no lines: nothing changes.
    std::string many;
    // Of the lines h0 to h149 the first 100 are kept, so the last start address is h99 and the
    // other 50 are dropped.
    for (int i = 0; i < 150; ++i) many += "h" + std::to_string(i) + ".example\n";
    CQXDoc big;
    ASSERT_TRUE(big.CreateProjectFromText(many));
    EXPECT_EQ(big.m_settings.startUrlCount, 100);
    EXPECT_EQ(big.m_settings.singleSite, 0);
    EXPECT_EQ(big.m_settings.startUrls[99], "http://h99.example");
    EXPECT_FALSE(big.CreateProjectFromText("\r\n\n"));
    EXPECT_EQ(big.m_settings.startUrlCount, 100);
}

TEST_F(NewProject, PastedProjectGetsTheNextFreeName) {
    {
        QXScopedMainFrame quiet(nullptr);
        CQXDoc d;
        d.m_settings.title = "Site";
        ASSERT_TRUE(d.SaveProjectFile(P("site.qxp")));
        ASSERT_TRUE(d.SaveProjectFile(P("plain")));
    }
    // Occupies the first candidate name, so the paste must move on to _3, for file and title
    // alike, and leave this content untouched.
    qxtest::WriteFile(P("site_2.qxp"), "taken");
    CQXDoc doc;
    ASSERT_TRUE(doc.PasteProject(P("site.qxp")));
    EXPECT_EQ(doc.m_projectPath, P("site_3.qxp"));
    EXPECT_EQ(doc.m_settings.title, "Site_3");
    EXPECT_EQ(qxtest::ReadFile(P("site_2.qxp")), "taken");
    // Without an extension the number goes at the very end of the name.
    ASSERT_TRUE(doc.PasteProject(P("plain")));
    EXPECT_EQ(doc.m_projectPath, P("plain_2"));
    // A path ending in a slash has no file name to number, so the paste is refused.
    EXPECT_FALSE(doc.PasteProject(P("folder/")));
}

TEST_F(NewProject, NewAsksForTheWizardOrTheSettings) {
    CQXDoc doc;
    doc.NewProject(true);
    EXPECT_TRUE(doc.IsProjectOpen());
    EXPECT_EQ(frame.Messages().back(), WM_QX_NEW_PROJECT_WIZARD);
    // Bit 1 of the wizard option picks the message: set asks for the wizard, cleared asks for the
    // settings.
    SetOptWizardsBits(1, false);
    doc.NewProject(true);
    EXPECT_EQ(frame.Messages().back(), WM_QX_NEW_PROJECT_SETTINGS);
}

TEST_F(NewProject, WizardFinishAppliesTheCopyAndSaves) {
    CQXDoc doc;
    doc.NewProject(true);
    QXProjectSettings copy = doc.m_settings;
    copy.title = "Wizard site";
    copy.startUrls[0] = "http://w.example/";
    copy.connections = 3;
    // The answer must be queued before the finish call, which asks for a file name. The dialog is
    // offered the title plus .qxp, but the path answered here is the one used.
    ui.PushFileDialogAnswer(P("w.qxp"), 1);
    ASSERT_TRUE(doc.FinishNewProjectWizard(copy, true));
    EXPECT_EQ(doc.m_settings.title, "Wizard site");
    EXPECT_EQ(doc.m_settings.connections, 3);
    EXPECT_EQ(doc.m_projectPath, P("w.qxp"));
    EXPECT_TRUE(fs::exists(P("w.qxp")));
    // Finishing with true leaves the wizard bit cleared, the state in which the previous test gets
    // the settings message instead.
    EXPECT_EQ(GetOptWizards() & 1, 0);
    EXPECT_EQ(ui.FileDialogRequests().back().initialName, "Wizard site.qxp");
}

TEST_F(NewProject, EditedSettingsTouchOnlyChangedFields) {
    CQXDoc doc;
    QXProjectSettings before = doc.m_settings;
    QXProjectSettings edited = before;
    // Two equal copies give no difference, so the call returns false and the document stays
    // unmodified.
    EXPECT_FALSE(doc.ApplyEditedSettings(before, edited));
    EXPECT_FALSE(doc.IsProjectModified());
    edited.retries = 9;
    edited.referrer = "http://r/";
    // An extension list counts as an edit too: gif is removed from the edited copy and must be
    // gone from the document after the apply.
    CQXDoc::RemoveExtension(*edited.GetFileTypeList(QX_FT_IMAGE), "gif");
    EXPECT_TRUE(doc.ApplyEditedSettings(before, edited));
    EXPECT_EQ(doc.m_settings.retries, 9);
    EXPECT_EQ(doc.m_settings.referrer, "http://r/");
    EXPECT_FALSE(CQXDoc::FindExtension(*doc.m_settings.GetFileTypeList(QX_FT_IMAGE), "gif", nullptr));
    EXPECT_TRUE(doc.IsProjectModified());
}
