#pragma once
// Questions, dialogs and small window services the core asks of the user
// interface: message boxes, the one-line wait box, the password prompt,
// file dialogs, the download-type choice, the recent-file list and the main
// frame's timers. The GUI installs its implementation; without one the
// headless answers apply (see QXScriptedUiPrompts). Tests script answers.
#include "platform/FrameChannel.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Buttons and flags of the message box.
enum QXMsgButton : int { QX_IDOK = 1, QX_IDCANCEL = 2, QX_IDYES = 6, QX_IDNO = 7 };
enum QXMsgFlags : unsigned {
    QX_MB_OK = 0x0,
    QX_MB_OKCANCEL = 0x1,
    QX_MB_YESNOCANCEL = 0x3,
    QX_MB_YESNO = 0x4,
    QX_MB_ICONERROR = 0x10,
    QX_MB_ICONQUESTION = 0x20,
    QX_MB_ICONWARNING = 0x30,
    QX_MB_ICONINFORMATION = 0x40,
};

// Kinds of the project file dialogs (bits).
constexpr int QX_FILEKIND_PROJECT = 1;
constexpr int QX_FILEKIND_TEMPLATE = 2;

struct QXFileDialogRequest {
    bool save = false;
    std::string title;          // "Open Project File", ...
    std::string filter;         // "Name (*.ext) | *.ext|...|"
    std::string defaultExt;     // without the dot
    std::string initialFolder;
    std::string initialName;
    bool mustExist = false;     // open: the file must exist
    bool overwritePrompt = false;
};

struct QXFileDialogResult {
    std::string path;
    int filterIndex = 1;        // 1-based index of the chosen filter
};

// Main frame timers the document starts and stops.
constexpr int QX_TIMER_AUTOSAVE = 1111;
constexpr int QX_TIMER_UPDATE_CHECK = 1113;
constexpr int QX_TIMER_SCHEDULE = 1100;

class QXUiPrompts {
public:
    virtual ~QXUiPrompts() = default;

    // The program's message box; returns the button pressed.
    virtual int MessageBox(const std::string& text, unsigned flags) = 0;
    // An error box with an error icon.
    void ShowError(const std::string& text) { MessageBox(text, QX_MB_OK | QX_MB_ICONERROR); }

    // The modeless one-line wait box; the returned id closes it again.
    virtual int ShowWaitBox(const std::string& text) = 0;
    virtual void CloseWaitBox(int id) = 0;
    virtual bool IsMainWindowMinimized() = 0;

    // "Enter Password": true and the password on OK, false on Cancel.
    virtual bool AskPassword(std::string& password) = 0;

    // Open or save dialog; false on Cancel.
    virtual bool FileDialog(const QXFileDialogRequest& request, QXFileDialogResult& result) = 0;

    // "Choose the Download Type": offered bits 2, 4, 8, 16 (new is always
    // offered) and the preset; the chosen type, or 0 on Cancel.
    virtual int ChooseDownloadType(int offered, int preset) = 0;

    virtual void AddRecentFile(const std::string& path) = 0;

    // A modeless progress window (the text, a bar of 0..100, "Stop") that a
    // worker drives with WM_QX_PROGRESS_ sends; null when there is none.
    virtual std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text) { return nullptr; }

    // Main frame timers (QX_TIMER_*) and the update-check schedule.
    virtual void StartTimer(int id) = 0;
    virtual void StopTimer(int id) = 0;
    virtual bool IsUpdateCheckDue() = 0;
};

// The installed implementation, else a process-wide headless one (never
// null). The pointer is not owned.
QXUiPrompts& GetUiPrompts();
void InstallUiPrompts(QXUiPrompts* prompts);

class QXScopedUiPrompts {
public:
    explicit QXScopedUiPrompts(QXUiPrompts* prompts);
    ~QXScopedUiPrompts();
    QXScopedUiPrompts(const QXScopedUiPrompts&) = delete;
    QXScopedUiPrompts& operator=(const QXScopedUiPrompts&) = delete;

private:
    QXUiPrompts* saved_;
};

// One call as the scripted implementation saw it.
struct QXPromptCall {
    enum Kind { MessageBox, WaitBox, CloseWaitBox, Password, FileDialog, DownloadType,
                RecentFile, StartTimer, StopTimer };
    Kind kind;
    std::string text;   // box text, wait text, dialog title, recent path
    unsigned flags = 0; // box flags; timer id
};

// Headless answers, with optional scripted ones taken first (thread-safe).
// Unscripted: a message box answers its first button (Yes or OK), dialogs
// and the password prompt answer Cancel, the download type is the preset,
// the main window is not minimised, no update check is due.
class QXScriptedUiPrompts : public QXUiPrompts {
public:
    int MessageBox(const std::string& text, unsigned flags) override;
    int ShowWaitBox(const std::string& text) override;
    void CloseWaitBox(int id) override;
    bool IsMainWindowMinimized() override;
    bool AskPassword(std::string& password) override;
    bool FileDialog(const QXFileDialogRequest& request, QXFileDialogResult& result) override;
    int ChooseDownloadType(int offered, int preset) override;
    void AddRecentFile(const std::string& path) override;
    void StartTimer(int id) override;
    void StopTimer(int id) override;
    bool IsUpdateCheckDue() override;

    // Scripting.
    void PushMessageBoxAnswer(int button);
    void PushPassword(const std::string& password);   // OK with this text
    void PushPasswordCancel();
    void PushFileDialogAnswer(const std::string& path, int filterIndex = 1);
    void PushFileDialogCancel();
    void PushDownloadType(int type);                  // 0 = Cancel
    void SetMinimized(bool minimized);
    void SetUpdateCheckDue(bool due);

    std::vector<QXPromptCall> Calls() const;
    // Texts of the message boxes shown, in order.
    std::vector<std::string> MessageBoxTexts() const;
    std::vector<QXFileDialogRequest> FileDialogRequests() const;
    int OpenWaitBoxes() const;
    std::vector<int> RunningTimers() const;
    void ClearCalls();

private:
    struct FileAnswer { bool ok; QXFileDialogResult result; };
    struct PasswordAnswer { bool ok; std::string text; };

    mutable std::mutex mutex_;
    std::deque<int> boxAnswers_;
    std::deque<PasswordAnswer> passwords_;
    std::deque<FileAnswer> fileAnswers_;
    std::deque<int> typeAnswers_;
    std::vector<QXPromptCall> calls_;
    std::vector<QXFileDialogRequest> fileRequests_;
    std::vector<int> openWaitBoxes_;
    std::vector<int> timers_;
    int nextWaitBox_ = 1;
    bool minimized_ = false;
    bool updateDue_ = false;
};
