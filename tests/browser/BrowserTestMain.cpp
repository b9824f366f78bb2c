// Test main of the browser components: one QApplication on the off-screen
// platform, with the rendering contexts shared as the browser engine needs.
#include <gtest/gtest.h>

#include "webengine/QXWebEngineModule.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The engine's classes are linked in, not loaded.
    QXWebEngine::Register(QxWebEngineEntry());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
