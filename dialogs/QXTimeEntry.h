#pragma once
// The time entry control's logic without widgets: the stored time (hour,
// minute, second), its text in the three fields and the AM/PM choice, the
// check of a typed field (an out-of-range value is undone once, then the
// field is reset), stepping up and down with wrap-around, and the switch
// between the 12-hour and the 24-hour form.
#include <string>

class QXTimeEntry {
public:
    enum Field { kHour = 0, kMinute = 1, kSecond = 2, kAmPm = 3 };

    explicit QXTimeEntry(bool twelveHour = false) : m_twelve(twelveHour) {}

    // Stores and shows the time.
    void SetTime(int hour, int minute, int second);
    // Reads the fields back; false at the first bad one (those before it are
    // taken), the outputs then unchanged.
    bool GetTime(int& hour, int& minute, int& second);
    // Keeps what was typed, then shows it in the other form.
    void SetTwelveHour(bool twelve);
    bool IsTwelveHour() const { return m_twelve; }

    const std::string& Text(Field f) const { return m_text[f]; }
    bool IsPm() const { return m_pm; }
    void SetPm(bool pm) { m_pm = pm; }

    // A field's text changed by typing. Returns the text the field shows:
    // the typed one when it is empty or within the limits; else the text
    // before (first bad value) or the lowest value (the next one).
    std::string OnTyped(Field f, const std::string& typed, const std::string& before);
    // A step of the up-down with the focus in the field (AM/PM: toggles).
    void Step(Field f, bool up);

    int Lowest(Field f) const;
    int Highest(Field f) const;

private:
    void Show();
    std::string Format(Field f, int v) const;
    static bool Value(const std::string& text, int& v);

    bool m_twelve;
    int m_hour = 0, m_minute = 0, m_second = 0;
    std::string m_text[3];
    bool m_pm = false;
    bool m_undoTried = false;
};
