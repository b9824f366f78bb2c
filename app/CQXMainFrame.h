#pragma once
// The main window. It is the frame channel of the core: WM_QX_ messages
// arrive as Qt events (posted) or direct calls (sent; from another thread a
// blocking queued call that this thread serves) and are handled here on the
// user-interface thread. Panes, bars and the ribbon come later and hang
// off this window; until then the tabbed view shows status and log text.
#include "platform/FrameChannel.h"

#include <QMainWindow>
#include <QTimer>

#include <map>

class CQXTabbedView;

class CQXMainFrame : public QMainWindow, public QXFrameChannel {
    Q_OBJECT
public:
    CQXMainFrame();
    ~CQXMainFrame() override;

    using QXFrameChannel::Post;
    using QXFrameChannel::Send;
    bool Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
              std::unique_ptr<QXFramePayload> payload) override;
    std::intptr_t Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                       const QXFramePayload* payload) override;

    CQXTabbedView* GetTabbedView() const { return m_view; }
    void SetStatusText(const QString& text);

    // One-time opening step (from the view's first update).
    void OnViewInitialUpdate();
    // The contents tree of an opened project is filled: start-up actions.
    int OnTreeFilled();
    // Commands.
    void OnStartDownload();
    void OnConvertLinks();
    bool OnCommand(int id);

    // Main frame timers (QX_TIMER_* ids); the auto-save period comes from
    // the options.
    void StartFrameTimer(int id, int ms);
    void StopFrameTimer(int id);
    bool IsFrameTimerRunning(int id) const;

    // Handles one message on the user-interface thread.
    std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                const QXFramePayload* payload);

    // Last project state reported (WM_QX_PROJECT_STATUS), 0 before any.
    int GetLastProjectState() const { return m_lastProjectState; }
    int GetRunsEnded() const { return m_runsEnded; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnFrameTimer(int id);

    CQXTabbedView* m_view;
    std::map<int, QTimer*> m_timers;
    bool m_openingStepPending = true;
    bool m_firstTreeFill = true;
    int m_lastProjectState = 0;
    int m_runsEnded = 0;
    bool m_echoLog = false;   // stdout shows the log of this run only
};
