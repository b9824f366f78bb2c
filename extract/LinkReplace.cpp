// Replacement of one link's text inside a tag or a whole file's text, and
// the joining of lines that break inside a tag.
#include "extract/LinkReplace.h"

#include "extract/ByteScan.h"
#include "extract/CQXParser.h"
#include "model/StringSearch.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr size_t kTextLineBuffer = 4160;   // lines of style sheets and scripts

bool IsSrcsetGap(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

// Whether position at lies in the quoted value of a SRCSET attribute.
bool InSrcsetValue(const std::string& t, size_t at) {
    const size_t q = at == 0 ? std::string::npos : t.find_last_of("\"'", at - 1);
    if (q == std::string::npos)
        return false;
    size_t e = q;
    while (e > 0 && t[e - 1] == ' ')
        --e;
    if (e == 0 || t[--e] != '=')
        return false;
    while (e > 0 && t[e - 1] == ' ')
        --e;
    return e >= 6 && EqualsNoCase(std::string_view(t).substr(e - 6, 6), "srcset");
}

// Whether an occurrence of the old text is delimited so that it is the
// whole link and not part of a longer word.
bool AcceptOccurrence(const std::string& t, size_t at, size_t len, bool acceptEq) {
    const bool hasBefore = at > 0;
    const char before = hasBefore ? t[at - 1] : '\0';
    const size_t end = at + len;
    const bool hasAfter = end < t.size();
    const char after = hasAfter ? t[end] : '\0';
    // A candidate of a SRCSET value ends at a blank, a comma or the quote.
    if (hasBefore && hasAfter && (before == '"' || before == '\'' || IsSrcsetGap(before)) &&
        (after == '"' || after == '\'' || IsSrcsetGap(after)) && InSrcsetValue(t, at))
        return true;
    if (before == '"' || before == '\'') {
        if (hasAfter && after == before)
            return true;
        return at >= 2 && end + 2 <= t.size() && t.compare(at - 2, 2, "\\\"") == 0 &&
               t.compare(end, 2, "\\\"") == 0;
    }
    if (before == '(')
        return hasAfter && after == ')';
    if (before == '=' && !acceptEq)
        return false;
    if (!hasBefore || before == '=' || before == '\t' || before == '\n' || before == '\r' || before == ' ' ||
        before == '>') {
        return !hasAfter || after == '\n' || after == '\r' || after == ' ' || after == '"' || after == '\'' ||
               after == '>';
    }
    return false;
}

// One pass of the replacement; true when the old text occurs at all.
bool ReplacePass(std::string& t, std::string_view oldText, std::string_view newText, bool acceptEq,
                 int* replaced = nullptr) {
    bool found = false;
    size_t pos = 0;
    for (;;) {
        const size_t p = t.find(oldText, pos);
        if (p == std::string::npos)
            break;
        found = true;
        if (AcceptOccurrence(t, p, oldText.size(), acceptEq)) {
            t.replace(p, oldText.size(), newText);
            pos = p + newText.size();
            if (replaced)
                ++*replaced;
        } else {
            pos = p + oldText.size();
        }
    }
    return found;
}

bool OpensTagTableEntry(std::string_view word) {
    const QXTagEntry* table = GetTagTable();
    const std::string w(word);
    for (int i = 0; i < QX_TAG_COUNT; ++i)
        if (FindWordNoCase(w.c_str(), table[i].openText))
            return true;
    return false;
}

} // namespace

bool ReplaceLinkInTag(std::string& text, std::string_view oldText, std::string_view newText, bool acceptAfterEquals) {
    if (oldText.empty())
        return false;
    if (EqualsNoCase(oldText, newText))
        return true;
    if (ReplacePass(text, oldText, newText, acceptAfterEquals))
        return true;
    if (text.find('\n') == std::string::npos)
        return true;
    std::string joined;
    joined.reserve(text.size());
    for (char c : text)
        if (c != '\n')
            joined.push_back(c);
    if (ReplacePass(joined, oldText, newText, acceptAfterEquals))
        text.swap(joined);
    return true;
}

bool ReplaceLinkInText(std::string& text, std::string_view oldText, std::string_view newText) {
    if (oldText.empty() || oldText == newText)
        return false;
    int replaced = 0;
    ReplacePass(text, oldText, newText, true, &replaced);
    return replaced > 0;
}

namespace {

// The characters that may stand just before or just after an accepted
// occurrence (see AcceptOccurrence).
bool IsLinkBorder(char c) {
    switch (c) {
    case '"': case '\'': case '(': case ')': case '=': case ' ': case '\t': case '\n': case '\r':
    case '>': case ',': case '\\':
        return true;
    default:
        return false;
    }
}

bool HasLinkBorder(std::string_view s) {
    for (char c : s)
        if (IsLinkBorder(c))
            return true;
    return false;
}

bool MayStandBefore(char c) { return IsLinkBorder(c) && c != ')' && c != '\\'; }

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at p may stand before an occurrence.
unsigned MayStandBeforeMask16(const char* p) {
    const __m128i v = qxscan::Load16(p);
    const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(is('"'), is('\'')), _mm_or_si128(is('('), is('='))),
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(is('\n'), is('\r'))),
                     _mm_or_si128(is('>'), is(','))));
    return unsigned(_mm_movemask_epi8(hits));
}
#endif

// f(p) for p = 0 and for each place just after a byte that may stand
// before an occurrence, in order.
template <class F> void ForEachPlaceAfterBorder(std::string_view text, F&& f) {
    f(size_t(0));
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= text.size(); i += 16)
        for (unsigned m = MayStandBeforeMask16(text.data() + i); m != 0; m &= m - 1)
            f(i + size_t(std::countr_zero(m)) + 1);
#endif
    for (; i < text.size(); ++i)
        if (MayStandBefore(text[i]))
            f(i + 1);
}

using OnePassMap = std::unordered_map<std::string_view, std::string_view>;

// Replaces the pairs of map in one pass. With no border character inside
// any of their old or new texts, accepted occurrences neither overlap nor
// border on each other, and no replacement makes a new one unless a new
// text is another pair's old text (the caller keeps such pairs apart).
bool ReplaceInOnePass(std::string& text, const OnePassMap& map) {
    if (map.empty())
        return false;
    // The first two bytes and the longest length of the old texts: most
    // words of a page are passed over without reading them whole.
    std::bitset<65536> heads;
    std::bitset<256> singles;
    size_t longest = 0;
    for (const auto& [oldText, newText] : map) {
        const auto c0 = static_cast<unsigned char>(oldText[0]);
        if (oldText.size() == 1)
            singles.set(c0);
        else
            heads.set(c0 << 8 | static_cast<unsigned char>(oldText[1]));
        longest = std::max(longest, oldText.size());
    }
    std::string out;
    size_t copied = 0;
    const size_t n = text.size();
    // An old text holds no border byte, so a replaced one holds none of
    // the places tried and the text read stays as it was.
    ForEachPlaceAfterBorder(text, [&](size_t p) {
        if (p >= n)
            return;
        const auto c0 = static_cast<unsigned char>(text[p]);
        if (!singles.test(c0) && (p + 1 == n || !heads.test(c0 << 8 | static_cast<unsigned char>(text[p + 1]))))
            return;
        // Its occurrence here ends at the first border byte.
        size_t end = p;
        const size_t limit = std::min(n, p + longest + 1);
        while (end < limit && !IsLinkBorder(text[end]))
            ++end;
        const bool whole = end < limit || end == n;
        const auto hit = end > p && whole ? map.find(std::string_view(text).substr(p, end - p)) : map.end();
        if (hit == map.end() || !AcceptOccurrence(text, p, end - p, true))
            return;
        if (out.empty())
            out.reserve(n + n / 8);
        out.append(text, copied, p - copied);
        out.append(hit->second);
        copied = end;
    });
    if (copied == 0)
        return false;
    out.append(text, copied, std::string::npos);
    text.swap(out);
    return true;
}

} // namespace

bool ReplaceLinksInText(std::string& text,
                        const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
    // Runs of plain pairs go in one pass each; a pair with a border
    // character, or one whose text another pair of the run makes or
    // replaces, ends the run. The first pair of an old text counts, as in
    // turn.
    bool changed = false;
    OnePassMap run;
    std::unordered_set<std::string_view> runNews;
    const auto flush = [&] {
        changed = ReplaceInOnePass(text, run) || changed;
        run.clear();
        runNews.clear();
    };
    for (const auto& [oldText, newText] : pairs) {
        if (oldText.empty() || oldText == newText)
            continue;
        if (HasLinkBorder(oldText) || HasLinkBorder(newText)) {
            flush();
            changed = ReplaceLinkInText(text, oldText, newText) || changed;
            continue;
        }
        if (runNews.count(oldText) || run.count(newText))
            flush();
        run.emplace(oldText, newText);
        runNews.insert(newText);
    }
    flush();
    return changed;
}

void JoinLinesInsideTags(std::string& buffer) {
    size_t pos = 0;
    for (;;) {
        const size_t cr = buffer.find('\r', pos);
        if (cr == std::string::npos)
            return;
        size_t runStart = cr;
        while (runStart > 0 && buffer[runStart - 1] != ' ')
            --runStart;
        bool match = false;
        for (size_t lt = buffer.find('<', runStart); lt != std::string::npos && lt < cr && !match;
             lt = buffer.find('<', lt + 1)) {
            if (cr - lt < kTextLineBuffer)
                match = OpensTagTableEntry(std::string_view(buffer).substr(lt, cr - lt));
        }
        if (match) {
            buffer[cr] = ' ';
            pos = cr + 1;
        } else {
            buffer.erase(cr, 1);
            pos = cr;
        }
    }
}
