#pragma once
// The engine's two off-the-record profiles, made when the engine starts
// (QXBrowserRuntime::Start).
class QWebEngineProfile;

class QXEngineProfiles {
public:
    // Makes both once; false without an application object.
    static bool Create();
    // Of the hidden parser pages: no disk storage, no downloads, every
    // permission refused. Null when the engine cannot start.
    static QWebEngineProfile* Parser();
    // Of the Browser view (off the record as well). Local pages may load
    // local files: every page of it needs a request guard that keeps them
    // to the copy folder.
    static QWebEngineProfile* View();
};
