#pragma once
// Substring searches used by the extractors and the project model.
// Case-insensitive searches fold ASCII letters only, so byte positions
// in the given text stay valid for UTF-8 input.
#include "platform/AsciiCase.h"

#include <string>
#include <string_view>

// Pointer into text at the first case-insensitive occurrence of part, or null.
// A null text counts as empty.
const char* StrStrNoCase(const char* text, const char* part);

// Index of the first case-insensitive occurrence of part at or after start, or -1.
int FindNoCase(std::string_view str, std::string_view part, int start = 0);

// First case-insensitive occurrence of word when it is followed by NUL,
// space, CR, LF, '?' or ';'; a later occurrence is not tried.
const char* FindWordNoCase(const char* text, const char* word);

// text itself when it begins with name followed by NUL, space, CR, LF, '?' or ';'.
const char* IsExtension(const char* text, const char* name);

// Index of the first occurrence of word when it ends the string or is
// followed by NUL, space, CR or LF; otherwise -1.
int FindDelimitedNoCase(std::string_view str, std::string_view word);

// 0 when str begins with word delimited as in FindDelimitedNoCase, else -1.
int StartsWithWordNoCase(std::string_view str, std::string_view word);

// StrStrNoCase with '\' taken as '/' in both texts.
const char* StrStrPathNoCase(const char* text, const char* part);

const char* StrStrExact(const char* text, const char* part);
int FindSubstring(std::string_view str, std::string_view part);
int FindSubstringFrom(std::string_view str, std::string_view part, int start);

// Index of the last occurrence of ch among the first last+1 characters, or -1.
int ReverseFindUpTo(std::string_view str, char ch, int last);

bool ContainsDigit(std::string_view str);

// Text in the local 8-bit encoding as UTF-8. Valid UTF-8 passes unchanged;
// other bytes are read as Windows-1252.
std::string AnsiToUtf8(std::string_view text);
