// Scanners that find links without understanding the format: the byte
// scanner of binary files, the PDF scanner and the line scanner of script
// and style text.
#include "extract/CQXJSParser.h"
#include "extract/CQXParser.h"
#include "extract/TextLines.h"
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "extract/LinkReplace.h"
#include "platform/AppServices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Each full chunk of a larger file moves the scan on by 20480 - 1040 = 19440 bytes, so a file of
// 50000 bytes is read from offsets 0, 19440 and 38880.
constexpr size_t kChunk = 20480;
// One more than QX_MAX_LINK_TEXT. An address that starts too late in a chunk to be read at full
// length lies wholly in the part the next chunk repeats. Keep it above that limit when either
// changes.
constexpr size_t kOverlap = 1040;
constexpr size_t kScriptLine = 4159;
constexpr size_t kBraceLine = 41599;

// The order of the groups matters: it numbers the patterns, and through them sets the order in
// which a chunk's names are offered.
constexpr int kBinaryGroups[] = {QX_FT_HTML, QX_FT_IMAGE, QX_FT_AUDIO, QX_FT_VIDEO, QX_FT_SCRIPT, QX_FT_DOCUMENT};

// Links of one file without repeats (the hand-back would find the node of
// a repeat and make nothing new), bounded in number.
class FileLinks {
public:
    explicit FileLinks(QXLinkList& links) : links_(links) {}
    // Taken by value because IsLinkCandidate may shorten the text. The limit counts what the list
    // already held when this object was made, too.
    void Offer(std::string candidate) {
        if (links_.size() >= QX_MAX_FILE_LINKS || !IsLinkCandidate(candidate))
            return;
        // Compared after IsLinkCandidate, so two strings shortened to the same address count as
        // one. The set keeps its own copy, which leaves the candidate free to be moved into the
        // list.
        if (seen_.insert(candidate).second)
            links_.push_back(std::move(candidate));
    }

private:
    QXLinkList& links_;
    std::unordered_set<std::string> seen_;
};

// The "." + extension patterns of the enabled extensions, lower and upper
// case, numbered in the order the scan reports them.
class ExtensionPatterns {
public:
    // Without a document there are no patterns; FindAll then reports nothing and the binary scan
    // finds absolute addresses only.
    explicit ExtensionPatterns(const CQXDoc* doc) {
        if (!doc)
            return;
        int order = 0;
        for (int group : kBinaryGroups) {
            const CQXCustomArray* list = doc->GetSettings().GetFileTypeList(group);
            if (!list)
                continue;
            for (int i = 0; i < list->GetSize(); ++i) {
                const QXFileTypeEntry* e = GetFileTypeEntry(*list, i);
                if (!e || !e->enabled || !e->extension[0])
                    continue;
                std::string lower = ".", upper = ".";
                for (const char* p = e->extension; *p; ++p) {
                    lower.push_back(QxLower(*p));
                    upper.push_back(QxUpper(*p));
                }
                // Each enabled extension takes two numbers, lower case first: if jpg is the third
                // one enabled, order is 2 and ".jpg" gets 4, ".JPG" gets 5. Mixed case such as
                // ".Jpg" is not matched.
                Add(lower, order * 2);
                Add(upper, order * 2 + 1);
                ++order;
            }
        }
    }
    bool Empty() const { return map_.empty(); }

    // The length includes the dot, so dot + len is the offset just past the extension.
    struct Hit {
        int order;
        size_t dot;
        size_t len;
    };
    // Every pattern occurrence in the buffer, in the scan's order.
    void FindAll(const char* buf, size_t n, std::vector<Hit>& hits) const {
        hits.clear();
        for (const char* p = static_cast<const char*>(std::memchr(buf, '.', n)); p;
             p = static_cast<const char*>(std::memchr(p + 1, '.', n - size_t(p + 1 - buf)))) {
            const size_t dot = size_t(p - buf);
            for (size_t len : lengths_) {
                // A pattern cut off by the end of the buffer is not compared; the bytes after n
                // are not part of the chunk.
                if (len > n - dot)
                    continue;
                auto it = map_.find(std::string(p, len));
                if (it != map_.end())
                    for (int order : it->second)
                        hits.push_back({order, dot, len});
            }
            if (dot + 1 >= n)
                break;
        }
        // Dots were visited in ascending order and the sort is stable, so hits of one pattern stay
        // in file order while the patterns follow their numbers.
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.order < b.order; });
    }

private:
    static char QxLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
    static char QxUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
    void Add(const std::string& pattern, int order) {
        // One pattern may carry several numbers: an extension listed in two groups, or one of
        // digits only, whose lower and upper forms are equal. The repeated hits end in FileLinks,
        // which keeps one.
        map_[pattern].push_back(order);
        if (std::find(lengths_.begin(), lengths_.end(), pattern.size()) == lengths_.end())
            lengths_.push_back(pattern.size());
    }
    std::unordered_map<std::string, std::vector<int>> map_;
    std::vector<size_t> lengths_;
};

// Takes an unsigned char because isalnum is undefined for the negative values a plain char can
// have. The blank, colon and both slashes let a whole path or address be walked over.
bool IsNameChar(unsigned char c) {
    return std::isalnum(c) || c == ' ' || c == '.' || c == '/' || c == ':' || c == '\\' || c == '_';
}

// Reads the next chunk into buf (zero-filled); 0 at the end.
size_t ReadChunk(std::FILE* file, std::vector<char>& buf) {
    std::fill(buf.begin(), buf.end(), '\0');
    return std::fread(buf.data(), 1, buf.size(), file);
}

// After a full chunk of a file larger than one chunk, step back so that
// the next chunk starts with the last bytes of this one.
void StepBackForOverlap(std::FILE* file, size_t n, std::uint64_t fileSize) {
    // Only a full chunk steps back. The last, shorter read does not, so the following read returns
    // 0 and the scan ends; stepping back there would repeat the tail for ever. The offset is made
    // signed before it is negated.
    if (n == kChunk && n > kOverlap && fileSize > kChunk)
        std::fseek(file, -static_cast<long>(kOverlap), SEEK_CUR);
}

void Throttle(CQXDoc* doc, long chunk) {
    if (doc && chunk % 50 == 0)
        doc->ThrottleBySpeed();
}

// Goes through the chunk once per spelling, so the links come grouped by spelling, not in file
// order.
void FindAbsoluteAddresses(const char* buf, size_t n, FileLinks& out) {
    for (std::string_view pattern : {"http://", "HTTP://", "https://", "HTTPS://"}) {
        const std::string_view hay(buf, n);
        // The search goes on right after the pattern, not after the address, so an address held
        // inside another one, as in a query, is offered as well.
        for (size_t at = hay.find(pattern); at != std::string_view::npos; at = hay.find(pattern, at + pattern.size())) {
            if (at == 0)
                continue;
            size_t e = at;
            // Bounds the address by the chunk's end and by the longest link text, whichever comes
            // first.
            const size_t limit = std::min(n, at + QX_MAX_LINK_TEXT);
            while (e < limit && buf[e] != '\0' && buf[e] != ' ' && buf[e] != '\'' && buf[e] != '"' && buf[e] != ')')
                ++e;
            out.Offer(std::string(buf + at, e - at));
        }
    }
}

} // namespace

// Appends to links without emptying it. The result tells only whether there was a file: true also
// when nothing was found.
bool CQXParser::ScanBinaryForUrls(FILE* file, std::string&, CQXDocNode*, CQXDoc* doc, QXLinkList& links) {
    if (!file)
        return false;
    CQXDoc* d = doc ? doc : GetCurrentDoc();
    const ExtensionPatterns patterns(d);
    const std::uint64_t size = GetStreamLength(file);
    std::rewind(file);
    std::vector<char> buf(kChunk);
    std::vector<ExtensionPatterns::Hit> hits;
    // Lives for the whole file, not for one chunk, since the overlap makes the same names turn up
    // in two chunks.
    FileLinks out(links);
    for (long chunk = 0;; ++chunk) {
        const size_t n = ReadChunk(file, buf);
        if (n == 0)
            break;
        patterns.FindAll(buf.data(), n, hits);
        for (const auto& h : hits) {
            size_t s = h.dot;
            // Stops the walk back after QX_MAX_LINK_TEXT bytes, or at the start of the buffer when
            // the dot lies nearer than that.
            const size_t floor = h.dot > QX_MAX_LINK_TEXT ? h.dot - QX_MAX_LINK_TEXT : 0;
            // Walks back from the dot to the first byte that cannot belong to a name: a zero byte
            // followed by "img/a.gif" gives "img/a.gif".
            while (s > floor && IsNameChar(static_cast<unsigned char>(buf[s - 1])))
                --s;
            out.Offer(std::string(buf.data() + s, h.dot + h.len - s));
        }
        FindAbsoluteAddresses(buf.data(), n, out);
        Throttle(d, chunk);
        StepBackForOverlap(file, n, size);
    }
    return true;
}

// The result of the scan is not passed on: this returns 1 even without a file, and the hand-back
// then gets an empty list.
int CQXParser::AddBinaryFileLinks(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc) {
    QXLinkList links;
    ScanBinaryForUrls(file, base, node, doc, links);
    AddFoundLinks(links, base, 0, node, doc, false, nullptr);
    return 1;
}

// Uses the document as given, with no fall-back to the open one; it serves only the throttle here.
bool CQXParser::ScanPdfForUrls(FILE* file, CQXDoc* doc, QXLinkList& links) {
    if (!file)
        return false;
    const std::uint64_t size = GetStreamLength(file);
    std::rewind(file);
    std::vector<char> buf(kChunk);
    FileLinks out(links);
    bool pdf = false;
    for (long chunk = 0;; ++chunk) {
        const size_t n = ReadChunk(file, buf);
        if (n == 0)
            break;
        // Decided on the first chunk and kept for the later ones, which do not start with the
        // mark. Without the mark no link is collected, yet the result is true.
        if (chunk == 0)
            pdf = n > 4 && std::memcmp(buf.data(), "%PDF", 4) == 0;
        if (pdf) {
            const std::string_view hay(buf.data(), n);
            for (std::string_view open : {"obj(", "OBJ(", "/uri(", "/URI("}) {
                size_t close = 0;
                for (size_t at = hay.find(open); at != std::string_view::npos; at = hay.find(open, at + open.size())) {
                    const size_t s = at + open.size();
                    // The last ")" found is kept while it still lies at or after the value's
                    // start, so a run of openings does not search the same bytes again. With ")"
                    // at 130, values starting at 105 and 115 both end there, after one search.
                    if (close != std::string_view::npos && close < s)
                        close = hay.find(')', s);
                    // No ")" is left in this chunk, so no later opening of this kind can be closed
                    // in it either.
                    if (close == std::string_view::npos)
                        break;
                    // A longer value is dropped, not cut.
                    if (close - s <= QX_MAX_LINK_TEXT)
                        out.Offer(std::string(hay.substr(s, close - s)));
                }
            }
        }
        Throttle(doc, chunk);
        StepBackForOverlap(file, n, size);
    }
    return true;
}

bool CQXParser::ScanPdfFile(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc) {
    QXLinkList links;
    const bool ok = ScanPdfForUrls(file, doc, links);
    AddFoundLinks(links, base, 0, node, doc, false, nullptr);
    return ok;
}

// Empties links first, unlike the binary and PDF scans. Any exception ends the scan with 0, and
// links found before it stay in the list.
int CQXParser::ScanScriptFile(FILE* file, std::string&, CQXDocNode*, CQXDoc* doc, QXLinkList& links, bool rewrite,
                              std::string* out) {
    links.clear();
    if (out)
        out->clear();
    if (!file)
        return 0;
    try {
        // Made once for the file, so all lines share one set of variables.
        QXScriptVariables vars;
        std::string line;
        for (long count = 0; ReadTextLine(file, line, kScriptLine); ++count) {
            // Copied before the joining calls below change the line, so that out holds the text as
            // it was read.
            if (rewrite && out)
                out->append(line);
            JoinLinesInsideTags(line);
            // Must come before the pointer is taken: a change to the line could leave it dangling.
            JoinLineInsideTag(line);
            // The readers take NUL-terminated text.
            const char* text = line.c_str();
            ParseQuotEntityLinks(text, links);
            ParseSingleQuotedLinks(text, links);
            ParseCssUrls(text, links);
            ParseMenuScriptLinks(std::string_view(text), links);
            ParseMenuAttributes(std::string_view(text), links, vars);
            if (doc && count % 50 == 0)
                doc->ThrottleBySpeed();
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

int CQXParser::AddScriptFileLinks(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc, bool rewrite,
                                  std::string* out) {
    QXLinkList links;
    ScanScriptFile(file, base, node, doc, links, rewrite, out);
    // Runs whatever the scan returned, so links collected before a failure are still handed back.
    AddFoundLinks(links, base, 0, node, doc, rewrite, out);
    return 1;
}

bool CQXParser::FileHasBraces(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string line;
    bool found = false;
    // Reads at most 1000 pieces and stops at the first "{"; a brace further down is not seen. A
    // file that cannot be opened counts as having none.
    for (int i = 0; i < 1000 && !found && ReadTextLine(f, line, kBraceLine); ++i)
        found = line.find('{') != std::string::npos;
    std::fclose(f);
    return found;
}
