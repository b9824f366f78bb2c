/*
 * Finds videos in a page by plain text search, without an HTML or JSON parser, and fills a list
 * with address, type, codec, size and file name. FindStreamVideos reads script data in which
 * quotes are escaped, while FindHtmlVideos reads a player script call and then the video elements.
 * Both store the page through SetPage first, because the const helpers search m_upper and cut
 * their results from m_page. Search patterns for m_upper must therefore be written in upper case.
 * Both entry points clear the list and return 1 when it ends up holding something, otherwise 0.
 */
#include "extract/CQXVideoParser.h"

#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/UrlForms.h"
#include "platform/AsciiCase.h"

#include <cstdlib>
#include <utility>

namespace {

// Backslash and quote: the form a quote takes in JSON that sits inside a script string, so it
// delimits keys and values there.
constexpr std::string_view kEscQuote = "\\\"";
constexpr std::string_view kStreamMarker = "GOOGLEVIDEO.COM/VIDEOPLAYBACK";
constexpr std::string_view kDefaultTitle = "qx_video.mp4";
// Counted in bytes, not characters, and includes the extension.
constexpr std::size_t kMaxFileName = 200;

// Resumes behind the inserted text, so a replacement is never replaced again in the same pass:
// "&amp;amp;" becomes "&amp;" and not "&". The text in from must not be empty, or the loop would
// never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// The pairs run one after another over the whole text, so a later pair also sees what earlier ones
// produced; their order is part of the result.
void ApplyAll(std::string& text, std::initializer_list<std::pair<std::string_view, std::string_view>> pairs)
{
    for (const auto& [from, to] : pairs)
        ReplaceAll(text, from, to);
}

// A negative start gives -1, so the result of a failed search can be passed on as the next start.
int Find(const std::string& upper, std::string_view part, int from)
{
    if (from < 0)
        return -1;
    return FindSubstringFrom(upper, part, from);
}

// The next tag of this name: the name followed by white space, or by '>'
// when endMayClose (a video tag without attributes still holds sources).
int FindTag(const std::string& upper, std::string_view name, int from, bool endMayClose)
{
    for (int at = Find(upper, name, from); at >= 0; at = Find(upper, name, at + 1)) {
        const std::size_t next = static_cast<std::size_t>(at) + name.size();
        // The name ends the text, so no character follows that could confirm the tag, and no later
        // match is possible either.
        if (next >= upper.size())
            return -1;
        const char c = upper[next];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || (endMayClose && c == '>'))
            return at;
    }
    return -1;
}

// "scheme:" before any separator: an address of its own, never relative.
bool HasScheme(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

// The end is exclusive. A failed search (-1) on either side, or a reversed range, gives an empty
// string instead of an exception from substr.
std::string Slice(const std::string& text, int begin, int end)
{
    if (begin < 0 || end <= begin)
        return {};
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string Trimmed(std::string text)
{
    TrimString(text);
    return text;
}

} // namespace

bool CQXVideoParser::StartsWith(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && text.substr(0, part.size()) == part;
}

bool CQXVideoParser::EndsWith(std::string_view text, std::string_view part)
{
    return text.size() >= part.size() && text.substr(text.size() - part.size()) == part;
}

// Runs on the whole page before the search, since an address written with "\/" or "%2F" would not
// match kStreamMarker. It leaves escaped quotes alone, because the later steps use them as
// delimiters.
std::string CQXVideoParser::UnescapePage(std::string text)
{
    ApplyAll(text, {{"\\/", "/"}, {"\\\\U0026", "&"}, {"%3D", "="}, {"%3A", ":"}, {"%2C", ","}, {"%2F", "/"}});
    return text;
}

// Applied to one address already cut out of the page, so it can decode more than UnescapePage:
// "%3F", "%26" and the lower-case hex forms as well.
std::string CQXVideoParser::UnescapeStreamUrl(std::string text)
{
    ApplyAll(text, {{"\\/", "/"}, {"\\\\U0026", "&"}, {"%3D", "="}, {"%3A", ":"}, {"%2C", ","},
                    {"%2F", "/"}, {"%3F", "?"}, {"\\\\u0026", "&"}, {"%3d", "="}, {"%3a", ":"},
                    {"%2c", ","}, {"%2f", "/"}, {"%3f", "?"}, {"%26", "&"}});
    return text;
}

// Removes one escaped quote at each end, then resolves one level of escaping. Double backslashes
// come last: three backslashes and a quote first become two backslashes and a quote, then one
// backslash and a quote, which SplitMimeType strips from the codec.
std::string CQXVideoParser::UnescapeJsonValue(std::string text)
{
    if (StartsWith(text, kEscQuote))
        text.erase(0, kEscQuote.size());
    if (EndsWith(text, kEscQuote))
        text.erase(text.size() - kEscQuote.size());
    ApplyAll(text, {{"\\/", "/"}, {kEscQuote, "\""}, {"\\\\", "\\"}});
    return text;
}

// Removes one pair only, and only if both ends carry the same quote; a lone quote character stays
// as it is.
std::string CQXVideoParser::StripQuotes(std::string text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

std::string CQXVideoParser::DecodeAmpersands(std::string text)
{
    ReplaceAll(text, "&amp;", "&");
    return text;
}

// Also accepts the CSS form: "url('a.mp4')" gives "a.mp4". Without a closing parenthesis
// everything after "url(" is taken, which matters when the caller has already cut the text at that
// parenthesis.
std::string CQXVideoParser::CleanVideoUrl(std::string text)
{
    text = DecodeAmpersands(std::move(text));
    const int open = FindNoCase(text, "url(");
    if (open < 0)
        return text;
    const std::size_t from = static_cast<std::size_t>(open) + 4;
    const std::size_t close = text.find(')', from);
    return StripQuotes(text.substr(from, close == std::string::npos ? std::string::npos : close - from));
}

void CQXVideoParser::SplitMimeType(const std::string& value, std::string& mime, std::string& codec)
{
    const int a = FindNoCase(value, "; codec");
    const int b = FindNoCase(value, ";codec");
    if (a < 0 && b < 0) {
        mime = value;
        codec.clear();
        return;
    }
    // A form that is absent is -1, so the larger value is the one that was found.
    const int cut = a > b ? a : b;
    mime = Trimmed(value.substr(0, static_cast<std::size_t>(cut)));
    const std::size_t eq = value.find('=');
    codec = eq == std::string::npos ? value.substr(static_cast<std::size_t>(cut)) : value.substr(eq + 1);
    // Escaped quotes and every backslash left from the script string go.
    ApplyAll(codec, {{kEscQuote, ""}, {"\\", ""}});
}

// Ignores case, so addresses that differ only in case count as one video.
bool CQXVideoParser::HasVideoUrl(const QXVideoInfoList& list, std::string_view url)
{
    for (const QXVideoInfo& v : list)
        if (EqualsNoCase(v.url, url))
            return true;
    return false;
}

// Moves one entry to the front and keeps the order of the rest. With 640x360 at index 0 and
// 1280x720 at index 2, both MP4, the latter becomes the first.
void CQXVideoParser::PreferLargestMp4(QXVideoInfoList& list)
{
    int best = -1;
    int width = 0, height = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QXVideoInfo& v = list[i];
        if (FindNoCase(v.mimeType, "video/mp4") < 0)
            continue;
        // Both sides must grow, so of equal sizes the earlier entry wins, and an entry whose size
        // could not be read (0) is never chosen.
        if (v.width > width && v.height > height) {
            best = static_cast<int>(i);
            width = v.width;
            height = v.height;
        }
    }
    // Index 0 is already in front, and -1 means that no MP4 with a known size exists.
    if (best > 0) {
        QXVideoInfo chosen = std::move(list[static_cast<std::size_t>(best)]);
        list.erase(list.begin() + best);
        list.insert(list.begin(), std::move(chosen));
    }
}

// Turns page text into a single file name: control characters, path separators and the other
// characters Windows forbids are dropped, not replaced. The result is never empty, which
// FindStreamVideos relies on to look the title up once.
std::string CQXVideoParser::SafeFileName(std::string_view title)
{
    std::string out;
    for (const char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            continue;
        if (std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos)
            continue;
        out += c;
    }
    while (out.find("..") != std::string::npos)
        ReplaceAll(out, "..", "");
    TrimString(out);
    // A name of dots or blanks only is no name; a leading dot hides the file.
    while (!out.empty() && (out.front() == '.' || out.front() == ' '))
        out.erase(0, 1);
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    if (out.size() > kMaxFileName) {
        // Keeps an extension of at most 8 bytes, dot included: a 250-byte name ending in ".mp4"
        // keeps 196 bytes plus these 4. A longer tail after the last dot is treated as part of the
        // name.
        const std::size_t dot = out.rfind('.');
        const std::string ext = dot != std::string::npos && out.size() - dot <= 8 ? out.substr(dot) : "";
        std::size_t keep = kMaxFileName - ext.size();
        // Never cut inside a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80)
            --keep;
        out = out.substr(0, keep) + ext;
    }
    return out.empty() ? std::string(kDefaultTitle) : out;
}

// The length tests refuse a bare scheme with nothing behind it.
bool CQXVideoParser::IsFetchable(std::string_view url)
{
    return (StartsWithNoCase(url, "http://") && url.size() > 7) ||
           (StartsWithNoCase(url, "https://") && url.size() > 8);
}

// Upper-casing ASCII letters keeps every byte offset, so a position found in m_upper is valid in
// m_page. The two must always be set together.
void CQXVideoParser::SetPage(std::string page)
{
    m_page = std::move(page);
    m_upper = ToUpperAscii(m_page);
}

// Reads the value after the first key at or behind from; a negative limit means no limit. A key or
// colon beyond the limit gives an empty string, so a field missing from one object is not taken
// from the next.
std::string CQXVideoParser::GetJsonValue(std::string_view key, int from, int limit) const
{
    const int k = Find(m_upper, key, from);
    if (k < 0 || (limit >= 0 && k > limit))
        return {};
    const int colon = Find(m_upper, ":", k + static_cast<int>(key.size()));
    if (colon < 0 || (limit >= 0 && colon > limit))
        return {};
    const int start = colon + 1;
    int end = -1;
    // A quoted value ends at an escaped quote plus comma, so commas inside it, as in a codec list,
    // do not cut it. A number ends at the next comma.
    if (std::string_view(m_page).substr(static_cast<std::size_t>(start)).starts_with(kEscQuote))
        end = Find(m_upper, "\\\",", start + static_cast<int>(kEscQuote.size()));
    else
        end = Find(m_upper, ",", start);
    // The last field of an object has no comma of its own, so the value then runs up to the limit.
    if (end < 0 || (limit >= 0 && end > limit))
        end = limit >= 0 ? limit : static_cast<int>(m_page.size()) - 1;
    return UnescapeJsonValue(Slice(m_page, start, end));
}

// Prefers the title inside the video details object, then the HTML title element, then the default
// name.
std::string CQXVideoParser::GetPageVideoTitle() const
{
    const int details = Find(m_upper, "\"VIDEODETAILS\"", 0);
    if (details >= 0) {
        const int objectEnd = Find(m_upper, "}", details);
        const int key = Find(m_upper, "\"TITLE\"", details);
        if (key >= 0) {
            const int open = Find(m_upper, "\"", key + 7);
            const int close = open >= 0 ? Find(m_upper, "\"", open + 1) : -1;
            // The search for the key is not bounded, so this check rejects a title that lies
            // behind the object's first closing brace.
            if (open >= 0 && close > open && (objectEnd < 0 || open < objectEnd)) {
                const std::string title = Slice(m_page, open + 1, close);
                if (!title.empty())
                    return SafeFileName(title + ".mp4");
            }
        }
    }
    const int open = Find(m_upper, "<TITLE>", 0);
    const int close = open >= 0 ? Find(m_upper, "</TITLE>", open + 7) : -1;
    if (close >= 0) {
        std::string title = Slice(m_page, open + 7, close);
        // Drops what follows the first separator, often the site's name: "My clip - Site" becomes
        // "My clip.mp4".
        const std::size_t dash = title.find(" - ");
        if (dash != std::string::npos)
            title.erase(dash);
        ApplyAll(title, {{"!", ""}, {"@", ""}});
        TrimString(title);
        if (!title.empty())
            return SafeFileName(title + ".mp4");
    }
    return std::string(kDefaultTitle);
}

int CQXVideoParser::FindStreamVideos(const std::string& page, QXVideoInfoList& list)
{
    list.clear();
    SetPage(UnescapePage(page));
    std::string title;
    int pos = 0;
    for (;;) {
        const int marker = Find(m_upper, kStreamMarker, pos);
        if (marker < 0)
            break;
        // The marker lies in the middle of the address, so its beginning is searched backwards.
        const std::size_t s = m_upper.rfind("HTTPS://", static_cast<std::size_t>(marker));
        if (s == std::string::npos)
            break;
        const int start = static_cast<int>(s);
        const int objectEnd = Find(m_upper, "},", start);
        const int end = Find(m_upper, kEscQuote, marker);
        // Without a closing quote inside the same object the bounds are unreliable; the scan stops
        // and keeps the videos found so far.
        if (end < 0 || objectEnd < 0 || objectEnd < end)
            break;
        const std::string url = UnescapeStreamUrl(Slice(m_page, start, end));
        if (!HasVideoUrl(list, url)) {
            QXVideoInfo v;
            v.url = url;
            SplitMimeType(GetJsonValue("\\\"MIMETYPE\\\"", end, objectEnd), v.mimeType, v.codec);
            v.width = std::atoi(GetJsonValue("\\\"WIDTH\\\"", end, objectEnd).c_str());
            v.height = std::atoi(GetJsonValue("\\\"HEIGHT\\\"", end, objectEnd).c_str());
            if (title.empty())
                title = GetPageVideoTitle();
            v.title = title;
            list.push_back(std::move(v));
        }
        // Continues behind the object, so each object yields at most one video, and the position
        // always moves past the marker.
        pos = objectEnd + 2;
    }
    PreferLargestMp4(list);
    return list.empty() ? 0 : 1;
}

// The opening includes the attribute name, the equals sign and the quote, so only double-quoted
// values are found. The value must both start and close within the range, or the result is empty.
std::string CQXVideoParser::GetQuotedValue(std::string_view opening, int begin, int end) const
{
    const int at = Find(m_upper, opening, begin);
    if (at < 0 || at >= end)
        return {};
    const int from = at + static_cast<int>(opening.size());
    const int close = Find(m_upper, "\"", from);
    if (close < 0 || close > end)
        return {};
    return Slice(m_page, from, close);
}

bool CQXVideoParser::FindPlayerScriptVideo(QXVideoInfoList& list) const
{
    constexpr std::string_view kUrlCall = ".SETVIDEOURLHIGH(";
    constexpr std::string_view kTitleCall = ".SETVIDEOTITLE(";
    const int call = Find(m_upper, kUrlCall, 0);
    if (call < 0)
        return false;
    const int from = call + static_cast<int>(kUrlCall.size());
    // Ends at the first parenthesis, so an argument of the form "url(...)" arrives without its own
    // closing one; CleanVideoUrl copes with that.
    const int close = Find(m_upper, ")", from);
    const std::string raw = close < 0 ? std::string() : Slice(m_page, from, close);
    if (raw.empty())
        return false;
    QXVideoInfo v;
    v.url = CleanVideoUrl(StripQuotes(Trimmed(raw)));
    v.mimeType = "video/mp4";
    v.title = std::string(kDefaultTitle);
    const int t = Find(m_upper, kTitleCall, 0);
    if (t >= 0) {
        const int tf = t + static_cast<int>(kTitleCall.size());
        const int tc = Find(m_upper, ")", tf);
        const std::string name = StripQuotes(Trimmed(Slice(m_page, tf, tc)));
        if (tc >= 0 && !name.empty())
            v.title = SafeFileName(name + ".mp4");
    }
    list.push_back(std::move(v));
    return true;
}

// The range is either one source tag or a whole video element; the first src value in it is used.
// False means nothing was appended, which lets FindHtmlVideos try the wider range.
bool CQXVideoParser::ReadVideoSource(int begin, int end, QXVideoInfoList& list) const
{
    std::string url = GetQuotedValue("SRC=\"", begin, end);
    if (url.empty())
        return false;
    url = CleanVideoUrl(StripQuotes(url));
    if (url.empty())
        return false;
    // Relative addresses are resolved only when the page's address is known; if resolving yields
    // nothing, the address stays as found.
    if (!m_pageUrl.empty() && !HasScheme(url)) {
        std::string absolute;
        bool rootRelative = false;
        MakeAbsoluteUrl(url, absolute, CQXDoc::GetUrlFolder(m_pageUrl), m_pageUrl, rootRelative);
        if (!absolute.empty())
            url = absolute;
    }
    QXVideoInfo v;
    v.url = url;
    v.mimeType = GetQuotedValue("TYPE=\"", begin, end);
    if (v.mimeType.empty())
        v.mimeType = "video/mp4";
    const std::size_t slash = url.rfind('/');
    // An address ending in a slash leaves an empty name, for which SafeFileName supplies the
    // default.
    v.title = SafeFileName(slash == std::string::npos ? url : url.substr(slash + 1));
    list.push_back(std::move(v));
    return true;
}

int CQXVideoParser::FindHtmlVideos(const std::string& page, const std::string& pageUrl, QXVideoInfoList& list)
{
    list.clear();
    SetPage(page);
    m_pageUrl = pageUrl;
    // Runs before the elements, so a video set by the player script comes first in the list.
    FindPlayerScriptVideo(list);
    int pos = 0;
    for (;;) {
        const int open = FindTag(m_upper, "<VIDEO", pos, true);
        const int close = open >= 0 ? Find(m_upper, "</VIDEO>", open) : -1;
        // An element without an end tag has no usable range, so the scan ends there.
        if (close < 0)
            break;
        bool any = false;
        for (int s = FindTag(m_upper, "<SOURCE", open, false); s >= 0 && s < close;
             s = FindTag(m_upper, "<SOURCE", s + 1, false)) {
            const int gt = Find(m_upper, ">", s);
            if (gt < 0)
                break;
            // The call stands first on purpose: with the operands swapped, short-circuiting would
            // skip every source after the first success.
            any = ReadVideoSource(s, gt, list) || any;
        }
        // No source tag gave an address, so the src of the video tag itself is tried.
        if (!any)
            ReadVideoSource(open, close, list);
        pos = close + 8;
    }
    return list.empty() ? 0 : 1;
}
