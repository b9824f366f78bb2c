#pragma once
// Dates of HTTP headers (Last-Modified, Date).
#include <ctime>
#include <string>

// Seconds since 1970 of an HTTP date; the fixed form of today's servers
// ("Sun, 06 Nov 1994 08:49:37 GMT") is read directly, every other form by
// libcurl. -1 when the text is no date.
std::time_t ParseHttpDate(const std::string& text);
