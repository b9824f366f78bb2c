#pragma once
// A small INI file: sections of "key=value" lines, kept in file order.
// Section and key names compare without case. Values are text; integers are
// decimal text, and a value that is not a whole 32-bit number reads as the
// caller's default. Line breaks and backslashes in values are escaped
// ("\n", "\r", "\\"), so every value stays on its line.
//
// Save writes a temporary file beside the target (mode 0600), syncs it and
// renames it over the target, so a reader never sees a half-written file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QXIniProfile {
public:
    // Parses text; lines that are neither a section, a key nor a comment are
    // ignored. Keys before the first section are ignored too.
    void Parse(std::string_view text);
    // Reads the file. A missing file gives an empty profile and true; an
    // unreadable one (or one larger than 16 MB) false, with error set.
    bool Load(const std::string& path, std::string* error = nullptr);
    // Writes atomically (folders made with mode 0700). False with error set.
    bool Save(const std::string& path, std::string* error = nullptr) const;
    std::string ToText() const;

    bool HasKey(std::string_view section, std::string_view key) const;
    // The value, or def when the key is missing or not a whole int32.
    int GetInt(std::string_view section, std::string_view key, int def) const;
    std::string GetString(std::string_view section, std::string_view key,
                          const std::string& def) const;
    void SetInt(std::string_view section, std::string_view key, int value);
    void SetString(std::string_view section, std::string_view key, std::string_view value);
    void RemoveKey(std::string_view section, std::string_view key);
    void RemoveSection(std::string_view section);
    // Names of the keys of a section, in file order.
    std::vector<std::string> Keys(std::string_view section) const;
    void Clear() { sections_.clear(); }

    // Strict decimal parse of a whole int32 (optional sign, no blanks).
    static bool ParseInt(std::string_view text, int& out);

private:
    struct Entry { std::string key, value; };
    struct Section { std::string name; std::vector<Entry> entries; };
    const Section* FindSection(std::string_view name) const;
    Section& GetSection(std::string_view name);
    const Entry* Find(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_;
};
