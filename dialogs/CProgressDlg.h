#pragma once
// The modeless progress window of long jobs on a worker thread: a text, a
// bar and "Stop". Workers drive it only through its channel (Channel()):
// WM_QX_PROGRESS_STEP (answer 0 once Stop was pressed), WM_QX_PROGRESS_TEXT
// and WM_QX_PROGRESS_CLOSE; from another thread each send is served on the
// user-interface thread. Stop only sets the flag; the worker closes it.
#include "dialogs/QXProgressModel.h"
#include "offline/ConvertLinksUi.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QXFrameChannel;
class QXFramePayload;


class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    void SetRange(int lower, int upper);
    void SetStep(int step);
    void SetFull();
    void ShowAndRepaint();
    void UpdateText(const QString& text);
    bool IsStopped() const { return m_model.IsStopped(); }
    int Pos() const { return m_model.Pos(); }
    int Upper() const { return m_model.Upper(); }
    QString Text() const;
    bool IsClosed() const { return m_closed; }

    // The channel workers send to; it outlives the window (sends after the
    // close answer 0).
    std::shared_ptr<QXFrameChannel> Channel();
    // A run's progress window over [lower, upper] with text, shown unless
    // hidden is set (an unattended run still reports its steps); its channel.
    static std::shared_ptr<QXFrameChannel> Open(QWidget* parent, const QString& text, int lower,
                                                int upper, bool hidden);

    // One message on the user-interface thread.
    std::intptr_t HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                const QXFramePayload* payload);
    // The Stop button.
    void OnStop();

protected:
    void reject() override;   // Escape and the close box act as Stop

private:
    QXProgressModel m_model;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    std::shared_ptr<QXFrameChannel> m_channel;
    bool m_closed = false;
};
