#pragma once
// A small XML document: load a file or a string, walk its nodes in document
// order, read names, texts and attributes, change an attribute and save.
// Built on pugixml with no DTD processing: no external entities, no entity
// expansion beyond the predefined and numeric references. Loads are held to
// a size and a nesting-depth limit. One utility per job and thread.
#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Nodes are light handles into the utility's document; a default one is "none".
using QXXmlNode = pugi::xml_node;

// An element's attributes with a read cursor (NextAttributeValue).
struct QXXmlAttributes {
    QXXmlNode owner;
    pugi::xml_attribute next;
    explicit operator bool() const { return bool(owner); }
};

// The result of GetElementsByTagName with a read cursor (NextNode).
struct QXXmlNodeList {
    std::vector<QXXmlNode> nodes;
    size_t pos = 0;
};

class CQXXmlUtil {
public:
    // Buffer sizes of names and of values and texts, in bytes.
    static constexpr size_t kNameSize = 256;
    static constexpr size_t kTextSize = 10240;
    // Load limits: bytes of the file or string, depth of element nesting.
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    static constexpr int kMaxDepth = 512;

    // DOM node types.
    enum { kElement = 1, kAttribute = 2, kText = 3, kCData = 4, kProcessing = 7, kComment = 8,
           kDocument = 9, kDocType = 10 };

    CQXXmlUtil() = default;
    virtual ~CQXXmlUtil() = default;
    CQXXmlUtil(const CQXXmlUtil&) = delete;
    CQXXmlUtil& operator=(const CQXXmlUtil&) = delete;

    // False for an empty path, a missing or unreadable file, a file over the
    // size limit, XML that is not well-formed or nested too deep; the reason
    // is in GetLastError. A failed load leaves no document.
    bool LoadFile(const std::string& path);
    bool LoadString(std::string_view text);
    // Writes the document in its loaded encoding through a temporary file in
    // the target's folder and a rename. False when nothing is loaded or the
    // write fails (the target then stays as it was).
    bool Save(const std::string& path);
    // The document node; none before a successful load.
    QXXmlNode GetDocumentNode() const;
    // The first element child of the document node; none when there is none.
    QXXmlNode GetRootElement() const;
    const std::string& GetLastError() const { return m_error; }

    // The node's first child that is an element; when its children hold no
    // element, its last child; none for a childless node.
    static QXXmlNode FirstElementChild(QXXmlNode node);
    static QXXmlNode NextSibling(QXXmlNode node);
    static int GetNodeType(QXXmlNode node);
    // Element and processing-instruction names as written; "#text",
    // "#cdata-section", "#comment", "#document" for the others. At most size bytes.
    static std::string GetNodeName(QXXmlNode node, size_t size = kNameSize);
    // Empty when the node's first child is an element; else the node's text
    // with all its descendants' (text and CDATA). At most size bytes.
    static std::string GetNodeText(QXXmlNode node, size_t size = kTextSize);

    static QXXmlAttributes GetAttributes(QXXmlNode node);
    // The value of the first attribute named name (ignoring case). Resets the cursor.
    static bool GetAttributeText(QXXmlAttributes& attrs, std::string_view name, std::string& value,
                                 size_t size = kTextSize);
    // The next attribute's value in the order written.
    static bool NextAttributeValue(QXXmlAttributes& attrs, std::string& value, size_t size = kTextSize);
    // Sets the first attribute named name (ignoring case), or adds it.
    static bool SetAttribute(QXXmlNode node, std::string_view name, std::string_view value);

    // The document's elements of that name (ignoring case), in document order.
    QXXmlNodeList GetElementsByTagName(std::string_view name) const;
    static int GetListLength(const QXXmlNodeList& list) { return int(list.nodes.size()); }
    static QXXmlNode NextNode(QXXmlNodeList& list);

    // The update-information file: the first element named exactly "product"
    // gives the version (its "version" attribute); its children "features"
    // (text), "download" (attribute "url") and "alternative" (trimmed text,
    // CDATA markers cut) the rest. download and alternative are emptied
    // first. True when the file loads and gives a version that is not empty.
    bool ReadUpdateInfoFile(const std::string& path, std::string& version, std::string& features,
                            std::string& download, std::string& alternative);
    void ReadUpdateInfo(std::string& version, std::string& features, std::string& download,
                        std::string& alternative);
    // Bytes of each value the update reader keeps.
    static constexpr size_t kUpdateValueSize = 1039;

private:
    bool Finish(const pugi::xml_parse_result& result);

    pugi::xml_document m_doc;
    bool m_loaded = false;
    pugi::xml_encoding m_encoding = pugi::encoding_utf8;
    std::string m_error;
};

// Name comparison of the XML walkers: two null texts are equal, one null text
// equals nothing; exact 0 folds ASCII case, else byte for byte.
class CStringUtil {
public:
    virtual ~CStringUtil() = default;
    static bool Compare(const char* a, const char* b, int exact);
    static bool Compare(std::string_view a, std::string_view b, int exact);
};
