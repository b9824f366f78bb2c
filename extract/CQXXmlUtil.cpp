/*
 * Wraps a pugixml document behind size and depth limits. LoadFile and LoadString drop the old
 * document, parse, and let Finish decide whether the new one is kept; Save and the document-level
 * lookups depend on the m_loaded flag it sets. Node and attribute handles point into m_doc, so
 * they must not be used after another load or after the utility is gone. Names and values are
 * handed out as copies cut to a byte limit.
 */
#include "extract/CQXXmlUtil.h"

#include "model/ReplaceFile.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Keep white space, comments, processing instructions, the declaration and
// the document type (as text only: its declarations are never read).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                   pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;

// Deepest element nesting of the document, counted without recursion; stops
// counting once the limit is passed.
int NestingDepth(pugi::xml_node top, int limit) {
    // Text and comments count as a level like elements: for <a><b>x</b></a> a is 1, b is 2 and the
    // text x is 3.
    int depth = 0, deepest = 0;
    pugi::xml_node n = top.first_child();
    if (!n)
        return 0;
    depth = 1;
    while (n) {
        if (depth > deepest)
            deepest = depth;
        // The result therefore never exceeds limit + 1, which is all Finish needs to refuse the
        // document.
        if (deepest > limit)
            break;
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling, giving back one level per step; reaching top
        // means the whole tree was visited.
        while (n && !n.next_sibling() && n != top) {
            n = n.parent();
            --depth;
        }
        if (!n || n == top)
            break;
        n = n.next_sibling();
    }
    return deepest;
}

std::string Cut(const char* text, size_t size) {
    // The cut counts bytes, so it can fall inside a multi-byte UTF-8 character.
    const size_t n = strnlen(text, size);
    return std::string(text, n);
}

bool IsTextKind(pugi::xml_node_type t) { return t == pugi::node_pcdata || t == pugi::node_cdata; }

} // namespace

bool CQXXmlUtil::Finish(const pugi::xml_parse_result& result) {
    m_loaded = false;
    if (!result) {
        m_error = std::string("XML error at offset ") + std::to_string(result.offset) + ": " + result.description();
        // pugixml keeps the part parsed before an error, so the tree is cleared explicitly.
        m_doc.reset();
        return false;
    }
    // Checked before m_loaded is set, which bounds the recursion of tree walkers such as
    // WalkLinks.
    if (NestingDepth(m_doc, kMaxDepth) > kMaxDepth) {
        m_error = "XML nested deeper than " + std::to_string(kMaxDepth) + " levels";
        m_doc.reset();
        return false;
    }
    // Remembered for Save, because pugixml holds the text in memory as UTF-8 whatever the source
    // encoding was.
    m_encoding = result.encoding;
    m_error.clear();
    m_loaded = true;
    return true;
}

bool CQXXmlUtil::LoadFile(const std::string& path) {
    m_loaded = false;
    m_doc.reset();
    if (path.empty()) {
        m_error = "no file";
        return false;
    }
    struct stat st {};
    // Directories, pipes and devices are refused here as well as missing files.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = "file not found";
        return false;
    }
    // Tested before parsing to bound memory; a file of exactly 64 MB still passes.
    if (static_cast<unsigned long long>(st.st_size) > kMaxBytes) {
        m_error = "XML file larger than " + std::to_string(kMaxBytes >> 20) + " MB";
        return false;
    }
    try {
        return Finish(m_doc.load_file(path.c_str(), kParseOptions));
    } catch (...) {
        m_error = "XML load failed";
        m_doc.reset();
        return false;
    }
}

bool CQXXmlUtil::LoadString(std::string_view text) {
    m_loaded = false;
    m_doc.reset();
    if (text.size() > kMaxBytes) {
        m_error = "XML text larger than " + std::to_string(kMaxBytes >> 20) + " MB";
        return false;
    }
    try {
        // load_buffer copies the text, so the caller's buffer may go away afterwards.
        return Finish(m_doc.load_buffer(text.data(), text.size(), kParseOptions));
    } catch (...) {
        m_error = "XML load failed";
        m_doc.reset();
        return false;
    }
}

bool CQXXmlUtil::Save(const std::string& path) {
    if (!m_loaded || path.empty())
        return false;
    try {
        return ReplaceFileAtomically(path, [&](std::FILE* out) {
            pugi::xml_writer_file writer(out);
            // Raw format adds no indentation, as the original white space is kept as text nodes.
            // The no-declaration flag stops pugixml from adding a default declaration; one that
            // was parsed is a node and is still written.
            m_doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, m_encoding);
            // The pugixml file writer does not report failed writes, so the stream's error flag is
            // checked.
            return std::ferror(out) == 0;
        });
    } catch (...) {
        return false;
    }
}

QXXmlNode CQXXmlUtil::GetDocumentNode() const { return m_loaded ? QXXmlNode(m_doc) : QXXmlNode(); }

QXXmlNode CQXXmlUtil::GetRootElement() const {
    QXXmlNode root = FirstElementChild(GetDocumentNode());
    // FirstElementChild may hand back a comment or other non-element, hence the type check.
    return root.type() == pugi::node_element ? root : QXXmlNode();
}

QXXmlNode CQXXmlUtil::FirstElementChild(QXXmlNode node) {
    QXXmlNode child = node.first_child();
    while (child && child.type() != pugi::node_element) {
        QXXmlNode next = child.next_sibling();
        if (!next)
            return child;
        child = next;
    }
    return child;
}

QXXmlNode CQXXmlUtil::NextSibling(QXXmlNode node) { return node.next_sibling(); }

// kAttribute is never returned, since pugixml attributes are not nodes; 0 stands for an empty
// handle.
int CQXXmlUtil::GetNodeType(QXXmlNode node) {
    switch (node.type()) {
    case pugi::node_element: return kElement;
    case pugi::node_pcdata: return kText;
    case pugi::node_cdata: return kCData;
    case pugi::node_pi:
    case pugi::node_declaration: return kProcessing;
    case pugi::node_comment: return kComment;
    case pugi::node_document: return kDocument;
    case pugi::node_doctype: return kDocType;
    case pugi::node_null: break;
    }
    return 0;
}

std::string CQXXmlUtil::GetNodeName(QXXmlNode node, size_t size) {
    switch (node.type()) {
    case pugi::node_element:
    case pugi::node_pi:
    case pugi::node_declaration: return Cut(node.name(), size);
    case pugi::node_pcdata: return Cut("#text", size);
    case pugi::node_cdata: return Cut("#cdata-section", size);
    case pugi::node_comment: return Cut("#comment", size);
    case pugi::node_document: return Cut("#document", size);
    case pugi::node_doctype: return Cut("#doctype", size);
    case pugi::node_null: break;
    }
    return std::string();
}

std::string CQXXmlUtil::GetNodeText(QXXmlNode node, size_t size) {
    std::string text;
    if (!node)
        return text;
    const pugi::xml_node_type t = node.type();
    if (t != pugi::node_element && t != pugi::node_document)
        return Cut(node.value(), size);
    QXXmlNode first = node.first_child();
    // <a><b>x</b></a> gives an empty text, while <a>y<b>x</b></a> gives "yx". White space before
    // the first element is a text node too, so it also leads to the second case.
    if (!first || first.type() == pugi::node_element)
        return text;
    // Text and CDATA of all descendants in document order, without recursion.
    QXXmlNode n = first;
    while (n && text.size() < size) {
        // Appends no more than the room left: with size 3, "ab" followed by "cde" gives "abc".
        if (IsTextKind(n.type()))
            text.append(n.value(), strnlen(n.value(), size - text.size()));
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Stopping at node keeps the walk from running on into its siblings.
        while (n && n != node && !n.next_sibling())
            n = n.parent();
        if (!n || n == node)
            break;
        n = n.next_sibling();
    }
    return text;
}

QXXmlAttributes CQXXmlUtil::GetAttributes(QXXmlNode node) {
    QXXmlAttributes a;
    if (node.type() == pugi::node_element) {
        // The owner is set even for an element without attributes, so the result tests true for
        // every element and false for other nodes.
        a.owner = node;
        a.next = node.first_attribute();
    }
    return a;
}

bool CQXXmlUtil::GetAttributeText(QXXmlAttributes& attrs, std::string_view name, std::string& value, size_t size) {
    value.clear();
    if (!attrs)
        return false;
    attrs.next = attrs.owner.first_attribute();
    while (attrs.next) {
        pugi::xml_attribute a = attrs.next;
        // The cursor moves on before the comparison, so after a match NextAttributeValue continues
        // behind it: with a="1" b="2" c="3", asking for b gives "2" and the next value is "3".
        attrs.next = a.next_attribute();
        if (CStringUtil::Compare(Cut(a.name(), kNameSize), name, 0)) {
            value = Cut(a.value(), size);
            return true;
        }
    }
    return false;
}

// The end is told by the return value, not by an empty value, because an attribute may be empty.
bool CQXXmlUtil::NextAttributeValue(QXXmlAttributes& attrs, std::string& value, size_t size) {
    value.clear();
    if (!attrs || !attrs.next)
        return false;
    value = Cut(attrs.next.value(), size);
    attrs.next = attrs.next.next_attribute();
    return true;
}

bool CQXXmlUtil::SetAttribute(QXXmlNode node, std::string_view name, std::string_view value) {
    if (node.type() != pugi::node_element || name.empty())
        return false;
    // A string_view need not end in a null byte, which set_value requires.
    const std::string v(value);
    // An existing attribute keeps its spelling and place; a new one goes last.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (CStringUtil::Compare(a.name(), name, 0))
            return a.set_value(v.c_str());
    pugi::xml_attribute a = node.append_attribute(std::string(name).c_str());
    return a && a.set_value(v.c_str());
}

QXXmlNodeList CQXXmlUtil::GetElementsByTagName(std::string_view name) const {
    QXXmlNodeList list;
    if (!m_loaded)
        return list;
    struct Collect : pugi::xml_tree_walker {
        std::string_view want;
        std::vector<QXXmlNode>* out;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element && CStringUtil::Compare(n.name(), want, 0))
                out->push_back(n);
            // Returning false would end the traversal at this node.
            return true;
        }
    } walker;
    walker.want = name;
    walker.out = &list.nodes;
    // traverse is not a const method, but this walker leaves the nodes unchanged.
    const_cast<pugi::xml_document&>(m_doc).traverse(walker);
    return list;
}

QXXmlNode CQXXmlUtil::NextNode(QXXmlNodeList& list) {
    // The position stops at the end of the list, so further calls keep returning an empty node.
    return list.pos < list.nodes.size() ? list.nodes[list.pos++] : QXXmlNode();
}

bool CStringUtil::Compare(const char* a, const char* b, int exact) {
    // Nulls are settled first, as strcmp and strcasecmp must not receive them.
    if (!a || !b)
        return !a && !b;
    return exact ? std::strcmp(a, b) == 0 : strcasecmp(a, b) == 0;
}

bool CStringUtil::Compare(std::string_view a, std::string_view b, int exact) {
    // Equal lengths are required before the bounded comparison, or "href" would match the start of
    // "hreflang".
    if (a.size() != b.size())
        return false;
    if (exact)
        return a == b;
    return strncasecmp(a.data(), b.data(), a.size()) == 0;
}
