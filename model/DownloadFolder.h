#pragma once
// Path macros of the download-folder setting: "[%d]" becomes the local date
// as MMDDYY and "[%t]" the local time as HH_MM_SS.
#include <ctime>
#include <string>
#include <string_view>

std::string ExpandPathMacros(std::string_view folder);
// The same for a given moment (tests).
std::string ExpandPathMacrosAt(std::string_view folder, std::time_t when);
// Lexically normal absolute form of a local path ('.' and '..' resolved,
// repeated '/' folded); empty for a relative path.
std::string NormalizeLocalPath(std::string_view path);
// True when path lies inside folder (both absolute; compared after
// NormalizeLocalPath and, where they exist, with symbolic links resolved).
bool IsPathInsideFolder(const std::string& path, const std::string& folder);
