#pragma once
// The open project: settings, contents tree, URL index, run state and locks.
// Members are grouped by concern; each group's functions live in the source
// file named in its heading.
#include "model/QXProjectSettings.h"

#include <mutex>
#include <string>

class CQXDoc {
public:
    CQXDoc();
    ~CQXDoc();
    CQXDoc(const CQXDoc&) = delete;
    CQXDoc& operator=(const CQXDoc&) = delete;

    // ---- Settings record and file-type lists (model/CQXDocSettings.cpp) ----
    QXProjectSettings m_settings;

    // ---- Document state, lifecycle and locks (model/CQXDoc.cpp) ----

    // ---- Frame notifications (model/CQXDocNotify.cpp) ----

    // ---- Contents tree, tree operations, URL index (model/CQXDocTree*.cpp) ----

    // ---- URL forms (model/UrlForms.cpp) ----

    // ---- Filters, next node, project file, download folder (model/CQXDoc*.cpp) ----

    // ---- Local file naming and link mapping (offline/CQXDocLocalNames.cpp) ----
};
