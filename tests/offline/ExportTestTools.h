#pragma once
// Running the outside programs that read exports back (test paths only).
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qxtest {

inline std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Runs argv and gives its standard output; status gets the exit status.
inline std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr) {
    std::string cmd;
    for (const std::string& a : argv) cmd += ShellQuoted(a) + " ";
    cmd += "2>/dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace qxtest
