#pragma once
// Lexical path normalisation on strings ('/' separators only): the result of
// std::filesystem::path::lexically_normal on POSIX, without building a path.
#include <string>
#include <string_view>

// Repeated slashes become one, "." elements go, "name/.." pairs cancel, ".."
// right after the root goes, a trailing ".." loses its slash, and an empty
// result is ".". The empty path stays empty.
std::string NormalizePathLexically(std::string_view path);

// folder / name as std::filesystem joins them: an absolute name replaces
// folder; otherwise one '/' between them unless folder is empty or ends in one.
std::string JoinPathLexically(std::string_view folder, std::string_view name);
