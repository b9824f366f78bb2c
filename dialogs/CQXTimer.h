#pragma once
// The time entry control: hour, minute and second fields, an AM/PM choice
// in the 12-hour form, and up/down buttons that step the field that had the
// focus last (the AM/PM choice when none had). Its logic is QXTimeEntry.
#include "dialogs/QXTimeEntry.h"

#include <QFrame>

class QComboBox;
class QLineEdit;
class QToolButton;

class CQXTimer : public QFrame {
    Q_OBJECT
public:
    explicit CQXTimer(QWidget* parent);

    bool SetTime(int hour, int minute, int second);
    bool GetTime(int& hour, int& minute, int& second);
    // The locale's form when set (12-hour where its time format has AM/PM),
    // else the 24-hour form.
    void SetLocaleFormat(bool useLocale);
    static bool LocaleIsTwelveHour();
    void SetTwelveHourForTest(bool twelve) { m_localeTwelve = twelve; }

    QLineEdit* Edit(int field) const { return m_edit[field]; }
    QComboBox* AmPm() const { return m_ampm; }
    void StepUp() { OnStep(true); }
    void StepDown() { OnStep(false); }
    const QXTimeEntry& Logic() const { return m_logic; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLogic();
    void OnStep(bool up);

    QXTimeEntry m_logic;
    QLineEdit* m_edit[3];
    QComboBox* m_ampm;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lastField = QXTimeEntry::kAmPm;
    bool m_localeTwelve;
    bool m_showing = false;
};
