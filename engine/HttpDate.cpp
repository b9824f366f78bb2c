/*
 * Turns the text of an HTTP date into seconds since the epoch. ParseHttpDate first tries a strict
 * parser for the fixed 29-character GMT form and hands other text to curl_getdate.
 */
#include "engine/HttpDate.h"

#include <curl/curl.h>

#include <cstring>

namespace {

// Returns -1 if one of the n characters is not a digit, so signs and blanks are refused; the range
// checks in ParseFixedDate then reject it.
int Digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

int MonthIndex(const char* p) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int m = 0; m < 12; ++m)
        if (std::memcmp(kMonths + 3 * m, p, 3) == 0) return m;
    return -1;
}

bool IsDayName(const char* p) {
    static const char kDays[] = "MonTueWedThuFriSatSun";
    for (int d = 0; d < 7; ++d)
        if (std::memcmp(kDays + 3 * d, p, 3) == 0) return true;
    return false;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "Sun, 06 Nov 1994 08:49:37 GMT"; false when the text has another form.
bool ParseFixedDate(const std::string& s, std::time_t& out) {
    // The fixed length makes the offsets below valid.
    if (s.size() != 29) return false;
    const char* p = s.c_str();
    if (!IsDayName(p) || p[3] != ',' || p[4] != ' ' || p[7] != ' ' || p[11] != ' ' || p[16] != ' ' ||
        p[19] != ':' || p[22] != ':' || std::memcmp(p + 25, " GMT", 4) != 0)
        return false;
    const int day = Digits(p + 5, 2), month = MonthIndex(p + 8), year = Digits(p + 12, 4);
    const int hour = Digits(p + 17, 2), minute = Digits(p + 20, 2), second = Digits(p + 23, 2);
    static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first because it indexes kDaysIn. The comparison adds 1 for February of
    // a leap year, so 29 Feb 2000 passes and 29 Feb 1900 does not.
    if (month < 0 || year < 1970 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || day < 1 || day > kDaysIn[month] + (month == 1 && IsLeap(year)))
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC; mktime would shift them by the local zone.
    out = ::timegm(&tm);
    return out != static_cast<std::time_t>(-1);
}

}  // namespace

std::time_t ParseHttpDate(const std::string& text) {
    std::time_t when = 0;
    if (ParseFixedDate(text, when)) return when;
    // Gives -1 when curl cannot read the text either.
    return curl_getdate(text.c_str(), nullptr);
}
