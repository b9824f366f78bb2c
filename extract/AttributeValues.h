#pragma once
// Value reading shared by the script and form readers.
#include <string>
#include <string_view>

inline bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
// Every character in [from, to) is a space, CR or LF.
inline bool IsBlankBetween(std::string_view t, size_t from, size_t to) {
    for (size_t i = from; i < to && i < t.size(); ++i)
        if (!IsBlank(t[i]))
            return false;
    return true;
}

// At t[p] a value quoted by '"', '\'' or "&quot;" (any case): start gets its
// first character, close the offset of the closing quote, quoteLen the
// quote's length. False when no quote opens there or none closes it.
bool FindQuotedSpan(std::string_view t, size_t p, size_t& start, size_t& close, size_t& quoteLen);
// A "(" ... ")" inside the value whose inside starts (after blanks) with a
// quoted string: that string is the value ("go('a.htm')" -> "a.htm").
void ApplyParenthesisRule(std::string& value);
// Value of a form attribute from cursor (just after its "="): blanks
// skipped; quoted by '"', "&quot;" or '\'' up to the same quote, else up to
// NUL, blank or '>'. cursor gets the value's start, end the offset after
// its last character.
bool GetFormValueSpan(std::string_view text, size_t& cursor, size_t& end);
