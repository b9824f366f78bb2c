// Every theme and skin keeps the window's texts readable: measured on the
// drawn pixels, each text reaches a contrast of 4.5:1 with what lies behind it.
#include "app/AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "browser/CBrowserView.h"
#include "ui/QXCommandIds.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXLogPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "support/PixelProbe.h"
#include "support/TestSupport.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXDownldInfoView.h"
#include "views/CQXPlotCtrl.h"
#include "views/QXReadableColor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Starts the program once per look, the look being the test parameter, and measures how well its
// drawn texts stand out. SetUp builds a private profile and program folder, starts the app and
// runs the parameter as a menu command. The test body then grabs widgets into images and collects
// the weak texts in a map, so one run reports them together. TearDown ends the app and resets the
// process-wide flags, options and program folder, because the next look starts in the same
// process. A further test checks the colour helper without the program.
class TextContrast : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
        fs::create_directories(dir.path() / "prog");
        // The skins must lie in the program folder before the command runs, since the last two
        // parameters pick a skin by its place in the file list. By name, Meadow.qsk takes
        // ID_QX_SKIN_FILE_FIRST and Slate.qsk the id after it; another file here could shift them.
        for (const char* name : {"Meadow.qsk", "Slate.qsk"})
            fs::copy_file(fs::path(QX_SKINS_DIR) / name, dir.path() / "prog" / name);
        SetProgramDir(dir.str() + "/prog/");
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        qxtest::WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini", "[Options]\nUseRibbonUI=0\nFirstRun=0\n");
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        app->SetSystemPower(&power);
        ASSERT_TRUE(app->InitInstance({}));
        InstallUiPrompts(&prompts);
        frame = app->GetMainFrameWindow();
        frame->resize(1066, 666);
        frame->show();
        frame->GetTabbedView()->ActivateDownloadInfoTab();
        ASSERT_TRUE(frame->OnCommand(GetParam()));
        // The condition never holds, so this waits out the full 50 ms and lets pending layout and
        // paint events run before anything is grabbed.
        qxtest::WaitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        // A fatal assertion in SetUp skips the test body but not TearDown, so frame is still null
        // here when InitInstance failed.
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        SetCommandLineFlags({});
        ResetProgramOptions();
        SetProgramDir("");
    }
    CQXDownldInfo* Form() const { return frame->GetTabbedView()->GetDownloadInfoView()->GetForm(); }

    qxtest::TempDir dir;
    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    // Declared after dir, power and prompts and so destroyed before them; the app was given the
    // address of power and must not outlive it.
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

} // namespace

TEST_P(TextContrast, EveryTextReadsWell)
{
    std::map<std::string, double> low;
    // Only failures are kept, and exactly 4.5 passes. The text is the key, so two weak texts with
    // the same wording share one entry.
    auto check = [&low](const std::string& what, const QImage& image, const QRect& area) {
        const double c = qxtest::TextContrast(image, area);
        if (c < 4.5)
            low[what] = c;
    };
    for (QDockWidget* pane : {static_cast<QDockWidget*>(frame->GetProjectsPanel()),
                              static_cast<QDockWidget*>(frame->GetContentsPanel()),
                              static_cast<QDockWidget*>(frame->GetLogPanel())}) {
        if (!pane->isVisible() || !pane->widget())
            continue;
        // The caption is the strip above the dock's content: full width, from the top down to
        // where the inner widget begins.
        check("caption " + pane->windowTitle().toStdString(), pane->grab().toImage(),
              QRect(0, 0, pane->width(), pane->widget()->y()));
    }
    CQXPlotCtrl* plot = Form()->GetPlot();
    const QImage drawn = plot->Render();
    const QRect area = plot->PlotArea();
    // With area.left() at 40 the strip is 39 wide, columns 0 to 38, so the column touching the
    // plot stays out of the measurement.
    check("plot limits", drawn, QRect(0, area.top(), area.left() - 1, area.height()));
    // QRect::bottom() is the last row still inside the area, so + 2 skips one row below it.
    check("plot caption", drawn, QRect(0, area.bottom() + 2, drawn.width(), drawn.height()));
    const QImage form = Form()->grab().toImage();
    // geometry() is in the parent's coordinates, which match the form's image for labels placed
    // directly on the form.
    for (QLabel* label : Form()->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            check("label " + label->text().toStdString(), form, label->geometry());
    QTabBar* tabs = frame->GetTabbedView()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const QImage tabImage = tabs->grab().toImage();
    for (int i = 0; i < tabs->count(); ++i)
        check("tab " + tabs->tabText(i).toStdString(), tabImage, tabs->tabRect(i));
    // An empty field's hint is meant to be fainter than a text, not lost.
    frame->GetTabbedView()->setCurrentWidget(frame->GetTabbedView()->GetBrowserView());
    auto* address = frame->findChild<QComboBox*>(QStringLiteral("browserAddress"));
    ASSERT_NE(address, nullptr);
    // The placeholder is drawn only while the field is empty.
    address->clearEditText();
    QLineEdit* edit = address->lineEdit();
    const double hint = qxtest::TextContrast(edit->grab().toImage(), edit->rect());
    std::string list;
    for (const auto& [what, c] : low)
        list += "  " + what + ": " + std::to_string(c) + "\n";
    EXPECT_TRUE(low.empty()) << "Texts below 4.5:1:\n" << list;
    EXPECT_GE(hint, 3.0) << "the address field's hint " << edit->placeholderText().toStdString();
}

// The themes of View > Theme, then the shipped skins (the files are listed
// by name after the themes).
INSTANTIATE_TEST_SUITE_P(Looks, TextContrast,
                         ::testing::Values(32900, 32901, 32902, 32903, 32904, 32905, 32906, 32907,
                                           ID_QX_SKIN_FILE_FIRST, ID_QX_SKIN_FILE_FIRST + 1));

TEST(ReadableColor, MovesOnlyAsFarAsNeeded)
{
    // White on black is already at the highest ratio, 21:1, so the colour must come back
    // untouched.
    EXPECT_EQ(QxReadableOn(QColor(Qt::white), QColor(Qt::black)), QColor(Qt::white));
    // A dark, a middle and a light background. On the middle grey the WCAG formula gives white
    // about 4.48:1 and black about 4.69:1, so there the text can pass only by getting darker.
    for (const QColor& back : {QColor(0x10, 0x18, 0x20), QColor(0x77, 0x77, 0x77), QColor(0xC4, 0xCA, 0xD9)}) {
        const QColor text = QxReadableOn(QColor(0x3E, 0x5A, 0x78), back);
        EXPECT_GE(QxContrastRatio(text, back), 4.5) << back.name().toStdString();
    }
}
