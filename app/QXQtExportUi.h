#pragma once
// What an export asks of the window: the Export wizard, the stoppable
// progress dialog, the main window's state while it runs and its errors.
#include "offline/ExportJob.h"

class QXQtExportUi : public QXExportUi {
public:
    bool RunWizard(CQXDoc* doc, QXExportJob& job, bool startNow) override;
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text, int lower, int upper) override;
    void SetMainWindowEnabled(bool enabled) override;
    void SetWaitCursor(bool on) override;
    void ShowError(const std::string& text) override;
};
