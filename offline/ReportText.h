#pragma once
// Texts of the download log and report: sizes, file-type names, times and
// the escaping of remote text put into the report's HTML.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// "1023 bytes", "1.5 KB", ... "unknown" for 0 with noSize; "%d%%" with percent.
std::string FormatByteSize(std::uint64_t value, bool noSize = false, bool percent = false);
// Name of a file-type group bit ("HTML", "Image", ...); empty for others.
std::string GetFileTypeGroupName(int group);
// Time text from broken-down local time; month 1..12 (out of range: -1 parts).
std::string FormatDateTimeParts(int year, int month, int day, int hour, int minute, int second,
                                bool withSeconds, bool twelveHour);
// Whether the user's locale writes times on a 12-hour clock.
bool LocaleUsesTwelveHourClock();
// Text safe inside HTML elements and attribute values.
std::string EscapeHtml(std::string_view text);
// A user-interface format filled in order: "%s" and "%d" take the next
// argument, "%%" is '%'; nothing else is interpreted.
std::string FillUiFormat(std::string_view format, std::initializer_list<std::string_view> args);
