#pragma once
// The forms in which the project file stores node URLs (relative to the
// project's base URL) and local paths (relative to the project file's
// folder), and their inverses.
#include <string>
#include <string_view>

std::string MakeStoredUrl(std::string_view url, std::string_view baseUrl);
std::string ResolveStoredUrl(std::string_view stored, std::string_view baseUrl);
// folder ends in '/' or names the folder; both absolute.
std::string MakeRelativePath(std::string_view path, std::string_view folder);
void MakeRelativePath(std::string_view path, std::string_view folder, std::string& out);
// The result is lexically normal ('.' and '..' resolved); never climbs
// above '/'.
std::string MakeAbsolutePath(std::string_view stored, std::string_view folder);
