#pragma once
// The main view: tabs "Browser" and "Download Info". Both pages are plain
// placeholders until the browser view and the Download Info view exist;
// the Download Info page shows the status line and the log text meanwhile.
// The first show runs the frame's one-time opening step.
#include <QTabWidget>

class QLabel;
class QPlainTextEdit;
class CQXMainFrame;

class CQXTabbedView : public QTabWidget {
    Q_OBJECT
public:
    explicit CQXTabbedView(CQXMainFrame* frame);

    QWidget* GetBrowserPage() const { return m_browser; }
    QWidget* GetDownloadInfoPage() const { return m_info; }
    void ActivateBrowserTab() { setCurrentWidget(m_browser); }
    void ActivateDownloadInfoTab() { setCurrentWidget(m_info); }

    // Tab labels again after a language change.
    void RetitleTabs();
    void SetStatusText(const QString& text);
    void AppendLogText(const QString& text);
    void ClearLogText();
    QString GetLogText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CQXMainFrame* m_frame;
    QWidget* m_browser;
    QWidget* m_info;
    QLabel* m_status;
    QPlainTextEdit* m_log;
    bool m_firstUpdateDone = false;
};
