// Test main of the Qt program's tests: one QApplication on the off-screen
// platform for the whole run.
#include <gtest/gtest.h>

#include "browser/QXWebEngine.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As the program does, for the browser engine.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The browser engine's module, built next to the program.
    QXWebEngine::SetModuleFolder(QStringLiteral(QX_WEBENGINE_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
