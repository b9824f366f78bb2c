// URL ranges: "{:first-last|step}" inside an address stands for one address
// per value; several ranges multiply.
#include "extract/CQXParser.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"

#include <cctype>
#include <cstdio>

namespace {

// Expands an address with ranges into the list of concrete addresses, depth first and without
// recursion. FindRange locates the leftmost range, ValueText renders one of its values, and
// ExpandUrlRangeList puts that text in place and searches the result again, so the rightmost range
// varies fastest. A stack of frames holds the ranges still being stepped through, and the limits
// bound addresses, bytes and depth. The remaining functions are entry points: AddRangeLinks also
// hands the list to AddFoundLinks.
constexpr long long kValueLimit = 1000000000000000000LL; // |value| bound, keeps steps from overflowing

struct Range {
    size_t at = 0;  // position of "{:"
    size_t len = 0; // length of the whole "{:...}" text
    bool letters = false;
    int width = 0; // zero-padded width of numeric values, 0 for "%d"
    long long first = 0, last = 0, step = 1;
};

// Decimal number at the start of the text (leading blanks and a sign allowed).
long long ReadNumber(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
        ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        neg = t[i++] == '-';
    long long v = 0;
    // Saturates instead of overflowing: once v reaches a tenth of the limit, another digit pins it
    // to the limit. Text without digits gives 0.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = v < kValueLimit / 10 ? v * 10 + (t[i] - '0') : kValueLimit;
    if (v > kValueLimit)
        v = kValueLimit;
    return neg ? -v : v;
}

bool FindRange(const std::string& s, Range& r) {
    const int open = FindNoCase(s, "{:");
    if (open < 0)
        return false;
    const size_t o = size_t(open);
    const size_t close = s.find('}', o + 2);
    if (close == std::string::npos)
        return false;
    const size_t dash = s.find('-', o + 2);
    if (dash == std::string::npos || dash > close)
        return false;
    const size_t bar = s.find('|', dash + 1);
    const bool hasStep = bar != std::string::npos && bar < close;
    const std::string_view all(s);
    const std::string_view first = all.substr(o + 2, dash - o - 2);
    const std::string_view last = all.substr(dash + 1, (hasStep ? bar : close) - dash - 1);
    r.at = o;
    r.len = close + 1 - o;
    // Numeric only when both sides hold a digit; otherwise the first byte of each side counts, so
    // "{:a-c}" runs from 97 to 99.
    r.letters = !(ContainsDigit(first) && ContainsDigit(last));
    if (r.letters) {
        r.first = first.empty() ? 0 : static_cast<unsigned char>(first[0]);
        r.last = last.empty() ? 0 : static_cast<unsigned char>(last[0]);
        r.width = 0;
    } else {
        r.first = ReadNumber(first);
        r.last = ReadNumber(last);
        // Padding needs equal lengths and a leading zero: "01-10" gives 01 to 10, while "1-10" and
        // "001-10" stay unpadded.
        r.width = (first.size() == last.size() && first[0] == '0') ? int(first.size()) : 0;
    }
    r.step = hasStep ? ReadNumber(all.substr(bar + 1, close - bar - 1)) : 1;
    // A step of zero or less would never reach the last value, and the expansion loop relies on
    // progress.
    if (r.step < 1)
        r.step = 1;
    return true;
}

std::string ValueText(const Range& r, long long v) {
    if (r.letters)
        return v == 0 ? std::string() : std::string(1, char(v));
    std::string digits = std::to_string(v < 0 ? -v : v);
    const size_t signLen = v < 0 ? 1 : 0;
    if (r.width > 0 && digits.size() + signLen < size_t(r.width))
        digits.insert(0, size_t(r.width) - digits.size() - signLen, '0');
    return v < 0 ? "-" + digits : digits;
}

// One range being stepped through: s still contains its text, next is the value to insert, and
// done means the last value has been taken.
struct Frame {
    std::string s;
    Range r;
    long long next;
    bool done;
};

} // namespace

// Returns false only if there is no range. A reversed first range returns true with url and list
// untouched. Otherwise url becomes the first address, which also goes into the list only when top
// is set.
bool CQXParser::ExpandUrlRangeList(std::string& url, CQXDoc* doc, QXLinkList& list, bool top,
                                   const QXRangeLimits& limits, QXLinkSink* log) {
    Range r;
    if (!FindRange(url, r))
        return false;
    if (r.last < r.first)
        return true;
    auto note = [&](const std::string& text) {
        if (log)
            log->Log(text);
        else if (doc)
            doc->AppendLogText(" " + text + "\r\n");
    };
    size_t count = 0, bytes = 0;
    bool first = true, depthNoted = false;
    auto emit = [&](std::string&& s) {
        bytes += s.size();
        ++count;
        if (first && !top) {
            url = std::move(s);
        } else {
            if (first)
                url = s;
            list.push_back(std::move(s));
        }
        first = false;
    };

    std::vector<Frame> stack;
    stack.push_back(Frame{url, r, r.first, false});
    while (!stack.empty()) {
        // Checked before each step, so the byte total may pass its limit by one address. Addresses
        // already emitted are kept.
        if (count >= limits.maxAddresses || bytes >= limits.maxBytes) {
            note("URL range cut after " + std::to_string(count) + " addresses: " +
                 url.substr(0, std::min<size_t>(url.size(), 200)));
            break;
        }
        Frame& f = stack.back();
        if (f.done) {
            stack.pop_back();
            continue;
        }
        const long long v = f.next;
        // For "1-6|2" the values are 1, 3, 5: at 5 the remaining 1 is less than the step. The
        // frame is updated here because the push below may move the stack and invalidate f.
        if (f.r.last - v < f.r.step)
            f.done = true;
        else
            f.next = v + f.r.step;
        std::string child = f.s.substr(0, f.r.at) + ValueText(f.r, v) + f.s.substr(f.r.at + f.r.len);
        Range cr;
        // A reversed inner range is not expanded: "{:1-2}{:9-3}" yields "1{:9-3}" and "2{:9-3}".
        if (FindRange(child, cr) && cr.last >= cr.first) {
            if (int(stack.size()) < limits.maxDepth) {
                const long long start = cr.first;
                stack.push_back(Frame{std::move(child), cr, start, false});
                continue;
            }
            if (!depthNoted) {
                note("URL range with too many ranges: the ones after " + std::to_string(limits.maxDepth) +
                     " are left as written");
                depthNoted = true;
            }
        }
        emit(std::move(child));
    }
    return true;
}

bool CQXParser::ExpandUrlRanges(std::string& url, CQXDoc* doc, QXLinkList& list) {
    return ExpandUrlRangeList(url, doc, list, true);
}

bool CQXParser::AddRangeLinks(std::string& url, CQXDoc* doc) {
    if (!doc)
        return false;
    QXLinkList list;
    ExpandUrlRangeList(url, doc, list, true);
    // Empty for a missing range and for a reversed one, so both report false.
    if (list.empty())
        return false;
    // The folder of the first address serves as base for the whole list.
    std::string base = CQXDoc::GetUrlFolder(list.front());
    AddFoundLinks(list, base, 0, doc->GetTree()->GetRoot(), doc, false, nullptr);
    return true;
}

bool CQXDoc::ExpandUrlRange(std::string& url, std::vector<std::string>& list) {
    CQXParser parser;
    return parser.ExpandUrlRanges(url, this, list);
}
