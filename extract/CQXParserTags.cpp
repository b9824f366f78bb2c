// Tag handlers: the links of each tag kind, found by attribute name.
#include "extract/CQXParser.h"
#include "extract/QXPageCharset.h"
#include "model/StringSearch.h"
#include "extract/TextFinder.h"

#include <cstring>
#include <initializer_list>

namespace {

// Collects links from the text of HTML tags by searching for attribute names and reading what
// follows the "=". ReadValue and ReadNextQuoted cut out a value and record its bounds in a Value;
// the attribute helpers find the name first, and the handlers decide which names to look for and
// in which order. Links are appended to the caller's list, and handlers that report a position
// store in end the offset just behind a value they read. Many handlers finish with
// ParseEventAttributes for links in script and style attributes. Handlers that turn text straight
// into a string_view need it non-null and zero-terminated.
constexpr size_t npos = std::string_view::npos;
// Applied by IsLinkValue only; the plain attribute readers take values of any length.
constexpr size_t kMaxValueLen = 1039;
// Bounds the value loops, so that a huge or broken text ends after a fixed number of rounds.
constexpr int kMaxValues = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Every character in [from, to) is a space, CR or LF (TAB is not).
bool IsBlankBetween(std::string_view t, size_t from, size_t to) {
    // An empty range passes, which is the usual `SRC="..."` with the "=" right behind the name.
    for (size_t i = from; i < to && i < t.size(); ++i)
        if (!IsBlank(t[i]))
            return false;
    return true;
}

// Both positions refer to the text that was searched. They stay as they are when the parenthesis
// rule shortens the text, so loops can go on from start without losing their place.
struct Value {
    std::string text;
    size_t start = 0; // first character of the value
    size_t end = 0;   // just after the character that ended it
};

bool ReadValue(std::string_view t, size_t pos, bool quotedOnly, Value& v);

// A "(" ... ")" inside the value whose inside starts with a quoted string:
// that string is the value.
void ApplyParenthesisRule(Value& v) {
    const size_t open = v.text.find('(');
    if (open == std::string::npos)
        return;
    const size_t close = v.text.find(')', open + 1);
    if (close == std::string::npos)
        return;
    std::string_view inner(v.text.data() + open + 1, close - open - 1);
    // The inner string is read into a Value of its own because inner points into v.text. The
    // nested read may apply this rule again, but each time on a shorter text, so it comes to an
    // end.
    Value iv;
    if (ReadValue(inner, 0, true, iv))
        v.text = iv.text;
}

// Reads the value that starts at pos (just after its "=").
bool ReadValue(std::string_view t, size_t pos, bool quotedOnly, Value& v) {
    // Blanks behind the "=" are skipped. Nothing but blanks, or a zero character, counts as a
    // failed read rather than an empty value.
    while (pos < t.size() && IsBlank(t[pos]))
        ++pos;
    if (pos >= t.size() || t[pos] == '\0')
        return false;
    std::string_view quote;
    if (t[pos] == '"')
        quote = "\"";
    else if (t[pos] == '\'')
        quote = "'";
    else if (StartsWithNoCase(t.substr(pos), "&quot;"))
        quote = "&QUOT;";
    if (!quote.empty()) {
        // A quoted value may contain blanks and ">", and fails when its closing quote is missing.
        // `"a.gif"` read at 0 gives start 1 and end 7.
        const size_t start = pos + quote.size();
        const size_t close = FindUpperPattern(t, quote, start);
        if (close == npos)
            return false;
        v.text.assign(t.substr(start, close - start));
        v.start = start;
        v.end = close + quote.size();
    } else {
        if (quotedOnly)
            return false;
        // An unquoted value ends at a blank, a quote, a ">" or a zero character. It can be empty,
        // as in `SRC=>`, and still count as read, so callers that must not add an empty link test
        // for it.
        size_t e = pos;
        while (e < t.size() && t[e] != '\0' && t[e] != ' ' && t[e] != '\r' && t[e] != '\n' && t[e] != '>' &&
               t[e] != '\'' && t[e] != '"')
            ++e;
        v.text.assign(t.substr(pos, e - pos));
        v.start = pos;
        v.end = e < t.size() ? e + 1 : e;
    }
    ApplyParenthesisRule(v);
    return true;
}

// Failed is kept apart from the two kinds of missing attribute because some handlers give up on a
// value that cannot be read, but carry on when there is none.
enum class Attr { Absent, NoEquals, Read, Failed };

// The first occurrence of name, its "=" by the blank rule, and the value.
// stop gets where reading stopped: the value's start, just after the name
// when the "=" test failed, or from when the name is absent.
Attr ReadAttribute(std::string_view t, std::string_view upperName, size_t from, Value& v, size_t& stop,
                   bool blankRule = true) {
    stop = from;
    // Only the first occurrence is examined. If it turns out to be part of a longer name, the
    // result is NoEquals and later occurrences are not tried.
    const size_t n = FindUpperPattern(t, upperName, from);
    if (n == npos)
        return Attr::Absent;
    const size_t nameEnd = n + upperName.size();
    stop = nameEnd;
    const size_t eq = t.find('=', nameEnd);
    if (eq == npos || (blankRule && !IsBlankBetween(t, nameEnd, eq)))
        return Attr::NoEquals;
    if (!ReadValue(t, eq + 1, false, v))
        return Attr::Failed;
    stop = v.start;
    return Attr::Read;
}

// Whichever of the names comes first, as the IMG-like handlers look for it.
bool FindFirstAttribute(std::string_view t, size_t from, std::initializer_list<std::string_view> names,
                        size_t& nameEnd, size_t& eq) {
    size_t takenEq = npos;
    bool taken = false;
    for (std::string_view name : names) {
        const size_t o = FindUpperPattern(t, name, from);
        if (o == npos)
            continue;
        // A name is passed over when it begins behind the "=" already taken, and otherwise
        // replaces it. In `SRC="b" LOWSRC="a"` LOWSRC is taken first with its "=" at 14, then SRC
        // at 0 lies before that and wins.
        if (takenEq != npos && takenEq < o)
            continue;
        taken = true;
        nameEnd = o + name.size();
        takenEq = t.find('=', nameEnd);
    }
    eq = takenEq;
    return taken && takenEq != npos;
}

// An attribute of that whole name (after a blank, or after the ':' of a
// namespace prefix: xlink:href), its "=" after blanks only, and the value;
// a name inside another ("data-src" for SRC) is passed over.
bool ReadWholeAttribute(std::string_view t, std::string_view upperName, Value& v) {
    for (size_t n = FindUpperPattern(t, upperName, 0); n != npos; n = FindUpperPattern(t, upperName, n + 1)) {
        // The start of the text counts as a blank. TAB is accepted before the name and before the
        // "=", unlike in IsBlankBetween.
        const char before = n == 0 ? ' ' : t[n - 1];
        if (before != ' ' && before != '\t' && before != '\r' && before != '\n' && before != ':' && before != '/')
            continue;
        size_t eq = n + upperName.size();
        while (eq < t.size() && (t[eq] == ' ' || t[eq] == '\t' || t[eq] == '\r' || t[eq] == '\n'))
            ++eq;
        if (eq >= t.size() || t[eq] != '=')
            continue;
        // A value that cannot be read does not end the search; a later occurrence of the name may
        // still succeed.
        if (ReadValue(t, eq + 1, false, v))
            return true;
    }
    return false;
}

// The dot test drops parameter values such as "true" or "100" before the link test is asked.
bool IsLinkValue(std::string& s) { return s.size() <= kMaxValueLen && s.find('.') != std::string::npos && IsLinkCandidate(s); }

// "<PARAM ... VALUE=x" values of APPLET and OBJECT.
void ReadParamValues(std::string_view t, size_t from, QXLinkList& links, int& end) {
    size_t pos = from;
    for (int i = 0; i < kMaxValues; ++i) {
        const size_t p = FindUpperPattern(t, "<PARAM", pos);
        if (p == npos)
            return;
        size_t val = FindUpperPattern(t, "VALUE", p + 6);
        if (val == npos)
            return;
        size_t eq = t.find('=', val + 5);
        if (eq == npos)
            return;
        // The first VALUE may be the beginning of VALUETYPE, where letters stand before the "=".
        // Then the next VALUE is used, so `<PARAM VALUETYPE="ref" VALUE="a.gif">` yields a.gif.
        if (!IsBlankBetween(t, val + 5, eq)) {
            val = FindUpperPattern(t, "VALUE", val + 5);
            if (val == npos)
                return;
            eq = t.find('=', val + 5);
            if (eq == npos)
                return;
        }
        Value v;
        if (!ReadValue(t, eq + 1, false, v))
            return;
        end = int(v.end);
        if (IsLinkValue(v.text))
            links.push_back(std::move(v.text));
        // The search goes on from the start of the value, which lies behind this "<PARAM", so each
        // round moves forward.
        pos = v.start;
    }
}

// "CODEBASE" value put in front of every link collected so far.
void ApplyCodebase(std::string_view t, size_t from, QXLinkList& links, int& end) {
    Value v;
    size_t stop;
    std::string prefix;
    // The blank rule is off here: the next "=" behind the name is used whatever stands between.
    if (ReadAttribute(t, "CODEBASE", from, v, stop, false) == Attr::Read) {
        prefix = v.text;
        end = int(v.end);
    }
    if (prefix.empty())
        return;
    if (prefix.back() != '/' && prefix.back() != '\\')
        prefix.push_back('/');
    if (prefix == "./")
        return;
    // This touches everything in the list at the time of the call, so the place of the call
    // decides which links get the prefix. With CODEBASE "classes" the link "a.class" becomes
    // "classes/a.class".
    for (std::string& l : links)
        l = prefix + l;
}

// The two LOWSRC/SRC-like passes of IMG, AUDIO, VIDEO, SOURCE and EMBED.
// Returns false when a value read fails and failOnRead is set.
bool ReadFirstAttributes(std::string_view t, std::initializer_list<std::string_view> names, int passes,
                         bool failOnRead, QXLinkList& links, int& end, size_t& stopOut) {
    size_t pos = 0;
    for (int pass = 0; pass < passes; ++pass) {
        size_t nameEnd = 0, eq = 0;
        if (!FindFirstAttribute(t, pos, names, nameEnd, eq))
            continue;
        if (!IsBlankBetween(t, nameEnd, eq)) {
            // Part of a longer name (SRCSET): that attribute takes no pass.
            pos = nameEnd;
            // Giving the pass back cannot loop for ever, because pos has moved behind the name. In
            // `SRCSET="x" SRC="b.gif"` the first hit at 0 is skipped, and the same pass then takes
            // the SRC at 11.
            --pass;
            continue;
        }
        Value v;
        if (!ReadValue(t, eq + 1, false, v)) {
            if (failOnRead)
                return false;
            pos = nameEnd;
            continue;
        }
        end = int(v.end);
        links.push_back(std::move(v.text));
        // The next pass starts inside the value just read, so it cannot find the same attribute
        // again.
        pos = v.start;
    }
    stopOut = pos;
    return true;
}

using QuoteFinder = TextFinder<3>;

// Reads one value of the A tag's loop through cached quote searches.
bool ReadNextQuoted(QuoteFinder& f, size_t cursor, Value& v, size_t& next) {
    // Reads a value at cursor and tells in next where the following read should begin. When it
    // returns false, v and next are untouched. Each quote kind has its own finder slot, which must
    // always be used with the same pattern.
    std::string_view t = f.text();
    size_t pos = cursor;
    while (pos < t.size() && IsBlank(t[pos]))
        ++pos;
    if (pos >= t.size() || t[pos] == '\0')
        return false;
    static constexpr std::string_view kQuotes[3] = {"\"", "'", "&QUOT;"};
    size_t at[3];
    int first = -1;
    for (int k = 0; k < 3; ++k) {
        at[k] = f.Find(size_t(k), kQuotes[k], pos);
        if (at[k] != npos && (first < 0 || at[k] < at[first]))
            first = k;
    }
    if (first >= 0 && at[first] == pos) {
        const size_t start = pos + kQuotes[first].size();
        const size_t close = f.Find(size_t(first), kQuotes[first], start);
        if (close == npos)
            return false;
        v.text.assign(t.substr(start, close - start));
        v.start = start;
        v.end = close + kQuotes[first].size();
        // The next read begins at the nearest quote of another kind, so `"open('a.html')"` leads
        // on to the string inside. Without one it begins at the closing quote, and the text up to
        // the next quote of this kind is then read as a value of its own.
        next = npos;
        for (int k = 0; k < 3; ++k)
            if (k != first && at[k] != npos && (next == npos || at[k] < next))
                next = at[k];
        if (next == npos)
            next = close;
    } else {
        // Unquoted; leading blanks are not part of it.
        size_t e = pos;
        while (e < t.size() && t[e] != '\0' && t[e] != ' ' && t[e] != '\r' && t[e] != '\n' && t[e] != '>')
            ++e;
        // An unquoted value can run up to a quote that closes an outer string, as in `a.html">`,
        // so that quote is cut off.
        size_t ve = e;
        if (ve > pos && t[ve - 1] == '"')
            --ve;
        v.text.assign(t.substr(pos, ve - pos));
        v.start = pos;
        v.end = e < t.size() ? e + 1 : e;
        next = e;
    }
    ApplyParenthesisRule(v);
    return true;
}

// True when the value starting at start is that of a TITLE attribute: a
// tooltip's words, which may end like a file name ("Parser for robots.txt").
bool IsTitleValue(std::string_view t, size_t start) {
    // Walks backwards from the value over its opening quote, blanks, the "=" and blanks again to
    // the name. For `title="robots.txt"` start is 7, p goes to 6 and then 5, and the five
    // characters before it are "title".
    size_t p = start;
    if (p >= 6 && EqualsNoCase(t.substr(p - 6, 6), "&quot;"))
        p -= 6;
    else if (p >= 1 && (t[p - 1] == '"' || t[p - 1] == '\''))
        p -= 1;
    while (p > 0 && IsBlank(t[p - 1]))
        --p;
    if (p == 0 || t[p - 1] != '=')
        return false;
    --p;
    while (p > 0 && IsBlank(t[p - 1]))
        --p;
    // A letter or digit before the name makes it a different name, such as "subtitle". Other
    // characters do not, so "data-title" counts as a title.
    return p >= 5 && EqualsNoCase(t.substr(p - 5, 5), "title") &&
           (p == 5 || !std::isalnum(static_cast<unsigned char>(t[p - 6])));
}

// The value loop of one pass of the A handler, starting after its "=".
size_t ReadAnchorValues(std::string_view t, size_t cursor, QXLinkList& links, int& end) {
    QuoteFinder f(t);
    size_t lastStart = cursor;
    for (int i = 0; i < kMaxValues; ++i) {
        Value v;
        size_t next = 0;
        if (!ReadNextQuoted(f, cursor, v, next))
            break;
        // The first value belongs to the attribute that was asked for and is added untested. The
        // later ones are whatever strings follow it, including text between quotes, so they must
        // look like links and not be tooltips.
        if (i == 0 || (!IsTitleValue(t, v.start) && IsLinkCandidate(v.text)))
            links.push_back(std::move(v.text));
        end = int(v.end);
        lastStart = v.start;
        // A read that gives back its own start has made no progress, for instance an empty value
        // at a ">", and would repeat until the limit.
        if (next == v.start || next >= t.size())
            break;
        cursor = next;
    }
    // The caller uses this place to go on behind what was read. It equals the given cursor when
    // nothing could be read.
    return lastStart;
}

// One attribute read the common way, appended when read; false when the
// read itself failed.
bool ReadSimple(std::string_view t, std::string_view name, QXLinkList& links, int& end, size_t* stopOut = nullptr) {
    Value v;
    size_t stop = 0;
    const Attr a = ReadAttribute(t, name, 0, v, stop);
    if (stopOut)
        *stopOut = stop;
    // An absent attribute, or one without "=", still returns true. An empty value is added like
    // any other.
    if (a == Attr::Failed)
        return false;
    if (a == Attr::Read) {
        end = int(v.end);
        links.push_back(std::move(v.text));
    }
    return true;
}

} // namespace

// Gives other code a single step of the anchor loop. Each call builds a new finder, so no search
// results carry over between calls; to go on, pass next as the following cursor.
bool CQXParser::ReadNextQuotedValue(std::string_view text, size_t cursor, std::string& value, size_t& valueStart,
                                    size_t& valueEnd, size_t& next) {
    QuoteFinder f(text);
    Value v;
    if (!ReadNextQuoted(f, cursor, v, next))
        return false;
    value = std::move(v.text);
    valueStart = v.start;
    valueEnd = v.end;
    return true;
}

int CQXParser::ParseTitleTag(char* text, int& end, QXLinkList&, CQXDocNode* node) {
    (void)end;
    // The text is converted from the page's charset, so that charset has to be known before this
    // runs. An empty title leaves the node's title alone.
    if (text && *text && node)
        SetPageTitle(node, QxToUtf8(text, m_pageCharset));
    return 1;
}

int CQXParser::ParseFrameTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    // A failed read is ignored and the result is 1 all the same.
    ReadSimple(text, "SRC", links, end);
    return 1;
}

int CQXParser::ParseBodyTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    ReadSimple(text, "BACKGROUND", links, end);
    ParseEventAttributes(text, links);
    return 1;
}

int CQXParser::ParseTableTag(char* text, int& end, QXLinkList& links, CQXDocNode* node) {
    return ParseBodyTag(text, end, links, node);
}

int CQXParser::ParseAnchorTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    std::string_view t(text);
    bool any = false;
    size_t stop = 0;
    const size_t h = FindUpperPattern(t, "HREF", 0);
    if (h != npos) {
        stop = h + 4;
        const size_t eq = t.find('=', stop);
        if (eq != npos && IsBlankBetween(t, stop, eq)) {
            any = true;
            stop = ReadAnchorValues(t, eq + 1, links, end);
        }
    }
    // Starting at the last value read keeps an image from being collected twice. In `<a
    // href="a.html"><img src="b.gif"></a>` the value loop has already reached b.gif, so no "<IMG"
    // is left to find behind it.
    const size_t img = FindUpperPattern(t, "<IMG", stop);
    if (img != npos) {
        const size_t src = FindUpperPattern(t, "SRC", img + 4);
        if (src != npos) {
            const size_t eq = t.find('=', src + 3);
            if (eq != npos && IsBlankBetween(t, src + 3, eq)) {
                any = true;
                ReadAnchorValues(t, eq + 1, links, end);
            }
        }
    }
    // Event attributes are not read for an anchor that has neither a HREF value nor an image
    // source to read.
    if (!any)
        return 0;
    ParseEventAttributes(text, links);
    return 1;
}

namespace {
// The candidates of a SRCSET value: each a link, then an optional width or
// density, separated by commas.
void ReadSrcset(std::string_view t, QXLinkList& links) {
    Value v;
    size_t stop = 0;
    if (ReadAttribute(t, "SRCSET", 0, v, stop) != Attr::Read)
        return;
    // A view into v.text, so v has to stay alive and unchanged during the loop.
    const std::string_view s = v.text;
    for (size_t at = 0; at < s.size();) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n' || s[at] == ','))
            ++at;
        size_t e = at;
        while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != '\r' && s[e] != '\n')
            ++e;
        std::string_view url = s.substr(at, e - at);
        // A comma directly behind a link ends the candidate, while one inside it stays part of the
        // link. In "a.png 1x, b.png 2x" the first link ends at 5, the search for a comma jumps to
        // 8, and b.png follows.
        const bool bare = !url.empty() && url.back() == ',';
        if (bare)
            url.remove_suffix(1);
        if (!url.empty())
            links.emplace_back(url);
        if (bare) {
            at = e;
            continue;
        }
        at = s.find(',', e);
        if (at == std::string_view::npos)
            break;
    }
}

int ParseImgLike(CQXParser& p, char* text, int& end, QXLinkList& links, std::initializer_list<std::string_view> names,
                 int passes) {
    size_t stop = 0;
    // A value without its closing quote gives the tag up with 0. Links added by an earlier pass
    // stay in the list.
    if (!ReadFirstAttributes(text, names, passes, true, links, end, stop))
        return 0;
    ReadSrcset(text, links);
    p.ParseEventAttributes(text, links);
    return 1;
}
} // namespace

int CQXParser::ParseImgTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    // Two passes, so that both attributes are taken in whichever order they stand.
    return ParseImgLike(*this, text, end, links, {"LOWSRC", "SRC"}, 2);
}

int CQXParser::ParseAudioTag(char* text, int& end, QXLinkList& links, CQXDocNode* node) {
    return ParseImgTag(text, end, links, node);
}

int CQXParser::ParseVideoTag(char* text, int& end, QXLinkList& links, CQXDocNode* node) {
    const size_t before = links.size();
    const int found = ParseImgTag(text, end, links, node);
    // The still shown before playing; a video whose sources are SOURCE
    // elements has it without a SRC.
    Value v;
    size_t stop = 0;
    if (ReadAttribute(text, "POSTER", 0, v, stop) == Attr::Read && !v.text.empty())
        links.emplace_back(v.text);
    // The list is compared as well because a poster alone makes the tag count as found, even when
    // the image handler gave up.
    return found || links.size() > before ? 1 : 0;
}

int CQXParser::ParseSourceTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    return ParseImgLike(*this, text, end, links, {"SRC"}, 1);
}

int CQXParser::ParseTrackTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    Value v;
    // The whole-name search passes over "data-src". An empty value counts as no link.
    if (!ReadWholeAttribute(text, "SRC", v) || v.text.empty())
        return 0;
    end = int(v.end);
    links.push_back(std::move(v.text));
    return 1;
}

int CQXParser::ParseSvgRefTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    const size_t before = links.size();
    for (std::string_view name : {"HREF", "SRC"}) {
        Value v;
        if (ReadWholeAttribute(text, name, v) && !v.text.empty()) {
            // The two attributes may stand in either order, so end keeps the larger position.
            end = std::max(end, int(v.end));
            links.push_back(std::move(v.text));
        }
    }
    return links.size() > before ? 1 : 0;
}

int CQXParser::ParseEmbedTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    const size_t before = links.size();
    size_t stop = 0;
    // Failed reads are passed over here, so stop is set in every case. CODEBASE also contains
    // CODE, but the letters before its "=" make it skipped without using up a pass.
    ReadFirstAttributes(text, {"SRC", "CODE"}, 2, false, links, end, stop);
    ParseEventAttributes(text + stop, links);
    return links.size() > before ? 1 : 0;
}

int CQXParser::ParseAppletTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    std::string_view t(text);
    size_t from = 0;
    bool archive = false;
    Value v;
    size_t stop = 0;
    switch (ReadAttribute(t, "ARCHIVE", 0, v, stop)) {
    case Attr::Failed:
        return 0;
    case Attr::Read:
        end = int(v.end);
        links.push_back(std::move(v.text));
        archive = true;
        break;
    case Attr::NoEquals:
        // The later searches start behind the name that had no "=", so attributes standing before
        // it are not seen by them.
        from = stop;
        break;
    case Attr::Absent:
        break;
    }
    // CODE is looked for only when no ARCHIVE value was read.
    if (!archive) {
        switch (ReadAttribute(t, "CODE", from, v, stop)) {
        case Attr::Failed:
            return 0;
        case Attr::Read:
            end = int(v.end);
            links.push_back(std::move(v.text));
            break;
        default:
            break;
        }
    }
    // Has to run before the parameters are read: the archive or class gets the CODEBASE prefix,
    // while parameter values stay as written.
    ApplyCodebase(t, from, links, end);
    ReadParamValues(t, from, links, end);
    ParseEventAttributes(text + from, links);
    return 1;
}

int CQXParser::ParseObjectTag(char* text, int& end, QXLinkList& links, CQXDocNode* node) {
    std::string_view t(text);
    Value v;
    size_t stop = 0;
    const Attr a = ReadAttribute(t, "CODE", 0, v, stop);
    if (a == Attr::Failed)
        return 0;
    if (a == Attr::Read) {
        end = int(v.end);
        links.push_back(std::move(v.text));
    }
    // The object's own file (a movie, an SVG, a PDF).
    Value data;
    // The text may hold nested elements, so the search is limited to the part before the first
    // ">".
    if (ReadWholeAttribute(t.substr(0, t.find('>')), "DATA", data) && !data.text.empty()) {
        end = std::max(end, int(data.end));
        links.push_back(std::move(data.text));
    }
    ReadParamValues(t, 0, links, end);
    // Here the parameters have already been read, so they get the CODEBASE prefix too, unlike in
    // ParseAppletTag. The links of a nested EMBED are added afterwards and stay without it.
    ApplyCodebase(t, 0, links, end);
    const size_t embed = FindUpperPattern(t, "<EMBED", 0);
    if (embed != npos) {
        // The nested handler counts from its own start, so its position would be wrong for this
        // text and is dropped.
        int embedEnd = 0;
        ParseEmbedTag(text + embed, embedEnd, links, node);
    }
    ParseEventAttributes(text, links);
    return 1;
}

int CQXParser::ParseBgsoundTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    size_t stop = 0;
    ReadSimple(text, "SRC", links, end, &stop);
    // The event search starts where the attribute read stopped: at the value, behind a name
    // without "=", or at the beginning when SRC is absent.
    ParseEventAttributes(text + stop, links);
    return 1;
}

int CQXParser::ParseAreaTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    ReadSimple(text, "HREF", links, end);
    ParseEventAttributes(text, links);
    return 1;
}

int CQXParser::ParseLinkTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    size_t stop = 0;
    ReadSimple(text, "HREF", links, end, &stop);
    ParseEventAttributes(text + stop, links);
    return 1;
}

int CQXParser::ParseBaseTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    Value v;
    size_t stop = 0;
    const Attr a = ReadAttribute(text, "HREF", 0, v, stop);
    // Unlike ParseLinkTag, a HREF that cannot be read makes this handler return 0 and skip the
    // event attributes.
    if (a == Attr::Failed)
        return 0;
    if (a == Attr::Read) {
        end = int(v.end);
        links.push_back(std::move(v.text));
    }
    ParseEventAttributes(text + stop, links);
    return 1;
}

int CQXParser::ParseMetaTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    // Meant for a refresh target inside another attribute. In `CONTENT="0;URL=a.html"` the value
    // is read as unquoted and ends at the quote that closes CONTENT.
    ReadSimple(text, "URL", links, end);
    return 1;
}

int CQXParser::ParseScriptTag(char* text, int&, QXLinkList& links, CQXDocNode*) {
    // The readers overlap: the entity reader also accepts plain double quotes, so one string can
    // be added more than once.
    int found = ParseQuotEntityLinks(text, links);
    found += ParseSingleQuotedLinks(text, links);
    found += ParseDoubleQuotedLinks(text, links);
    found += ParseScriptMenus(text, links);
    return found > 0 ? 1 : 0;
}

int CQXParser::ParseStyleTag(char* text, int&, QXLinkList& links, CQXDocNode*) {
    // No separate pass for double quotes is needed, since the entity reader takes them as well.
    int found = ParseQuotEntityLinks(text, links);
    found += ParseSingleQuotedLinks(text, links);
    found += ParseCssUrls(text, links);
    return found > 0 ? 1 : 0;
}

int CQXParser::ParseInputTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    const size_t before = links.size();
    ParseQuotEntityLinks(text, links);
    ParseSingleQuotedLinks(text, links);
    ReadSimple(text, "SRC", links, end);
    // Taken before the event attributes are read, so links found only there do not change the
    // result.
    const bool found = links.size() > before;
    ParseEventAttributes(text, links);
    return found ? 1 : 0;
}

int CQXParser::ParseSelectTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    std::string_view t(text);
    size_t pos = 0;
    for (int i = 0; i < kMaxValues * 100; ++i) {
        const size_t o = FindUpperPattern(t, "<OPTION", pos);
        if (o == npos)
            break;
        // An option without VALUE finds that of the next option. The search then goes on behind
        // that value, so in `<OPTION>x<OPTION VALUE=a.html>` the link is added once.
        const size_t val = FindUpperPattern(t, "VALUE", o + 7);
        if (val == npos)
            break;
        const size_t eq = t.find('=', val + 5);
        if (eq == npos || !IsBlankBetween(t, val + 5, eq))
            break;
        Value v;
        if (!ReadValue(t, eq + 1, false, v))
            break;
        end = int(v.end);
        if (IsLinkValue(v.text))
            links.push_back(std::move(v.text));
        pos = v.start;
    }
    ParseEventAttributes(text, links);
    return 1;
}

int CQXParser::ParseCommentTag(char* text, int& end, QXLinkList&, CQXDocNode*) {
    const size_t n = std::strlen(text);
    // The position of the last character, or 0 for an empty text, so the whole comment counts as
    // read and nothing in it is collected.
    end = n ? int(n - 1) : 0;
    return 1;
}

namespace {
// TH and TD: after BACKGROUND, the values of "=" signs that stand right
// after the start or after the previous value's start with only blanks
// between, as long as they look like file links.
void SweepValues(std::string_view t, QXLinkList& links, int& end) {
    size_t from = 0;
    for (int i = 0; i < kMaxValues; ++i) {
        const size_t eq = t.find('=', from);
        if (eq == npos || !IsBlankBetween(t, from, eq))
            return;
        Value v;
        if (!ReadValue(t, eq + 1, false, v))
            return;
        end = int(v.end);
        if (IsLinkValue(v.text))
            links.push_back(std::move(v.text));
        if (v.start <= from)
            return;
        from = v.start;
    }
}
} // namespace

int CQXParser::ParseThTag(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    ReadSimple(text, "BACKGROUND", links, end);
    // Runs after BACKGROUND and may overwrite end with the position of its own last value.
    SweepValues(text, links, end);
    ParseEventAttributes(text, links);
    return 1;
}

int CQXParser::ParseTdTag(char* text, int& end, QXLinkList& links, CQXDocNode* node) {
    return ParseThTag(text, end, links, node);
}

int CQXParser::ParseCssUrl(char* text, int& end, QXLinkList& links, CQXDocNode*) {
    Value v;
    if (!ReadValue(text, 0, false, v))
        return 0;
    // Set before the link test, so the position moves on even when the value is refused and the
    // result is 0.
    end = int(v.end);
    // "url(" also occurs in page text that is no style at all.
    if (!IsLinkCandidate(v.text))
        return 0;
    links.push_back(std::move(v.text));
    return 1;
}

int CQXParser::ParseDivTag(char* text, int&, QXLinkList& links, CQXDocNode*) {
    // No attribute of its own is read; links can come only from event and style attributes.
    ParseEventAttributes(text, links);
    return 1;
}
