#pragma once
// Line reading of text files in pieces of bounded length, as the script
// scanner and the playlist reader need it. NUL bytes are kept.
#include <cstdio>
#include <string>

// Reads up to max bytes, stopping after a '\n' (kept). False at the end of
// the file with nothing read.
inline bool ReadTextLine(std::FILE* file, std::string& line, size_t max) {
    line.clear();
    int c = 0;
    while (line.size() < max && (c = getc_unlocked(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}
