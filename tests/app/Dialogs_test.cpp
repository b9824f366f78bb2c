// Dialogs driven the way the program drives them: the progress dialog and
// the countdown from another thread, the choice dialogs by their rules.
#include "app/AppTestSupport.h"
#include "app/CQXApp.h"
#include "dialogs/CProgressDlg.h"
#include "dialogs/CProgressTDlg.h"
#include "dialogs/CQXDldTypeDlg.h"
#include "dialogs/CQXFindDlg.h"
#include "dialogs/CQXGoToDlg.h"
#include "dialogs/CQXPropDlg.h"
#include "dialogs/CQXPassDlg.h"
#include "dialogs/CQXPrjPage4_1.h"
#include "dialogs/QXSettingsForm.h"
#include "dialogs/QXProgressModel.h"
#include "offline/ConvertLinksUi.h"
#include "platform/FrameChannel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using qxtest::WaitUntil;

namespace {

// Hidden dialogs of the type are skipped, so an object that exists but is not on screen yet gives
// null, as does finding none. Callers must test the result.
template <class T> T* FindTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

TEST(ProgressModel, StepsMovesAndReportsStop)
{
    QXProgressModel m;
    m.SetRange(0, 10);
    // With 0 as the second argument the bar moves on by one, here 0 to 1; with 1 it takes the
    // first argument as its position. The result tells the sender whether to go on: 1 until Stop,
    // then 0.
    EXPECT_EQ(m.Step(0, 0), 1);
    EXPECT_EQ(m.Pos(), 1);
    EXPECT_EQ(m.Step(10, 1), 1);   // the upper bound fills the bar
    EXPECT_EQ(m.Pos(), 10);
    EXPECT_EQ(m.Step(11, 1), 1);   // one above changes nothing
    EXPECT_EQ(m.Pos(), 10);
    m.SetRange(0, 100000);         // no 16-bit cut
    // 70000 is above 65535; cut to 16 bits it would arrive as 4464.
    EXPECT_EQ(m.Step(70000, 1), 1);
    EXPECT_EQ(m.Pos(), 70000);
    m.Stop();
    EXPECT_EQ(m.Step(0, 0), 0);    // the bar still moves for that message
    EXPECT_EQ(m.Pos(), 70001);
}

TEST(ProgressDialog, WorkerThreadDrivesItAndStopReachesIt)
{
    auto* dlg = new CProgressDlg;
    dlg->SetRange(0, 1000);
    dlg->ShowAndRepaint();
    // Holding the channel by shared pointer keeps it usable after the dialog has gone, which the
    // last Send relies on.
    std::shared_ptr<QXFrameChannel> ch = dlg->Channel();
    std::atomic<int> steps{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ch->SendWith(WM_QX_PROGRESS_TEXT, 0, 0, std::string("Converting Links..."));
        // A 0 from Send is how the click on the button reaches the worker. The cap of 100000 ends
        // the loop even if no stop arrives, and the later check below that number tells the two
        // endings apart.
        while (ch->Send(WM_QX_PROGRESS_STEP, 0, 0) != 0 && steps < 100000)
            ++steps;
        ch->Send(WM_QX_PROGRESS_CLOSE, 0, 0);
        done = true;
    });
    // The worker sends its text before its first step, so once five steps are counted the text
    // must already be in the dialog.
    ASSERT_TRUE(WaitUntil([&] { return steps.load() >= 5; }));
    EXPECT_EQ(dlg->Text(), QStringLiteral("Converting Links..."));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("ctl_1016")), Qt::LeftButton);
    // This thread has to stay free to answer the worker's remaining sends, so it waits for the
    // flag first and joins only when nothing is left to answer.
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_LT(steps.load(), 100000);
    // Sends after the window went answer 0.
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(ch->Send(WM_QX_PROGRESS_STEP, 0, 0), 0);
}

TEST(CountdownDialog, RunsOnTheUiThreadForAnotherThread)
{
    CQXApp app;   // not started: only its countdown
    // -1 means no answer yet, which keeps a cancelled countdown (0) distinct from one still
    // running.
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = app.RunCountdown(5, "Exporting project in %d seconds") ? 1 : 0; });
    // The dialog runs its own loop: a timer answers it from inside.
    int secondsShown = -1;
    QTimer poll;
    // Early ticks may find no dialog and do nothing; a later one reads the seconds before it
    // rejects.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dlg = FindTopLevel<CProgressTDlg>()) {
            secondsShown = dlg->SecondsLeft();
            dlg->reject();   // Cancel
        }
    });
    poll.start(10);
    ASSERT_TRUE(WaitUntil([&] { return answer.load() != -1; }));
    worker.join();
    // Polling every 10 ms catches the dialog within its first second, so the full count of 5 is
    // still showing.
    EXPECT_EQ(secondsShown, 5);
    EXPECT_EQ(answer.load(), 0);
}

TEST(DownloadTypeDialog, ProposesAndDisablesByAllowedTypes)
{
    struct Case { int allowed; int proposed; };
    // The allowed types are a bit mask. 6 is 2 | 4 and proposes 4, yet 24 is 8 | 16 and falls back
    // to 1, as does an empty mask.
    for (const Case c : {Case{0, 1}, Case{2, 2}, Case{6, 4}, Case{24, 1}})
        EXPECT_EQ(CQXDldTypeDlg::ProposedType(c.allowed), c.proposed) << c.allowed;

    CQXDldTypeDlg dlg;
    dlg.m_allowed = 2 | 8;
    dlg.m_type = 8;
    // exec() blocks, so the checks are queued first and run inside its loop. Type 1 is enabled
    // although the mask 2 | 8 lacks it, while 4 and 16 are not.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.Radio(1)->isEnabled());
        EXPECT_TRUE(dlg.Radio(2)->isEnabled());
        EXPECT_FALSE(dlg.Radio(4)->isEnabled());
        EXPECT_TRUE(dlg.Radio(8)->isChecked());
        EXPECT_FALSE(dlg.Radio(16)->isEnabled());
        dlg.Radio(2)->setChecked(true);
        dlg.accept();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_type, 2);
}

TEST(PasswordDialog, OkGivesTheTextCancelKeepsTheOld)
{
    // The string goes both ways: it fills the edit field, and only an accepted dialog overwrites
    // it.
    std::string pw = "preset";
    CQXPassDlg dlg;
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("preset"));
        EXPECT_EQ(dlg.Edit()->echoMode(), QLineEdit::Password);
        dlg.reject();
    });
    EXPECT_FALSE(dlg.AskPassword(pw));
    EXPECT_EQ(pw, "preset");
    QTimer::singleShot(0, &dlg, [&] {
        dlg.Edit()->setText(QStringLiteral("s3cret"));
        dlg.accept();
    });
    EXPECT_TRUE(dlg.AskPassword(pw));
    EXPECT_EQ(pw, "s3cret");
}

TEST(FindDialog, FindNextNeedsATextAndAPlaceToLook)
{
    struct Case { bool text; int flags; bool enabled; };
    // Whole word and match case say how to match, not where to look, so those two flags alone
    // leave the search disabled.
    for (const Case c : {Case{true, 7, true}, Case{false, 7, false}, Case{true, 0, false},
                         Case{true, CQXFindDlg::kWholeWord | CQXFindDlg::kMatchCase, false},
                         Case{true, CQXFindDlg::kFileNames, true}})
        EXPECT_EQ(CQXFindDlg::CanFind(c.text, c.flags), c.enabled) << c.flags;

    CQXFindDlg dlg;
    QString found;
    dlg.m_onFind = [&](const QString& text, int, int) { found = text; };
    dlg.m_text = QStringLiteral("guide");
    // The text is set before LoadValues, which brings it into the controls; the button is then
    // enabled with no box touched, so a place to look is ticked by default.
    dlg.LoadValues({});
    EXPECT_TRUE(dlg.FindButton()->isEnabled());
    dlg.Box(CQXFindDlg::kTitles)->setChecked(false);
    dlg.Box(CQXFindDlg::kUrls)->setChecked(false);
    dlg.Box(CQXFindDlg::kFileNames)->setChecked(false);
    EXPECT_FALSE(dlg.FindButton()->isEnabled());
    dlg.Box(CQXFindDlg::kUrls)->setChecked(true);
    // accept() works here without exec(): it calls m_onFind and stores the flags before it
    // returns.
    dlg.accept();
    EXPECT_EQ(found, QStringLiteral("guide"));
    EXPECT_EQ(dlg.m_flags, CQXFindDlg::kUrls);
    dlg.accept();   // the same text again is not listed twice
    EXPECT_EQ(dlg.TextBox()->count(), 1);
}

TEST(FindDialog, RecentTextsNewestFirstAtMostTen)
{
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list = CQXFindDlg::RememberText(list, QString::number(i));
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("9"));
    list = CQXFindDlg::RememberText(list, QStringLiteral("new"));
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), QStringLiteral("new"));
    EXPECT_EQ(list.last(), QStringLiteral("1"));   // the oldest went
    // A text already at the front leaves the list as it is, and so does an empty one.
    EXPECT_EQ(CQXFindDlg::RememberText(list, QStringLiteral("new")), list);
    EXPECT_EQ(CQXFindDlg::RememberText(list, QString()), list);
}

TEST(PropertyDialog, NewNodeStartsWritableOtherwiseAsAllowed)
{
    struct Case { int newNode; int allowed; bool boxEnabled; bool writable; };
    // In the second case change is allowed but not switched on: the box can be ticked, yet the
    // title starts read-only.
    for (const Case c : {Case{1, 0, true, true}, Case{0, 1, true, false}, Case{0, 0, false, false}}) {
        CQXPropDlg dlg;
        dlg.m_newNode = c.newNode;
        dlg.m_changeAllowed = c.allowed;
        dlg.m_title = QStringLiteral("Home");
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_EQ(dlg.ChangeBox()->isEnabled(), c.boxEnabled);
            EXPECT_EQ(!dlg.TitleEdit()->isReadOnly(), c.writable);
            if (c.writable)
                dlg.TitleEdit()->setText(QStringLiteral("Start"));
            dlg.accept();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        // The field changes meaning on the way: it goes in as permission and comes out as whether
        // editing was on, so the second case enters with 1 and returns 0.
        EXPECT_EQ(dlg.m_changeAllowed, c.writable ? 1 : 0);
        EXPECT_EQ(dlg.m_title, c.writable ? QStringLiteral("Start") : QStringLiteral("Home"));
    }
}

TEST(GoToDialog, EmptyAddressIsAcceptedAsEmpty)
{
    CQXGoToDlg dlg;
    dlg.m_address = QStringLiteral("http://old.example/");
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("http://old.example/"));
        dlg.Edit()->clear();
        dlg.accept();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // Callers get Accepted with an empty address and must check for that themselves.
    EXPECT_TRUE(dlg.m_address.isEmpty());
}

// The cache check has nothing to look in here: shown disabled with the
// reason, and the project's stored value passes through unchanged.
TEST(ProjectSettingsDownloadTab, CacheCheckIsDisabledAndKeepsItsValue)
{
    for (int stored : {0, 1}) {
        QWidget parent;
        CQXPrjPage4_1 page(&parent);
        QXSettingsForm form;
        form.checkCache = stored;
        page.Load(form);
        // Even with true passed to the rules the box must stay disabled.
        page.ApplyRules(true);
        auto* box = page.findChild<QCheckBox*>(QStringLiteral("ctl_1136"));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->toolTip(), QStringLiteral("Linux browsers keep no shared cache that another program can read."));
        QXSettingsForm out = form;
        // -1 is neither stored value, so the check passes only if Store really writes the field.
        out.checkCache = -1;
        ASSERT_TRUE(page.Store(out));
        EXPECT_EQ(out.checkCache, stored);
    }
}
