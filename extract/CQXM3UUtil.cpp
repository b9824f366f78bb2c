/*
 * Collects the links of a playlist and, when asked, replaces them in the file with the text
 * MakeRelativeLink gives. ParseAndConvert reads the file once to learn its form, which
 * DetectFormat leaves in format, and the parser chosen by it calls Convert to read the file again
 * under that form's entry rule. Both passes work on pieces from NextPiece, so an overlong line is
 * treated as several lines.
 */
#include "extract/CQXM3UUtil.h"

#include "extract/CQXParser.h"
#include "model/StringSearch.h"
#include "extract/TextLines.h"
#include "model/CQXDoc.h"
#include "model/ReplaceFile.h"

#include <cstdio>
#include <memory>

namespace {

constexpr size_t kLineMax = 4159;

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed fopen does not reach fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One piece of a line as read (a longer line comes in several pieces):
// the text looked at, cut at its first CR or LF, and what followed the cut,
// written back unchanged.
struct Piece {
    std::string text;
    std::string rest;
};

bool NextPiece(std::FILE* f, Piece& p) {
    if (!ReadTextLine(f, p.text, kLineMax))
        return false;
    const size_t cut = p.text.find_first_of("\r\n");
    p.rest.clear();
    if (cut != std::string::npos) {
        // The ending must be copied before text is cut: "a.mp3\r\n" becomes "a.mp3" and "\r\n".
        // Without a line end, rest stays empty.
        p.rest.assign(p.text, cut, std::string::npos);
        p.text.resize(cut);
    }
    return true;
}

bool IsTrimChar(char c) { return c == ' ' || c == '\t' || c == '\'' || c == '"'; }

// Offset and length of the entry text inside the line (from 'from').
void EntrySpan(std::string_view line, size_t from, size_t& start, size_t& len) {
    // For two blanks followed by "a.mp3" in double quotes, start is 3 and len is 5. A line of
    // nothing but trim characters gives len 0.
    size_t s = from, e = line.size();
    while (s < e && IsTrimChar(line[s]))
        ++s;
    while (e > s && IsTrimChar(line[e - 1]))
        --e;
    start = s;
    len = e - s;
}

// A PLS entry line: blanks, "File", digits, at least one "="; from gets
// the offset after the "=" signs.
bool IsPlsEntry(std::string_view line, size_t& from) {
    size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
        ++p;
    if (line.substr(p, 4) != "File")
        return false;
    p += 4;
    // The digits may be absent. "File12=a.mp3" sets from to 7, the offset of the "a".
    while (p < line.size() && line[p] >= '0' && line[p] <= '9')
        ++p;
    if (p >= line.size() || line[p] != '=')
        return false;
    while (p < line.size() && line[p] == '=')
        ++p;
    from = p;
    return true;
}

} // namespace

bool CQXM3UUtil::DetectFormat(const std::string& path) {
    format = kNone;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return false;
    Piece p;
    while (NextPiece(f.get(), p)) {
        if (EqualsNoCase(p.text, "#EXTM3U")) {
            format = kExtended;
            break;
        }
        if (EqualsNoCase(p.text, "[playlist]")) {
            format = kPls;
            break;
        }
        // A link sets the plain form only for the time being and reading goes on, so a header line
        // further down still decides. A file with neither a header nor a link stays kNone and is
        // not parsed.
        if (format == kNone && IsLinkCandidate(p.text))
            format = kPlain;
    }
    return format != kNone;
}

int CQXM3UUtil::ParseAndConvert(const std::string& path, std::vector<std::string>& links, const std::string& base,
                                CQXDocNode* node, CQXDoc* doc, bool rewrite) {
    try {
        if (!DetectFormat(path))
            return 0;
        switch (format) {
        case kPlain: return ParsePlainList(path, links, base, node, doc, rewrite) ? 1 : 0;
        case kExtended: return ParseExtendedM3u(path, links, base, node, doc, rewrite) ? 1 : 0;
        case kPls: return ParsePls(path, links, base, node, doc, rewrite) ? 1 : 0;
        default: return 1;
        }
    } catch (...) {
        // An exception from detection or conversion ends as 0, but links added before it remain in
        // the caller's vector.
        return 0;
    }
}

bool CQXM3UUtil::ParsePlainList(const std::string& path, std::vector<std::string>& links, const std::string& base,
                                CQXDocNode*, CQXDoc* doc, bool rewrite) {
    return Convert(path, links, base, doc, rewrite, kPlain);
}

bool CQXM3UUtil::ParseExtendedM3u(const std::string& path, std::vector<std::string>& links, const std::string& base,
                                  CQXDocNode*, CQXDoc* doc, bool rewrite) {
    return Convert(path, links, base, doc, rewrite, kExtended);
}

bool CQXM3UUtil::ParsePls(const std::string& path, std::vector<std::string>& links, const std::string& base,
                          CQXDocNode*, CQXDoc* doc, bool rewrite) {
    return Convert(path, links, base, doc, rewrite, kPls);
}

bool CQXM3UUtil::Convert(const std::string& path, std::vector<std::string>& links, const std::string& base,
                         CQXDoc* doc, bool rewrite, int form) {
    FilePtr in(std::fopen(path.c_str(), "rb"));
    if (!in)
        return false;
    // Without doc there is nothing to make local links with, so the list is then only read; this
    // also keeps the use of doc inside run off a null pointer.
    rewrite = rewrite && doc;
    bool found = false;
    bool changed = false;
    // Reads every line; with out, writes each (converted) line to it.
    auto run = [&](std::FILE* out) {
        // run reads from the current position of in to its end, so it can do its work only once
        // per opened file.
        bool entryNext = false;
        Piece p;
        while (NextPiece(in.get(), p)) {
            std::string& line = p.text;
            bool entry = false;
            size_t from = 0;
            if (form == kPlain) {
                entry = true;
            } else if (form == kExtended) {
                // An #EXTINF piece marks just the next piece as an entry: after "#EXTINF:10,Song",
                // "a.mp3" is taken and a following "b.mp3" is not. A second #EXTINF in a row is no
                // entry itself but marks its successor again.
                const bool info = line.find("#EXTINF") != std::string::npos;
                entry = entryNext && !info && line.find("#EXTM3U") == std::string::npos;
                entryNext = info;
            } else {
                entry = IsPlsEntry(line, from);
            }
            if (entry) {
                size_t start = 0, len = 0;
                EntrySpan(line, from, start, len);
                std::string link = line.substr(start, len);
                if (IsLinkCandidate(link)) {
                    // links gets the link as written, before the line is changed below.
                    links.push_back(link);
                    found = true;
                    if (out) {
                        const std::string local = doc->MakeRelativeLink(link, base);
                        // Searching from start leaves the text before the entry alone, such as
                        // "File1=". An empty local link, or one that differs only in case, changes
                        // nothing.
                        const size_t at = line.find(link, start);
                        if (!local.empty() && !EqualsNoCase(local, link) && at != std::string::npos) {
                            line.replace(at, link.size(), local);
                            changed = true;
                        }
                    }
                }
            }
            if (out) {
                line += p.rest;
                // A short write gives the same answer as an unchanged list, so incomplete output
                // is not reported as a finished change.
                if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
                    return false;
            }
        }
        // An unchanged playlist stays as it is.
        return changed;
    };
    if (!rewrite) {
        run(nullptr);
        return found;
    }
    ReplaceFileAtomically(path, run);
    // found tells whether links were collected, not whether the file was rewritten.
    return found;
}
