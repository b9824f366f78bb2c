#pragma once
// The browser engine as the rest of the program sees it. Its code and the
// engine's libraries live in a module of their own (libqx_webengine.so,
// next to the program), loaded the first time a page is needed, so a run
// that never shows or parses a page never loads them.
#include <QString>

#include <functional>
#include <memory>

#include "browser/QXWebPane.h"

struct QXXparseRequest;
class QObject;
class QPrinter;
class QWidget;
class QXWebWindow;

// The document-model parser's side of the engine.
class QXParseService {
public:
    virtual ~QXParseService() = default;
    // 1 when the page went through the browser, 0 when no browser is there.
    virtual int Serve(const QXXparseRequest& request) = 0;
};

class QXWebEngine {
public:
    virtual ~QXWebEngine();

    // The engine's profiles; false when the engine cannot run.
    virtual bool Start() = 0;
    virtual std::unique_ptr<QXWebPane> CreatePane(QWidget* parent, QXWebPane::Hooks hooks) = 0;
    // A child of parent, deleted with it.
    virtual QXParseService* CreateParseService(QObject* parent) = 0;
    // The wizard's small browser (a child of owner).
    virtual QXWebWindow* CreateWebWindow(QObject* owner) = 0;
    // Prints a site or folder print document (copyFolder: the files it may
    // load) to printer, or without one to the PDF file pdfPath; done(ok)
    // follows once. False at once (done not called) without a browser.
    virtual bool Print(const QString& document, const QString& copyFolder, QPrinter* printer,
                       const QString& pdfPath, QObject* parent, std::function<void(bool)> done) = 0;

    // The engine: the one registered, else the module's (loaded once);
    // null when the module cannot be loaded. User-interface thread only.
    static QXWebEngine* Instance();
    // An engine linked into the program itself (the browser tests').
    static void Register(QXWebEngine* engine);
    // Where the module is looked for (the program's folder by default).
    static void SetModuleFolder(const QString& folder);
};

// The module's entry point, resolved by name.
#define QX_WEBENGINE_ENTRY "QxWebEngineEntry"
