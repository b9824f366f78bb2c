// The new-project wizard's video road: the address page, the search page
// over a fake web window emitting canned pages, and one whole road through
// File > New with the real browser against nginx, ending in the clip saved
// as one file.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "ui/QXCommandIds.h"
#include "app/AppTestSupport.h"
#include "dialogs/CQXPrjWiz.h"
#include "dialogs/CQXPrjWizPageVideo_1.h"
#include "dialogs/CQXPrjWizPageVideo_2.h"
#include "dialogs/CQXVideoDownloadDlg.h"
#include "dialogs/QXWebWindow.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/CommandLine.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::TempDir;
using qxtest::WaitUntil;
using qxtest::WriteFile;

namespace {

// Tests the video road from its parts up to the whole program. The page tests share one wizard
// model: the address page stores the typed address there, and the search page loads it, hands it
// to a web window and stores the chosen clip back. FakeWebWindow stands in for the browser by
// noting the addresses asked for, and Emit plays the end of a load with canned HTML. The format
// dialog is tested alone, and the last test walks File > New against nginx until the clip is on
// disk. Modal windows are driven by timers armed beforehand, because opening them blocks the test.
class FakeWebWindow : public QXWebWindow {
public:
    using QXWebWindow::QXWebWindow;
    void Navigate(const QString& url) override { navigated << url; }
    void DestroyBrowser() override { ++destroyed; }
    void Emit(const QString& html) { emit PageLoaded(html); }
    QStringList navigated;
    int destroyed = 0;
};

// Asks isHidden() and not !isVisible(): the pages are never shown here, and a child of an unshown
// parent is not visible whatever its own state. A missing control is reported as a failure and
// counts as not shown.
bool Shown(QWidget* page, int id)
{
    auto* w = page->findChild<QWidget*>(QStringLiteral("ctl_%1").arg(id));
    EXPECT_NE(w, nullptr) << id;
    return w && !w->isHidden();
}

QStringList Items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class VideoPagesTest : public ::testing::Test {
protected:
    // Builds the page with a factory in place of a real browser. The factory counts its calls and
    // leaves the newest window in web, which is a plain pointer to an object created for the owner
    // the page passes in. The time-out defaults to a minute so that it cannot end a search in the
    // tests that emit their pages at once.
    std::unique_ptr<CQXPrjWizPageVideo_2> MakeSearchPage(int timeoutMs = 60000)
    {
        auto page = std::make_unique<CQXPrjWizPageVideo_2>(
            model, nullptr,
            [this](QObject* owner) {
                ++made;
                web = new FakeWebWindow(owner);
                return web;
            },
            timeoutMs);
        QObject::connect(page.get(), &CQXPrjWizPage::ButtonsChanged, [this] { ++buttonChanges; });
        return page;
    }
    QXPrjWizModel model;
    FakeWebWindow* web = nullptr;
    int made = 0;
    int buttonChanges = 0;
};

} // namespace

TEST_F(VideoPagesTest, AddressPageTextsAndButtons)
{
    CQXPrjWizPageVideo_1 page(model, nullptr);
    int changes = 0;
    QObject::connect(&page, &CQXPrjWizPage::ButtonsChanged, [&] { ++changes; });
    // Each kind has its own group of controls: 1485 to 1489 for kind 1, 1490 to 1492 for kind 2.
    // Loading the same page twice shows that the first group is hidden again when the kind
    // changes.
    for (int kind : {1, 2}) {
        model.videoKind = kind;
        page.Load();
        for (int id = 1485; id <= 1489; ++id)
            EXPECT_EQ(Shown(&page, id), kind == 1) << id;
        for (int id = 1490; id <= 1492; ++id)
            EXPECT_EQ(Shown(&page, id), kind == 2) << id;
    }
    auto* edit = page.findChild<QLineEdit*>(QStringLiteral("ctl_1493"));
    ASSERT_NE(edit, nullptr);
    // Next depends only on the field having text. The single letter "h" already enables it, so the
    // form of the address is not judged at this point.
    EXPECT_EQ(page.Buttons(), QXPrjWizModel::BackOnly);
    edit->setText(QStringLiteral("h"));
    EXPECT_EQ(page.Buttons(), QXPrjWizModel::BackNext);
    EXPECT_GT(changes, 0);
    edit->setText(QStringLiteral("  http://a.example/v  "));
    // Store trims the blanks around the address; Load goes the other way and puts the model's
    // address into the field.
    page.Store();
    EXPECT_EQ(model.videoPageUrl, "http://a.example/v");
    model.videoPageUrl = "http://b.example/";
    page.Load();
    EXPECT_EQ(edit->text(), QStringLiteral("http://b.example/"));
}

TEST_F(VideoPagesTest, SearchPageStatesFromCannedPages)
{
    // One relative and one absolute source; the list is expected to name both by their last path
    // part, a.mp4 and b.webm.
    const QString twoSources = QStringLiteral(
        R"(<video><source src="clips/a.mp4"><source src="https://cdn.example/b.webm" type="video/webm"></video>)");
    // Holds escaped player data in a script as well as a plain video tag. Only the player data's
    // format may be listed, so tag.mp4 must not turn up.
    const QString stream = QStringLiteral(
        R"(<script>var d="{\"url\":\"https:\/\/r.googlevideo.com\/videoplayback?id=1\",\"mimeType\":\"video\/mp4\",\"width\":\"640\",\"height\":\"360\"},";</script><video src="tag.mp4"></video>)");
    struct Case {
        const char* name;
        int kind;
        // No value means the load never ends and the page keeps searching, while an empty QString
        // is a load that ended with an empty page and so counts as not found.
        std::optional<QString> html;   // none: no load ends
        int buttons;
        std::vector<int> shown;
        QStringList items;
    };
    // Exactly one state text shows at a time: 1495 while searching, 1496 for not found, 1497 or
    // 1498 for found with kind 1 or 2. The list, 1499, joins the found texts only. The buttons
    // value is 1 until a clip is found and 5 afterwards.
    const Case cases[] = {
        {"searching", 1, std::nullopt, 1, {1495}, {}},
        {"found, host", 1, twoSources, 5, {1497, 1499}, {"a.mp4", "b.webm"}},
        {"found, other", 2, twoSources, 5, {1498, 1499}, {"a.mp4", "b.webm"}},
        {"player data first", 2, stream, 5, {1498, 1499}, {"Size:640x360 Type:video/mp4 Codec:"}},
        {"not found", 2, QStringLiteral("<p>nothing here</p>"), 1, {1496}, {}},
        {"empty page", 1, QString(), 1, {1496}, {}},
    };
    for (const Case& c : cases) {
        model.videoKind = c.kind;
        model.videoPageUrl = "http://site.example/watch.html";
        // A fresh page per case also gets a fresh fake window, so navigated holds just this case's
        // address.
        auto page = MakeSearchPage();
        page->Load();
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->navigated, QStringList{QStringLiteral("http://site.example/watch.html")}) << c.name;
        if (c.html)
            web->Emit(*c.html);
        EXPECT_EQ(page->Buttons(), c.buttons) << c.name;
        // Goes through all five controls, so one left over from another state fails as surely as a
        // missing one.
        for (int id = 1495; id <= 1499; ++id)
            EXPECT_EQ(Shown(page.get(), id), std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end())
                << c.name << " " << id;
        auto* combo = page->findChild<QComboBox*>(QStringLiteral("ctl_1499"));
        EXPECT_EQ(Items(combo), c.items) << c.name;
        if (!c.items.isEmpty())
            EXPECT_EQ(combo->currentIndex(), 0) << c.name;
        // The end of a load announces the buttons once; a search still running announces nothing.
        // The counter belongs to the fixture, so it is set back for the next case.
        EXPECT_EQ(buttonChanges, c.html ? 1 : 0) << c.name;
        buttonChanges = 0;
    }
}

TEST_F(VideoPagesTest, SearchAgainReusesTheBrowserAndStoresTheChoice)
{
    model.videoKind = 2;
    model.videoPageUrl = "http://site.example/one.html";
    auto page = MakeSearchPage();
    page->Load();
    web->Emit(QStringLiteral(R"(<video><source src="a.mp4"><source src="b.mp4"></video>)"));
    auto* combo = page->findChild<QComboBox*>(QStringLiteral("ctl_1499"));
    combo->setCurrentIndex(1);
    page->Store();
    EXPECT_EQ(model.videoStreamUrl, "http://site.example/b.mp4");
    EXPECT_EQ(model.videoTitle, "b.mp4");
    // Back and Next again: a new search on the changed address, same browser.
    model.videoPageUrl = "http://site.example/two.html";
    page->Load();
    // The factory ran once for both searches, so the second address went to the same window, whose
    // list now has two entries.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(web->navigated.size(), 2);
    // The second Load drops the earlier result at once: back to the searching text, an empty list
    // and no way on until the new page ends.
    EXPECT_EQ(page->Buttons(), QXPrjWizModel::BackOnly);
    EXPECT_TRUE(Shown(page.get(), 1495));
    EXPECT_EQ(combo->count(), 0);
    page->Store();   // nothing chosen: the last choice stays
    EXPECT_EQ(model.videoStreamUrl, "http://site.example/b.mp4");
}

TEST_F(VideoPagesTest, APageThatNeverLoadsEndsNotFoundAfterTheTimeOut)
{
    model.videoKind = 1;
    model.videoPageUrl = "http://site.example/slow.html";
    auto page = MakeSearchPage(100);
    page->Load();
    EXPECT_TRUE(Shown(page.get(), 1495));
    // Nothing is emitted, so only the page's own 100 ms limit can end the search; the 10 seconds
    // merely leave room for a slow machine.
    ASSERT_TRUE(WaitUntil([&] { return page->Search().GetState() == QXVideoSearch::NotFound; }, 10000));
    EXPECT_TRUE(Shown(page.get(), 1496));
    EXPECT_FALSE(Shown(page.get(), 1495));
    EXPECT_EQ(page->Buttons(), QXPrjWizModel::BackOnly);
    EXPECT_EQ(buttonChanges, 1);
}

TEST(VideoDownloadDialog, OffersTheFormatsAndReturnsTheChoice)
{
    CQXVideoDownloadDlg dlg;
    dlg.m_formats = {QStringLiteral("Size:640x360 Type:video/mp4 Codec:"), QStringLiteral("Size:1280x720 Type:video/mp4 Codec:")};
    // A zero timer does not fire until an event loop runs, which here is the one inside exec(), so
    // the lambda finds the dialog already open and filled.
    QTimer::singleShot(0, &dlg, [&] {
        auto* list = dlg.findChild<QComboBox*>(QStringLiteral("ctl_1477"));
        EXPECT_EQ(Items(list), dlg.m_formats);
        EXPECT_EQ(list->currentIndex(), 0);
        list->setCurrentIndex(1);
        dlg.findChild<QPushButton*>(QStringLiteral("ctl_1"))->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_selected, 1);

    CQXVideoDownloadDlg empty;
    QTimer::singleShot(0, &empty, [&] { empty.findChild<QPushButton*>(QStringLiteral("ctl_1"))->click(); });
    EXPECT_EQ(empty.exec(), QDialog::Accepted);
    // Accepting with no formats gives -1, so a caller must check m_selected before using it as an
    // index even after Accepted.
    EXPECT_EQ(empty.m_selected, -1);

    CQXVideoDownloadDlg declined;
    declined.m_formats = {QStringLiteral("a.mp4")};
    QTimer::singleShot(0, &declined, [&] { declined.findChild<QPushButton*>(QStringLiteral("ctl_2"))->click(); });
    EXPECT_EQ(declined.exec(), QDialog::Rejected);
}

namespace {

// Polls every 20 ms until the active modal widget is a D, then runs act once. The timer is stopped
// first, since act may run the event loop itself, and it belongs to qApp so that one that never
// fires is still freed at exit.
template <class D>
void WhenModal(std::function<void(D*)> act)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start(20);
}

// Counts occurrences that do not overlap rather than lines: "aa" is found twice in "aaaa". In an
// access log this equals the number of requests, as a request appears once per line. The part must
// not be empty, or the position would never advance.
int CountLines(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

} // namespace

TEST(VideoRoad, WizardFindsTheClipOfAPageAndDownloadsItAsOneFile)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.str() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.str() + "/cfg").c_str(), 1);
    // 40000 predictable bytes, starting 0, 138, 25 and repeating after 251, so a lost, doubled or
    // shifted piece shows in the final comparison. The largest product, 39999 * 7919, still fits
    // an int.
    std::string clip;
    for (int i = 0; i < 40000; ++i)
        clip += static_cast<char>((i * 7919) % 251);
    WriteFile(dir.str() + "/site/watch/page.html",
              "<!DOCTYPE html><html><head><title>Clip page</title></head><body>"
              "<video controls preload=\"auto\"><source src=\"../media/clip.mp4\" type=\"video/mp4\"></video>"
              "</body></html>");
    WriteFile(dir.str() + "/site/media/clip.mp4", clip);
    const std::string log = dir.str() + "/access.log";
    // The extra configuration writes the access log that is counted at the end and gives .mp4
    // files the type video/mp4.
    qxtest::NginxServer nginx(dir.str() + "/site", "user", "secret",
                              "    access_log " + log + ";\n    types { text/html html; video/mp4 mp4; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    SetCommandLineFlags({});
    auto app = std::make_unique<CQXApp>();
    app->SetProfilePaths(dir.str() + "/cfg/Quarrydex_PRO.ini", dir.str() + "/cfg/secrets");
    app->SetSystemPower(&power);
    ASSERT_TRUE(app->InitInstance({}));
    InstallUiPrompts(&prompts);
    QXProgramOptions o = GetProgramOptions();
    o.Wizards = 1;
    o.UseTemplFile = 0;
    o.LastDir.clear();
    InstallProgramOptions(o);
    CQXMainFrame* frame = app->GetMainFrameWindow();
    const std::string target = dir.str() + "/saved/clip.mp4";
    fs::create_directories(dir.str() + "/saved");
    // Queued before the command runs, because the file dialog is asked for along the way and takes
    // its answer from here.
    prompts.PushFileDialogAnswer(target);
    const std::string before = GetCurrentDoc()->m_settings.startUrls[0];

    bool walked = false;
    // Armed before OnCommand, which opens the wizard and does not come back while it is on screen.
    WhenModal<CQXPrjWiz>([&](CQXPrjWiz* w) {
        using M = QXPrjWizModel;
        w->NextButton()->click();
        auto* other = w->Page(M::WhatToDownload)->findChild<QRadioButton*>(QStringLiteral("ctl_1484"));
        ASSERT_TRUE(other && other->isEnabled());
        other->setChecked(true);
        w->NextButton()->click();
        ASSERT_EQ(w->CurrentIndex(), M::VideoAddress);
        // The address field is still empty, so Next must be off; setting the text below has to
        // turn it on.
        EXPECT_FALSE(w->NextButton()->isEnabled());
        w->Page(M::VideoAddress)
            ->findChild<QLineEdit*>(QStringLiteral("ctl_1493"))
            ->setText(QString::fromStdString(nginx.Url("/watch/page.html")));
        EXPECT_TRUE(w->NextButton()->isEnabled());
        w->NextButton()->click();
        ASSERT_EQ(w->CurrentIndex(), M::VideoInfo);
        EXPECT_FALSE(w->FinishButton()->isEnabled() && w->FinishButton()->isVisible());
        auto* page = static_cast<CQXPrjWizPageVideo_2*>(w->Page(M::VideoInfo));
        // The hidden page loads; wait on the search's end, then finish.
        auto* poll = new QTimer(w);
        // The pointers are copied because this inner handler runs after the outer one has returned
        // and its locals are gone. The reference to walked stays valid, as it belongs to the test
        // body.
        QObject::connect(poll, &QTimer::timeout, [&, w, page, poll] {
            if (page->Search().GetState() == QXVideoSearch::Searching)
                return;
            poll->stop();
            EXPECT_EQ(page->Search().GetState(), QXVideoSearch::Found);
            EXPECT_EQ(Items(page->findChild<QComboBox*>(QStringLiteral("ctl_1499"))), QStringList{"clip.mp4"});
            EXPECT_TRUE(w->FinishButton()->isVisible());
            walked = true;
            // If no clip was found the wizard is rejected, so that its modal loop ends and the
            // test can fail instead of waiting forever.
            if (w->FinishButton()->isVisible())
                w->FinishButton()->click();
            else
                w->reject();
        });
        poll->start(20);
    });
    ASSERT_TRUE(frame->OnCommand(ID_QX_FILE_NEW));
    // The download goes on after the wizard has closed. The file may exist while still being
    // written, so the running flag must be down as well before its content is compared.
    ASSERT_TRUE(WaitUntil([&] { return walked && fs::exists(target) && !GetCurrentDoc()->m_singleFileRunning.load(); }));
    EXPECT_EQ(ReadFile(target), clip);
    ASSERT_FALSE(prompts.FileDialogRequests().empty());
    // The name offered comes from the clip's address and not from the page's title, "Clip page".
    EXPECT_EQ(prompts.FileDialogRequests().back().initialName, "clip.mp4");
    EXPECT_TRUE(prompts.FileDialogRequests().back().save);
    // The page was loaded once and the clip fetched once, by the download
    // (the hidden page fetches no media); the project is left as it was.
    ASSERT_TRUE(WaitUntil([&] { return CountLines(nginx.AccessLog(log), "GET /media/clip.mp4") == 1; }, 5000));
    // Compared after the wait above, so the log already holds the clip's request and an extra load
    // of the page would show.
    EXPECT_EQ(CountLines(nginx.AccessLog(log), "GET /watch/page.html"), 1);
    EXPECT_EQ(CountLines(nginx.AccessLog(log), "GET /media/clip.mp4"), 1);
    // The clip went straight to the chosen file: the open project keeps its first start address
    // and has gained no path.
    EXPECT_EQ(GetCurrentDoc()->m_settings.startUrls[0], before);
    EXPECT_FALSE(GetCurrentDoc()->HasProjectPath());

    // The program is shut down while the recording power and prompt objects it was given still
    // exist; the options are process-wide and are reset last.
    frame->close();
    app->ExitInstance();
    app.reset();
    ResetProgramOptions();
}
