#pragma once
// The browser engine's start-up and shut-down. Nothing of it starts until
// a page is needed (the Browser tab shows something, or a page is parsed
// through the document model), so headless runs never load it otherwise.
// Setting QX_NO_BROWSER=1 in the environment keeps it from starting.
class QWebEngineProfile;

class QXBrowserRuntime {
public:
    // Starts the engine once; false when it is switched off or failed.
    static bool Start();
    static bool IsAvailable();
    // Marks the engine as failed (its helper process would not run).
    static void SetFailed();
    // Off-the-record profile of the hidden parser pages: no disk storage,
    // no downloads, every permission refused.
    static QWebEngineProfile* ParserProfile();
    // Profile of the Browser view (off the record as well). Local pages may
    // load local files: every page of it needs a request guard that keeps
    // them to the copy folder.
    static QWebEngineProfile* ViewProfile();
};
