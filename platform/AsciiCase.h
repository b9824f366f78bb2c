#pragma once
// ASCII case folding for byte strings. Only A-Z and a-z change, so byte
// positions stay valid for UTF-8 text.
#include <string>
#include <string_view>

inline char QxToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char QxToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && QxToLower(a[i]) != QxToLower(b[i]))
            return false;
    return true;
}

inline bool StartsWithNoCase(std::string_view str, std::string_view prefix) {
    return str.size() >= prefix.size() && EqualsNoCase(str.substr(0, prefix.size()), prefix);
}

inline std::string ToLowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = QxToLower(c);
    return r;
}

inline std::string ToUpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = QxToUpper(c);
    return r;
}
