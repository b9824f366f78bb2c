// The Download Info form in the window at its first size, less a window
// manager's frame: the form fits the tab without scroll bars, every control
// lies whole inside it, and every label, the widest counter values and the
// plot's limits fit their fields. In English and German, with the ribbon
// and with menus, and at 200 % (the fonts doubled on a screen of twice the
// size, so the logical first size doubles too).
#include "AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "dialogs/QXLanguageHub.h"
#include "platform/AppServices.h"
#include "platform/LanguageFiles.h"
#include "platform/ProgramProfile.h"
#include "support/TestSupport.h"
#include "views/CDigistring.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXDownldInfoView.h"
#include "views/CQXPlotCtrl.h"
#include "views/QXDownloadInfoLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct FitCase {
    int scale;              // 2: fonts and screen doubled
    const char* language;   // "" for English
    bool ribbon;
};

// A caption and a thin border on each side, as a window manager adds them.
constexpr int kCaption = 30;
constexpr int kBorder = 4;

class DownloadInfoFit : public ::testing::TestWithParam<FitCase> {
protected:
    void SetUp() override
    {
        const FitCase c = GetParam();
        font = QApplication::font();
        if (c.scale != 1) {
            QFont big = font;
            big.setPointSizeF(font.pointSizeF() * c.scale);
            QApplication::setFont(big);
        }
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        fs::create_directories(dir.path() / "program");
        fs::copy_file(fs::path(QX_QUARRYDEX_EXE).parent_path() / "German.qlg", dir.path() / "program" / "German.qlg");
        SetProgramDir((dir.path() / "program").string());
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        qxtest::WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini",
                          std::string("[Options]\nFirstRun=0\nUseRibbonUI=") + (c.ribbon ? "1" : "0") + "\n");
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->GetMainFrameWindow();
        // The program's first size on a 1600 x 1000 screen (times the scale).
        QXScreenMetrics screen;
        screen.width = 1600 * c.scale;
        screen.height = 1000 * c.scale;
        const QXDesktopPlacement first = LoadDesktopPlacement(QXIniProfile(), screen);
        frame->showNormal();
        frame->resize(first.right - first.left - 2 * kBorder * c.scale,
                      first.bottom - first.top - (kCaption + 2 * kBorder) * c.scale);
        frame->GetTabbedView()->ActivateDownloadInfoTab();
        if (*c.language) {
            const int before = QXLanguageHub::Instance().ChangeCount();
            app->ChooseLanguage(c.language);
            ASSERT_TRUE(qxtest::WaitUntil([&] { return QXLanguageHub::Instance().ChangeCount() > before; }));
        }
        qxtest::WaitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        QApplication::setFont(font);
        UnloadLanguageFile();
        SetProgramDir("");
        ResetProgramOptions();
    }
    CQXDownldInfoView* View() const { return frame->GetTabbedView()->GetDownloadInfoView(); }
    CQXDownldInfo* Form() const { return View()->GetForm(); }

    QFont font;
    qxtest::TempDir dir;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

std::string Rect(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

} // namespace

TEST_P(DownloadInfoFit, TheFormFitsTheTabWithoutScrollBars)
{
    auto* scroll = View()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    CQXDownldInfo* form = Form();
    const QRect shown = scroll->viewport()->rect();
    EXPECT_LE(form->minimumWidth(), shown.width());
    EXPECT_LE(form->minimumHeight(), shown.height());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // Every control, the clocks and rate fields among them, lies whole
    // in the part of the tab one sees.
    for (const QXTemplateItem& item : QXDownloadInfoLayout::TemplateItems()) {
        QWidget* w = form->GetControl(item.id);
        if (!w->isVisible())
            continue;
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(shown.contains(r)) << item.id << " at " << Rect(r) << " outside " << Rect(shown);
    }
    // Smaller than its first size the window scrolls the form; back at
    // that size the bars go again.
    const QSize first = frame->size();
    frame->resize(first.width() / 2, first.height() / 2);
    ASSERT_TRUE(qxtest::WaitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    frame->resize(first);
    EXPECT_TRUE(qxtest::WaitUntil([&] {
        return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible();
    }));
    // The clocks draw their widest text inside their own field.
    for (int id : {1027, 1028}) {
        auto* clock = static_cast<CDigistring*>(form->GetControl(id));
        clock->SetText("0:00:00");
        const QImage img = clock->grab().toImage();
        const QRgb back = img.pixel(0, 0);
        for (int y = 0; y < img.height(); ++y)
            ASSERT_EQ(img.pixel(img.width() - 1, y), back) << id << " drawn to its right edge at y " << y;
    }
}

TEST_P(DownloadInfoFit, EveryTextFitsItsField)
{
    CQXDownldInfo* form = Form();
    const QString unit = QString::fromStdString(form->GetState().GetSpeedUnit());
    for (const QXTemplateItem& item : QXDownloadInfoLayout::TemplateItems()) {
        auto* label = qobject_cast<QLabel*>(form->GetControl(item.id));
        if (!label || !label->isVisible() || item.id == 1021)
            continue;
        if (item.kind == QXTemplateKind::Value)
            label->setText(item.rect.right - item.rect.left >= 58 ? QStringLiteral(" 11501.0 ") + unit
                                                                  : QStringLiteral("1234567"));
        const int need = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LE(need, label->contentsRect().width() - 2 * label->margin())
            << item.id << " \"" << label->text().toStdString() << "\"";
    }
    CQXPlotCtrl* plot = form->GetPlot();
    form->GetState().GetPlot().SetYRange(0, 10884.0, 1);
    plot->resize(plot->size() + QSize(1, 0));
    plot->resize(plot->size() - QSize(1, 0));
    const QFontMetrics fm(CQXPlotCtrl::LabelFont());
    EXPECT_LE(fm.horizontalAdvance(QStringLiteral("10884.0")), plot->PlotArea().left() - 4);
}

INSTANTIATE_TEST_SUITE_P(Looks, DownloadInfoFit,
                         ::testing::Values(FitCase{1, "", true}, FitCase{1, "", false},
                                           FitCase{1, "German.qlg", true}, FitCase{1, "German.qlg", false},
                                           FitCase{2, "", true}, FitCase{2, "German.qlg", true}),
                         [](const auto& info) {
                             const FitCase& c = info.param;
                             return std::string(*c.language ? "German" : "English") + (c.ribbon ? "Ribbon" : "Menus") +
                                    std::to_string(c.scale * 100);
                         });
