// The HTML tag scanner: tag table, tag search, tag ends, the line loop over
// a saved page and the nested pass inside A, TH, TD and FORM tags.
#include "extract/ByteScan.h"
#include "extract/CQXParser.h"
#include "extract/QXPageCharset.h"
#include "model/StringSearch.h"
#include "extract/TextFinder.h"
#include "platform/BriefLock.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr size_t npos = std::string_view::npos;
// A line of the file is read in pieces of at most this many bytes.
constexpr size_t kLineMax = 41599;
constexpr int kMaxRescans = 1000;
constexpr int kMaxNestDepth = 100;

const QXTagEntry kTagTable[QX_TAG_COUNT] = {
    {"<TITLE>", "</TITLE>", 0, &CQXParser::ParseTitleTag},
    {"<FRAME", ">", 1, &CQXParser::ParseFrameTag},
    {"<IFRAME", ">", 1, &CQXParser::ParseFrameTag},
    {"<BODY", ">", 1, &CQXParser::ParseBodyTag},
    {"<A", ">", 1, &CQXParser::ParseAnchorTag},
    {"<IMG", ">", 1, &CQXParser::ParseImgTag},
    {"<APPLET", "/APPLET>", 1, &CQXParser::ParseAppletTag},
    {"<BGSOUND", ">", 1, &CQXParser::ParseBgsoundTag},
    {"<AREA", ">", 1, &CQXParser::ParseAreaTag},
    {"<OBJECT", "/OBJECT>", 1, &CQXParser::ParseObjectTag},
    {"<EMBED", ">", 1, &CQXParser::ParseEmbedTag},
    {"<SCRIPT", "/SCRIPT>", 1, &CQXParser::ParseScriptTag},
    {"<META", ">", 1, &CQXParser::ParseMetaTag},
    {"<FORM", "/FORM>", 1, &CQXParser::ParseFormTag},
    {"<INPUT", ">", 1, &CQXParser::ParseInputTag},
    {"<SELECT", "/SELECT>", 1, &CQXParser::ParseSelectTag},
    {"<!--", "-->", 0, &CQXParser::ParseCommentTag},
    {"<LINK", ">", 1, &CQXParser::ParseLinkTag},
    {"<TABLE", ">", 1, &CQXParser::ParseTableTag},
    {"<TH", ">", 1, &CQXParser::ParseThTag},
    {"<TD", ">", 1, &CQXParser::ParseTdTag},
    {"<BASE", ">", 1, &CQXParser::ParseBaseTag},
    {"<STYLE", "/STYLE>", 1, &CQXParser::ParseStyleTag},
    {"URL(", ")", 0, &CQXParser::ParseCssUrl},
    {"<DIV", ">", 1, &CQXParser::ParseDivTag},
    {"<AUDIO", ">", 1, &CQXParser::ParseAudioTag},
    {"<VIDEO", ">", 1, &CQXParser::ParseVideoTag},
    {"<SOURCE", ">", 1, &CQXParser::ParseSourceTag},
    {"<TRACK", ">", 1, &CQXParser::ParseTrackTag},
    {"<IMAGE", ">", 1, &CQXParser::ParseSvgRefTag},
    {"<USE", ">", 1, &CQXParser::ParseSvgRefTag},
};

// Patterns searched through a TextFinder: the comment marks, every close
// text and every close text less its final '>'.
enum : size_t { kPatCommentOpen = 0, kPatCommentClose = 1, kPatGt = 2, kPatScriptEnd = 20, kPatCount = 21 };

struct TagInfo {
    std::string_view open;
    std::string_view close;
    std::string_view closeShort; // close less its '>'; empty when not retried
    size_t closeId;
    size_t shortId;
};

struct Tables {
    TagInfo info[QX_TAG_COUNT + 1]; // the last one is the ">" search of other indices
    std::string_view patterns[kPatCount];
    size_t patternCount = 0;
    // Entries whose open text begins with '<' and the given second letter.
    signed char byLetter[256][6];
    // Per second and third byte: bit k set when entry byLetter[second][k]
    // may match, i.e. its open text has that third byte (any case) or only
    // two bytes. twoByteOnly: the same when the text ends after the letter.
    unsigned char bySecondThird[256][256];
    unsigned char twoByteOnly[256];

    size_t PatternId(std::string_view p) {
        for (size_t i = 0; i < patternCount; ++i)
            if (patterns[i] == p)
                return i;
        patterns[patternCount] = p;
        return patternCount++;
    }

    Tables() {
        PatternId("<!--");
        PatternId("-->");
        PatternId(">");
        std::memset(byLetter, -1, sizeof byLetter);
        for (int i = 0; i <= QX_TAG_COUNT; ++i) {
            const char* open = i < QX_TAG_COUNT ? kTagTable[i].openText : "";
            const char* close = i < QX_TAG_COUNT ? kTagTable[i].closeText : ">";
            TagInfo& t = info[i];
            t.open = open;
            t.close = close;
            t.closeId = PatternId(t.close);
            if (t.close != ">" && t.close.back() == '>') {
                t.closeShort = t.close.substr(0, t.close.size() - 1);
                t.shortId = PatternId(t.closeShort);
            } else {
                t.shortId = 0;
            }
            if (i < QX_TAG_COUNT && open[0] == '<') {
                unsigned char c = static_cast<unsigned char>(open[1]);
                for (auto* lc : {&byLetter[c][0], &byLetter[static_cast<unsigned char>(QxToLower(char(c)))][0]}) {
                    int k = 0;
                    while (lc[k] >= 0)
                        ++k;
                    lc[k] = static_cast<signed char>(i);
                }
            }
        }
        for (int second = 0; second < 256; ++second) {
            twoByteOnly[second] = 0;
            for (int third = 0; third < 256; ++third) {
                unsigned char mask = 0;
                for (int k = 0; k < 6 && byLetter[second][k] >= 0; ++k) {
                    const std::string_view open = info[byLetter[second][k]].open;
                    if (open.size() == 2 || QxToUpper(char(third)) == open[2])
                        mask = static_cast<unsigned char>(mask | (1u << k));
                }
                bySecondThird[second][third] = mask;
            }
            for (int k = 0; k < 6 && byLetter[second][k] >= 0; ++k)
                if (info[byLetter[second][k]].open.size() == 2)
                    twoByteOnly[second] = static_cast<unsigned char>(twoByteOnly[second] | (1u << k));
        }
    }
};

// Built before main from the constant table above; no guard on each use.
const Tables kTables;

const Tables& T() { return kTables; }

using Finder = TextFinder<kPatCount>;

bool IsDelimiter(char c, bool acceptGt) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || (acceptGt && c == '>');
}

const char* FindTagOpen(const char* p, const char* e) {
    const void* lt = std::memchr(p, '<', size_t(e - p));
    return lt ? static_cast<const char*>(lt) : e;
}

// Earliest table match in text at or after from (positions are in text).
size_t FindNextTagFrom(std::string_view text, size_t from, int& index) {
    const Tables& tb = T();
    bool seen[QX_TAG_COUNT] = {};
    bool urlDead = false;
    const size_t n = text.size();
    const char* s = text.data();
    for (size_t q = from; q < n; ++q) {
        // Only '<' and, until a "url(" was refused, the '(' of one can start a match.
        q = size_t((urlDead ? FindTagOpen(s + q, s + n) : qxscan::FindEitherByte(s + q, s + n, '<', '(')) - s);
        if (q >= n)
            break;
        if (s[q] == '(') {
            // "url(" holds no '<': one that starts at or after from comes
            // before any tag not yet passed.
            if (q >= from + 3 && QxToUpper(s[q - 3]) == 'U' && QxToUpper(s[q - 2]) == 'R' &&
                QxToUpper(s[q - 1]) == 'L') {
                const size_t url = q - 3;
                const char prev = url > from ? s[url - 1] : ' ';
                if (prev == ' ' || prev == '\t' || prev == '\n' || prev == '\r' || prev == '=' || prev == '(') {
                    index = QX_TAG_CSSURL;
                    return url;
                }
                urlDead = true;
            }
            continue;
        }
        if (q + 1 >= n)
            break;
        const unsigned char second = static_cast<unsigned char>(s[q + 1]);
        const signed char* list = tb.byLetter[second];
        int best = -1;
        // '<' and the letter match already; most misses show at the third byte.
        for (unsigned mask = q + 2 < n ? tb.bySecondThird[second][static_cast<unsigned char>(s[q + 2])]
                                       : tb.twoByteOnly[second];
             mask; mask &= mask - 1) {
            const int e = list[std::countr_zero(mask)];
            const std::string_view open = tb.info[e].open;
            if (!MatchesUpperAt(text, q, open))
                continue;
            if (!kTagTable[e].nameDelimited) {
                if (best < 0 || e < best)
                    best = e;
                continue;
            }
            const size_t after = q + open.size();
            const char next = after < n ? s[after] : '\0';
            if (IsDelimiter(next, !seen[e])) {
                if (best < 0 || e < best)
                    best = e;
            } else {
                seen[e] = true;
            }
        }
        if (best >= 0) {
            index = best;
            return q;
        }
    }
    index = -1;
    return npos;
}

bool OnlyBlanksAfter(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\r' && text[i] != '\n')
            return false;
    return true;
}

// The '>' that ends the tag opened at start, past a '>' inside a quoted
// attribute value: a browser reads title="a > b" as one value. A quote that
// is not closed in the text leaves the first '>' after the last value that is.
size_t GtOutsideQuotes(Finder& f, size_t start, size_t gt) {
    const std::string_view s = f.text();
    // Most tags end with a quoted value (href="x">, src="y"/>): a quote
    // before the '>' that follows no '=' closes that value.
    size_t last = gt;
    if (last > start && s[last - 1] == '/')
        --last;
    if (last > start + 1 && (s[last - 1] == '"' || s[last - 1] == '\'')) {
        size_t k = last - 1;
        while (k > start && (s[k - 1] == ' ' || s[k - 1] == '\t' || s[k - 1] == '\r'))
            --k;
        if (k > start && s[k - 1] != '=')
            return gt;
    }
    size_t pos = start;
    while (pos < gt) {
        const char* q = qxscan::FindEitherByte(s.data() + pos, s.data() + gt, '"', '\'');
        if (q == s.data() + gt)
            return gt;
        const size_t open = size_t(q - s.data());
        // A value's quote follows its '=' and blanks; any other is text.
        size_t k = open;
        while (k > start && (s[k - 1] == ' ' || s[k - 1] == '\t' || s[k - 1] == '\r'))
            --k;
        if (k == start || s[k - 1] != '=') {
            pos = open + 1;
            continue;
        }
        const size_t close = s.find(*q, open + 1);
        if (close == npos)
            return gt;
        if (close > gt) {
            const size_t next = f.Find(kPatGt, ">", close + 1);
            if (next == npos)
                return gt;
            gt = next;
        }
        pos = close + 1;
    }
    return gt;
}

// Start of the close text of entry index for a tag starting at start
// (atTagStart: start is the tag's '<', and its line is the text).
size_t FindTagEndIn(Finder& f, size_t start, int index, bool atTagStart = false) {
    const Tables& tb = T();
    const TagInfo& t = tb.info[(index < 0 || index >= QX_TAG_COUNT) ? QX_TAG_COUNT : index];
    const size_t c = f.Find(kPatCommentOpen, "<!--", start);
    if (c != npos && f.Find(kPatCommentClose, "-->", start) == npos) {
        const size_t r = f.Find(t.closeId, t.close, start);
        return (r != npos && r + t.close.size() <= c) ? r : npos;
    }
    const size_t r = f.Find(t.closeId, t.close, start);
    // Tags whose end is their first '>' after the name (not comments, not "url(").
    if (r != npos && atTagStart && t.closeId == kPatGt && t.open[0] == '<' && index != QX_TAG_TITLE &&
        index != QX_TAG_COMMENT)
        return GtOutsideQuotes(f, start + t.open.size(), r);
    if (r != npos || t.closeShort.empty())
        return r;
    const size_t s = f.Find(t.shortId, t.closeShort, start);
    if (s != npos && OnlyBlanksAfter(f.text(), s + t.closeShort.size()))
        return s;
    return npos;
}

bool HasNestedPass(int index) {
    return index == QX_TAG_A || index == QX_TAG_TH || index == QX_TAG_TD || index == QX_TAG_FORM;
}

// Reads a file, or bytes held in memory, in line pieces the way the scanner
// wants them. Every byte is handed out, NUL bytes too. A piece read from
// memory is a view of it; one read from a file lives until the next call.
class LineReader {
public:
    explicit LineReader(FILE* f) : f_(f), buf_(std::make_unique_for_overwrite<char[]>(kBufSize)) {}
    explicit LineReader(std::string_view bytes) : bytes_(bytes), inMemory_(true) {}

    // Offset of the next piece.
    uint64_t Offset() const { return inMemory_ ? at_ : offset_ - carry_.size(); }

    bool Seek(uint64_t off) {
        if (inMemory_) {
            if (off > bytes_.size())
                return false;
            at_ = size_t(off);
            return true;
        }
        if (std::fseek(f_, long(off), SEEK_SET) != 0)
            return false;
        pos_ = len_ = 0;
        offset_ = off;
        eof_ = false;
        carry_.clear();
        return true;
    }

    // Next piece: up to LF (kept) or kLineMax bytes. False at the end.
    bool Next(std::string_view& piece) {
        if (inMemory_)
            return NextInMemory(piece);
        line_.swap(carry_);
        carry_.clear();
        bool ended = false;
        while (line_.size() < kLineMax && Fill()) {
            const size_t room = std::min(len_ - pos_, kLineMax - line_.size());
            const char* b = buf_.get() + pos_;
            const char* lf = static_cast<const char*>(std::memchr(b, '\n', room));
            const size_t k = lf ? size_t(lf - b) + 1 : room;
            line_.append(b, k);
            pos_ += k;
            offset_ += k;
            if (lf) {
                ended = true;
                break;
            }
        }
        if (line_.empty())
            return false;
        if (!ended && line_.size() >= kLineMax) {
            const size_t cut = OpenTextCut(line_);
            carry_.assign(line_, cut, std::string::npos);
            line_.resize(cut);
        }
        piece = line_;
        return true;
    }

private:
    bool NextInMemory(std::string_view& piece) {
        if (at_ >= bytes_.size())
            return false;
        const size_t room = std::min(bytes_.size() - at_, kLineMax);
        const char* b = bytes_.data() + at_;
        const char* lf = static_cast<const char*>(std::memchr(b, '\n', room));
        piece = std::string_view(b, lf ? size_t(lf - b) + 1 : room);
        if (!lf && piece.size() >= kLineMax)
            piece = piece.substr(0, OpenTextCut(piece));
        at_ += piece.size();
        return true;
    }

    // A piece cut inside the open text of a tag (or just after it, before
    // the character that shows where its name ends) ends before that tail,
    // so the next piece holds the tag whole. The length the piece keeps.
    static size_t OpenTextCut(std::string_view line) {
        constexpr size_t kLongestOpen = 9; // "<BGSOUND" and its delimiter
        const size_t from = line.size() > kLongestOpen ? line.size() - kLongestOpen : 1;
        size_t cut = npos;
        // Only the tail can hold it: a piece without '<' is not walked whole.
        const size_t tail = from < line.size() ? line.substr(from).rfind('<') : npos;
        const size_t lt = tail == npos ? npos : from + tail;
        if (lt != npos && line.find('>', lt) == npos)
            cut = lt;
        for (size_t i = line.size() - 3; i < line.size() && cut == npos; ++i)
            if (MatchesUpperAt(line.substr(i), 0, std::string_view("URL(").substr(0, line.size() - i)))
                cut = i;
        return cut == npos || cut == 0 ? line.size() : cut;
    }

    bool Fill() {
        if (pos_ < len_)
            return true;
        if (eof_)
            return false;
        len_ = std::fread(buf_.get(), 1, kBufSize, f_);
        pos_ = 0;
        if (len_ == 0) {
            eof_ = true;
            return false;
        }
        return true;
    }

    static constexpr size_t kBufSize = size_t(1) << 16;
    FILE* f_ = nullptr;
    std::unique_ptr<char[]> buf_; // not zeroed: fread fills what is read
    std::string line_, carry_;
    size_t pos_ = 0, len_ = 0;
    uint64_t offset_ = 0;
    bool eof_ = false;
    std::string_view bytes_;
    size_t at_ = 0;
    bool inMemory_ = false;
};

// A tag's text and links, kept over the tags of a thread to spare their
// allocation; a call made while they are in use takes its own.
struct TagBuffers {
    std::string text;
    QXLinkList links;
    bool busy = false;
};

class KeptTagBuffers {
public:
    KeptTagBuffers() : b_(kept_.busy ? own_ : kept_) { b_.busy = true; }
    ~KeptTagBuffers() { b_.busy = false; }
    KeptTagBuffers(const KeptTagBuffers&) = delete;
    KeptTagBuffers& operator=(const KeptTagBuffers&) = delete;
    TagBuffers& get() { return b_; }

private:
    static thread_local TagBuffers kept_;
    TagBuffers own_;
    TagBuffers& b_;
};

thread_local TagBuffers KeptTagBuffers::kept_;

// Counts lines and tags; throttles on the first and every 50th.
struct Throttle {
    QXLinkSink& sink;
    long count = 0;
    void Tick() {
        ++count;
        if (count == 1 || count % 50 == 0)
            sink.Throttle();
    }
};

} // namespace

const QXTagEntry* GetTagTable() { return kTagTable; }

size_t CQXParser::FindNextTag(std::string_view text, int& index) { return FindNextTagFrom(text, 0, index); }

size_t CQXParser::FindTagEnd(std::string_view text, int index) {
    Finder f(text);
    return FindTagEndIn(f, 0, index);
}

bool HasUnclosedComment(std::string_view text, size_t* pos) {
    const size_t c = FindUpperPattern(text, "<!--", 0);
    if (c == npos || FindUpperPattern(text, "-->", 0) != npos)
        return false;
    if (pos)
        *pos = c;
    return true;
}

int CQXParser::GetTagIndex(std::string_view tagName) {
    for (int i = 0; i < QX_TAG_COUNT; ++i) {
        std::string_view open = kTagTable[i].openText;
        if (open.size() > tagName.size() && open[0] == '<' && open.substr(1, tagName.size()) == tagName)
            return i;
    }
    return 0;
}

int CQXParser::StripTagComments(std::string& tagText) {
    if (tagText.find("<!--") == std::string::npos)
        return 1;
    std::string_view in = tagText;
    Finder f(in);
    std::string out;
    out.reserve(in.size());
    size_t pos = 0;
    bool scriptBefore = false;
    size_t scriptChecked = 0; // bytes of out already searched for "<SCRIPT"
    for (;;) {
        const size_t c = f.Find(kPatCommentOpen, "<!--", pos);
        if (c == npos)
            break;
        const size_t d = FindUpperPattern(in, "-->", c + 4);
        if (d == npos)
            break;
        out.append(in.substr(pos, c - pos));
        if (!scriptBefore) {
            const size_t from = scriptChecked > 6 ? scriptChecked - 6 : 0;
            scriptBefore = FindUpperPattern(out, "<SCRIPT", from) != npos;
            scriptChecked = out.size();
        }
        if (scriptBefore && f.Find(kPatScriptEnd, "/SCRIPT>", d + 3) != npos) {
            out.append(in.substr(c, d + 3 - c));
        }
        pos = d + 3;
    }
    out.append(in.substr(pos));
    tagText.swap(out);
    return 1;
}

bool CQXParser::ParseTag(QXLinkSink& sink, std::string_view tagText, std::string& base, int index, size_t tagStart,
                         size_t& endOut, CQXDocNode* node, bool rewrite, std::string* convertedTag) {
    if (index < 0 || index >= QX_TAG_COUNT)
        return false;
    KeptTagBuffers kept;
    std::string& text = kept.get().text;
    text.clear();
    text.reserve(tagText.size());
    // A title keeps its line breaks as spaces; elsewhere they go.
    for (std::string_view rest = tagText;;) {
        const size_t lf = rest.find('\n');
        text.append(rest.substr(0, lf));
        if (lf == npos)
            break;
        if (index == QX_TAG_TITLE)
            text.push_back(' ');
        rest.remove_prefix(lf + 1);
    }
    if (index != QX_TAG_SCRIPT && index != QX_TAG_STYLE)
        StripTagComments(text);
    const size_t openLen = std::min(T().info[index].open.size(), text.size());
    QXLinkList& links = kept.get().links;
    links.clear();
    int end = 0;
    const QXTagHandler handler = kTagTable[index].handler;
    std::unique_lock<std::recursive_mutex> nodeLock;
    if (index == QX_TAG_TITLE && node && sink.NodeLock()) {
        nodeLock = std::unique_lock<std::recursive_mutex>(*sink.NodeLock(), std::defer_lock);
        TakeBriefly(nodeLock);
    }
    const int r = (this->*handler)(text.data() + openLen, end, links, node);
    if (nodeLock)
        nodeLock.unlock();
    if (r && !links.empty())
        sink.OnLinks(links, base, index, node, rewrite, convertedTag);
    endOut = tagStart + openLen + size_t(std::max(end, 0));
    return true;
}

int CQXParser::ScanNestedTags(QXLinkSink& sink, std::string_view tagText, int enclosing, std::string& base,
                              CQXDocNode* node, int& depth, bool rewrite, std::string* convertedTag) {
    if (depth > kMaxNestDepth)
        return 1;
    ++depth;
    Finder f(tagText);
    Throttle throttle{sink};
    // Nested tags may overlap; bound the bytes handed to handlers.
    size_t budget = tagText.size() * 16 + (size_t(1) << 20);
    size_t pos = 0;
    while (pos < tagText.size()) {
        int idx = -1;
        const size_t q = FindNextTagFrom(tagText, pos, idx);
        if (q == npos)
            break;
        if (idx == enclosing) {
            pos = q + T().info[idx].open.size();
            continue;
        }
        const size_t e = FindTagEndIn(f, q, idx, true);
        if (e == npos)
            break;
        if (e - q > budget) {
            sink.Log("Nested tags of a page cut: too much overlapping markup");
            break;
        }
        budget -= e - q;
        const std::string_view nested = tagText.substr(q, e - q);
        size_t endOut = q;
        ParseTag(sink, nested, base, idx, q, endOut, node, rewrite, convertedTag);
        throttle.Tick();
        if (HasNestedPass(idx))
            ScanNestedTags(sink, nested, idx, base, node, depth, rewrite, convertedTag);
        pos = std::max(endOut + 1, q + 1);
    }
    --depth;
    return 1;
}

namespace {
// The sink a tag is parsed with: the tag's converted text is made from its
// text only when a link in it may change it.
class TagSink : public QXLinkSink {
public:
    TagSink(QXLinkSink& inner, std::string& converted) : inner_(inner), converted_(converted) {}

    void Begin(std::string_view tag) { tag_ = QXTagCopy{tag, &converted_, false}; }
    // The tag as the page copy gets it.
    std::string_view Converted() const { return tag_.made ? std::string_view(converted_) : tag_.original; }

    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                 std::string* convertedTag) override {
        if (convertedTag == &converted_)
            inner_.OnTagLinks(links, base, tagIndex, node, rewrite, tag_);
        else
            inner_.OnLinks(links, base, tagIndex, node, rewrite, convertedTag);
    }
    bool IsStopping() override { return inner_.IsStopping(); }
    void Throttle() override { inner_.Throttle(); }
    void Log(std::string_view text) override { inner_.Log(text); }
    std::recursive_mutex* NodeLock() override { return inner_.NodeLock(); }

private:
    QXLinkSink& inner_;
    std::string& converted_;
    QXTagCopy tag_;
};

// The page copy a scan writes. Over bytes held in memory it is made only
// from the first text that differs from them (most pages keep every link as
// it was); until then it is the length of the bytes it equals.
class PageCopy {
public:
    PageCopy(std::string* out, std::string_view source)
        : out_(out), source_(source), lazy_(out && !source.empty()) {
        if (out_)
            out_->clear();
    }
    PageCopy(const PageCopy&) = delete;
    PageCopy& operator=(const PageCopy&) = delete;

    bool Writes() const { return out_ != nullptr; }

    void Append(std::string_view text) {
        if (lazy_) {
            // A view of the bytes where the copy ends, or text that equals them.
            if (text.data() == source_.data() + same_ || source_.substr(same_, text.size()) == text) {
                same_ += text.size();
                return;
            }
            Make();
        }
        out_->append(text);
    }
    void Append(std::string_view text, size_t from, size_t count = npos) { Append(text.substr(from, count)); }

    // True when the copy is the bytes themselves (the output stays empty);
    // else the output holds the copy.
    bool IsSource() {
        if (lazy_ && same_ == source_.size())
            return true;
        if (lazy_)
            Make();
        return false;
    }

private:
    void Make() {
        out_->reserve(source_.size() + source_.size() / 8);
        out_->assign(source_.data(), same_);
        lazy_ = false;
    }

    std::string* out_;
    std::string_view source_;
    bool lazy_;
    size_t same_ = 0;
};

// Parses a finished tag and copies its text, converted, into the page copy.
struct TagDone {
    CQXParser& p;
    std::string& base;
    CQXDocNode* node;
    bool rewrite;
    PageCopy& out;
    Throttle& throttle;
    std::string converted; // kept over the tags
    TagSink sink;

    TagDone(CQXParser& parser, QXLinkSink& inner, std::string& b, CQXDocNode* n, bool rw, PageCopy& o,
            Throttle& t)
        : p(parser), base(b), node(n), rewrite(rw), out(o), throttle(t), sink(inner, converted) {}
    TagDone(const TagDone&) = delete;
    TagDone& operator=(const TagDone&) = delete;

    void operator()(std::string_view tagText, int index) {
        sink.Begin(tagText);
        std::string* convertedTag = rewrite ? &converted : nullptr;
        size_t endOut = 0;
        p.ParseTag(sink, tagText, base, index, 0, endOut, node, rewrite, convertedTag);
        throttle.Tick();
        if (HasNestedPass(index)) {
            int depth = 0;
            p.ScanNestedTags(sink, tagText, index, base, node, depth, rewrite, convertedTag);
        }
        if (rewrite)
            out.Append(sink.Converted());
    }
};

// The line loop over a page, from a file or from memory.
bool ScanLines(CQXParser& parser, QXLinkSink& sink, LineReader& reader, std::string& base, CQXDocNode* node,
               bool rewrite, PageCopy& out) {
    rewrite = rewrite && out.Writes();
    Throttle throttle{sink};
    TagDone done(parser, sink, base, node, rewrite, out, throttle);

    std::string_view line;
    std::string tagText;
    Finder f(line);
    bool inTag = false;
    int tagIndex = -1;
    long lineNo = 0, tagLineNo = 0;
    uint64_t tagLineOffset = 0;
    size_t tagOffset = 0;
    int rescans = 0;
    // Per close text: the first line from which it is known to have no end
    // up to the end of the file (learnt from a tag that stayed open).
    long noEndFrom[kPatCount];
    std::fill(std::begin(noEndFrom), std::end(noEndFrom), LONG_MAX);
    size_t resumePos = 0, resumeCopy = 0;
    bool resuming = false;

    for (;;) {
        const uint64_t lineOffset = reader.Offset();
        if (!reader.Next(line)) {
            if (!inTag)
                return true;
            // A tag stayed open to the end: give it up and scan again after
            // its open text.
            if (rescans >= kMaxRescans || !reader.Seek(tagLineOffset)) {
                sink.Log("Page scan ended: a tag is still unclosed after 1000 rescans");
                return false;
            }
            ++rescans;
            const size_t id = T().info[tagIndex].closeId;
            noEndFrom[id] = std::min(noEndFrom[id], tagLineNo);
            lineNo = tagLineNo - 1;
            resumePos = tagOffset + T().info[tagIndex].open.size();
            resumeCopy = tagOffset;
            resuming = true;
            inTag = false;
            tagText.clear();
            continue;
        }
        if (sink.IsStopping())
            return false;
        ++lineNo;
        throttle.Tick();
        size_t pos = 0, copyPos = 0;
        if (resuming) {
            pos = std::min(resumePos, line.size());
            copyPos = std::min(resumeCopy, line.size());
            resuming = false;
        }
        f.Reset(line);
        bool lineDone = false;
        while (!lineDone && (pos < line.size() || inTag)) {
            if (sink.IsStopping())
                return false;
            size_t e;
            if (!inTag) {
                int idx = -1;
                const size_t q = FindNextTagFrom(line, pos, idx);
                if (q == npos) {
                    if (rewrite)
                        out.Append(line, copyPos);
                    lineDone = true;
                    break;
                }
                if (rewrite)
                    out.Append(line, copyPos, q - copyPos);
                copyPos = q;
                e = FindTagEndIn(f, q, idx, true);
                if (e == npos) {
                    const long known = noEndFrom[T().info[idx].closeId];
                    if (known <= lineNo) {
                        // Known to stay open to the end: give it up now.
                        if (rescans >= kMaxRescans) {
                            sink.Log("Page scan ended: a tag is still unclosed after 1000 rescans");
                            return false;
                        }
                        ++rescans;
                        pos = q + T().info[idx].open.size();
                        continue;
                    }
                    inTag = true;
                    tagIndex = idx;
                    tagLineNo = lineNo;
                    tagLineOffset = lineOffset;
                    tagOffset = q;
                    tagText.assign(line, q, npos);
                    lineDone = true;
                    break;
                }
                // A tag within the line is parsed where it lies.
                tagIndex = idx;
                done(line.substr(q, e - q), tagIndex);
            } else {
                e = FindTagEndIn(f, 0, tagIndex);
                if (e == npos) {
                    tagText.append(line);
                    lineDone = true;
                    break;
                }
                tagText.append(line, 0, e);
                inTag = false;
                done(tagText, tagIndex);
                tagText.clear();
            }
            copyPos = e;
            pos = e + 1;
        }
        if (!lineDone && rewrite && copyPos < line.size())
            out.Append(line, copyPos);
    }
}

} // namespace

bool CQXParser::ScanHtmlFile(QXLinkSink& sink, FILE* file, std::string& base, CQXDocNode* node, bool rewrite,
                             std::string* out) {
    if (!file)
        return false;
    // The set its links are read in, from the page's first bytes.
    const long start = std::ftell(file);
    char head[4096];
    const size_t headSize = start < 0 ? 0 : std::fread(head, 1, sizeof head, file);
    if (start >= 0 && std::fseek(file, start, SEEK_SET) != 0)
        return false;
    const LinkCharsetScope scope(*this, QxPageCharset(std::string_view(head, headSize), {}));
    LineReader reader(file);
    PageCopy copy(out, {});
    return ScanLines(*this, sink, reader, base, node, rewrite, copy);
}

bool CQXParser::ScanHtmlBytes(QXLinkSink& sink, std::string_view bytes, std::string& base, CQXDocNode* node,
                              bool rewrite, std::string* out, bool* copyIsSource) {
    LineReader reader(bytes);
    PageCopy copy(out, bytes);
    const bool complete = ScanLines(*this, sink, reader, base, node, rewrite, copy);
    const bool same = rewrite && copy.Writes() && copy.IsSource();
    if (copyIsSource)
        *copyIsSource = same;
    else if (same)
        out->assign(bytes);
    return complete;
}

int CQXParser::ScanHtmlText(QXLinkSink& sink, const std::string& text, std::string& base, CQXDocNode* node,
                            bool rewrite, std::string* out) {
    rewrite = rewrite && out;
    PageCopy copy(out, {});
    Throttle throttle{sink};
    TagDone done(*this, sink, base, node, rewrite, copy, throttle);
    Finder f(text);
    size_t pos = 0, copyPos = 0;
    while (pos < text.size()) {
        int idx = -1;
        const size_t q = FindNextTagFrom(text, pos, idx);
        if (q == npos)
            break;
        const size_t e = FindTagEndIn(f, q, idx, true);
        if (e == npos)
            break;
        if (rewrite)
            copy.Append(text, copyPos, q - copyPos);
        done(std::string_view(text).substr(q, e - q), idx);
        copyPos = e;
        pos = e + 1;
    }
    if (rewrite && copyPos < text.size())
        copy.Append(text, copyPos);
    return 1;
}

const char* FindInBuffer(const char* buffer, size_t count, std::string_view pattern) {
    if (!buffer || count == 0 || pattern.empty() || pattern.size() > count)
        return nullptr;
    std::string_view hay(buffer, count);
    const size_t p = hay.find(pattern);
    return p == npos ? nullptr : buffer + p;
}
