#pragma once
// Rewriting of saved files for offline browsing: HTML pages, style sheets,
// scripts, Flash movies and WML pages get links to the local copies. Every
// rewrite goes through a temporary file in the file's own folder that is
// renamed over the original, so a file is either fully rewritten or left
// as it was; its times and mode come back afterwards.
#include "extract/CQXParser.h"
#include "extract/LinkReplace.h"
#include "model/ReplaceFile.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

class CQXDoc;
class CQXDocNode;

// Rewrite modes: relative local links for offline browsing, or absolute
// "file://" links (printing).
inline constexpr int QX_REWRITE_ABSOLUTE = 0;
inline constexpr int QX_REWRITE_RELATIVE = 1;
// Relative links of a file that holds converted links already: a local link
// is first read back as the address it was made from.
inline constexpr int QX_REWRITE_SETTLE = 2;

class OfflineRewriter {
public:
    OfflineRewriter() = default;

    // ---- HTML pages ----
    // Rewrites a saved page in place (relative links). False when the path
    // is empty, the page cannot be read or the new version not written.
    bool ConvertHtmlFile(const std::string& localPath, CQXDocNode* node, CQXDoc* doc);
    // Copies the page in `in` to out with its links rewritten. False only
    // in the absolute mode for a page with frames (out is then incomplete).
    bool RewriteHtmlStream(std::FILE* in, std::string& out, std::string& base, CQXDocNode* node,
                           CQXDoc* doc, int mode);
    // Rewrites the links of one tag's text (from its open text); true when
    // one was replaced. An index outside the tag table does nothing.
    bool RewriteTagLinks(std::string& tagText, std::string& base, int tagIndex, CQXDocNode* node,
                         CQXDoc* doc, int mode);

    // ---- Style sheets, scripts, Flash and WML ----
    // Rewrites a saved style sheet (isScript false) or script in place.
    bool ConvertTextFile(const std::string& localPath, CQXDocNode* node, bool isScript, CQXDoc* doc);
    bool RewriteTextStream(std::FILE* in, std::string& out, const std::string& base, CQXDocNode* baseNode,
                           CQXDoc* doc, int mode);
    // Maps and replaces the links of the list in line; true when one was
    // replaced. The list is emptied.
    bool RewriteScriptLinks(std::string& line, const std::string& base, CQXDocNode* baseNode, CQXDoc* doc,
                            int mode, QXLinkList& links, bool acceptAfterEquals);
    // "function", in any case, in the first 1000 lines.
    static bool FileHasFunctions(const std::string& path);
    bool ConvertSwfFile(CQXDocNode* node, CQXDoc* doc);
    bool ConvertWmlFile(CQXDocNode* node, CQXDoc* doc);

    // Maps one link found in a file to its new text; false keeps the link.
    static bool MapLink(const std::string& link, const std::string& base, std::string_view holderPath,
                        CQXDoc* doc, bool isPage, int mode, std::string& out);

    // The mode of ConvertHtmlFile and ConvertTextFile.
    void SetRelativeMode(int mode) { m_relativeMode = mode; }

private:
    CQXParser m_parser;
    int m_relativeMode = QX_REWRITE_RELATIVE;
    // The script file being rewritten: its "/", "../" and "./" stay.
    const CQXDocNode* m_scriptNode = nullptr;
};
