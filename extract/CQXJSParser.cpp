/*
 * Reads script variables out of raw text by plain searching, without parsing the language, and
 * supplies the pieces for evaluating concatenations. CollectVariables enters the declared names
 * and AssignVariables updates only names already entered, so it has to run second. Both search a
 * lower-cased copy but take values from the original text, which relies on both having the same
 * offsets.
 */
#include "extract/CQXJSParser.h"
#include "extract/FirstOccurrences.h"
#include "platform/AsciiCase.h"

#include "model/StringSearch.h"

#include <algorithm>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }
bool IsQuoteOrSpace(char c) { return c == '\'' || c == '"' || c == ' '; }
bool EndsValue(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\'' || c == '"' || c == ',' || c == ';'; }


// Value after an "=" at pos: quotes and spaces skipped, up to a value end.
// Returns the offset just after the value.
size_t ReadAssignedValue(std::string_view text, size_t pos, std::string& value) {
    // Quotes are not matched in pairs. For " 'menu/';" the blank and the quote are skipped, menu/
    // is taken, and the returned offset is that of the closing quote, which CollectVariables steps
    // over itself.
    while (pos < text.size() && IsQuoteOrSpace(text[pos]))
        ++pos;
    size_t e = pos;
    while (e < text.size() && !EndsValue(text[e]))
        ++e;
    value.assign(text.substr(pos, e - pos));
    return e;
}

} // namespace

bool QXScriptVariables::Set(const std::string& name, std::string value) {
    // A known name is updated even when the map is full; the limit holds back new names only.
    auto it = map_.find(name);
    if (it != map_.end()) {
        it->second = std::move(value);
        return true;
    }
    if (map_.size() >= kMaxEntries)
        return false;
    map_.emplace(name, std::move(value));
    return true;
}

const std::string* QXScriptVariables::Find(const std::string& name) const {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : &it->second;
}

void CQXJSParser::CollectVariables(std::string_view text, QXScriptVariables& vars) {
    const std::string low = ToLowerAscii(text);
    const size_t n = low.size();
    size_t pos = 0;
    for (;;) {
        const size_t v = low.find("var", pos);
        if (v == std::string::npos)
            return;
        size_t p = v + 3;
        // One statement gives at most 100 names; after that the outer search goes on from where
        // this loop stopped.
        for (int decl = 0; decl < 100; ++decl) {
            while (p < n && (IsBlank(low[p]) || (decl > 0 && low[p] == ',')))
                ++p;
            if (p >= n)
                return;
            size_t e = p;
            while (e < n && !IsBlank(low[e]))
                ++e;
            const std::string name = low.substr(p, e - p);
            // Entered empty first, so a name declared without a value is still known. Declaring a
            // name again drops its earlier value.
            vars.Set(name, std::string());
            p = e;
            while (p < n && IsBlank(low[p]))
                ++p;
            if (p < n && low[p] == '=') {
                std::string value;
                p = ReadAssignedValue(text, p + 1, value);
                vars.Set(name, std::move(value));
                // The quote that closed the value.
                while (p < n && (low[p] == '\'' || low[p] == '"'))
                    ++p;
            }
            while (p < n && IsBlank(low[p]))
                ++p;
            if (p >= n)
                return;
            if (low[p] == ';') {
                ++p;
                break;
            }
        }
        // Resumes behind the statement just read, so its names and values are not searched for
        // "var" again.
        pos = p > v ? p : v + 3;
    }
}

void CQXJSParser::AssignVariables(std::string_view text, QXScriptVariables& vars) {
    const std::string low = ToLowerAscii(text);
    // Each name's first place in the text: one walk for all of them.
    std::vector<std::string_view> names;
    std::vector<std::string*> values;
    // The views and pointers refer to the map's own strings, so no entry may be removed before the
    // last loop ends. Index i means the same variable in names, values and first.
    vars.ForEach([&](const std::string& name, std::string& value) {
        if (name.empty())
            return;
        names.push_back(name);
        values.push_back(&value);
    });
    const std::vector<size_t> first = FindFirstOfEach(low, names);
    for (size_t i = 0; i < names.size(); ++i) {
        if (first[i] == std::string::npos)
            continue;
        // A name not followed by "=" at its first place keeps the value it had.
        size_t p = first[i] + names[i].size();
        while (p < low.size() && IsBlank(low[p]))
            ++p;
        if (p < low.size() && low[p] == '=')
            ReadAssignedValue(text, p + 1, *values[i]);
    }
}

int CQXJSParser::SkipOperators(std::string_view text, size_t& pos, size_t end) {
    int op = 0;
    // Cutting end to the text's length lets a caller pass npos for "up to the end".
    end = std::min(end, text.size());
    while (pos < end && (text[pos] == ' ' || text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '+')
            op = 1;
        else if (text[pos] == '-')
            op = 2;
        ++pos;
    }
    return op;
}

// pos is a copy here, so the caller's position stays put; SkipOperators is the one that moves it.
bool CQXJSParser::HasOperatorAhead(std::string_view text, size_t pos, size_t end) {
    end = std::min(end, text.size());
    while (pos < end && text[pos] == ' ')
        ++pos;
    return pos < end && (text[pos] == '+' || text[pos] == '-');
}

std::string CQXJSParser::Combine(const std::string& left, int op, const std::string& right) {
    // op is the code from SkipOperators; 0 means no operator stood between the two, so right
    // replaces left.
    if (op == 0)
        return right;
    if (op == 1)
        return left + right;
    return std::string();
}

bool CQXJSParser::IsVariable(const std::string& name, const QXScriptVariables& vars) {
    return vars.Find(name) != nullptr;
}

std::string CQXJSParser::GetVariable(const std::string& name, const QXScriptVariables& vars) {
    const std::string* v = vars.Find(name);
    // An unknown name and one without a value both give an empty string; IsVariable tells them
    // apart.
    return v ? *v : std::string();
}

bool CQXJSParser::GetNextLine(std::string_view& cursor, std::string& line) {
    if (cursor.empty())
        return false;
    // A final LF adds no empty line: "a\n" gives "a" and then false. A CR before the LF stays in
    // line.
    const size_t lf = cursor.find('\n');
    if (lf == std::string_view::npos) {
        line.assign(cursor);
        cursor = {};
    } else {
        line.assign(cursor.substr(0, lf));
        cursor.remove_prefix(lf + 1);
    }
    return true;
}
