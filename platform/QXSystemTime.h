#pragma once
// Calendar time record with the layout of a 16-byte system time: eight
// 16-bit fields. Server dates (Last-Modified) and schedule entries use it.
#include <cstdint>

struct QXSystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};
static_assert(sizeof(QXSystemTime) == 16, "QXSystemTime must stay 16 bytes");
