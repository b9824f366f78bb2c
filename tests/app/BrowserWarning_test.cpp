// The notice that the integrated browser cannot be used: when the Browser
// view shows it, and its "Do not show this message again" box.
#include "browser/CBrowserView.h"
#include "browser/QXBrowserRuntime.h"
#include "dialogs/CQXBrwWarning.h"
#include "platform/AppServices.h"
#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

// Answers every browser warning that opens: ticks its box when asked to,
// then clicks OK; counts them.
class WarningAnswerer {
public:
    WarningAnswerer()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CQXBrwWarning*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            ++shown;
            EXPECT_FALSE(dialog->Box()->isChecked());
            if (tick)
                QTest::mouseClick(dialog->Box(), Qt::LeftButton);
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        m_poll.start(5);
    }
    int shown = 0;
    bool tick = false;

private:
    QTimer m_poll;
};

class BrowserWarning : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramOptions(); }
    void TearDown() override
    {
        unsetenv("QX_NO_BROWSER");
        ResetProgramOptions();
    }
};

TEST_F(BrowserWarning, DoNotShowAgainIsRememberedOnlyWhenTicked)
{
    CBrowserView view;
    WarningAnswerer answer;
    view.ShowBrowserWarning();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(GetOptHideWarnings() & 1, 0);
    answer.tick = true;
    view.ShowBrowserWarning();
    EXPECT_EQ(answer.shown, 2);
    EXPECT_EQ(GetOptHideWarnings() & 1, 1);
    // From then on it is not shown.
    view.ShowBrowserWarning();
    EXPECT_EQ(answer.shown, 2);
}

TEST_F(BrowserWarning, AViewWithoutABrowserShowsItOnceWhenCreated)
{
    setenv("QX_NO_BROWSER", "1", 1);
    if (QXBrowserRuntime::IsAvailable())
        GTEST_SKIP() << "the browser engine already runs in this process";
    WarningAnswerer answer;
    CBrowserView view;
    EXPECT_EQ(answer.shown, 0);   // not from inside the creation
    ASSERT_TRUE(qxtest::WaitUntil([&] { return answer.shown == 1; }, 5000));
    // (Opening a page here would mark the engine failed for the whole
    // test program.)
    // A view whose user chose not to see it again stays silent.
    AddOptHideWarnings(1);
    CBrowserView quiet;
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.shown, 1);
}

} // namespace
