#pragma once
// What the Convert Links command asks of the window: the choice of files
// (an unattended run keeps the stored choice), the main window's state
// during the run, and the end of a command-line conversion. The progress
// dialog comes with the dialogs; until then the run shows no progress.
#include "offline/ConvertLinksUi.h"

class QXQtConvertLinksUi : public QXConvertLinksUi {
public:
    int AskConvertType(int newFilesOnly) override;
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text, int lower, int upper) override;
    void SetMainWindowEnabled(bool enabled) override;
    void SetWaitCursor(bool on) override;
    void ExitAfterConversion(bool shutdown) override;
};
