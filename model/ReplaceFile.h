#pragma once
// Files rewritten whole: a temporary file in the same folder renamed over
// the original, so a file is either fully rewritten or left as it was.
#include <cstdio>
#include <functional>
#include <string>

// Writes a new version of path through a temporary file in the same folder
// and renames it over the original, keeping its times and mode. The writer
// gets the temporary file; false from it leaves the original untouched.
bool ReplaceFileAtomically(const std::string& path, const std::function<bool(std::FILE* out)>& writer);
// The same for writers that write a file by its path (the temporary path).
bool ReplaceFileByPath(const std::string& path, const std::function<bool(const std::string& tmpPath)>& writer);
