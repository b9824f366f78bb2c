#pragma once
// The suffixes of a text sorted by their first bytes, so that every place
// where a pattern occurs is found in O(m log n) however many patterns are
// looked up. Built in O(n log n) by doubling the compared prefix, also on
// repetitive text.
#include <cstddef>
#include <string_view>
#include <vector>

class SuffixIndex {
public:
    // The text must outlive the index. Patterns up to longest bytes can be
    // looked up; sorting stops once that many bytes are compared.
    SuffixIndex(std::string_view text, size_t longest);
    // Every start of pattern in the text, ascending; none for an empty
    // pattern or one longer than the index allows.
    std::vector<size_t> Occurrences(std::string_view pattern) const;

private:
    std::string_view m_text;
    size_t m_longest;
    std::vector<size_t> m_suffixes;   // suffix starts in ascending order of the suffixes
};
