#include "browser/QXWebEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstdio>

namespace {
QXWebEngine* g_engine = nullptr;
bool g_tried = false;
QString g_folder;

QXWebEngine* LoadModule()
{
    const QString folder = g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder;
    QLibrary lib(QDir(folder).filePath(QStringLiteral("libqx_webengine.so")));
    // Every symbol is bound at once: a module that does not fit this
    // program fails here, not in the middle of a page.
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    using Entry = QXWebEngine* (*)();
    const auto entry = reinterpret_cast<Entry>(lib.resolve(QX_WEBENGINE_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "quarrydex: the browser module cannot be loaded: %s\n",
                     qPrintable(lib.errorString()));
        return nullptr;
    }
    return entry();
}
} // namespace

QXWebEngine::~QXWebEngine() = default;

QXWebEngine* QXWebEngine::Instance()
{
    if (!g_engine && !g_tried) {
        g_tried = true;
        g_engine = LoadModule();
    }
    return g_engine;
}

void QXWebEngine::Register(QXWebEngine* engine)
{
    g_engine = engine;
    g_tried = true;
}

void QXWebEngine::SetModuleFolder(const QString& folder) { g_folder = folder; }
