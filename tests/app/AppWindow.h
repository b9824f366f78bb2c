#pragma once
// The program's application and main window off screen, with its profile
// and data below a test's folder.
#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "platform/AppServices.h"
#include "platform/SystemPower.h"
#include "platform/UiPrompts.h"
#include "app/AppTestSupport.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <memory>
#include <string>

namespace qxtest {

class AppWindow {
public:
    // False when the application would not start.
    bool Start(const std::string& dir)
    {
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
        SetCommandLineFlags({});
        app = std::make_unique<CQXApp>();
        app->SetProfilePaths(dir + "/cfg/Quarrydex_PRO.ini", dir + "/cfg/secrets");
        app->SetSystemPower(&power);
        if (!app->InitInstance({}))
            return false;
        InstallUiPrompts(&prompts);
        frame = app->GetMainFrameWindow();
        return frame != nullptr;
    }
    // File > New runs the new-project wizard, its copies below filesDir.
    void UseProjectWizard(const std::string& filesDir)
    {
        QXProgramOptions o = GetProgramOptions();
        o.LastFilesDir = filesDir;
        o.LastDir.clear();
        o.Wizards = 1;
        o.UseTemplFile = 0;
        InstallProgramOptions(o);
    }
    void Stop()
    {
        if (frame && frame->isVisible())
            frame->close();
        if (app)
            app->ExitInstance();
        app.reset();
        frame = nullptr;
        SetCommandLineFlags({});
        ResetProgramOptions();
    }

    QXRecordingSystemPower power;
    QXScriptedUiPrompts prompts;
    std::unique_ptr<CQXApp> app;
    CQXMainFrame* frame = nullptr;
};

// The page of the Browser view's engine widget.
inline QWebEnginePage* PageOf(QWidget* webView)
{
    auto* view = qobject_cast<QWebEngineView*>(webView);
    return view ? view->page() : nullptr;
}

// The result of a script run in a page of the browser engine.
inline QVariant RunPageScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    WaitUntil([&] { return done; });
    return result;
}

} // namespace qxtest
