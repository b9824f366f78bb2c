#pragma once
// What an export asks of the window: the Export wizard, the stoppable
// progress dialog, the main window's state while it runs and its errors.
#include "offline/ExportJob.h"

#include <mutex>
#include <string>

class QWidget;

class QXQtExportUi : public QXExportUi {
public:
    // The file or folder an export of the wizard's job writes.
    static std::string ExportedPath(const CQXDoc* doc, const QXExportJob& job);
    // "The project was exported to: <path>" with a button that opens its folder.
    static void ShowExported(const std::string& path, QWidget* parent);

    bool RunWizard(CQXDoc* doc, QXExportJob& job, bool startNow) override;
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text, int lower, int upper) override;
    void SetMainWindowEnabled(bool enabled) override;
    void SetWaitCursor(bool on) override;
    void ShowError(const std::string& text) override;
    void ExportEnded(int result) override;

private:
    std::mutex m_lock;
    std::string m_wizardTarget;   // the wizard's export until it ends
};
