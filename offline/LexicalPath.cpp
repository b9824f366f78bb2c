/*
 * Cleans and joins paths as plain text, without a look at the disk. Normalising collects the
 * elements that survive as views into the input, then writes them out with single slashes; the
 * views need path to stay alive until then.
 */
#include "offline/LexicalPath.h"

#include <vector>

std::string NormalizePathLexically(std::string_view path) {
    if (path.empty())
        return {};
    // A path of slashes alone is left as it is, as the standard library does.
    if (path.find_first_not_of('/') == std::string_view::npos)
        return std::string(path);
    const bool rooted = path.front() == '/';
    // Kept elements; a trailing separator is remembered apart.
    std::vector<std::string_view> kept;
    bool trailing = false;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        if (i == path.size()) {
            trailing = true;
            break;
        }
        size_t end = path.find('/', i);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(i, end - i);
        i = end;
        trailing = false;
        if (name == ".") {
            trailing = true;
        } else if (name == "..") {
            // "a/../../b" drops "a" at the first "..", keeps the second as nothing is left to
            // cancel, and ends as "../b".
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                trailing = true;
            } else if (!rooted) {
                kept.push_back(name);
            } else {
                trailing = true;
            }
        } else {
            kept.push_back(name);
        }
    }
    std::string out;
    out.reserve(path.size());
    if (rooted)
        out += '/';
    for (size_t k = 0; k < kept.size(); ++k) {
        if (k)
            out += '/';
        out += kept[k];
    }
    // A path that ended in a slash, "." or a cancelled ".." names a folder and keeps a slash:
    // "/a/b/.." becomes "/a/". With nothing kept, "a/.." has no slash to add and becomes "."
    // below.
    if (trailing && !kept.empty() && kept.back() != "..")
        out += '/';
    if (out.empty())
        out = ".";
    return out;
}

std::string JoinPathLexically(std::string_view folder, std::string_view name) {
    std::string out;
    if (!name.empty() && name.front() == '/') {
        out = name;
        return out;
    }
    out.reserve(folder.size() + 1 + name.size());
    out = folder;
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    return out;
}
