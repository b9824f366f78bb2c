#pragma once
// The main view: tabs "Browser" (CBrowserView) and "Download Info" (the
// Download Info view). The status line and the log text are kept here
// unshown for callers that read them back.
// The first show runs the frame's one-time opening step.
#include <QTabWidget>

class QLabel;
class QPlainTextEdit;
class CQXMainFrame;
class CQXDownldInfoView;
class CBrowserView;
class CQXSkinMan;

class CQXTabbedView : public QTabWidget {
    Q_OBJECT
public:
    explicit CQXTabbedView(CQXMainFrame* frame);

    QWidget* GetBrowserPage() const { return m_browser; }
    CBrowserView* GetBrowserView() const { return m_browserView; }
    QWidget* GetDownloadInfoPage() const;
    CQXDownldInfoView* GetDownloadInfoView() const { return m_info; }
    void ActivateBrowserTab() { setCurrentWidget(m_browser); }
    void ActivateDownloadInfoTab() { setCurrentWidget(GetDownloadInfoPage()); }

    // The skin's colours for the Download Info view; with a skin file also
    // the right pane's background and tab text.
    void ApplySkin(const CQXSkinMan& skin);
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
    CBrowserView* m_browserView;
    CQXDownldInfoView* m_info;
    QLabel* m_status;
    QPlainTextEdit* m_log;
    bool m_firstUpdateDone = false;
};
