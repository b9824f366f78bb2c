#include "browser/QXBrowserRuntime.h"

#include "browser/QXWebEngine.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace {

enum class State { NotStarted, Running, Failed };
State g_state = State::NotStarted;

bool SwitchedOff()
{
    const char* v = std::getenv("QX_NO_BROWSER");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

bool QXBrowserRuntime::Start()
{
    if (g_state == State::Running)
        return true;
    if (g_state == State::Failed || SwitchedOff() || !QCoreApplication::instance()) {
        g_state = State::Failed;
        return false;
    }
    QXWebEngine* engine = QXWebEngine::Instance();
    g_state = engine && engine->Start() ? State::Running : State::Failed;
    return g_state == State::Running;
}

QXWebEngine* QXBrowserRuntime::Engine() { return Start() ? QXWebEngine::Instance() : nullptr; }

bool QXBrowserRuntime::IsAvailable() { return g_state == State::Running || (g_state == State::NotStarted && !SwitchedOff()); }

void QXBrowserRuntime::SetFailed() { g_state = State::Failed; }

#if defined(__SANITIZE_ADDRESS__)
// The engine's library is built without the sanitizer: its own allocator
// pairs and the objects it (and the font library it loads) keeps until exit
// are not ours to report.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libQt6WebEngineWidgets.so\nleak:libfontconfig.so\n";
}
#endif
