#pragma once
// Small evaluator of script variables and string concatenation, used by the
// menu reader: "var base = 'menu/'; DQM_url0 = base + 'a.htm';" gives
// menu/a.htm. It keeps no state; the variable map belongs to the caller.
#include <string>
#include <string_view>
#include <unordered_map>

// Variable names (lower case) to their values as written (quotes removed).
// Holds at most kMaxEntries names, so a long script cannot make every
// later look-up slow; names beyond that are not entered.
class QXScriptVariables {
public:
    static constexpr size_t kMaxEntries = 256;
    // Enters name (or overwrites its value); false when the map is full.
    bool Set(const std::string& name, std::string value);
    const std::string* Find(const std::string& name) const;
    size_t Size() const { return map_.size(); }
    template <class F> void ForEach(F&& f) {
        for (auto& [k, v] : map_)
            f(k, v);
    }

private:
    std::unordered_map<std::string, std::string> map_;
};

class CQXJSParser {
public:
    virtual ~CQXJSParser() = default;

    // Declarations of "var" statements: names with their values (or "").
    static void CollectVariables(std::string_view text, QXScriptVariables& vars);
    // Later assignments "name = value" to names already in the map.
    static void AssignVariables(std::string_view text, QXScriptVariables& vars);
    // Skips spaces, '+' and '-' from pos; 1 when the last one was '+', 2 for
    // '-', 0 for none.
    static int SkipOperators(std::string_view text, size_t& pos, size_t end);
    // After spaces, the next character is '+' or '-'.
    static bool HasOperatorAhead(std::string_view text, size_t pos, size_t end);
    // op 0: right; 1: left + right; 2: "".
    static std::string Combine(const std::string& left, int op, const std::string& right);
    static bool IsVariable(const std::string& name, const QXScriptVariables& vars);
    static std::string GetVariable(const std::string& name, const QXScriptVariables& vars);
    // The text up to the next LF (excluded); cursor moves past it. False
    // when nothing is left.
    static bool GetNextLine(std::string_view& cursor, std::string& line);
};
