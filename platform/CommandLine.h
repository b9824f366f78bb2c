#pragma once
// The program's command line: a project file and the switches "-D", "-E",
// "-SHUT", "-DISC" and "-CONV" (matched without case, whole tokens only).
// The first other token is the project file; a quoted token is always the
// project file, never a switch; later file names are ignored.
#include "platform/AppServices.h"

#include <string>
#include <string_view>
#include <vector>

struct QXCommandLineToken {
    std::string text;
    bool quoted = false;   // came in double quotes: never a switch
};

struct QXCommandLineResult {
    QXCommandLineFlags flags;           // project is the resolved path
    std::vector<std::string> notes;     // ignored tokens and odd switches, for the user
};

// Splits a command-line text: only the blank separates tokens; a token that
// begins with a double quote runs to the next one (or the end).
std::vector<QXCommandLineToken> SplitCommandLine(std::string_view text);

// Applies the tokens; a relative project path is resolved against baseDir.
// True when a project file was named.
bool ParseCommandLineTokens(const std::vector<QXCommandLineToken>& tokens,
                            const std::string& baseDir, QXCommandLineResult& result);
// The text after the program name.
bool ParseCommandLineText(std::string_view text, const std::string& baseDir,
                          QXCommandLineResult& result);
// Program arguments (argv[1..]); an argument holding a blank counts as quoted.
bool ParseCommandLineArgs(const std::vector<std::string>& args, const std::string& baseDir,
                          QXCommandLineResult& result);

// An absolute path unchanged; otherwise base joined with path, "." and ".."
// steps resolved. Empty base or path: the path.
std::string ResolveRelativePath(const std::string& base, const std::string& path);
