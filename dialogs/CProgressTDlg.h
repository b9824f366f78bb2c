#pragma once
// The countdown confirmation: a text whose "%d" shows the seconds left, a
// progress bar, OK and Cancel. It presses OK by itself when the last step
// has passed. exec() gives QDialog::Accepted (OK) or Rejected (Cancel).
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QTimer;

class CProgressTDlg : public QDialog {
    Q_OBJECT
public:
    // text holds "%d" for the seconds left; steps of secondsPerStep each.
    CProgressTDlg(const QString& text, int steps, int secondsPerStep = 1,
                  QWidget* parent = nullptr);

    int m_firstStep = 0;
    int m_steps;
    int m_secondsPerStep;
    // Length of one second in milliseconds (tests shorten it).
    int m_msPerSecond = 1000;

    int SecondsLeft() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Step();
    void UpdateText();

    QString m_text;
    int m_step = 0;
    QLabel* m_label;
    QProgressBar* m_bar;
    QTimer* m_timer;
};
