#pragma once
// The link extractor: entry points per file type, the HTML tag scanner with
// its tag table and handlers, the hand-back of found links to the document,
// and URL ranges. It holds the state of one scan; every caller builds one on its stack.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "extract/QXPageCharset.h"
#include "extract/LinkMemo.h"
#include "extract/SiteLinkMemo.h"

class CQXDoc;
struct QXPageRewrite;
class CQXDocNode;
class CQXParser;
class QXScriptVariables;
struct QXLoginField;

// Links found by one finder, in the order found. The hand-back empties it.
using QXLinkList = std::vector<std::string>;

// Tag handler: (tag text after the open text, writable and NUL-terminated,
// end offset in/out, link list, page node). Nonzero hands the list back.
using QXTagHandler = int (CQXParser::*)(char* text, int& end, QXLinkList& links, CQXDocNode* node);

struct QXTagEntry {
    const char* openText;
    const char* closeText;
    int32_t nameDelimited;
    QXTagHandler handler;
};

inline constexpr int QX_TAG_COUNT = 31;
// Longest link text the hand-back keeps; the scanners read no longer candidates.
inline constexpr size_t QX_MAX_LINK_TEXT = 1039;
// Links one file may give to the hand-back; a file holding more is cut there.
inline constexpr size_t QX_MAX_FILE_LINKS = 100000;
// Indices of the table entries that other code tests for.
enum QXTagIndex {
    QX_TAG_TITLE = 0, QX_TAG_FRAME = 1, QX_TAG_IFRAME = 2, QX_TAG_A = 4, QX_TAG_IMG = 5,
    QX_TAG_SCRIPT = 11, QX_TAG_FORM = 13, QX_TAG_COMMENT = 16, QX_TAG_TH = 19, QX_TAG_TD = 20,
    QX_TAG_BASE = 21, QX_TAG_STYLE = 22, QX_TAG_CSSURL = 23
};
const QXTagEntry* GetTagTable();

// A tag's converted text, made from the tag's own text when first asked
// for (most tags keep every link as it was written).
struct QXTagCopy {
    std::string_view original;
    std::string* text = nullptr;
    bool made = false;

    std::string& Made() {
        if (!made) {
            text->assign(original);
            made = true;
        }
        return *text;
    }
};

// Where the scanners send what they find. The document's sink hands links
// to CQXParser::AddFoundLinks; tests, fuzzers and benchmarks collect them.
class QXLinkSink {
public:
    virtual ~QXLinkSink() = default;
    virtual void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node,
                         bool rewrite, std::string* convertedTag) = 0;
    // A tag's links with its converted text not yet made; by default it is
    // made and handed to OnLinks.
    virtual void OnTagLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                            QXTagCopy& tag) {
        OnLinks(links, base, tagIndex, node, rewrite, &tag.Made());
    }
    virtual bool IsStopping() { return false; }
    virtual void Throttle() {}
    // One line for the project's log (input that was cut or given up on).
    virtual void Log(std::string_view text) { (void)text; }
    // Held while a tag handler writes the page's node (the tree lock).
    virtual std::recursive_mutex* NodeLock() { return nullptr; }
};

// Message that asks the user-interface thread to run the document-model
// parser over a page (payload: QXXparseRequest); answered when done: 1
// when a browser parsed it, 0 when there is none (the core logs that).
inline constexpr unsigned QX_XPARSE_REQUEST_MSG = 0x8180;
struct QXXparseRequest {
    std::string pageUrl;
    std::string savedFile;
    std::string base;
    CQXDocNode* node = nullptr;
    CQXDoc* doc = nullptr;
};

// Limits of the URL-range expansion (the tree's node cap applies later too).
struct QXRangeLimits {
    size_t maxAddresses = 1000000;
    size_t maxBytes = size_t(64) << 20;
    int maxDepth = 32;
};

class CQXParser {
public:
    CQXParser() = default;
    virtual ~CQXParser() = default;

    // Set while the file scanned is the copy an earlier run saved: its links
    // may be converted ones, which name local files, not addresses.
    bool readsSavedCopy = false;
    // Set while a style sheet is scanned: each url( value there is a link,
    // whatever its name looks like.
    bool readsStyleSheet = false;
    // Set when Stop cut a scan short: the file's links were not all found.
    bool scanCutByStop = false;

    // ---- Entry points by file type (CQXParserDispatch.cpp) ----
    // received, when given, holds the saved file's bytes (read in place of
    // the file).
    // With rewrite, the page is not on disk: its new text goes there.
    int ParseHtmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                      int row, int scriptPage, CQXDoc* doc, const std::string* received = nullptr,
                      QXPageRewrite* rewrite = nullptr);
    int ParseScriptFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                        int row, int text, int parentBase, CQXDoc* doc);
    int ParseFlvFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                     int row, int parentBase, CQXDoc* doc);
    int ParsePlaylistFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                          int row, int parentBase, CQXDoc* doc);
    int ParsePdfFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                     int row, int parentBase, CQXDoc* doc);
    int ParseSvgFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                     int row, int parentBase, CQXDoc* doc);
    int ParseSwfFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                     int row, int parentBase, CQXDoc* doc);
    int ParseVrmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                      int row, int parentBase, CQXDoc* doc);
    int ParseWmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                     int row, CQXDoc* doc);
    int ParseXmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node,
                     int row, CQXDoc* doc);

    // Which entry a saved file goes to (the first row that applies), for
    // CQXDoc::ExtractLinks. Flags are filled for the chosen entry.
    enum class Entry { None, Html, Script, Xml, Wml, Flash, Pdf, Vrml, Playlist, Flv, Svg };
    struct Dispatch {
        Entry entry = Entry::None;
        int flag1 = 0; // script page (HTML) or text (script)
        int flag2 = 0; // parent base
    };
    static Dispatch ChooseEntry(int typeGroup, int parseHint, std::string_view savedFile);
    int RunEntry(const Dispatch& d, const std::string& pageUrl, const std::string& savedFile,
                 CQXDocNode* node, int row, CQXDoc* doc, const std::string* received = nullptr,
                 QXPageRewrite* rewrite = nullptr);

    // ---- Script, binary and PDF scanners (CQXParserBinary.cpp) ----
    // Each reads an open file from its start. The doc (or, without one, the
    // open project) gives the extension lists and the speed throttle.
    int ScanScriptFile(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc, QXLinkList& links,
                       bool rewrite, std::string* out);
    int AddScriptFileLinks(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc, bool rewrite,
                           std::string* out);
    bool ScanBinaryForUrls(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc, QXLinkList& links);
    int AddBinaryFileLinks(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc);
    bool ScanPdfFile(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc);
    // The PDF scan collecting into links (ScanPdfFile hands them back).
    bool ScanPdfForUrls(FILE* file, CQXDoc* doc, QXLinkList& links);
    static bool FileHasBraces(const std::string& path);

    // ---- HTML scanner (CQXParserScan.cpp) ----
    bool ScanHtmlFile(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc, bool rewrite,
                      std::string* out);
    int ScanHtmlText(const std::string& text, std::string& base, CQXDocNode* node, CQXDoc* doc,
                     bool rewrite, std::string* out);
    // The same scans reporting to a sink of the caller's.
    bool ScanHtmlFile(QXLinkSink& sink, FILE* file, std::string& base, CQXDocNode* node, bool rewrite,
                      std::string* out);
    // The file scan over a page's bytes held in memory. With copyIsSource,
    // a copy that came out as the bytes themselves is not made: out stays
    // empty and *copyIsSource true.
    bool ScanHtmlBytes(QXLinkSink& sink, std::string_view bytes, std::string& base, CQXDocNode* node,
                       bool rewrite, std::string* out, bool* copyIsSource = nullptr);
    int ScanHtmlText(QXLinkSink& sink, const std::string& text, std::string& base, CQXDocNode* node,
                     bool rewrite, std::string* out);
    // Earliest table match in text; index -1 and npos when none.
    static size_t FindNextTag(std::string_view text, int& index);
    // Start of the close text of entry index in text (which starts at the
    // open text); npos when none. An index above 27 searches ">".
    static size_t FindTagEnd(std::string_view text, int index);
    bool ParseTag(QXLinkSink& sink, std::string_view tagText, std::string& base, int index, size_t tagStart,
                  size_t& endOut, CQXDocNode* node, bool rewrite, std::string* convertedTag);
    int ScanNestedTags(QXLinkSink& sink, std::string_view tagText, int enclosing, std::string& base,
                       CQXDocNode* node, int& depth, bool rewrite, std::string* convertedTag);
    static int StripTagComments(std::string& tagText);
    static int GetTagIndex(std::string_view tagName);

    // ---- Tag handlers (CQXParserTags.cpp) ----
    int ParseTitleTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseFrameTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseBodyTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseAnchorTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseImgTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseAppletTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseBgsoundTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseAreaTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseObjectTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseEmbedTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseScriptTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseMetaTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseFormTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseInputTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseSelectTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseCommentTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseLinkTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseTableTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseThTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseTdTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseBaseTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseStyleTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseCssUrl(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseDivTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseAudioTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseVideoTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseSourceTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    int ParseTrackTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    // SVG's IMAGE and USE: HREF or xlink:href; an HTML IMAGE is an IMG.
    int ParseSvgRefTag(char* text, int& end, QXLinkList& links, CQXDocNode* node);
    // One value of the A tag's loop; next gets where the next value may begin.
    static bool ReadNextQuotedValue(std::string_view text, size_t cursor, std::string& value,
                                    size_t& valueStart, size_t& valueEnd, size_t& next);

    // ---- Script, style and event readers (CQXParserScripts.cpp) ----
    // Each appends what passes IsLinkCandidate and returns nonzero when it
    // appended a link (ParseEventAttributes always 1, ParseStyleAttribute 0).
    // end (optional) gets the offset the reader stopped at.
    int ParseEventAttributes(const char* text, QXLinkList& links);
    int ParseEventAttribute(const char* text, QXLinkList& links, std::string_view upperName);
    int ParseStyleAttribute(const char* text, QXLinkList& links);
    int ParseQuotEntityLinks(const char* text, QXLinkList& links, int* end = nullptr);
    int ParseSingleQuotedLinks(const char* text, QXLinkList& links, int* end = nullptr);
    int ParseDoubleQuotedLinks(const char* text, QXLinkList& links, int* end = nullptr);
    int ParseAssignedLinks(std::string_view str, QXLinkList& links);
    int ParseScriptMenus(const char* text, QXLinkList& links, int* end = nullptr);
    int ParseMenuScriptLinks(std::string_view text, QXLinkList& links);
    int ParseMenuAttributes(std::string_view text, QXLinkList& links, QXScriptVariables& vars);
    int EvaluateMenuKey(std::string_view text, std::string_view key, QXLinkList& links,
                        const QXScriptVariables& vars);
    int ParseCssUrls(const char* text, QXLinkList& links, int* end = nullptr);
    // A script line that ends with CR or LF: the end becomes a blank when
    // the line's last word opens a tag of the table, else it is cut off.
    static int JoinLineInsideTag(std::string& line);
    // Refuses "/", "../" and "./" as links of a script node.
    static bool IsUsableScriptLink(const std::string* link, const CQXDocNode* node);
    // "/", "../" or "./": in a script a separator, not a folder.
    static bool IsBareFolderText(std::string_view link);
    // A string read in a SCRIPT element (its whole text) that its open tag
    // does not hold: the script's own, not an attribute's value.
    static bool IsScriptBodyText(std::string_view element, std::string_view written);

    // ---- Forms and logins (CQXParserForms.cpp) ----
    // Login links are built only when the action lies on a start address's
    // host (pageUrl resolves a relative action).
    int BuildFormLogin(const char* text, const std::string& action, QXLinkList& links,
                       std::string_view pageUrl);
    // The next INPUT of text; endOut gets the offset of its ">".
    static bool ReadFormInput(std::string_view text, QXLoginField& field, size_t& endOut);

    // ---- Link hand-back (CQXParserLinks.cpp) ----
    int AddFoundLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, CQXDoc* doc,
                      bool rewrite, std::string* convertedTag);
    // The same with the tag's converted text made only when a link in it
    // changes; with memo, links the page named before take their outcome.
    int AddTagLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, CQXDoc* doc,
                    bool rewrite, QXTagCopy* tag, class QXLinkMemo* memo = nullptr);
    CQXDocNode* AddUrlNode(const std::string& url, const std::string& localFile, CQXDoc* doc);
    CQXDocNode* GetOrAddUrlNode(const std::string& url, const std::string& localFile, CQXDoc* doc);
    static void SetPageTitle(CQXDocNode* node, const std::string& title);
    // The charset the server named for the next page (its Content-Type).
    void SetServerCharset(std::string charset) { m_serverCharset = std::move(charset); }
    // The set the links of the HTML scan under way are read in; empty
    // outside one, or when the page names none.
    const std::string& LinkCharset() const { return m_linkCharset; }
    bool LinkCharsetIsLegacy() const { return m_linkCharsetLegacy; }
    // What this extractor remembers of links to saved files over its pages.
    const QXSiteLinkMemo& SiteLinks() const { return m_siteLinks; }
    // The memo of the links of the page being scanned.
    QXLinkMemo& PageLinkMemo() { return m_pageLinks; }
    // Sets it for a scan, and back when the scan ends (scans nest).
    class LinkCharsetScope {
    public:
        LinkCharsetScope(CQXParser& p, std::string charset)
            : p_(p), saved_(std::move(p.m_linkCharset)), savedLegacy_(p.m_linkCharsetLegacy) {
            p_.m_linkCharsetLegacy = QxIsLegacyCharset(charset);
            p_.m_linkCharset = std::move(charset);
        }
        ~LinkCharsetScope() {
            p_.m_linkCharset = std::move(saved_);
            p_.m_linkCharsetLegacy = savedLegacy_;
        }
        LinkCharsetScope(const LinkCharsetScope&) = delete;
        LinkCharsetScope& operator=(const LinkCharsetScope&) = delete;

    private:
        CQXParser& p_;
        std::string saved_;
        bool savedLegacy_;
    };

    // ---- URL ranges (CQXParserRanges.cpp) ----
    bool ExpandUrlRangeList(std::string& url, CQXDoc* doc, QXLinkList& list, bool top,
                            const QXRangeLimits& limits = {}, QXLinkSink* log = nullptr);
    bool ExpandUrlRanges(std::string& url, CQXDoc* doc, QXLinkList& list);
    bool AddRangeLinks(std::string& url, CQXDoc* doc);

private:
    std::string m_serverCharset;
    std::string m_pageCharset;   // of the page being scanned
    std::string m_linkCharset;
    bool m_linkCharsetLegacy = false;
    QXSiteLinkMemo m_siteLinks; // over the pages this extractor scans
    QXLinkMemo m_pageLinks;
};

// ---- Free helpers of the scanner and the hand-back ----
// "<!--" present with no "-->" after it; pos gets that "<!--".
bool HasUnclosedComment(std::string_view text, size_t* pos = nullptr);
// Whether a string found by a reader is taken as a link; may shorten it to
// the absolute address it holds.
bool IsLinkCandidate(std::string& str);
// First position of pattern in the first count bytes, compared byte for byte.
const char* FindInBuffer(const char* buffer, size_t count, std::string_view pattern);
// Character references of a link or title, in place.
void DecodeEntities(std::string& str);
void RemoveTabs(std::string& str);
bool IsFollowableUrl(std::string_view text);
bool ReplaceFirstOccurrence(std::string& str, std::string_view oldText, std::string_view newText);
