// "Record Pages You Browse" in the Browser tab against nginx: a page with a
// video offers the clip, which is saved as one file; declining switches
// recording on, and every page shown then is copied into the project.
#include "browser/CBrowserView.h"
#include "dialogs/CQXVideoDownloadDlg.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "platform/AppServices.h"
#include "platform/UiPrompts.h"
#include "support/Servers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

using qxtest::ReadFile;
using qxtest::WriteFile;
namespace fs = std::filesystem;

namespace {

bool WaitFor(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

// Answers the video dialog once it shows: Yes (with the formats seen) or No.
void AnswerVideoDialog(bool yes, QStringList* seen)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, yes, seen] {
        auto* d = qobject_cast<CQXVideoDownloadDlg*>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        timer->deleteLater();
        auto* list = d->findChild<QComboBox*>(QStringLiteral("ctl_1477"));
        for (int i = 0; list && i < list->count(); ++i)
            seen->append(list->itemText(i));
        d->findChild<QPushButton*>(yes ? QStringLiteral("ctl_1") : QStringLiteral("ctl_2"))->click();
    });
    timer->start(20);
}

} // namespace

TEST(BrowserRecording, VideoOfferThenRecordingOfShownPages)
{
    qxtest::TempDir site, copy, out, logs;
    std::string clip(30000, '\0');
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<char>(i % 253);
    WriteFile(site.str() + "/v/page.html",
              "<html><body><video controls><source src=\"clip.mp4\" type=\"video/mp4\"></video></body></html>");
    WriteFile(site.str() + "/v/clip.mp4", clip);
    WriteFile(site.str() + "/plain.html", "<html><body><img src=\"p.png\"></body></html>");
    WriteFile(site.str() + "/p.png", "png");
    const std::string log = logs.str() + "/access.log";
    qxtest::NginxServer nginx(site.str(), "user", "secret",
                              "    access_log " + log + ";\n    types { text/html html; video/mp4 mp4; }\n");
    ASSERT_TRUE(nginx.ok()) << nginx.error();

    QXScriptedUiPrompts ui;
    QXScopedUiPrompts scope(&ui);
    CQXDoc doc;
    doc.m_settings.downloadFolder = copy.str();
    doc.SetProjectOpen(1);
    SetCurrentDoc(&doc);
    CBrowserView view;
    int loads = 0;
    QObject::connect(&view, &CBrowserView::LoadFinished, [&](bool) { ++loads; });
    ASSERT_TRUE(view.Navigate(QUrl(QString::fromStdString(nginx.Url("/v/page.html")))));
    ASSERT_TRUE(WaitFor([&] { return loads == 1; }));

    // The clip is offered and saved; recording stays off.
    QStringList formats;
    const std::string target = out.str() + "/clip.mp4";
    ui.PushFileDialogAnswer(target);
    AnswerVideoDialog(true, &formats);
    view.OnRecordPages();
    EXPECT_EQ(formats, QStringList{QStringLiteral("clip.mp4")});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(target) && !doc.m_singleFileRunning.load(); }));
    EXPECT_EQ(ReadFile(target), clip);
    EXPECT_EQ(ui.FileDialogRequests().back().initialName, "clip.mp4");
    EXPECT_FALSE(view.IsRecording());

    // Declined: recording goes on, and the shown page is recorded once asked.
    formats.clear();
    ui.PushMessageBoxAnswer(QX_IDYES);
    AnswerVideoDialog(false, &formats);
    view.OnRecordPages();
    EXPECT_TRUE(view.IsRecording());
    CQXDocNode* page = doc.FindNodeByUrl(nginx.Url("/v/page.html"), true, true, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetStatus(), QX_STATUS_DOWNLOADED);

    // A page shown while recording is copied with its image, unasked.
    const std::size_t boxes = ui.MessageBoxTexts().size();
    ASSERT_TRUE(view.Navigate(QUrl(QString::fromStdString(nginx.Url("/plain.html")))));
    ASSERT_TRUE(WaitFor([&] {
        CQXDocNode* n = doc.FindNodeByUrl(nginx.Url("/p.png"), true, true, false);
        return n && n->GetStatus() == QX_STATUS_DOWNLOADED;
    }));
    CQXDocNode* plain = doc.FindNodeByUrl(nginx.Url("/plain.html"), true, true, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ReadFile(plain->GetLocalPath()), ReadFile(site.str() + "/plain.html"));
    EXPECT_EQ(ui.MessageBoxTexts().size(), boxes);

    // No video on this page: the command switches recording off.
    view.OnRecordPages();
    EXPECT_FALSE(view.IsRecording());
    SetCurrentDoc(nullptr);
}
