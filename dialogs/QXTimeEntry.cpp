/*
 * Holds a time both as numbers and as the texts of its fields. SetTime fills the numbers and Show
 * writes the texts from them; typing and stepping change only the texts or the AM/PM flag, until
 * GetTime checks the texts and converts them back to a 24-hour time.
 */
#include "dialogs/QXTimeEntry.h"

#include <cstdio>

int QXTimeEntry::Lowest(Field f) const { return f == kHour && m_twelve ? 1 : 0; }

int QXTimeEntry::Highest(Field f) const {
    if (f == kHour) return m_twelve ? 12 : 23;
    return 59;
}

std::string QXTimeEntry::Format(Field f, int v) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, f == kHour ? "%i" : "%02i", v);
    return buf;
}

// The decimal value at the start of the text; empty reads as 0.
bool QXTimeEntry::Value(const std::string& text, int& v) {
    v = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The cap stops long digit runs before v can overflow.
        if (v > 9999) return false;
    }
    return true;
}

void QXTimeEntry::SetTime(int hour, int minute, int second) {
    m_hour = hour;
    m_minute = minute;
    m_second = second;
    Show();
}

void QXTimeEntry::Show() {
    int h = m_hour;
    if (m_twelve) {
        // Hour 13 shows as 1, and hour 0 as 12.
        if (h > 12) h -= 12;
        else if (h == 0) h = 12;
    }
    m_text[kHour] = Format(kHour, h);
    m_text[kMinute] = Format(kMinute, m_minute);
    m_text[kSecond] = Format(kSecond, m_second);
    m_pm = m_twelve ? m_hour >= 12 : m_hour >= 23;
}

bool QXTimeEntry::GetTime(int& hour, int& minute, int& second) {
    int* stored[3] = {&m_hour, &m_minute, &m_second};
    for (int f = kHour; f <= kSecond; ++f) {
        int v = 0;
        if (!Value(m_text[f], v) || v < Lowest(Field(f)) || v > Highest(Field(f))) return false;
        *stored[f] = v;
    }
    if (m_twelve) {
        // 12 is the exception both ways: 12 PM stays 12, 12 AM becomes 0, and 1 PM becomes 13.
        if (m_pm && m_hour != 12) m_hour += 12;
        else if (!m_pm && m_hour == 12) m_hour = 0;
    }
    hour = m_hour;
    minute = m_minute;
    second = m_second;
    return true;
}

void QXTimeEntry::SetTwelveHour(bool twelve) {
    int h, m, s;
    // The texts must be read under the old form before the flag changes.
    GetTime(h, m, s);
    m_twelve = twelve;
    Show();
}

std::string QXTimeEntry::OnTyped(Field f, const std::string& typed, const std::string& before) {
    int v = 0;
    if (typed.empty() || (Value(typed, v) && v >= Lowest(f) && v <= Highest(f))) {
        m_text[f] = typed;
        return typed;
    }
    // The first rejected text brings back the one before it; the next rejected one falls back to
    // the lowest value.
    if (!m_undoTried) {
        m_undoTried = true;
        m_text[f] = before;
        return before;
    }
    m_undoTried = false;
    m_text[f] = Format(f, Lowest(f));
    return m_text[f];
}

void QXTimeEntry::Step(Field f, bool up) {
    if (f == kAmPm) {
        m_pm = !m_pm;
        return;
    }
    int v = 0;
    Value(m_text[f], v);
    // Steps wrap within the field, 59 up to 0, without carrying into another.
    if (up) v = v + 1 > Highest(f) ? Lowest(f) : v + 1;
    else v = v - 1 < Lowest(f) ? Highest(f) : v - 1;
    m_text[f] = Format(f, v);
}
