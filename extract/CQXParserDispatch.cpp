// Dispatch of saved files to the extractor of their type, and the entry
// points that read each type.
#include "extract/CQXM3UUtil.h"
#include "extract/CQXParser.h"
#include "extract/LinkMemo.h"
#include "extract/ParserEntryFrame.h"
#include "extract/QXPageCharset.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "model/ReplaceFile.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/QXMappedFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr int kAnalyzingTextId = 55477;
constexpr int kNoDomParserTextId = 59905;

// The document as a sink: links go to the hand-back, Stop and the speed
// throttle come from the document, cut input goes to the log.
class DocSink : public QXLinkSink {
public:
    // The extractor's memo of a page's links, kept from scan to scan for its room.
    DocSink(CQXParser& p, CQXDoc* doc) : p_(p), doc_(doc), memo_(p.PageLinkMemo()) { memo_.StartScan(); }
    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                 std::string* convertedTag) override {
        p_.AddFoundLinks(links, base, tagIndex, node, doc_, rewrite, convertedTag);
    }
    void OnTagLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode* node, bool rewrite,
                    QXTagCopy& tag) override {
        p_.AddTagLinks(links, base, tagIndex, node, doc_, rewrite, &tag, &memo_);
    }
    bool IsStopping() override {
        if (!doc_ || !doc_->IsStopping())
            return false;
        p_.scanCutByStop = true;
        return true;
    }
    void Throttle() override {
        if (doc_)
            doc_->ThrottleBySpeed();
    }
    void Log(std::string_view text) override {
        if (doc_)
            doc_->AppendLogText(" " + std::string(text) + "\r\n");
    }
    std::recursive_mutex* NodeLock() override { return doc_ ? &doc_->m_treeLock : nullptr; }

private:
    CQXParser& p_;
    CQXDoc* doc_;
    QXLinkMemo& memo_;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

constexpr size_t kHeadBytes = 4096;

FilePtr OpenFile(const std::string& path, const char* mode) { return FilePtr(std::fopen(path.c_str(), mode)); }

// Extension of the saved file's name: the text after the last '.' before
// the query, or "". A name whose query ends in an extension of the file's
// type group ("load.php^c=1.css": a style sheet from a script) was given
// that extension for its type: that one counts.
std::string SavedFileExtension(std::string_view savedFile, int typeGroup) {
    const std::string_view own = savedFile.substr(savedFile.find_last_of('/') + 1);
    if (const size_t caret = own.rfind('^'); caret != std::string_view::npos) {
        std::string typed = GetFileExtension(own.substr(caret + 1));
        if (IsExtensionOfGroup(typed, typeGroup))
            return typed;
    }
    return GetFileExtension(GetUrlFileName(own));
}

bool Ext(const std::string& ext, const char* name) { return !ext.empty() && IsExtension(ext.c_str(), name); }

// The base of a file's relative links: its page's folder, or with
// parentBase the folder of the page that linked to it (the file's own
// folder when nothing linked to it).
std::string BaseOf(const std::string& pageUrl, CQXDocNode* node, bool parentBase) {
    if (!parentBase)
        return CQXDoc::GetUrlFolder(pageUrl);
    CQXDocNode* parent = node ? node->GetParent() : nullptr;
    if (!parent || !parent->HasUrl())
        return CQXDoc::GetUrlFolder(pageUrl);
    return CQXDoc::GetUrlFolder(parent->GetUrl());
}

void SendAnalyzing(CQXDoc* doc, const std::string& pageUrl, CQXDocNode* node, int row) {
    std::string text;
    if (!LoadUiString(kAnalyzingTextId, text) || text.empty())
        text = "Analyzing...";
    doc->SendDownloadStatus(5, pageUrl, std::string(), text, std::string(), std::string(), row,
                            node ? node->typeGroup : 0, 0, true);
}

// Puts the rewritten text over the file (a temporary file renamed over it,
// times and mode kept).
bool WriteBack(const std::string& path, const std::string& text) {
    return ReplaceFileAtomically(path, [&](std::FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    });
}

bool RewriteWhileDownloading(CQXDoc* doc) { return doc->GetLinkConversion() != 0 && doc->GetConvertDuringDownload() != 0; }

} // namespace

std::string QXEntryBaseOf(const std::string& pageUrl, CQXDocNode* node, bool parentBase) {
    return BaseOf(pageUrl, node, parentBase);
}
void QXSendAnalyzing(CQXDoc* doc, const std::string& pageUrl, CQXDocNode* node, int row) {
    SendAnalyzing(doc, pageUrl, node, row);
}
bool QXRewriteWhileDownloading(CQXDoc* doc) { return RewriteWhileDownloading(doc); }

CQXParser::Dispatch CQXParser::ChooseEntry(int typeGroup, int parseHint, std::string_view savedFile) {
    const std::string ext = SavedFileExtension(savedFile, typeGroup);
    Dispatch d;
    if (typeGroup == 1) {
        if (parseHint == 0 && Ext(ext, "css"))
            d = {Entry::Script, 1, 0};
        else if (parseHint == 0)
            d = {Entry::Html, Ext(ext, "js") ? 1 : 0, 0};
        else if (parseHint == 1)
            d.entry = Entry::Xml;
        else if (parseHint == 2)
            d.entry = Entry::Wml;
        return d;
    }
    if (ext.empty())
        return d;
    if (Ext(ext, "js"))
        d = {Entry::Script, 1, 1};
    else if (Ext(ext, "class"))
        d = {Entry::Script, 0, 1};
    else if ((typeGroup == 64 && parseHint == 1) || Ext(ext, "swf"))
        d = {Entry::Flash, 0, 1};
    else if ((typeGroup == 128 && parseHint == 1) || Ext(ext, "pdf"))
        d = {Entry::Pdf, 0, 1};
    else if ((typeGroup == 128 && parseHint == 2) || Ext(ext, "wrl") || Ext(ext, "wrz"))
        d = {Entry::Vrml, 0, 1};
    else if ((typeGroup == 8 && parseHint == 1) || Ext(ext, "m3u"))
        d = {Entry::Playlist, 0, 1};
    else if ((typeGroup == 16 && parseHint == 1) || Ext(ext, "flv"))
        d = {Entry::Flv, 0, 1};
    else if ((typeGroup == 2 && parseHint == 1) || Ext(ext, "svg") || Ext(ext, "svgz"))
        d = {Entry::Svg, 0, 1};
    return d;
}

int CQXParser::RunEntry(const Dispatch& d, const std::string& pageUrl, const std::string& savedFile,
                        CQXDocNode* node, int row, CQXDoc* doc, const std::string* received,
                        QXPageRewrite* rewrite) {
    switch (d.entry) {
    case Entry::Html: return ParseHtmlFile(pageUrl, savedFile, node, row, d.flag1, doc, received, rewrite);
    case Entry::Script: return ParseScriptFile(pageUrl, savedFile, node, row, d.flag1, d.flag2, doc);
    case Entry::Xml: return ParseXmlFile(pageUrl, savedFile, node, row, doc);
    case Entry::Wml: return ParseWmlFile(pageUrl, savedFile, node, row, doc);
    case Entry::Flash: return ParseSwfFile(pageUrl, savedFile, node, row, d.flag2, doc);
    case Entry::Pdf: return ParsePdfFile(pageUrl, savedFile, node, row, d.flag2, doc);
    case Entry::Vrml: return ParseVrmlFile(pageUrl, savedFile, node, row, d.flag2, doc);
    case Entry::Playlist: return ParsePlaylistFile(pageUrl, savedFile, node, row, d.flag2, doc);
    case Entry::Flv: return ParseFlvFile(pageUrl, savedFile, node, row, d.flag2, doc);
    case Entry::Svg: return ParseSvgFile(pageUrl, savedFile, node, row, d.flag2, doc);
    case Entry::None: break;
    }
    return 0;
}

int CQXDoc::ExtractLinks(const std::string& pageUrl, const std::string& savedFile, int row, CQXParser* parser,
                         CQXDocNode* node, const std::string* received, QXPageRewrite* rewrite) {
    if (!node || !parser)
        return 0;
    if (m_tree.GetCount() >= m_nodeCap.load())
        return 1;
    const CQXParser::Dispatch d = CQXParser::ChooseEntry(node->typeGroup, node->parseHint, savedFile);
    try {
        return parser->RunEntry(d, pageUrl, savedFile, node, row, this, received, rewrite);
    } catch (...) {
        return 0;
    }
}

int CQXParser::ParseHtmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                             int scriptPage, CQXDoc* doc, const std::string* received, QXPageRewrite* rewrite) {
    if (!doc)
        return 0;
    std::string base = BaseOf(pageUrl, node, scriptPage != 0);
    SendAnalyzing(doc, pageUrl, node, row);
    if (doc->GetUseProfessionalParser() == 1) {
        // The document-model parser runs on the user-interface thread; with
        // no main frame or no browser there the request is answered at once
        // without links.
        std::intptr_t served = 0;
        if (QXFrameChannel* frame = GetMainFrame()) {
            QXXparseRequest request{pageUrl, savedFile, base, node, doc};
            served = frame->SendWith(QX_XPARSE_REQUEST_MSG, 0, 0, request);
        }
        if (served == 0)
            doc->LogMessageWithText(kNoDomParserTextId, pageUrl);
        doc->NotifyNodeChanged(1, node);
        return 1;
    }
    const bool rewriteLinks = RewriteWhileDownloading(doc);
    // The page's bytes when they are held in memory: the page is scanned
    // from them and compared with them. A page not on disk yet is never
    // read from there.
    const std::string* held = received && (!received->empty() || rewrite) ? received : nullptr;
    // A page too large to be held is read from its file mapped: like a held
    // page, it is neither copied nor compared unless a link changes (a large
    // file served as a page costs no memory of its size).
    QXMappedFile mapped;
    if (!held && !mapped.Open(savedFile))
        return 0;
    const std::string_view bytes = held ? std::string_view(*held) : mapped.Bytes();
    m_pageCharset = QxPageCharset(bytes.substr(0, kHeadBytes), m_serverCharset);
    m_serverCharset.clear();
    std::string out;
    DocSink sink(*this, doc);
    bool same = false;
    const LinkCharsetScope scope(*this, m_pageCharset);
    const bool complete = ScanHtmlBytes(sink, bytes, base, node, rewriteLinks, rewriteLinks ? &out : nullptr, &same);
    // A page whose links all stayed as they were is not written again.
    const bool changed = rewriteLinks && complete && !same && bytes != out;
    if (changed && rewrite) {
        rewrite->changed = true;
        rewrite->text = std::move(out);
    } else if (changed) {
        WriteBack(savedFile, out);
    }
    doc->NotifyNodeChanged(1, node);
    return 1;
}

int CQXParser::ParseScriptFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                               int text, int parentBase, CQXDoc* doc) {
    if (!doc)
        return 0;
    FilePtr f = OpenFile(savedFile, "rb");
    if (!f)
        return 0;
    std::string base = BaseOf(pageUrl, node, parentBase != 0);
    SendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    if (text) {
        const bool rewrite = RewriteWhileDownloading(doc) && FileHasBraces(savedFile);
        std::string out;
        readsStyleSheet = Ext(SavedFileExtension(savedFile, node ? node->typeGroup : 0), "css");
        const bool scanned = ScanScriptFile(f.get(), base, node, doc, links, rewrite, rewrite ? &out : nullptr) != 0;
        readsStyleSheet = false;
        f.reset();
        if (rewrite) {
            // Written again only when a link's text changed in it, and never
            // from a scan that stopped part-way.
            std::string converted;
            QXTagCopy copy{out, &converted, false};
            AddTagLinks(links, base, 0, node, doc, true, &copy);
            if (scanned && copy.made && converted != out)
                WriteBack(savedFile, converted);
        } else {
            AddFoundLinks(links, base, 0, node, doc, false, nullptr);
        }
    } else {
        ScanBinaryForUrls(f.get(), base, node, doc, links);
        AddFoundLinks(links, base, 0, node, doc, false, nullptr);
    }
    doc->NotifyNodeChanged(1, node);
    return 1;
}

namespace {
// Entries that scan the file themselves: 0 when it cannot be opened.
int BinaryEntry(CQXParser& p, CQXDoc* doc, const std::string& pageUrl, const std::string& savedFile,
                CQXDocNode* node, int row, int parentBase, bool pdf) {
    if (!doc)
        return 0;
    FilePtr f = OpenFile(savedFile, "rb");
    if (!f)
        return 0;
    std::string base = BaseOf(pageUrl, node, parentBase != 0);
    SendAnalyzing(doc, pageUrl, node, row);
    if (pdf) {
        p.ScanPdfFile(f.get(), base, node, doc);
    } else {
        QXLinkList links;
        p.ScanBinaryForUrls(f.get(), base, node, doc, links);
        p.AddFoundLinks(links, base, 0, node, doc, false, nullptr);
    }
    doc->NotifyNodeChanged(1, node);
    return 1;
}
} // namespace

int CQXParser::ParsePdfFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                            int parentBase, CQXDoc* doc) {
    return BinaryEntry(*this, doc, pageUrl, savedFile, node, row, parentBase, true);
}

int CQXParser::ParsePlaylistFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                                 int parentBase, CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = BaseOf(pageUrl, node, parentBase != 0);
    SendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    CQXM3UUtil playlist;
    if (playlist.DetectFormat(savedFile)) {
        playlist.ParseAndConvert(savedFile, links, base, node, doc, RewriteWhileDownloading(doc));
        AddFoundLinks(links, base, 0, node, doc, false, nullptr);
    } else if (FilePtr f = OpenFile(savedFile, "rb")) {
        AddScriptFileLinks(f.get(), base, node, doc, false, nullptr);
    }
    doc->NotifyNodeChanged(1, node);
    return 1;
}

bool CQXParser::ScanHtmlFile(FILE* file, std::string& base, CQXDocNode* node, CQXDoc* doc, bool rewrite,
                             std::string* out) {
    DocSink sink(*this, doc);
    return ScanHtmlFile(sink, file, base, node, rewrite, out);
}

int CQXParser::ScanHtmlText(const std::string& text, std::string& base, CQXDocNode* node, CQXDoc* doc, bool rewrite,
                            std::string* out) {
    DocSink sink(*this, doc);
    return ScanHtmlText(sink, text, base, node, rewrite, out);
}
