#pragma once
// Links of XML files: RSS 1.0 (RDF), RSS and Atom feeds by walkers that know
// where a feed keeps its links and title, any other XML file by the generic
// walk that takes every element text and attribute value that looks like a
// link. Markup inside texts goes to the HTML text scan.
#include "extract/CQXParser.h"
#include "extract/CQXXmlUtil.h"
#include "extract/QXReaderContext.h"

#include <string>
#include <string_view>

class CQXDoc;
class CQXDocNode;

enum QXFeedType { QX_FEED_NONE = 0, QX_FEED_RDF = 1, QX_FEED_RSS = 2, QX_FEED_ATOM = 3 };

class CQXRssUtil {
public:
    virtual ~CQXRssUtil() = default;

    // Feed kind of a root element's name ("rdf:RDF", "rss", "feed"; any case).
    static int GetFeedType(std::string_view rootName);
    bool IsFeed(const std::string& path);
    // 1 when the file is a feed and its walker ran; found links are appended
    // to links, title gets the feed's title.
    int ParseFeed(const std::string& path, QXLinkList& links, std::string& title, std::string& base,
                  CQXDocNode* node, CQXDoc* doc, bool convert);
    // The generic walk: 1 when the file loaded and has a root element. Never sets title.
    int ParseXml(const std::string& path, QXLinkList& links, std::string& title, std::string& base,
                 CQXDocNode* node, CQXDoc* doc, bool convert);
    // The same reporting markup and log lines to a context of the caller's.
    int ParseFeed(const std::string& path, QXLinkList& links, std::string& title, std::string& base,
                  CQXDocNode* node, const QXReaderContext& ctx, bool convert);
    int ParseXml(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
                 const QXReaderContext& ctx, bool convert);

    // Walkers over a loaded document's root element; 1 when they ran.
    int ParseRdf(CQXXmlUtil& xml, QXXmlNode root, QXLinkList& links, std::string& title, std::string& base,
                 CQXDocNode* node, const QXReaderContext& ctx, bool convert);
    int ParseRss(CQXXmlUtil& xml, QXXmlNode root, QXLinkList& links, std::string& title, std::string& base,
                 CQXDocNode* node, const QXReaderContext& ctx, bool convert);
    int ParseAtom(CQXXmlUtil& xml, QXXmlNode root, QXLinkList& links, std::string& title, std::string& base,
                  CQXDocNode* node, const QXReaderContext& ctx, bool convert);
    void WalkXmlElements(QXXmlNode parent, QXLinkList& links, std::string& base, CQXDocNode* node,
                         const QXReaderContext& ctx, bool convert, int depth = 0);

private:
    // Loads path and gives its root element; logs why a file was refused.
    static QXXmlNode LoadRoot(CQXXmlUtil& xml, const std::string& path, const QXReaderContext& ctx);
};
