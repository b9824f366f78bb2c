#pragma once
// The first place of each of several patterns in one text. A long text is
// walked once for all of them, so the cost does not grow with the number
// of patterns times the text's length.
#include <cstddef>
#include <string_view>
#include <vector>

// For each pattern, its first start in text as text.find(pattern) gives it
// (npos when absent; 0 for an empty pattern).
std::vector<size_t> FindFirstOfEach(std::string_view text, const std::vector<std::string_view>& patterns);
