// The Download Info form at the window's first size: every label, the
// widest counter values and the plot's limits fit their fields, at 100 %
// and 200 % and in German.
#include "AppTestSupport.h"
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "app/CQXTabbedView.h"
#include "dialogs/QXLanguageHub.h"
#include "platform/AppServices.h"
#include "platform/LanguageFiles.h"
#include "support/TestSupport.h"
#include "views/CQXDownldInfo.h"
#include "views/CQXDownldInfoView.h"
#include "views/CQXPlotCtrl.h"
#include "views/QXDownloadInfoLayout.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Font scale (2: the 200 % font) and language file.
using FitCase = std::tuple<int, const char*>;

class DownloadInfoFit : public ::testing::TestWithParam<FitCase> {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
        fs::create_directories(dir.path() / "program");
        fs::copy_file(fs::path(QX_QUARRYDEX_EXE).parent_path() / "German.qlg", dir.path() / "program" / "German.qlg");
        SetProgramDir((dir.path() / "program").string());
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
        qxtest::WriteFile(dir.str() + "/cfg/Quarrydex_PRO.ini", "[Options]\nFirstRun=0\n");
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->GetMainFrameWindow();
        frame->resize(1066, 666);   // two thirds of 1600 x 1000
        frame->show();
        frame->GetTabbedView()->ActivateDownloadInfoTab();
        const std::string language = std::get<1>(GetParam());
        if (!language.empty()) {
            const int before = QXLanguageHub::Instance().ChangeCount();
            app->ChooseLanguage(language);
            ASSERT_TRUE(qxtest::WaitUntil([&] { return QXLanguageHub::Instance().ChangeCount() > before; }));
        }
        if (std::get<0>(GetParam()) != 1) {
            QFont f = Form()->font();
            f.setPointSizeF(f.pointSizeF() * std::get<0>(GetParam()));
            Form()->setFont(f);
            Form()->setMinimumSize(Form()->DesignedSize());
            Form()->LayoutControls();
        }
        qxtest::WaitUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        UnloadLanguageFile();
        SetProgramDir("");
        ResetProgramOptions();
    }
    CQXDownldInfo* Form() const { return frame->GetTabbedView()->GetDownloadInfoView()->GetForm(); }

    qxtest::TempDir dir;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

} // namespace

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
                         ::testing::Values(FitCase{1, ""}, FitCase{2, ""}, FitCase{1, "German.qlg"},
                                           FitCase{2, "German.qlg"}));
