/*
 * Collects links from XML by loading a file, naming its feed kind from the root element and
 * handing the root to the matching walker, or by walking the whole tree when no feed is wanted.
 * The walkers append to the caller's link list and pass embedded markup to the reader context's
 * HTML text scan. The CQXDoc overloads only wrap the document in such a context and forward to the
 * others. The document object lives in the calling method's frame, so nodes are used only while it
 * exists. Exceptions end here: the file-level methods turn them into 0 or false, and links
 * appended before one stay in the list.
 */
#include "extract/CQXRssUtil.h"

#include "platform/AppServices.h"

namespace {

constexpr size_t kNameChars = CQXXmlUtil::kNameSize;
constexpr size_t kTextChars = CQXXmlUtil::kTextSize;
constexpr size_t kHrefChars = 256;

// Compare yields true on a match, unlike strcmp, and ignores case with this last argument.
bool NameIs(QXXmlNode n, const char* name) {
    return CStringUtil::Compare(CQXXmlUtil::GetNodeName(n, kNameChars), name, 0);
}

// Calls f on each child of parent: its first element child, then every
// following sibling of any kind.
template <typename F>
void ForEachChild(QXXmlNode parent, F&& f) {
    // Siblings of any kind reach f, so the feed walkers pick theirs by name and ignore the rest.
    for (QXXmlNode c = CQXXmlUtil::FirstElementChild(parent); c; c = CQXXmlUtil::NextSibling(c))
        f(c);
}

// An RSS or RDF "image" (its "url" texts) or "item" (its "link" texts, and
// the markup of its "description").
void TakeImageOrItem(QXXmlNode c, QXLinkList& links, std::string& base, CQXDocNode* node,
                     const QXReaderContext& ctx, bool convert) {
    const bool image = NameIs(c, "image");
    if (!image && !NameIs(c, "item"))
        return;
    // Every matching child counts: an item with two link children adds two entries. The texts are
    // taken as they are, without the IsLinkCandidate test of the generic walk.
    ForEachChild(c, [&](QXXmlNode i) {
        if (NameIs(i, image ? "url" : "link"))
            links.push_back(CQXXmlUtil::GetNodeText(i, kTextChars));
        else if (!image && NameIs(i, "description"))
            ctx.ScanHtmlText(CQXXmlUtil::GetNodeText(i, kTextChars), base, node, convert);
    });
}

} // namespace

int CQXRssUtil::GetFeedType(std::string_view rootName) {
    // The prefix is part of the compared name: "RSS" gives QX_FEED_RSS, while a bare "RDF" gives
    // QX_FEED_NONE.
    if (CStringUtil::Compare(rootName, "rdf:RDF", 0))
        return QX_FEED_RDF;
    if (CStringUtil::Compare(rootName, "rss", 0))
        return QX_FEED_RSS;
    if (CStringUtil::Compare(rootName, "feed", 0))
        return QX_FEED_ATOM;
    return QX_FEED_NONE;
}

// An empty node stands for each failure. A missing file is passed over silently; one that exists
// but does not load is logged with the loader's reason.
QXXmlNode CQXRssUtil::LoadRoot(CQXXmlUtil& xml, const std::string& path, const QXReaderContext& ctx) {
    if (!FileExists(path))
        return QXXmlNode();
    if (!xml.LoadFile(path)) {
        ctx.Log("XML not read (" + xml.GetLastError() + "): " + path);
        return QXXmlNode();
    }
    return xml.GetRootElement();
}

bool CQXRssUtil::IsFeed(const std::string& path) {
    try {
        CQXXmlUtil xml;
        // The && binds tighter than the ?:, so the root is asked for only after a successful load.
        // There is no reader context here, so a file that fails to load is not logged and just
        // counts as no feed.
        QXXmlNode root = FileExists(path) && xml.LoadFile(path) ? xml.GetRootElement() : QXXmlNode();
        return root && GetFeedType(CQXXmlUtil::GetNodeName(root, kNameChars)) != QX_FEED_NONE;
    } catch (...) {
        return false;
    }
}

int CQXRssUtil::ParseFeed(const std::string& path, QXLinkList& links, std::string& title, std::string& base,
                          CQXDocNode* node, CQXDoc* doc, bool convert) {
    return ParseFeed(path, links, title, base, node, QXReaderContext{doc, nullptr}, convert);
}

int CQXRssUtil::ParseFeed(const std::string& path, QXLinkList& links, std::string& title, std::string& base,
                          CQXDocNode* node, const QXReaderContext& ctx, bool convert) {
    try {
        CQXXmlUtil xml;
        QXXmlNode root = LoadRoot(xml, path, ctx);
        if (!root)
            return 0;
        // 1 reports that a walker ran, even if it found nothing; callers use 0 as the sign to try
        // another reader.
        switch (GetFeedType(CQXXmlUtil::GetNodeName(root, kNameChars))) {
        case QX_FEED_RDF: return ParseRdf(xml, root, links, title, base, node, ctx, convert);
        case QX_FEED_RSS: return ParseRss(xml, root, links, title, base, node, ctx, convert);
        case QX_FEED_ATOM: return ParseAtom(xml, root, links, title, base, node, ctx, convert);
        default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

int CQXRssUtil::ParseRdf(CQXXmlUtil&, QXXmlNode root, QXLinkList& links, std::string& title, std::string& base,
                         CQXDocNode* node, const QXReaderContext& ctx, bool convert) {
    // In RSS 1.0 the items and images are siblings of the channel, not its children, so they are
    // looked for directly under the root. The channel is searched only for its title; if there are
    // several, the last one wins.
    ForEachChild(root, [&](QXXmlNode c) {
        if (NameIs(c, "channel")) {
            ForEachChild(c, [&](QXXmlNode t) {
                if (NameIs(t, "title"))
                    title = CQXXmlUtil::GetNodeText(t, kTextChars);
            });
        } else {
            TakeImageOrItem(c, links, base, node, ctx, convert);
        }
    });
    return 1;
}

int CQXRssUtil::ParseRss(CQXXmlUtil&, QXXmlNode root, QXLinkList& links, std::string& title, std::string& base,
                         CQXDocNode* node, const QXReaderContext& ctx, bool convert) {
    QXXmlNode channel = CQXXmlUtil::FirstElementChild(root);
    // Only the first element under the root is tried as the channel. Without one the result is
    // still 1, so ParseXmlFile does not go on to the generic walk.
    if (!NameIs(channel, "channel"))
        return 1;
    ForEachChild(channel, [&](QXXmlNode c) {
        if (NameIs(c, "title"))
            title = CQXXmlUtil::GetNodeText(c, kTextChars);
        else
            TakeImageOrItem(c, links, base, node, ctx, convert);
    });
    return 1;
}

int CQXRssUtil::ParseAtom(CQXXmlUtil&, QXXmlNode root, QXLinkList& links, std::string& title, std::string& base,
                          CQXDocNode* node, const QXReaderContext& ctx, bool convert) {
    ForEachChild(root, [&](QXXmlNode c) {
        if (NameIs(c, "title")) {
            title = CQXXmlUtil::GetNodeText(c, kTextChars);
        } else if (NameIs(c, "icon")) {
            links.push_back(CQXXmlUtil::GetNodeText(c, kTextChars));
        } else if (NameIs(c, "entry")) {
            ForEachChild(c, [&](QXXmlNode e) {
                if (NameIs(e, "link")) {
                    QXXmlAttributes attrs = CQXXmlUtil::GetAttributes(e);
                    std::string type, href;
                    // The tests run in order and href is read last. A link of type "text/html"
                    // with href "a.htm" adds "a.htm"; one of type "application/atom+xml", or with
                    // no type at all, adds nothing.
                    if (CQXXmlUtil::GetAttributeText(attrs, "type", type, kTextChars) &&
                        CStringUtil::Compare(type, "text/html", 0) &&
                        CQXXmlUtil::GetAttributeText(attrs, "href", href, kHrefChars))
                        links.push_back(href);
                } else if (NameIs(e, "content")) {
                    ctx.ScanHtmlText(CQXXmlUtil::GetNodeText(e, kTextChars), base, node, convert);
                }
            });
        }
    });
    return 1;
}

int CQXRssUtil::ParseXml(const std::string& path, QXLinkList& links, std::string&, std::string& base,
                         CQXDocNode* node, CQXDoc* doc, bool convert) {
    return ParseXml(path, links, base, node, QXReaderContext{doc, nullptr}, convert);
}

int CQXRssUtil::ParseXml(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
                         const QXReaderContext& ctx, bool convert) {
    try {
        CQXXmlUtil xml;
        QXXmlNode root = LoadRoot(xml, path, ctx);
        if (!root)
            return 0;
        // The walk's outcome does not matter to the result: 1 says that a root element was there,
        // even if no link was found.
        WalkXmlElements(root, links, base, node, ctx, convert);
        return 1;
    } catch (...) {
        return 0;
    }
}

void CQXRssUtil::WalkXmlElements(QXXmlNode parent, QXLinkList& links, std::string& base, CQXDocNode* node,
                                 const QXReaderContext& ctx, bool convert, int depth) {
    // The loader refuses deeper documents; this only guards other callers.
    if (depth > CQXXmlUtil::kMaxDepth)
        return;
    // Each level catches its own exceptions. If the third child of an element throws, the rest of
    // that element's children are skipped, but the level above carries on with its next sibling.
    try {
        ForEachChild(parent, [&](QXXmlNode c) {
            std::string text = CQXXmlUtil::GetNodeText(c, kTextChars);
            // A text is either taken whole as a link or scanned as markup, never both. An
            // attribute value that is no link candidate is dropped without a scan.
            if (IsLinkCandidate(text))
                links.push_back(std::move(text));
            else
                ctx.ScanHtmlText(text, base, node, convert);
            QXXmlAttributes attrs = CQXXmlUtil::GetAttributes(c);
            std::string value;
            while (CQXXmlUtil::NextAttributeValue(attrs, value, kTextChars))
                if (IsLinkCandidate(value))
                    links.push_back(value);
            WalkXmlElements(c, links, base, node, ctx, convert, depth + 1);
        });
    } catch (...) {
    }
}
