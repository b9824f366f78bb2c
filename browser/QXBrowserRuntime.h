#pragma once
// The browser engine's start-up. Nothing of it starts, nor is its module
// loaded, until a page is needed (the Browser tab shows something, or a
// page is parsed through the document model), so headless runs never load
// it otherwise. Setting QX_NO_BROWSER=1 in the environment keeps it from
// starting.
class QXWebEngine;

class QXBrowserRuntime {
public:
    // Starts the engine once; false when it is switched off or failed.
    static bool Start();
    // The started engine; null when it is switched off or failed.
    static QXWebEngine* Engine();
    static bool IsAvailable();
    // Marks the engine as failed (its helper process would not run).
    static void SetFailed();
};
