/*
 * Runs a confirmation that accepts itself after a countdown. Showing the dialog resets the step
 * counter and starts a repeating timer. A tick moves the bar, rewrites the seconds left and, at
 * the last step, stops the timer and accepts.
 */
#include "dialogs/CProgressTDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CProgressTDlg::CProgressTDlg(const QString& text, int steps, int secondsPerStep, QWidget* parent)
    : QDialog(parent), m_steps(steps < 0 ? 0 : steps),
      m_secondsPerStep(secondsPerStep < 1 ? 1 : secondsPerStep), m_text(text)
{
    setWindowTitle(QStringLiteral("Quarrydex"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CProgressTDlg::Step);
}

int CProgressTDlg::SecondsLeft() const
{
    // With 10 steps of 2 seconds and m_step at 3, this gives (10 - 3) * 2 = 14.
    return (m_steps - m_step) * m_secondsPerStep;
}

void CProgressTDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_step = m_firstStep;
    m_bar->setRange(0, m_steps);
    m_bar->setValue(m_step);
    UpdateText();
    if (m_step >= m_steps) {
        // No step is left to wait for, so the accept is queued and runs from the event loop after
        // this show event has ended.
        QTimer::singleShot(0, this, &QDialog::accept);
        return;
    }
    m_timer->start(m_secondsPerStep * m_msPerSecond);
}

void CProgressTDlg::Step()
{
    ++m_step;
    m_bar->setValue(m_step);
    UpdateText();
    if (m_step >= m_steps) {
        m_timer->stop();
        accept();
    }
}

void CProgressTDlg::UpdateText()
{
    QString t = m_text;
    t.replace(QStringLiteral("%d"), QString::number(SecondsLeft()));
    m_label->setText(t);
}
