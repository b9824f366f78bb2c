// Rewriting of saved pages, style sheets, scripts, Flash movies and WML
// pages so that their links lead to the local copies.
#include "offline/OfflineRewriter.h"

#include "extract/CQXJSParser.h"
#include "extract/CQXSwfUtil.h"
#include "extract/CQXWmlUtil.h"
#include "extract/ParserEntryFrame.h"
#include "extract/QXPageCharset.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/UrlForms.h"
#include "offline/LinkMapping.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kTextLineBuffer = 4160;   // lines of style sheets and scripts
constexpr size_t kScanLineBuffer = 41600;  // lines read by the function/brace tests
constexpr int kScanLines = 1000;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Both line ends count, so a line from a file with CR LF ends is recognised too.
bool IsLineChar(char c) { return c == '\n' || c == '\r'; }

// A script's text (a script file's, or an inline script's string) changes
// only for a file of the copy: what the script scan reads as a link may be
// code ("a"in e?b:"c"), which an online address would break.
bool KeepsScriptText(std::string_view newText, int mode) {
    return mode != QX_REWRITE_ABSOLUTE && IsOnlineAddress(newText);
}

// Receives the links of each tag from the scanner and rewrites the tag text.
class RewriteSink : public QXLinkSink {
public:
    // Both doc and node may be null. Without a document MapLink refuses each link, so only BASE
    // tags still change; without a node pageUrl_ stays empty.
    RewriteSink(const CQXParser& parser, CQXDoc* doc, CQXDocNode* node, std::string holderPath, int mode)
        : parser_(parser), doc_(doc), node_(node), holder_(std::move(holderPath)), mode_(mode) {
        if (node)
            pageUrl_ = node->GetUrl();
    }

    // Works with two spellings of each link: the decoded one is resolved and mapped, the raw one
    // is what gets replaced in convertedTag. base is the caller's string, so a BASE tag can change
    // how later links resolve. Without a convertedTag no link is mapped, but the list still goes
    // back empty.
    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode*, bool,
                 std::string* convertedTag) override {
        if (tagIndex == QX_TAG_FRAME || tagIndex == QX_TAG_IFRAME)
            framesSeen = true;
        bool baseDone = false;
        for (std::string& link : links) {
            const std::string old = link;
            const bool escape = QxLinkToUtf8(link, parser_.LinkCharset(), parser_.LinkCharsetIsLegacy());
            DecodeEntities(link);
            RemoveTabs(link);
            if (link.empty())
                continue;
            if (tagIndex == QX_TAG_BASE) {
                // Only the first non-empty link of the tag sets the base; the flag is local, so a
                // later BASE tag sets it anew.
                if (baseDone)
                    continue;
                baseDone = true;
                if (convertedTag && !convertedTag->empty()) {
                    // An active BASE would make the browser resolve the new relative links against
                    // the online address, so the tag becomes a comment: behind the '<', base
                    // href="x" turns into !--base href="x"--.
                    convertedTag->insert(1, "!--");
                    convertedTag->append("--");
                    changed = true;
                }
                base = CQXDoc::GetBaseFolderOfTag(link, base, pageUrl_);
                if (doc_)
                    doc_->SetLocalNameChanged(1);
                if (node_)
                    node_->SetQueueState(QX_QUEUE_NEEDS_CONVERSION);
                continue;
            }
            if (!convertedTag || !IsFollowableUrl(link))
                continue;
            // An inline script's string: as a script file's, and its "/" is no folder.
            const bool scriptText = tagIndex == QX_TAG_SCRIPT && CQXParser::IsScriptBodyText(*convertedTag, old);
            if (scriptText && CQXParser::IsBareFolderText(link))
                continue;
            PrefixQueryLinkWithPageName(link, base, pageUrl_);
            std::string newText;
            if (!OfflineRewriter::MapLink(link, base, holder_, doc_, tagIndex != QX_TAG_IMG, mode_, newText))
                continue;
            if (escape)
                QxEscapeHighBytes(newText);
            // The page's text says it already, with character references.
            if (newText == link)
                continue;
            if (scriptText && KeepsScriptText(newText, mode_))
                continue;
            // Comparing the text shows whether the raw link was really found in the tag; only then
            // does the replacement count.
            const std::string before = *convertedTag;
            ReplaceLinkInTag(*convertedTag, old, newText, true);
            if (*convertedTag != before) {
                changed = true;
                ++replaced;
            }
        }
        links.clear();
    }
    // A page in hand is always finished: Stop acts between files.
    bool IsStopping() override { return false; }
    void Throttle() override {
        if (doc_)
            doc_->ThrottleBySpeed();
    }
    void Log(std::string_view text) override {
        if (doc_)
            doc_->WriteLogEntry(4, " " + std::string(text));
    }

    bool framesSeen = false;
    // Also set when a BASE tag is commented out, whereas replaced counts links only.
    // ConvertHtmlFile goes by changed, RewriteTagLinks by replaced.
    bool changed = false;
    int replaced = 0;

private:
    const CQXParser& parser_;
    CQXDoc* doc_;
    CQXDocNode* node_;
    std::string holder_;
    std::string pageUrl_;
    int mode_;
};

// Reads up to kScanLines lines and tells whether one holds the word.
bool FirstLinesHold(const std::string& path, const char* word, bool noCase) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return false;
    std::unique_ptr<char[]> buf(new char[kScanLineBuffer]);
    // The limit counts fgets reads, so a line longer than the buffer uses up several of the 1000.
    for (int i = 0; i < kScanLines && std::fgets(buf.get(), int(kScanLineBuffer), f.get()); ++i) {
        if (noCase ? StrStrNoCase(buf.get(), word) != nullptr : std::strstr(buf.get(), word) != nullptr)
            return true;
    }
    return false;
}

} // namespace

// Settle mode first turns the link back into the address it stands for, then goes on like relative
// mode: a local path is tried first, the online address second. Absolute mode maps straight to a
// path and has no online fallback. Use out only on true; false, also given for a null doc, tells
// callers to leave the link alone.
bool OfflineRewriter::MapLink(const std::string& link, const std::string& base, std::string_view holderPath,
                              CQXDoc* doc, bool isPage, int mode, std::string& out) {
    if (!doc)
        return false;
    std::string mapped;
    if (mode == QX_REWRITE_SETTLE) {
        const CQXDoc::QXSavedLink named = doc->MapSavedLinkBack(link, holderPath, base, base, mapped);
        if (named == CQXDoc::QXSavedLink::Unknown)
            return false;
        // An online address needs no reading back, but it still goes through the conversion below
        // and may become local this time.
        if (named == CQXDoc::QXSavedLink::Online)
            mapped = link;
    }
    const std::string& address = mode == QX_REWRITE_SETTLE ? mapped : link;
    // A link to a file that is not in the copy leads online again.
    if (mode != QX_REWRITE_ABSOLUTE)
        return doc->ConvertLinkToLocal(address, base, holderPath, out, nullptr, isPage, true, 0) ||
               doc->OnlineLinkOf(address, base, holderPath, out);
    std::string path;
    if (!doc->MapLinkToLocalPath(link, base, base, path, isPage))
        return false;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    out = "file://" + path;
    return true;
}

// ---- HTML pages ----

bool OfflineRewriter::RewriteHtmlStream(std::FILE* in, std::string& out, std::string& base, CQXDocNode* node,
                                        CQXDoc* doc, int mode) {
    RewriteSink sink(m_parser, doc, node, node ? node->GetLocalPath() : std::string(), mode);
    const bool whole = m_parser.ScanHtmlFile(sink, in, base, node, true, &out);
    // Frames are known only after the scan, so out is already filled when they make the answer
    // false. A scan that fails gives false in every mode.
    return whole && !(mode == QX_REWRITE_ABSOLUTE && sink.framesSeen);
}

bool OfflineRewriter::RewriteTagLinks(std::string& tagText, std::string& base, int tagIndex, CQXDocNode* node,
                                      CQXDoc* doc, int mode) {
    if (tagIndex < 0 || tagIndex >= QX_TAG_COUNT)
        return false;
    RewriteSink sink(m_parser, doc, node, node ? node->GetLocalPath() : std::string(), mode);
    // The scanner reads this copy while the sink edits tagText; with one string for both, a
    // replacement would shift the text under the scan.
    std::string scanned = tagText;
    size_t end = 0;
    m_parser.ParseTag(sink, scanned, base, tagIndex, 0, end, node, true, &tagText);
    return sink.replaced > 0;
}

bool OfflineRewriter::ConvertHtmlFile(const std::string& localPath, CQXDocNode* node, CQXDoc* doc) {
    if (localPath.empty())
        return false;
    FilePtr in(std::fopen(localPath.c_str(), "rb"));
    if (!in)
        return false;
    std::string base = CQXDoc::GetUrlFolder(node ? node->GetUrl() : std::string());
    RewriteSink sink(m_parser, doc, node, localPath, m_relativeMode);
    std::string out;
    // A page that could not be read whole stays as it was.
    if (!m_parser.ScanHtmlFile(sink, in.get(), base, node, true, &out))
        return false;
    in.reset();
    // With no change the file is not written at all, and the page still counts as converted.
    if (!sink.changed)
        return true;
    // A short fwrite, as on a full disk, makes the writer fail, and the old page stays.
    return ReplaceFileAtomically(localPath, [&](std::FILE* f) {
        return std::fwrite(out.data(), 1, out.size(), f) == out.size();
    });
}

// ---- Style sheets and scripts ----

bool OfflineRewriter::FileHasFunctions(const std::string& path) { return FirstLinesHold(path, "function", true); }

// Edits line in place for the findings of one scan. The holder path and page URL come from
// baseNode, which for a script can be the page that includes it; new links are then relative to
// that page and not to the script file.
bool OfflineRewriter::RewriteScriptLinks(std::string& line, const std::string& base, CQXDocNode* baseNode,
                                         CQXDoc* doc, int mode, QXLinkList& links, bool acceptAfterEquals) {
    bool replaced = false;
    const std::string holder = baseNode ? baseNode->GetLocalPath() : std::string();
    const std::string pageUrl = baseNode ? baseNode->GetUrl() : std::string();
    for (std::string& link : links) {
        const std::string old = link;
        DecodeEntities(link);
        RemoveTabs(link);
        if (link.empty() || !IsFollowableUrl(link))
            continue;
        // A script's "/" is a separator, not its site's root (as when found).
        if (m_scriptNode && !CQXParser::IsUsableScriptLink(&link, m_scriptNode))
            continue;
        PrefixQueryLinkWithPageName(link, base, pageUrl);
        std::string newText;
        if (!MapLink(link, base, holder, doc, true, mode, newText))
            continue;
        if (m_scriptNode && KeepsScriptText(newText, mode))
            continue;
        const std::string before = line;
        ReplaceLinkInTag(line, old, newText, mode == QX_REWRITE_ABSOLUTE || acceptAfterEquals);
        replaced = replaced || line != before;
    }
    links.clear();
    links.shrink_to_fit();
    return replaced;
}

// Each line exists twice: the scans read search, which is prepared for them, while replacements go
// into line, which is what out receives. The five scans run in turn on the same search text, so
// their replacements add up in line.
bool OfflineRewriter::RewriteTextStream(std::FILE* in, std::string& out, const std::string& base,
                                        CQXDocNode* baseNode, CQXDoc* doc, int mode) {
    std::unique_ptr<char[]> buf(new char[kTextLineBuffer]);
    long count = 0;
    QXLinkList links;
    QXScriptVariables vars;
    std::string search;
    while (std::fgets(buf.get(), int(kTextLineBuffer), in)) {
        // The copy is rewritten and written; the search buffer is prepared.
        std::string line(buf.get());
        search = line;
        JoinLinesInsideTags(search);
        if (!search.empty() && IsLineChar(search.back()))
            CQXParser::JoinLineInsideTag(search);
        // Points into search, so search must not change until the three scans that take s are
        // done.
        const char* s = search.c_str();
        if (m_parser.ParseQuotEntityLinks(s, links))
            RewriteScriptLinks(line, base, baseNode, doc, mode, links, true);
        if (m_parser.ParseSingleQuotedLinks(s, links))
            RewriteScriptLinks(line, base, baseNode, doc, mode, links, true);
        if (m_parser.ParseCssUrls(s, links))
            RewriteScriptLinks(line, base, baseNode, doc, mode, links, true);
        // The false passed here holds in the local modes only; in absolute mode RewriteScriptLinks
        // hands true to ReplaceLinkInTag anyway.
        if (m_parser.ParseMenuScriptLinks(search, links))
            RewriteScriptLinks(line, base, baseNode, doc, mode, links, false);
        if (m_parser.ParseMenuAttributes(search, links, vars))
            RewriteScriptLinks(line, base, baseNode, doc, mode, links, false);
        // Drops links a scan may have left while returning false, so they cannot reach the next
        // line.
        links.clear();
        out += line;
        if (count++ % 50 == 0 && doc)
            doc->ThrottleBySpeed();
    }
    return true;
}

bool OfflineRewriter::ConvertTextFile(const std::string& localPath, CQXDocNode* node, bool isScript, CQXDoc* doc) {
    if (localPath.empty())
        return false;
    // A file that passes neither test is left alone and reported as success.
    if (!FileHasFunctions(localPath) && !CQXParser::FileHasBraces(localPath))
        return true;
    FilePtr in(std::fopen(localPath.c_str(), "rb"));
    if (!in)
        return false;
    // A script's links are relative to the page that includes it.
    CQXDocNode* baseNode = node;
    std::string baseUrl = node ? node->GetUrl() : std::string();
    // For a script at /js/m.js included by /a/index.html, "x.html" thus means /a/x.html and not
    // /js/x.html. Under the root node the script's own URL stays; a parent without a URL still
    // supplies the holder path.
    if (isScript && node && node->GetParent() && node->GetParent()->kind != QX_NODE_ROOT) {
        baseNode = node->GetParent();
        if (baseNode->HasUrl())
            baseUrl = baseNode->GetUrl();
    }
    const std::string base = CQXDoc::GetUrlFolder(baseUrl);
    std::string out;
    // m_scriptNode makes RewriteScriptLinks apply its script rules. It is the script itself, even
    // when baseNode is the including page.
    m_parser.readsStyleSheet = !isScript;
    m_scriptNode = isScript ? node : nullptr;
    RewriteTextStream(in.get(), out, base, baseNode, doc, m_relativeMode);
    // Both settings go back at once, because the same parser and object also serve HTML pages and
    // later files.
    m_parser.readsStyleSheet = false;
    m_scriptNode = nullptr;
    in.reset();
    return ReplaceFileAtomically(localPath, [&](std::FILE* f) {
        return std::fwrite(out.data(), 1, out.size(), f) == out.size();
    });
}

// ---- Flash movies and WML pages ----

bool OfflineRewriter::ConvertSwfFile(CQXDocNode* node, CQXDoc* doc) {
    // With Flash conversion switched off the answer is false, whereas a file that is no movie
    // counts as done below.
    if (!doc || !node || !doc->GetConvertFlashLinks() || !node->HasLocalPath())
        return false;
    const std::string path = node->GetLocalPath();
    CQXSwfUtil swf;
    if (!swf.IsSwfFile(path))
        return true;
    // A movie's links are relative to the page that shows it.
    const std::string base = QXEntryBaseOf(node->GetUrl(), node, true);
    return swf.ConvertLinks(path, base, node, doc) != 0;
}

bool OfflineRewriter::ConvertWmlFile(CQXDocNode* node, CQXDoc* doc) {
    if (!node || !node->HasLocalPath())
        return false;
    const std::string path = node->GetLocalPath();
    if (!CQXWmlUtil::IsWmlFile(path))
        return true;
    const std::string base = CQXDoc::GetUrlFolder(node->GetUrl());
    // The converter reads path and writes tmp; a zero result makes the lambda false, so that tmp
    // does not replace the page.
    return ReplaceFileByPath(path, [&](const std::string& tmp) {
        CQXWmlUtil wml;
        return wml.ConvertLinks(path, tmp, base, node, doc, true) != 0;
    });
}
