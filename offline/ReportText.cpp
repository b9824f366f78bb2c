/*
 * Turns sizes, dates, file type groups and message formats into display text, and escapes text for
 * HTML. Units, month names and other words come from the UI strings by number. The functions are
 * independent; only the clock style is remembered between calls.
 */
#include "offline/ReportText.h"

#include "platform/AppServices.h"

#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>

std::string FormatByteSize(std::uint64_t value, bool noSize, bool percent) {
    if (noSize && value == 0)
        return LoadUiString(55494);
    char buf[64];
    if (percent) {
        std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(static_cast<std::uint32_t>(value)));
        return buf;
    }
    double v = static_cast<double>(value);
    int divisions = 0;
    // 1536 becomes 1.5 after one division and takes string 55486. Three divisions are the limit,
    // so larger values just grow: 5 * 1024^4 shows as 5120.0.
    while (v >= 1024.0 && divisions < 3) {
        v /= 1024.0;
        ++divisions;
    }
    if (divisions == 0)
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
    else
        std::snprintf(buf, sizeof buf, "%.1f", v);
    return std::string(buf) + " " + LoadUiString(55485 + divisions);
}

// Expects exactly one listed value; 4 or a sum such as 3 gives an empty string.
std::string GetFileTypeGroupName(int group) {
    switch (group) {
    case 1: return LoadUiString(65032);
    case 2: return LoadUiString(65033);
    case 8: return LoadUiString(65034);
    case 16: return LoadUiString(65035);
    case 32: return LoadUiString(65039);
    case 64: return LoadUiString(65038);
    case 128: return LoadUiString(65040);
    case 256: return LoadUiString(65037);
    default: return std::string();
    }
}

std::string FormatDateTimeParts(int year, int month, int day, int hour, int minute, int second, bool withSeconds,
                                bool twelveHour) {
    char clock[64];
    if (twelveHour) {
        const bool pm = hour >= 12;
        // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
        int h = hour % 12;
        if (h == 0)
            h = 12;
        const std::string ampm = LoadUiString(pm ? 65027 : 65026);
        if (withSeconds)
            std::snprintf(clock, sizeof clock, "%d:%02d:%02d %s", h, minute, second, ampm.c_str());
        else
            std::snprintf(clock, sizeof clock, "%d:%02d %s", h, minute, ampm.c_str());
    } else if (withSeconds) {
        std::snprintf(clock, sizeof clock, "%d:%02d:%02d", hour, minute, second);
    } else {
        std::snprintf(clock, sizeof clock, "%d:%02d", hour, minute);
    }
    // The twelve names have consecutive numbers; a month outside 1 to 12 takes the first one.
    const std::string monthName = LoadUiString(65000 + ((month >= 1 && month <= 12) ? month - 1 : 0));
    char out[160];
    std::snprintf(out, sizeof out, "%s, %s %d, %d", clock, monthName.c_str(), day, year);
    return out;
}

bool LocaleUsesTwelveHourClock() {
    // Worked out on the first call, so a later change of the environment has no effect. The
    // separate locale object leaves the process locale untouched.
    static const bool twelve = [] {
        locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (!loc)
            return false;
        // Copied because the returned text belongs to loc, which is freed next.
        const std::string fmt = ::nl_langinfo_l(T_FMT, loc);
        ::freelocale(loc);
        return fmt.find("%p") != std::string::npos || fmt.find("%r") != std::string::npos ||
               fmt.find("%I") != std::string::npos || fmt.find("%l") != std::string::npos;
    }();
    return twelve;
}

// One pass over the input, so the ampersands of inserted references are not escaped again. Both
// quote characters are covered for use in attribute values.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// %s and %d alike take the next text: "%d of %s, 5%%" with "3" and "x" gives "3 of x, 5%". A
// placeholder without an argument vanishes, surplus arguments are ignored, and other '%' signs
// stay.
std::string FillUiFormat(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto it = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                if (it != args.end())
                    out += *it++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
