#pragma once
// URL filter rules: one include/exclude rule (CQXUrl) and the ordered list of
// a project's rules (CQXUrlArray).
#include <memory>
#include <string>
#include <vector>

class CQXUrl {
public:
    enum : int { ProtoHttp = 1, ProtoHttps = 2, ProtoFtp = 4, ProtoFile = 8, ProtoAny = 15 };

    int action = 0;               // 1 include, 0 exclude
    int protocols = ProtoHttp;    // 1, 2, 4, 8 or 15 take effect
    std::string serverPattern;    // empty: any
    std::string directoryPattern; // no leading or trailing separator; empty: any
    std::string filePattern;      // empty: any

    CQXUrl() = default;
    ~CQXUrl() = default;
    CQXUrl(const CQXUrl&) = default;
    CQXUrl& operator=(const CQXUrl&) = default;

    bool Copy(const CQXUrl* other);
    bool IsEqual(const CQXUrl* other) const;

    // True when the rule matches url; sets action and score (1 to 4).
    bool Match(const std::string& url, int& outAction, int& outScore) const;
    static bool MatchPattern(const std::string& pattern, const std::string& text);

    static int GetProtocolFlag(const std::string& url);
    static bool GetServerPart(const std::string& url, std::string& out);
    static bool GetDirectoryPart(const std::string& url, std::string& out);
    static bool GetFilePart(const std::string& url, std::string& out);
};

// The text the dialogs show for a rule.
std::string FormatUrlFilterRule(int protocols, const std::string& server,
                                const std::string& directory, const std::string& file);

class CQXUrlArray {
public:
    CQXUrlArray() = default;
    ~CQXUrlArray() = default;
    CQXUrlArray(const CQXUrlArray& other) { Copy(other); }
    CQXUrlArray& operator=(const CQXUrlArray& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    CQXUrlArray(CQXUrlArray&&) noexcept = default;
    CQXUrlArray& operator=(CQXUrlArray&&) noexcept = default;
    bool operator==(const CQXUrlArray& other) const { return IsEqual(other); }

    void Add(CQXUrl* rule);                       // takes ownership
    void Add(std::unique_ptr<CQXUrl> rule) { m_rules.push_back(std::move(rule)); }
    int GetSize() const { return static_cast<int>(m_rules.size()); }
    CQXUrl* GetAt(int i) const;                   // std::invalid_argument outside the list
    void RemoveAll() { m_rules.clear(); }

    void Copy(const CQXUrlArray& other);
    bool IsEqual(const CQXUrlArray& other) const;
    bool Contains(const CQXUrl* rule) const;

    // True when some rule matched; include = 1 or 0 then, unchanged otherwise.
    bool Match(const std::string& url, int& include) const;

private:
    std::vector<std::unique_ptr<CQXUrl>> m_rules;
};
