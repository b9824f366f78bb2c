// Entry points of XML, WML, SVG, VRML, Flash and FLV files.
#include "extract/CQXParser.h"
#include "extract/CQXRssUtil.h"
#include "extract/CQXSvgUtil.h"
#include "extract/CQXSwfUtil.h"
#include "extract/CQXVrmlUtil.h"
#include "extract/CQXWmlUtil.h"
#include "extract/ParserEntryFrame.h"
#include "model/CQXDoc.h"

#include <cstdio>
#include <memory>

namespace {

// Hands the collected links back and refreshes the page node.
int Finish(CQXParser& p, QXLinkList& links, std::string& base, CQXDocNode* node, CQXDoc* doc,
           const std::string& title = std::string()) {
    // The links go in before the tree lock below is taken. base is the entry point's own string
    // passed by reference, so if a reader changed it while parsing, the changed value is used
    // here.
    p.AddFoundLinks(links, base, 0, node, doc, false, nullptr);
    if (!title.empty()) {
        // An empty title leaves the node's present one alone. The lock object starts out owning
        // nothing and receives the document's tree mutex by move assignment. It is released at the
        // end of this block, so this function no longer holds it when NotifyNodeChanged runs.
        std::unique_lock<std::recursive_mutex> tree;
        if (doc)
            tree = std::unique_lock<std::recursive_mutex>(doc->m_treeLock);
        CQXParser::SetPageTitle(node, title);
    }
    // The entry points below return 0 on a null doc before they get this far, so doc can be used
    // here without a test.
    doc->NotifyNodeChanged(1, node);
    return 1;
}

// The binary address scan over a file; false when it does not open.
bool ScanBinary(CQXParser& p, const std::string& path, std::string& base, CQXDocNode* node, CQXDoc* doc,
                QXLinkList& links) {
    // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose, and
    // an opened file is closed even if the scan throws. True means only that the file opened, not
    // that an address was found.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return false;
    p.ScanBinaryForUrls(f.get(), base, node, doc, links);
    return true;
}

} // namespace

int CQXParser::ParseXmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                            CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = CQXDoc::GetUrlFolder(pageUrl);
    QXSendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    std::string title;
    CQXRssUtil rss;
    // IsFeed and ParseFeed each load the file anew. A file that is no feed, or whose feed walker
    // gives 0, falls through to the generic walk. That walk never touches title, so a plain XML
    // file reaches Finish with an empty one.
    if (!rss.IsFeed(savedFile) || !rss.ParseFeed(savedFile, links, title, base, node, doc, false))
        rss.ParseXml(savedFile, links, title, base, node, doc, false);
    return Finish(*this, links, base, node, doc, title);
}

int CQXParser::ParseWmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                            CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = CQXDoc::GetUrlFolder(pageUrl);
    QXSendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    std::string title;
    CQXWmlUtil wml;
    // The test on the saved file picks the reader: what IsWmlFile turns down is walked as generic
    // XML, with conversion off. ExtractLinks instead follows the document's rewrite setting.
    if (CQXWmlUtil::IsWmlFile(savedFile))
        wml.ExtractLinks(savedFile, links, title, base, node, doc, QXRewriteWhileDownloading(doc));
    else
        CQXRssUtil().ParseXml(savedFile, links, title, base, node, doc, false);
    return Finish(*this, links, base, node, doc, title);
}

int CQXParser::ParseSvgFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                            int parentBase, CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = QXEntryBaseOf(pageUrl, node, parentBase != 0);
    QXSendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    CQXSvgUtil svg;
    // Parse gives 0 for a file that is missing, unreadable or has another root element than svg,
    // and the generic walk then has its try. A compressed drawing that cannot be read as XML is
    // dealt with inside Parse and still counts as handled.
    if (!svg.Parse(savedFile, links, base, node, doc, QXRewriteWhileDownloading(doc))) {
        std::string title;
        CQXRssUtil().ParseXml(savedFile, links, title, base, node, doc, false);
    }
    return Finish(*this, links, base, node, doc);
}

int CQXParser::ParseVrmlFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                             int parentBase, CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = QXEntryBaseOf(pageUrl, node, parentBase != 0);
    QXSendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    std::string title;
    CQXVrmlUtil vrml;
    const bool convert = QXRewriteWhileDownloading(doc);
    // The text scan is only the fallback for a file that Parse does not accept; both get the same
    // convert flag.
    if (!vrml.Parse(savedFile, links, title, base, node, doc, convert))
        vrml.ScanText(savedFile, links, node, doc, base, convert);
    return Finish(*this, links, base, node, doc);
}

int CQXParser::ParseSwfFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                            int parentBase, CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = QXEntryBaseOf(pageUrl, node, parentBase != 0);
    QXSendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    CQXSwfUtil swf;
    // Both settings must be on before links inside a Flash file are converted.
    const bool convert = QXRewriteWhileDownloading(doc) && doc->GetConvertFlashLinks() != 0;
    // The binary scan runs only after Parse has failed. If the file does not open either, 0 is
    // returned without Finish, so nothing is added and no change is notified.
    if (!swf.Parse(savedFile, links, base, node, doc, convert) &&
        !ScanBinary(*this, savedFile, base, node, doc, links))
        return 0;
    return Finish(*this, links, base, node, doc);
}

int CQXParser::ParseFlvFile(const std::string& pageUrl, const std::string& savedFile, CQXDocNode* node, int row,
                            int parentBase, CQXDoc* doc) {
    if (!doc)
        return 0;
    std::string base = QXEntryBaseOf(pageUrl, node, parentBase != 0);
    QXSendAnalyzing(doc, pageUrl, node, row);
    QXLinkList links;
    CQXSwfUtil swf;
    // A recognised FLV file counts as handled whatever ScanFlvFile finds. Otherwise 0 comes back
    // only when the file cannot be opened for the binary scan.
    if (CQXSwfUtil::IsFlvFile(savedFile))
        swf.ScanFlvFile(savedFile, links, base, node, doc);
    else if (!ScanBinary(*this, savedFile, base, node, doc, links))
        return 0;
    return Finish(*this, links, base, node, doc);
}
