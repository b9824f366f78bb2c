/*
 * Makes two browser profiles, one for parsing and one for viewing, and puts common limits on both
 * and further ones on the parser's. Create builds them together as children of the application
 * object. Parser and View first ask QXBrowserRuntime to start the engine, and return null when
 * that fails.
 */
#include "webengine/QXEngineProfiles.h"

#include "browser/QXBrowserRuntime.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// The application object owns and deletes both, so pages using a profile have to be gone before
// then.
QWebEngineProfile* g_parser = nullptr;
QWebEngineProfile* g_view = nullptr;

void Harden(QWebEngineProfile* p, bool parser)
{
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    p->setSpellCheckEnabled(false);
    QWebEngineSettings* s = p->settings();
    // The view's pages of a copy load the copy's other files; its request
    // guard keeps them to the copy folder (and the program's own pages).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !parser);
    // In both profiles, a page loaded from a local file cannot reach web addresses.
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
        // Without this a failed load would leave the engine's own error page where the parser
        // expects the document.
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    }
    // Nothing is ever saved by a page.
    QObject::connect(p, &QWebEngineProfile::downloadRequested, p,
                     [](QWebEngineDownloadRequest* d) { d->cancel(); });
}

} // namespace

bool QXEngineProfiles::Create()
{
    // g_parser stands for both profiles, since nothing returns between making the one and the
    // other.
    if (g_parser)
        return true;
    // Both pointers stay null here, so a later call can still succeed.
    if (!QCoreApplication::instance())
        return false;
    // A profile constructed without a storage name is off the record.
    g_parser = new QWebEngineProfile(QCoreApplication::instance());
    Harden(g_parser, true);
    g_view = new QWebEngineProfile(QCoreApplication::instance());
    Harden(g_view, false);
    return true;
}

QWebEngineProfile* QXEngineProfiles::Parser() { return QXBrowserRuntime::Start() ? g_parser : nullptr; }

QWebEngineProfile* QXEngineProfiles::View() { return QXBrowserRuntime::Start() ? g_view : nullptr; }
