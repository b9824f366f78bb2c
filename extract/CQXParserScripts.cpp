// Links in script and style text: event attributes, url() values, quoted
// strings, and the configuration arrays of script menus.
#include "extract/AttributeValues.h"
#include "extract/CQXJSParser.h"
#include "extract/CQXParser.h"
#include "model/StringSearch.h"
#include "extract/TextFinder.h"
#include "model/CQXDocNode.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace {

// Pulls link texts out of script and style source by plain text search, without parsing either
// language. Strings are cut out between quotes, url( ) parentheses or behind "=" signs, trimmed of
// escapes and entities, and appended to the caller's list when they pass a link test. Event
// attributes are reduced to the single-quoted strings in their value, and a style attribute is
// handed on to the url( ) reader. Menu code is taken one "<...>" piece at a time, with one
// variable table carried along so that later pieces can use earlier assignments. Positions stored
// through an end pointer count from the start of the text passed in.
constexpr size_t npos = std::string_view::npos;

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The "=" of an attribute whose name starts at pos: the first "=" after the
// name, with nothing but blanks between.
size_t AttributeEquals(std::string_view t, size_t nameEnd) {
    // With `onclick = "x"` the "=" is accepted. With `onclickx="y"` the extra letter stands in
    // between and the result is npos, so a longer name is not mistaken for this one.
    const size_t eq = t.find('=', nameEnd);
    return eq != npos && IsBlankBetween(t, nameEnd, eq) ? eq : npos;
}

bool Offer(std::string value, QXLinkList& links) {
    // A refused value leaves the list as it was. An accepted one is moved into the list, so a
    // caller that still needs its string has to pass a copy.
    if (!IsLinkCandidate(value))
        return false;
    links.push_back(std::move(value));
    return true;
}

// A url( value of a style sheet: any name that is no inline data.
bool OfferStyleUrl(std::string value, QXLinkList& links) {
    // A quote, bracket or blank inside means the text is not a plain name. Names get no further
    // link test here, so one without a file extension is accepted too.
    if (value.empty() || value.find_first_of("\"'() \t\r\n") != std::string::npos ||
        StartsWithNoCase(value, "data:"))
        return false;
    links.push_back(std::move(value));
    return true;
}

enum class QuoteKind { Single, Double, Entity };

// The shared reader of quoted strings.
int ReadQuotedStrings(CQXParser& p, std::string_view t, QuoteKind kind, QXLinkList& links, int* end) {
    // Slot 0 belongs to the plain quote and slot 1 to the entity, and each slot keeps its pattern
    // for the whole text. In the Entity kind either form may open and either may close, so
    // `&quot;a.gif"` yields a.gif.
    TextFinder<2> find(t);
    const std::string_view quote = kind == QuoteKind::Single ? "'" : "\"";
    int found = 0;
    size_t pos = 0;
    // The earlier of the quote and (Entity) "&quot;" from start; len gets
    // the length of the one found.
    auto next = [&](size_t start, size_t& len) {
        size_t q = find.Find(0, quote, start);
        len = 1;
        if (kind == QuoteKind::Entity) {
            // The comparison also works when one of them is missing, because npos is the largest
            // size_t.
            const size_t e = find.Find(1, "&QUOT;", start);
            if (e < q) {
                q = e;
                len = 6;
            }
        }
        return q;
    };
    while (pos < t.size()) {
        size_t openLen = 0;
        const size_t open = next(pos, openLen);
        if (open == npos)
            break;
        const size_t start = open + openLen;
        size_t closeLen = 0;
        const size_t close = next(start, closeLen);
        if (close == npos)
            break;
        // Script inside another string has escaped quotes: `\"a.gif\"` would be cut as `a.gif\`,
        // so the backslash before the closing quote is dropped. The test against start keeps an
        // empty string from looking at characters before it.
        size_t stop = close;
        if (stop > start && t[stop - 1] == '\\')
            --stop;
        pos = stop + 1;
        // The position moves on for each complete pair, whether or not it holds a link. Without a
        // pair the caller's value stays as it was.
        if (end)
            *end = int(pos);
        std::string str(t.substr(start, stop - start));
        if ((str == "/" || str == "\\") && close + closeLen < t.size() && t[close + closeLen] == '+')
            continue; // a separator joined to a script expression
        // Offer gets a copy because the string is needed again when it is refused as a whole: the
        // parts behind its "=" signs are then tried one by one.
        if (Offer(str, links))
            ++found;
        else
            found += p.ParseAssignedLinks(str, links);
    }
    return found;
}

} // namespace

// Patterns for FindUpperPattern are written in upper case, hence "&QUOT;". With no quote at p the
// outputs stay untouched; with an opening quote but no closing one, start and quoteLen are set and
// close is npos. For `'a.js'` and p 0 the results are start 1, close 5 and quoteLen 1.
bool FindQuotedSpan(std::string_view t, size_t p, size_t& start, size_t& close, size_t& quoteLen) {
    std::string_view quote;
    if (p < t.size() && t[p] == '"')
        quote = "\"";
    else if (p < t.size() && t[p] == '\'')
        quote = "'";
    else if (StartsWithNoCase(t.substr(std::min(p, t.size())), "&quot;"))
        quote = "&QUOT;";
    if (quote.empty())
        return false;
    start = p + quote.size();
    close = FindUpperPattern(t, quote, start);
    quoteLen = quote.size();
    return close != npos;
}

void ApplyParenthesisRule(std::string& v) {
    const size_t open = v.find('(');
    if (open == std::string::npos)
        return;
    const size_t close = v.find(')', open + 1);
    if (close == std::string::npos)
        return;
    // This view points into v, so the new text is built as a separate string before v is
    // overwritten. For `open("a.html")` the brackets are at 4 and 13, the inner text is
    // `"a.html"`, and s 1 and e 7 leave a.html.
    const std::string_view inner(v.data() + open + 1, close - open - 1);
    size_t p = 0;
    while (p < inner.size() && IsBlank(inner[p]))
        ++p;
    size_t s = 0, e = 0, len = 0;
    if (FindQuotedSpan(inner, p, s, e, len))
        v = std::string(inner.substr(s, e - s));
}

namespace {

// Links in the value of the event attribute whose name ends at nameEnd.
int EventValueLinks(std::string_view t, size_t nameEnd, QXLinkList& links) {
    const size_t eq = AttributeEquals(t, nameEnd);
    if (eq == npos)
        return 0;
    // The value: from the first double quote or "&quot;" to the next one.
    auto nearest = [&](size_t from, size_t& len) {
        const size_t d = t.find('"', from);
        const size_t e = FindUpperPattern(t, "&QUOT;", from);
        len = e < d ? 6 : 1;
        return std::min(d, e);
    };
    size_t openLen = 0, closeLen = 0;
    const size_t open = nearest(eq + 1, openLen);
    if (open == npos)
        return 0;
    const size_t close = nearest(open + openLen, closeLen);
    if (close == npos || close < closeLen)
        return 0;
    // Strings have to open at or before this place to belong to the value. In
    // `ONCLICK="go('a.html')"` the double quotes are at 8 and 21, so last is 20 and the string
    // opening at 12 is read. The check above keeps the subtraction from wrapping.
    const size_t last = close - closeLen;
    int found = 0;
    size_t pos = open + openLen;
    while (pos < t.size()) {
        const size_t q = t.find('\'', pos);
        if (q == npos || q > last)
            break;
        const size_t qe = t.find('\'', q + 1);
        if (qe == npos)
            break;
        std::string value(t.substr(q + 1, qe - q - 1));
        ApplyParenthesisRule(value);
        if (Offer(std::move(value), links))
            ++found;
        pos = qe + 1;
    }
    // The result says whether a link was found, not how many.
    return found ? 1 : 0;
}

} // namespace

// Returns 1 in every case, even for a null text, so a caller can learn of new links only from the
// list.
int CQXParser::ParseEventAttributes(const char* text, QXLinkList& links) {
    if (!text)
        return 1;
    static constexpr std::string_view kEvents[] = {
        "ONCLICK", "ONMOUSEOVER", "ONMOUSEENTER", "ONMOUSEOUT", "ONSUBMIT",    "ONBLUR",     "ONCHANGE",    "ONRESET",
        "ONSELECT", "ONLOAD",     "ONUNLOAD",     "ONFOCUS",    "ONMOUSEDOWN", "ONMOUSEUP", "ONMOUSELEAVE"};
    const std::string_view t(text);
    // Every name begins with "ON": its first occurrence is at one of those
    // of "ON", and most tags have none.
    // One walk over them finds each name's first place; the names' links
    // come in the order of the names.
    if (const size_t firstOn = FindUpperPattern(t, "ON", 0); firstOn != npos) {
        constexpr size_t kNames = std::size(kEvents);
        size_t first[kNames];
        std::fill(std::begin(first), std::end(first), npos);
        size_t left = kNames;
        // No event name is the beginning of another, so at most one k matches at each place. The
        // first place found for a name is binding: if no "=" follows there, later occurrences of
        // that name are not tried.
        for (size_t at = firstOn; at != npos && left > 0; at = FindUpperPattern(t, "ON", at + 1))
            for (size_t k = 0; k < kNames; ++k)
                if (first[k] == npos && MatchesUpperAt(t, at, kEvents[k])) {
                    first[k] = at;
                    --left;
                }
        for (size_t k = 0; k < kNames; ++k)
            if (first[k] != npos)
                EventValueLinks(t, first[k] + kEvents[k].size(), links);
    }
    // Outside the "ON" test on purpose of order: style links are read for tags without event
    // attributes too, and come after the event links.
    ParseStyleAttribute(text, links);
    return 1;
}

// The name must be given in upper case. Only its first occurrence is tried, and the result is 1 or
// 0.
int CQXParser::ParseEventAttribute(const char* text, QXLinkList& links, std::string_view upperName) {
    if (!text)
        return 0;
    const std::string_view t(text);
    const size_t at = FindUpperPattern(t, upperName, 0);
    return at == npos ? 0 : EventValueLinks(t, at + upperName.size(), links);
}

int CQXParser::ParseStyleAttribute(const char* text, QXLinkList& links) {
    if (!text)
        return 0;
    const std::string_view t(text);
    const size_t at = FindUpperPattern(t, "STYLE", 0);
    if (at == npos)
        return 0;
    const size_t eq = AttributeEquals(t, at + 5);
    // The text handed on runs to the end of the tag text, not to the end of the style value, so
    // url( ) in later attributes is read as well. The return value stays 0 even when links were
    // added.
    if (eq != npos)
        ParseCssUrls(text + eq + 1, links);
    return 0;
}

int CQXParser::ParseCssUrls(const char* text, QXLinkList& links, int* end) {
    if (!text)
        return 0;
    const std::string_view t(text);
    TextFinder<3> find(t);
    int found = 0;
    size_t pos = 0;
    for (;;) {
        const size_t u = find.Find(0, "URL", pos);
        if (u == npos)
            break;
        const size_t paren = find.Find(1, "(", u + 3);
        if (paren == npos)
            break;
        // In `urls (x)` the "s" stands between the name and the bracket, so the search goes on
        // behind the three letters.
        if (!IsBlankBetween(t, u + 3, paren)) {
            pos = u + 3;
            continue;
        }
        size_t vs = paren + 1;
        // Set first to just behind the "(", so that an unclosed url( still leaves its start there.
        // A closed one overwrites it with the end of its value.
        if (end)
            *end = int(vs);
        const size_t close = find.Find(2, ")", vs);
        if (close == npos)
            break;
        // The quotes are trimmed from both sides. For `url('a.png')` vs and ve begin at 4 and 11,
        // and the two trims make them 5 and 10, which leaves a.png. The length tests keep ve from
        // falling below vs.
        size_t ve = close;
        if (ve > vs && t[ve - 1] == '\\')
            --ve;
        if (vs < ve && IsQuote(t[vs]))
            ++vs;
        else if (ve - vs >= 12 && StartsWithNoCase(t.substr(vs), "&quot;"))
            vs += 6; // url(&quot;a.png&quot;) in an attribute: the browser reads quotes
        if (ve > vs && IsQuote(t[ve - 1]))
            --ve;
        else if (ve - vs >= 6 && EqualsNoCase(t.substr(ve - 6, 6), "&quot;"))
            ve -= 6;
        if (end)
            *end = int(ve);
        std::string value(t.substr(vs, ve - vs));
        // A style sheet may name files freely, so there the loose test applies. In other text the
        // stricter IsLinkCandidate decides.
        if (readsStyleSheet ? OfferStyleUrl(std::move(value), links) : Offer(std::move(value), links))
            ++found;
        pos = std::max(ve, u + 3);
    }
    return found;
}

int CQXParser::ParseSingleQuotedLinks(const char* text, QXLinkList& links, int* end) {
    return text ? ReadQuotedStrings(*this, text, QuoteKind::Single, links, end) : 0;
}

int CQXParser::ParseDoubleQuotedLinks(const char* text, QXLinkList& links, int* end) {
    return text ? ReadQuotedStrings(*this, text, QuoteKind::Double, links, end) : 0;
}

// Plain double quotes delimit strings here as well, so this reader also finds what
// ParseDoubleQuotedLinks finds in ordinary text.
int CQXParser::ParseQuotEntityLinks(const char* text, QXLinkList& links, int* end) {
    return text ? ReadQuotedStrings(*this, text, QuoteKind::Entity, links, end) : 0;
}

int CQXParser::ParseAssignedLinks(std::string_view str, QXLinkList& links) {
    int found = 0;
    // The search resumes right behind each "=", not behind the part just read. For `x=y=a.gif` the
    // parts offered are "y=a.gif" and then "a.gif". A missing separator makes the part run to the
    // end of the string.
    for (size_t eq = str.find('='); eq != npos; eq = str.find('=', eq + 1)) {
        const size_t s = eq + 1;
        const size_t e = std::min(str.find_first_of(" ;\r\n", s), str.size());
        const std::string_view part = str.substr(s, e - s);
        if (part == "/" || part.find_first_of("'\"") != npos)
            continue;
        if (Offer(std::string(part), links))
            ++found;
    }
    return found;
}

int CQXParser::ParseScriptMenus(const char* text, QXLinkList& links, int* end) {
    if (!text)
        return 0;
    const std::string_view t(text);
    // Declared outside the loop because a variable set in one piece may be used in a later one.
    QXScriptVariables vars;
    int found = 0;
    size_t pos = 0;
    for (;;) {
        const size_t lt = t.find('<', pos);
        if (lt == npos)
            break;
        const size_t gt = t.find('>', lt + 1);
        if (gt == npos)
            break;
        size_t pieceEnd = gt;
        if (pieceEnd > lt + 1 && t[pieceEnd - 1] == '\\')
            --pieceEnd;
        if (end)
            *end = int(gt);
        const std::string_view piece = t.substr(lt + 1, pieceEnd - lt - 1);
        found += ParseMenuScriptLinks(piece, links);
        found += ParseMenuAttributes(piece, links, vars);
        pos = gt;
    }
    return found;
}

int CQXParser::ParseMenuScriptLinks(std::string_view text, QXLinkList& links) {
    static const char* const kKeys[] = {"src=", "url=", "image=", "subimage=", "menubgimage="};
    // The keys are searched in a lower-case copy of equal length, so positions agree and the value
    // is cut from the original with its case kept.
    std::string low(text);
    for (char& c : low)
        c = QxToLower(c);
    int found = 0;
    for (const char* key : kKeys) {
        // Only the first place of each key counts. "image=" is also found inside "subimage=", so
        // one value can be added for both keys.
        const size_t k = low.find(key);
        if (k == npos)
            continue;
        size_t p = k + std::strlen(key);
        while (p < low.size() && (IsQuote(low[p]) || low[p] == ' '))
            ++p;
        if (p >= low.size())
            continue;
        const size_t e = std::min(low.find_first_of("'\" ,;", p + 1), low.size());
        if (Offer(std::string(text.substr(p, e - p)), links))
            ++found;
    }
    return found;
}

int CQXParser::ParseMenuAttributes(std::string_view text, QXLinkList& links, QXScriptVariables& vars) {
    // The variables have to be gathered before the keys are evaluated, since EvaluateMenuKey only
    // reads the table.
    CQXJSParser::CollectVariables(text, vars);
    CQXJSParser::AssignVariables(text, vars);
    int found = EvaluateMenuKey(text, "dqm_icon_image", links, vars);
    found += EvaluateMenuKey(text, "dqm_rollover_image", links, vars);
    found += EvaluateMenuKey(text, "dqm_url", links, vars);
    return found;
}

int CQXParser::EvaluateMenuKey(std::string_view text, std::string_view key, QXLinkList& links,
                               const QXScriptVariables& vars) {
    std::string low(text), lowKey(key);
    for (char& c : low)
        c = QxToLower(c);
    for (char& c : lowKey)
        c = QxToLower(c);
    const size_t k = low.find(lowKey);
    if (k == npos)
        return 0;
    const size_t eq = low.find('=', k + lowKey.size());
    if (eq == npos)
        return 0;
    const size_t n = low.size();
    int found = 0;
    std::string acc;
    int op = 0;
    size_t pos = eq + 1;
    // Each round takes one term of the expression and joins it to what has been gathered in acc.
    // The limit of 100 terms bounds the work on long arrays.
    for (int term = 0; term < 100 && pos < n; ++term) {
        if (term > 0)
            op = CQXJSParser::SkipOperators(low, pos, n);
        while (pos < n && (IsQuote(low[pos]) || low[pos] == ' '))
            ++pos;
        if (pos >= n)
            break;
        const size_t te = std::min(low.find_first_of(" '\",;", pos + 1), n);
        const std::string word = low.substr(pos, te - pos);
        std::string candidate = CQXJSParser::Combine(acc, op, word);
        // A text that already looks like a link is still held back while an operator follows,
        // because the next term may extend it. Once it is added, acc and op start afresh for the
        // next link.
        if (IsLinkCandidate(candidate) && !CQXJSParser::HasOperatorAhead(low, te + 1, n)) {
            links.push_back(std::move(candidate));
            ++found;
            acc.clear();
            op = 0;
        } else {
            // A word that names a known variable contributes its value, and another word
            // contributes itself.
            const std::string value =
                CQXJSParser::IsVariable(word, vars) ? CQXJSParser::GetVariable(word, vars) : word;
            acc = CQXJSParser::Combine(acc, op, value);
        }
        pos = te + 1;
    }
    return found;
}

// Drops the line's last character and puts a space in its place when the line breaks off inside a
// tag, so that the next line's text does not run into it. Only one character goes: a line ending
// in CR LF keeps its CR. The result is 1 in every case.
int CQXParser::JoinLineInsideTag(std::string& line) {
    if (line.empty() || (line.back() != '\r' && line.back() != '\n'))
        return 1;
    const size_t last = line.size() - 1;
    const std::string_view body = std::string_view(line).substr(0, last);
    // Backwards to the last space: does an open text of the table follow a
    // "<" there? An open text starting with "<" is tested where it starts,
    // which gives the same answer as searching the rest after each "<".
    const QXTagEntry* table = GetTagTable();
    bool joins = false;
    size_t leftmost = npos;
    for (size_t i = last; i-- > 0 && !joins;) {
        if (body[i] == ' ')
            break;
        if (body[i] != '<')
            continue;
        leftmost = i;
        const std::string_view rest = body.substr(i);
        for (int k = 0; k < QX_TAG_COUNT && !joins; ++k) {
            const std::string_view open = table[k].openText;
            if (open[0] != '<' || !StartsWithNoCase(rest, open))
                continue;
            // A text that ends right behind the tag name counts as delimited, and so does a CR
            // left over from a CR LF ending.
            const char c = open.size() < rest.size() ? rest[open.size()] : '\0';
            joins = !table[k].nameDelimited || c == ' ' || c == '\n' || c == '\r' || c == '\0';
        }
    }
    // The other open texts may stand anywhere behind a "<", so one search from the leftmost "<"
    // covers them all. The first character decides which loop tests an entry, so open texts must
    // not be empty.
    for (int k = 0; k < QX_TAG_COUNT && !joins && leftmost != npos; ++k)
        if (table[k].openText[0] != '<')
            joins = FindUpperPattern(body, table[k].openText, leftmost) != npos;
    line.resize(last);
    if (joins)
        line.push_back(' ');
    return 1;
}

bool CQXParser::IsUsableScriptLink(const std::string* link, const CQXDocNode* node) {
    if (!link || !node)
        return false;
    // Only nodes of this group have bare folder texts refused. Other nodes accept whatever link
    // they are given.
    if (node->typeGroup == 32)
        return !IsBareFolderText(*link);
    return true;
}

bool CQXParser::IsBareFolderText(std::string_view link) { return link == "/" || link == "../" || link == "./"; }

// True when the written text does not occur before the first ">", that is, in the opening tag. For
// `<script src="a.js">go("b.js")` it is true for b.js and false for a.js. The comparison is
// case-sensitive.
bool CQXParser::IsScriptBodyText(std::string_view element, std::string_view written) {
    const std::string_view open = element.substr(0, element.find('>'));
    return !written.empty() && open.find(written) == std::string_view::npos;
}
