#pragma once
// What the Convert Links command needs of the user interface: the choice of
// files, the progress dialog and the main window's state. The GUI installs
// its implementation; without one the command is answered Cancel.
#include "platform/FrameChannel.h"

#include <memory>
#include <string>

// To the progress dialog. Sent; wParam 0, lParam 0: one step; the answer is
// 0 once Stop was pressed, else 1.
inline constexpr unsigned WM_QX_PROGRESS_STEP = 0x8118;
// Sent; 0, 0: the dialog closes.
inline constexpr unsigned WM_QX_PROGRESS_CLOSE = 0x8119;
// Sent; 0 / the new text (std::string payload): 1, or 0 without a text.
inline constexpr unsigned WM_QX_PROGRESS_TEXT = 0x8126;

class QXConvertLinksUi {
public:
    virtual ~QXConvertLinksUi() = default;
    // "Specify How To Convert Links" with the stored choice preselected:
    // 1 "Convert only New downloaded files (Fast)", 0 "Convert All files
    // (Slow)", -1 Cancel.
    virtual int AskConvertType(int newFilesOnly) = 0;
    // Shows the modeless progress dialog (text, range lower..upper, step 1)
    // and gives its channel; null when there is none.
    virtual std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text, int lower, int upper) = 0;
    // Called on the conversion thread; the GUI forwards to its own thread.
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // A command-line run that asked to end (and shut down) after converting.
    virtual void ExitAfterConversion(bool shutdown) = 0;
    // The conversion thread's last call: nothing of the run follows.
    virtual void ConversionEnded() {}
};

// The installed implementation (a headless one answering Cancel when none).
QXConvertLinksUi& GetConvertLinksUi();
// Installs ui (null: the headless one again); the caller keeps it alive.
void SetConvertLinksUi(QXConvertLinksUi* ui);
