#pragma once
// What the Convert Links command asks of the window: the choice of files
// (an unattended run keeps the stored choice), the stoppable progress
// dialog, the main window's state during the run, and the end of a
// command-line conversion. The frame knows while a conversion runs, so
// closing waits for it (serving its sends) instead of joining it.
#include "offline/ConvertLinksUi.h"

class QXQtConvertLinksUi : public QXConvertLinksUi {
public:
    int AskConvertType(int newFilesOnly) override;
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text, int lower, int upper) override;
    void SetMainWindowEnabled(bool enabled) override;
    void SetWaitCursor(bool on) override;
    void ExitAfterConversion(bool shutdown) override;
    void ConversionEnded() override;
};
