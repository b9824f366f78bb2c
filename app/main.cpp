// quarrydex: the program. Without a display it runs on Qt's off-screen
// platform, so "quarrydex -D -E project.qxp" works on a server.
#include "app/CQXApp.h"
#include "app/QXStopSignals.h"
#include "engine/CQXInet.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    QXStopSignals::CatchEarly();
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The browser engine shares its rendering contexts with the window's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarrydex"));
    QApplication::setOrganizationName(QStringLiteral("Brindlecove"));
    // The system's fonts are read while the settings and the window's
    // commands are made; the window's first text waits for the rest. The
    // Internet library is set up next, before a run's first request.
    std::jthread early([] {
        QFontDatabase::families();
        CQXInet::Prepare();
    });

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    CQXApp app;
    // A stop asked for while starting up (a dialog's own event loop may see
    // it) closes that dialog and is carried out once the program has started.
    bool started = false;
    bool stopPending = false;
    // Start-up may open one dialog after another (first start): each closes.
    const auto closeDialog = [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    };
    QTimer closeDialogs;
    closeDialogs.setInterval(100);
    QObject::connect(&closeDialogs, &QTimer::timeout, closeDialog);
    QXStopSignals stopSignals([&] {
        if (started) {
            app.OnStopSignal();
            return;
        }
        stopPending = true;
        closeDialog();
        closeDialogs.start();
    });
    if (!app.InitInstance(args))
        return app.ExitInstance();
    started = true;
    closeDialogs.stop();
    if (stopPending)
        QTimer::singleShot(0, [&app] { app.OnStopSignal(); });
    QApplication::exec();
    return app.ExitInstance();
}
