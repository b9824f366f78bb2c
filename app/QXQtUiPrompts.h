#pragma once
// The program's answers to the core's questions: Qt message boxes and
// dialogs on the user-interface thread (a worker waits for the answer),
// the frame's timers and the recent project list. In an unattended run
// (started with "-E" or "-SHUT") nothing waits for a user: a message goes
// to standard error and gets the headless answer.
#include "platform/UiPrompts.h"

#include <QPointer>

#include <functional>
#include <map>

class CQXInfoDlg;

class QXQtUiPrompts : public QXScriptedUiPrompts {
public:
    int MessageBox(const std::string& text, unsigned flags) override;
    int ShowWaitBox(const std::string& text) override;
    void CloseWaitBox(int id) override;
    bool IsMainWindowMinimized() override;
    bool AskPassword(std::string& password) override;
    int ChooseDownloadType(int offered, int preset) override;
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text) override;
    bool FileDialog(const QXFileDialogRequest& request, QXFileDialogResult& result) override;
    void AddRecentFile(const std::string& path) override;
    void StartTimer(int id) override;
    bool IsUpdateCheckDue() override;
    void StopTimer(int id) override;

private:
    bool Interactive() const;
    // Runs f on the user-interface thread and waits for it.
    static void OnUiThread(const std::function<void()>& f);

    std::map<int, QPointer<CQXInfoDlg>> m_waitBoxes;   // UI thread only
};
