#pragma once
// User-Agent texts of the project's browser identities 0..10 and the parse
// of such a text back into identity and version (version = browser version
// x 1000).
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int QX_BROWSER_ID_COUNT = 11;
inline constexpr int QX_BROWSER_ID_CUSTOM = 5;
inline constexpr int QX_BROWSER_ID_CHROME = 10;

// Text of the identity, or false (out unchanged) for an identity outside 0..10.
bool BuildUserAgent(int identity, int version, const std::string& custom, std::string& out);
// The same into a terminated buffer, cut to fit; false and buffer untouched
// for an unknown identity.
bool BuildUserAgent(int identity, int version, const std::string& custom, char* buffer,
                    size_t size);
// Identity and version (or the custom text) of a User-Agent text. Fields the
// text says nothing about keep their values.
void ParseUserAgent(std::string_view text, int& identity, int& version, std::string& custom);
