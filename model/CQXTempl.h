#pragma once
// Template files (".qxt"): a project's settings without its contents tree,
// one "KEY \t\tvalue" line per setting, CR LF line ends. Numbers are written
// and read the same whatever the user's locale. Templates never hold the
// site login or the export archive password; such lines in a file still read.
#include "model/QXProjectSettings.h"

#include <string>
#include <string_view>

class CQXTempl {
public:
    // Reads a template into the record. True when at least one known key was
    // read and every file-type and URL rule line was accepted.
    static bool Read(const std::string& path, QXProjectSettings& s);
    static bool ReadText(std::string_view text, QXProjectSettings& s);
    // Writes the record (atomically, mode 0600); false when the file cannot
    // be made.
    static bool Write(const std::string& path, const QXProjectSettings& s);
    static std::string WriteText(const QXProjectSettings& s);

    // Value readers, each given the text after the key.
    static bool ReadInt(std::string_view text, int& value);
    static bool ReadDouble(std::string_view text, double& value);
    static std::string ReadString(std::string_view text);
    // Skips blanks and the opening quote; out gets the text up to the closing
    // quote (doubled quotes stay doubled), trailing blanks removed. False, out
    // empty, without an opening or a closing quote.
    static bool ScanQuotedString(std::string_view& pos, std::string& out);
    static bool ParseFileTypeLine(std::string_view text, QXProjectSettings& s);
    static bool ParseUrlRuleLine(std::string_view text, QXProjectSettings& s);

    // Entries of a list that differ from the group's built-in list, then the
    // built-in entries the list no longer holds (flag 2).
    static void WriteFileTypeLines(std::string& out, const CQXCustomArray& list, int group);
    static void WriteUrlRuleLines(std::string& out, const CQXUrlArray& rules);
};
