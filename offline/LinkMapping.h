#pragma once
// Free helpers of the link and path mapping. The mapping itself is made of
// CQXDoc members (GetUrlFolder, ConvertLinkToLocal, CountFolderLevels, ...)
// in offline/CQXDocLinkMapping.cpp; the stored forms of the project file are
// in model/StoredForms.h.
#include <string>
#include <string_view>

// Level value of a URL on another server: this minus the separators of its
// folder path; every value at or below it marks an off-site URL.
inline constexpr int QX_LEVEL_OTHER_SERVER = -1073741824;

// The local path of a "file://" URL; false (out untouched) for other URLs.
bool FileUrlToPath(std::string_view url, std::string& out);

// An "http://", "https://" or "ftp://" address.
bool IsOnlineAddress(std::string_view text);

// An online address as a link's text: the characters that would end or
// break the value it stands in (blank, quotes, angle brackets) are written
// as %-escapes, as a browser sends them.
std::string OnlineLinkText(std::string_view url);

// The text of a link that leads online: the page's own text when it names
// the address already (with character references such as "&amp;", or
// escapes of its bytes from 0x80), else OnlineLinkText(url), with those
// bytes escaped too when the page's text holds escapes.
std::string OnlineLinkText(std::string_view pageText, std::string_view url);
