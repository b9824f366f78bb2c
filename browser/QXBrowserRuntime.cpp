#include "browser/QXBrowserRuntime.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdlib>
#include <cstring>

namespace {

enum class State { NotStarted, Running, Failed };
State g_state = State::NotStarted;
QWebEngineProfile* g_parser = nullptr;
QWebEngineProfile* g_view = nullptr;

bool SwitchedOff()
{
    const char* v = std::getenv("QX_NO_BROWSER");
    return v && *v && std::strcmp(v, "0") != 0;
}

void Harden(QWebEngineProfile* p, bool parser)
{
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    p->setSpellCheckEnabled(false);
    QWebEngineSettings* s = p->settings();
    // The view's pages of a copy load the copy's other files; its request
    // guard keeps them to the copy folder (and the program's own pages).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !parser);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    if (parser) {
        s->setAttribute(QWebEngineSettings::AutoLoadImages, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    }
    // Nothing is ever saved by a page.
    QObject::connect(p, &QWebEngineProfile::downloadRequested, p,
                     [](QWebEngineDownloadRequest* d) { d->cancel(); });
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
    g_parser = new QWebEngineProfile(QCoreApplication::instance());
    Harden(g_parser, true);
    g_view = new QWebEngineProfile(QCoreApplication::instance());
    Harden(g_view, false);
    g_state = State::Running;
    return true;
}

bool QXBrowserRuntime::IsAvailable() { return g_state == State::Running || (g_state == State::NotStarted && !SwitchedOff()); }

void QXBrowserRuntime::SetFailed() { g_state = State::Failed; }

QWebEngineProfile* QXBrowserRuntime::ParserProfile() { return Start() ? g_parser : nullptr; }

QWebEngineProfile* QXBrowserRuntime::ViewProfile() { return Start() ? g_view : nullptr; }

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
