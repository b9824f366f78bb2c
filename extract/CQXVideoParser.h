#pragma once
// Finds the video streams a web page offers: the stream list of a video
// host's embedded player data, else a player-script call and HTML5 video
// tags. Reads the page's HTML text; every search runs on an upper-cased
// copy whose positions match the page's.
#include "extract/QXVideoInfo.h"

#include <string>
#include <string_view>

class CQXVideoParser {
public:
    // 1 when at least one stream was appended (the list is emptied first).
    int FindStreamVideos(const std::string& page, QXVideoInfoList& list);
    // 1 when a player-script video or a video tag gave an entry.
    int FindHtmlVideos(const std::string& page, const std::string& pageUrl, QXVideoInfoList& list);

    // A title from a remote page as a file name: no path separators, "..",
    // control or reserved characters; never empty, "." or "..".
    static std::string SafeFileName(std::string_view title);
    // Only http and https streams are fetched.
    static bool IsFetchable(std::string_view url);

    static std::string UnescapePage(std::string text);
    static std::string UnescapeStreamUrl(std::string text);
    static std::string UnescapeJsonValue(std::string text);
    static std::string StripQuotes(std::string text);
    static std::string CleanVideoUrl(std::string text);
    static std::string DecodeAmpersands(std::string text);
    static void SplitMimeType(const std::string& value, std::string& mime, std::string& codec);
    static void PreferLargestMp4(QXVideoInfoList& list);
    static bool HasVideoUrl(const QXVideoInfoList& list, std::string_view url);
    static bool StartsWith(std::string_view text, std::string_view part);
    static bool EndsWith(std::string_view text, std::string_view part);

private:
    std::string GetJsonValue(std::string_view key, int from, int limit) const;
    std::string GetPageVideoTitle() const;
    bool FindPlayerScriptVideo(QXVideoInfoList& list) const;
    bool ReadVideoSource(int begin, int end, QXVideoInfoList& list) const;
    std::string GetQuotedValue(std::string_view opening, int begin, int end) const;
    void SetPage(std::string page);

    std::string m_page;    // the page in its own case
    std::string m_upper;   // the same, upper-cased
    std::string m_pageUrl;
};
