/*
 * Shows the progress of work done on other threads, which reach the dialog only through a message
 * channel. Open builds the dialog and returns the channel; step, text and close messages then
 * arrive in HandleMessage on the user-interface thread, and its answer goes back to a sender that
 * waits. Stopping only marks the model, so the dialog stays until the close message hides and
 * deletes it.
 */
#include "dialogs/CProgressDlg.h"

#include "dialogs/QXUiThread.h"
#include "offline/ConvertLinksUi.h"
#include "platform/FrameChannel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace {

// The workers' side of the dialog. Sends run on the user-interface thread;
// once the window is gone they answer 0, so a worker stops.
class QXProgressChannel final : public QXFrameChannel {
public:
    explicit QXProgressChannel(CProgressDlg* dlg) : m_dlg(dlg) {}

    bool Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
              std::unique_ptr<QXFramePayload> payload) override
    {
        // Shared ownership lets the queued lambda be copied and frees the payload once the last
        // copy is gone.
        std::shared_ptr<QXFramePayload> owned(std::move(payload));
        QPointer<CProgressDlg> dlg = m_dlg;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [dlg, msg, wParam, lParam, owned] {
            // Checked on delivery, since the dialog may be deleted while the message waits in the
            // queue; the message is then dropped, although Post has already returned true.
            if (dlg)
                dlg->HandleMessage(msg, wParam, lParam, owned.get());
        }, Qt::QueuedConnection);
        return true;
    }

    std::intptr_t Send(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                       const QXFramePayload* payload) override
    {
        std::intptr_t result = 0;
        // The lambda refers to this call's locals and to the caller's payload, so this relies on
        // QXRunOnUiThread not returning before it has run.
        QXRunOnUiThread([&] {
            if (m_dlg)
                result = m_dlg->HandleMessage(msg, wParam, lParam, payload);
        });
        return result;
    }

private:
    QPointer<CProgressDlg> m_dlg;   // read and cleared on the UI thread only
};

} // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_141"));
    setWindowTitle(QStringLiteral("Quarrydex"));
    setModal(false);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("ctl_1013"));
    m_text->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ctl_1011"));
    m_bar->setTextVisible(false);
    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setObjectName(QStringLiteral("ctl_1016"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_stop);
    row->addStretch();
    layout->addLayout(row);
    // Word wrap would let the label shrink to a narrow column; at 8 pixels a character this keeps
    // 400.
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    connect(m_stop, &QPushButton::clicked, this, &CProgressDlg::OnStop);
    SetRange(0, 100);
}

CProgressDlg::~CProgressDlg() = default;

std::shared_ptr<QXFrameChannel> CProgressDlg::Channel()
{
    // Made on first use and then shared. The channel holds only a weak pointer to the dialog, so
    // workers may keep it longer than the dialog lives.
    if (!m_channel)
        m_channel = std::make_shared<QXProgressChannel>(this);
    return m_channel;
}

void CProgressDlg::SetRange(int lower, int upper)
{
    m_model.SetRange(lower, upper);
    m_bar->setRange(lower, upper);
    m_bar->setValue(lower);
}

void CProgressDlg::SetStep(int step)
{
    m_model.SetStep(step);
}

void CProgressDlg::SetFull()
{
    m_model.SetFull();
    m_bar->setValue(m_model.Pos());
}

void CProgressDlg::ShowAndRepaint()
{
    show();
    raise();
    // Draws at once instead of waiting for the event loop, which may not run again soon if work
    // follows on this thread.
    repaint();
}

void CProgressDlg::UpdateText(const QString& text)
{
    m_text->setText(text);
    m_text->repaint();
}

QString CProgressDlg::Text() const
{
    return m_text->text();
}

void CProgressDlg::OnStop()
{
    m_model.Stop();
    // Nothing closes here; the disabled button shows that the request was taken.
    m_stop->setEnabled(false);
}

void CProgressDlg::reject()
{
    // Escape and the window's close button end up here. The base class is not called, so the
    // dialog stays visible and can still take the worker's remaining messages.
    OnStop();
}

std::intptr_t CProgressDlg::HandleMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                          const QXFramePayload* payload)
{
    switch (msg) {
    case WM_QX_PROGRESS_STEP: {
        const int answer = m_model.Step(static_cast<long long>(wParam), lParam);
        m_bar->setValue(m_model.Pos());
        return answer;
    }
    case WM_QX_PROGRESS_TEXT: {
        // Without a string payload the old text stays and the answer is 0.
        const std::string* s = payload ? payload->As<std::string>() : nullptr;
        if (!s)
            return 0;
        UpdateText(QString::fromStdString(*s));
        return 1;
    }
    case WM_QX_PROGRESS_CLOSE:
        // A repeated close message does nothing. Deletion is left to the event loop because this
        // method is still running on the dialog.
        if (!m_closed) {
            m_closed = true;
            hide();
            deleteLater();
        }
        return 0;
    default:
        return 0;
    }
}

std::shared_ptr<QXFrameChannel> CProgressDlg::Open(QWidget* parent, const QString& text, int lower,
                                                   int upper, bool hidden)
{
    auto* dlg = new CProgressDlg(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->UpdateText(text);
    // An empty or reversed range gets one step: 0 to 0 would make QProgressBar show its busy
    // animation, so it becomes 0 to 1.
    dlg->SetRange(lower, upper > lower ? upper : lower + 1);
    dlg->SetStep(1);
    if (!hidden)
        dlg->ShowAndRepaint();
    // The caller gets no pointer to the dialog and must send the close message, even for a hidden
    // one; otherwise it lives on until its parent deletes it.
    return dlg->Channel();
}
