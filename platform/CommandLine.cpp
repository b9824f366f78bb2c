/*
 * Turns a command line, given as one text or as a list of arguments, into flags, a project path
 * and notes. Both entry points first build tokens that remember whether they count as quoted, and
 * ParseCommandLineTokens alone gives them meaning. It writes into the caller's result without
 * clearing it, so flags and notes stand even when it returns false for want of a project.
 */
#include "platform/CommandLine.h"

#include <filesystem>

namespace {

// Only the token is folded to upper case, so name must be given in capitals. Comparing lengths
// first keeps "-D" from matching "-DISC".
bool IsSwitch(const std::string& token, const char* name)
{
    size_t n = std::char_traits<char>::length(name);
    if (token.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = token[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<QXCommandLineToken> SplitCommandLine(std::string_view text)
{
    std::vector<QXCommandLineToken> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos)
                end = text.size();
            tokens.push_back({std::string(text.substr(i + 1, end - i - 1)), true});
            // For "a b" in quotes at 0, end is 4, the token is the 3 characters from 1, and the
            // scan goes on at 5. Without a closing quote i ends one past the size, which the loop
            // tests still handle.
            i = end + 1;
        } else {
            size_t end = text.find(' ', i);
            if (end == std::string_view::npos)
                end = text.size();
            tokens.push_back({std::string(text.substr(i, end - i)), false});
            i = end;
        }
    }
    return tokens;
}

bool ParseCommandLineTokens(const std::vector<QXCommandLineToken>& tokens,
                            const std::string& baseDir, QXCommandLineResult& result)
{
    QXCommandLineFlags& f = result.flags;
    std::string project;
    bool haveProject = false;
    for (const QXCommandLineToken& t : tokens) {
        if (!t.quoted) {
            if (IsSwitch(t.text, "-D")) { f.download = true; continue; }
            if (IsSwitch(t.text, "-E")) { f.exit = true; continue; }
            if (IsSwitch(t.text, "-DISC")) { f.disconnect = true; continue; }
            if (IsSwitch(t.text, "-SHUT")) { f.shutdown = true; continue; }
            if (IsSwitch(t.text, "-CONV")) { f.convert = true; continue; }
        }
        // An empty pair of quotes gives an empty token, which must not take the place of the
        // project file.
        if (t.text.empty())
            continue;
        if (haveProject) {
            result.notes.push_back("ignored: '" + t.text + "' (a project file was already given)");
            continue;
        }
        if (!t.quoted && t.text[0] == '-')
            result.notes.push_back("unknown switch '" + t.text + "', taken as the project file");
        // The cut to 1039 bytes applies to the name as typed; the base folder is joined
        // afterwards.
        project = t.text.substr(0, 1039);
        haveProject = true;
    }
    if (!haveProject)
        return false;
    f.project = ResolveRelativePath(baseDir, project);
    return true;
}

bool ParseCommandLineText(std::string_view text, const std::string& baseDir,
                          QXCommandLineResult& result)
{
    if (text.empty())
        return false;
    return ParseCommandLineTokens(SplitCommandLine(text), baseDir, result);
}

bool ParseCommandLineArgs(const std::vector<std::string>& args, const std::string& baseDir,
                          QXCommandLineResult& result)
{
    std::vector<QXCommandLineToken> tokens;
    // No quotes are looked for here, so an argument "-D" is a switch however it was typed, while
    // "-D x" becomes a file name.
    for (const std::string& a : args)
        tokens.push_back({a, a.find(' ') != std::string::npos});
    return ParseCommandLineTokens(tokens, baseDir, result);
}

std::string ResolveRelativePath(const std::string& base, const std::string& path)
{
    if (base.empty() || path.empty() || path[0] == '/')
        return path;
    // Works on the text alone, without touching the disk: "/home/u" with "../a" gives "/home/a",
    // and symbolic links are not followed.
    return (std::filesystem::path(base) / path).lexically_normal().string();
}
