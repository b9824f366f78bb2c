/*
 * Decides whether a URL is included or excluded by a list of rules. A URL is cut into scheme,
 * server, directory and file name; a rule compares each part with its own pattern and reports its
 * action with a score for how specific it is. The list then weighs the include score against the
 * exclude score. Comparisons ignore ASCII case, and the list owns its rules, so copying a list
 * copies the rules too.
 */
#include "model/CQXUrl.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <strings.h>

namespace {

struct SchemeInfo {
    const char* text;
    size_t length;
    int flag;
};
constexpr SchemeInfo kSchemes[] = {
    {"http://", 7, CQXUrl::ProtoHttp},
    {"https://", 8, CQXUrl::ProtoHttps},
    {"ftp://", 6, CQXUrl::ProtoFtp},
    {"file://", 7, CQXUrl::ProtoFile},
};

const SchemeInfo* FindScheme(const std::string& url) {
    for (const auto& s : kSchemes)
        if (url.size() >= s.length && strncasecmp(url.c_str(), s.text, s.length) == 0) return &s;
    return nullptr;
}

std::string WithoutScheme(const std::string& url) {
    const SchemeInfo* s = FindScheme(url);
    return s ? url.substr(s->length) : url;
}

// Backslashes count as separators too, in all the splitting below.
bool IsSep(char c) { return c == '/' || c == '\\'; }

size_t FirstSep(const std::string& s) { return s.find_first_of("/\\"); }
size_t LastSep(const std::string& s) { return s.find_last_of("/\\"); }


// Text after the first separator of the schemeless URL; false without one.
bool PathRest(const std::string& url, std::string& rest) {
    std::string r = WithoutScheme(url);
    size_t sep = FirstSep(r);
    if (sep == std::string::npos) return false;
    rest = r.substr(sep + 1);
    return true;
}

}  // namespace

// Copying a rule onto itself does nothing and still succeeds; only null is refused.
bool CQXUrl::Copy(const CQXUrl* other) {
    if (!other) return false;
    if (other != this) *this = *other;
    return true;
}

bool CQXUrl::IsEqual(const CQXUrl* other) const {
    if (!other) return false;
    return action == other->action && protocols == other->protocols &&
           EqualsNoCase(serverPattern, other->serverPattern) &&
           EqualsNoCase(directoryPattern, other->directoryPattern) &&
           EqualsNoCase(filePattern, other->filePattern);
}

// Without a known scheme the flag is 0, and in Match such a URL can then meet only rules for
// ProtoAny.
int CQXUrl::GetProtocolFlag(const std::string& url) {
    const SchemeInfo* s = FindScheme(url);
    return s ? s->flag : 0;
}

bool CQXUrl::GetServerPart(const std::string& url, std::string& out) {
    std::string rest = WithoutScheme(url);
    size_t sep = FirstSep(rest);
    out = sep == std::string::npos ? rest : rest.substr(0, sep);
    return true;
}

bool CQXUrl::GetDirectoryPart(const std::string& url, std::string& out) {
    std::string rest;
    if (!PathRest(url, rest)) return false;
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        size_t sep = LastSep(rest);
        if (sep == std::string::npos) return false;  // only a file name
        if (sep < dot) rest.erase(sep);
    }
    if (!rest.empty() && IsSep(rest.back())) rest.pop_back();
    out = rest;
    return true;
}

bool CQXUrl::GetFilePart(const std::string& url, std::string& out) {
    std::string rest;
    if (!PathRest(url, rest)) return false;
    size_t dot = rest.rfind('.');
    if (dot == std::string::npos) return false;
    size_t sep = LastSep(rest);
    if (sep == std::string::npos) {
        out = rest;
        return true;
    }
    if (sep < dot) {
        out = rest.substr(sep + 1);
        return true;
    }
    return false;
}

// Without a wildcard the whole text must be equal. Otherwise the pattern is walked as literal runs
// between wildcards, and each run is searched for in the text. For "*.gif" and "photo.gif" the
// star sets start to 1, then the run ".gif" is found at 5 and the text matches.
bool CQXUrl::MatchPattern(const std::string& pattern, const std::string& text) {
    if (pattern.find_first_of("*^") == std::string::npos) return EqualsNoCase(pattern, text);

    const std::string t = ToLowerAscii(text);
    // Signed lengths, because mark begins at -1 and the end tests subtract up to 2 from a length
    // that may be 0.
    const long tlen = static_cast<long>(t.size());
    const long n = static_cast<long>(pattern.size());
    // The text position reached so far, -1 until a wildcard or run has been passed. start is where
    // the next run begins in the pattern, and also the lowest text position searched for it.
    long mark = -1;
    long start = 0;
    for (long i = 0; i < n; ++i) {
        const char c = pattern[i];
        const bool wild = c == '*' || c == '^';
        const bool last = i == n - 1;
        if (wild && i > start) {
            const std::string run = ToLowerAscii(pattern.substr(start, i - start));
            if (tlen < start) return false;
            size_t found = t.find(run, static_cast<size_t>(start));
            if (found == std::string::npos) return false;
            const long pos = static_cast<long>(found);
            if (mark != -1) {
                if (c == '^' ? pos != mark + 1 : pos <= mark) return false;
            }
            const long end = pos + static_cast<long>(run.size());
            if (last) {
                // A closing '^' needs exactly one character after the run, a closing '*' at least
                // one. "*ads*" accepts "myads1", where the run ends at 5 of 6, and refuses
                // "myads", where it ends at 5 of 5.
                if (c == '^' ? end != tlen - 1 : end > tlen - 1) return false;
            }
            mark = end;
            start = i + 1;
        } else if (wild) {
            // A wildcard with no run before it takes one character by moving mark on. For the
            // pattern "^" alone mark is still -1, so only a text of length 1 passes.
            if (last && c == '^' && mark != tlen - 2) return false;
            mark = mark + 1;
            start = i + 1;
        } else if (last) {
            if (tlen < start) return false;
            const std::string run = ToLowerAscii(pattern.substr(start, i + 1 - start));
            if (t.find(run, static_cast<size_t>(start)) == std::string::npos) return false;
        }
    }
    return true;
}

bool CQXUrl::Match(const std::string& url, int& outAction, int& outScore) const {
    const int flag = GetProtocolFlag(url);
    // The protocols value is compared as a whole, not tested as a bit mask, so a combination such
    // as 3 matches nothing; ProtoAny is the one value that covers several schemes.
    if (!(protocols == ProtoAny || (flag != 0 && protocols == flag))) return false;

    std::string server, directory, file;
    GetServerPart(url, server);
    // A missing part is tested as empty text, so a pattern such as "*.gif" refuses a URL that has
    // no file name.
    if (!GetDirectoryPart(url, directory)) directory.clear();
    if (!GetFilePart(url, file)) file.clear();

    if (!serverPattern.empty() && !MatchPattern(serverPattern, server)) return false;
    if (!directoryPattern.empty() && !MatchPattern(directoryPattern, directory)) return false;
    if (!filePattern.empty() && !MatchPattern(filePattern, file)) return false;

    // The most specific pattern present sets the score: 4 for file, 3 for directory, 2 for server,
    // 1 for a rule on the protocol alone. Further patterns add nothing to it.
    int score = 1;
    if (!filePattern.empty()) score = 4;
    else if (!directoryPattern.empty()) score = 3;
    else if (!serverPattern.empty()) score = 2;
    outAction = action;
    outScore = score;
    return true;
}

std::string FormatUrlFilterRule(int protocols, const std::string& server,
                                const std::string& directory, const std::string& file) {
    std::string out;
    switch (protocols) {
        case CQXUrl::ProtoHttp: out = "http://"; break;
        case CQXUrl::ProtoHttps: out = "https://"; break;
        case CQXUrl::ProtoFtp: out = "ftp://"; break;
        case CQXUrl::ProtoFile: out = "file://"; break;
        // ProtoAny and combined values show no scheme.
        default: break;
    }
    if (!server.empty()) out += server + "/";
    if (!directory.empty()) out += directory + "/";
    out += file;
    return out;
}

// The pointer must come from new and have no other owner, since the list deletes it.
void CQXUrlArray::Add(CQXUrl* rule) { m_rules.emplace_back(rule); }

// The rule stays owned by the list, so the pointer is good only until the rule is removed or the
// list is copied over.
CQXUrl* CQXUrlArray::GetAt(int i) const {
    if (i < 0 || i >= GetSize()) throw std::invalid_argument("CQXUrlArray::GetAt: index out of range");
    return m_rules[static_cast<size_t>(i)].get();
}

void CQXUrlArray::Copy(const CQXUrlArray& other) {
    // RemoveAll would otherwise empty the source before it is read.
    if (&other == this) return;
    RemoveAll();
    m_rules.reserve(other.m_rules.size());
    for (const auto& r : other.m_rules)
        m_rules.push_back(r ? std::make_unique<CQXUrl>(*r) : nullptr);
}

// Rules are compared position by position, so the same rules in another order make the lists
// unequal. Null entries equal only each other.
bool CQXUrlArray::IsEqual(const CQXUrlArray& other) const {
    if (m_rules.size() != other.m_rules.size()) return false;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const CQXUrl* a = m_rules[i].get();
        const CQXUrl* b = other.m_rules[i].get();
        if (a == nullptr && b == nullptr) continue;
        if (a == nullptr || !a->IsEqual(b)) return false;
    }
    return true;
}

// A null rule is never contained, because IsEqual refuses null.
bool CQXUrlArray::Contains(const CQXUrl* rule) const {
    return std::any_of(m_rules.begin(), m_rules.end(),
                       [rule](const auto& r) { return r && r->IsEqual(rule); });
}

bool CQXUrlArray::Match(const std::string& url, int& include) const {
    int includeScore = -1;
    int excludeScore = -1;
    for (const auto& r : m_rules) {
        if (!r) return false;
        int action = 0, score = 0;
        if (!r->Match(url, action, score)) continue;
        // A later match replaces the score of an earlier one with the same action, even by a lower
        // score, so the order of the rules matters. Actions other than 1 count as exclude.
        if (action == 1) includeScore = score;
        else excludeScore = score;
    }
    if (includeScore < 0 && excludeScore < 0) return false;
    // The higher score wins and a tie includes. With an include rule for a server (2) and an
    // exclude rule for "*.gif" (4), a picture on that server gets include 0.
    include = (includeScore >= 0 && (excludeScore < 0 || includeScore >= excludeScore)) ? 1 : 0;
    return true;
}
