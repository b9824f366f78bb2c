/*
 * Collects and rewrites the links of WML pages held as an XML tree. ExtractLinks and ConvertLinks
 * both load through LoadWml and share WalkLinks; they differ in the visitor that receives each
 * link and in when the tree is saved. Each call uses its own CQXXmlUtil, so no state passes
 * between calls.
 */
#include "extract/CQXWmlUtil.h"

#include "extract/CQXXmlUtil.h"
#include "model/CQXDoc.h"
#include "platform/AppServices.h"

#include <functional>

namespace {

struct WmlLinkAttribute {
    const char* element;
    const char* attribute;
};
// Each element name appears once, so WalkLinks can stop at the first matching entry.
constexpr WmlLinkAttribute kWmlLinks[] = {{"go", "href"}, {"a", "href"}, {"img", "src"}};

// The returned node is a handle into xml's document, so xml must outlive it.
QXXmlNode LoadWml(CQXXmlUtil& xml, const std::string& path) {
    if (!FileExists(path) || !xml.LoadFile(path))
        return QXXmlNode();
    QXXmlNode root = xml.GetRootElement();
    return CStringUtil::Compare(CQXXmlUtil::GetNodeName(root, CQXXmlUtil::kNameSize), "wml", 0) ? root
                                                                                                 : QXXmlNode();
}

// Calls visit(value) for each link attribute below parent, depth first in
// document order; when visit returns true the attribute takes the changed
// value. Depth is bounded by the loader.
void WalkLinks(QXXmlNode parent, const std::function<bool(std::string&)>& visit, bool& changed) {
    // The siblings include text and comments; their "#text" style names match no table entry and
    // they have no children, so they pass through harmlessly.
    for (QXXmlNode c = CQXXmlUtil::FirstElementChild(parent); c; c = CQXXmlUtil::NextSibling(c)) {
        const std::string name = CQXXmlUtil::GetNodeName(c, CQXXmlUtil::kNameSize);
        for (const WmlLinkAttribute& entry : kWmlLinks) {
            if (!CStringUtil::Compare(name, entry.element, 0))
                continue;
            QXXmlAttributes attrs = CQXXmlUtil::GetAttributes(c);
            std::string value;
            // The order matters: the attribute is written after visit has asked for it, and
            // changed is set after the write succeeded.
            if (CQXXmlUtil::GetAttributeText(attrs, entry.attribute, value) && visit(value) &&
                CQXXmlUtil::SetAttribute(c, entry.attribute, value))
                changed = true;
            break;
        }
        // Matched elements are searched too: an "a" with href "x" around an "img" with src "y"
        // gives x, then y.
        WalkLinks(c, visit, changed);
    }
}

// A link that maps to nothing keeps its value.
bool Remap(std::string& value, std::string mapped) {
    // An identical result also counts as no change, which spares the page a needless save.
    if (mapped.empty() || mapped == value)
        return false;
    value = std::move(mapped);
    return true;
}

} // namespace

bool CQXWmlUtil::IsWmlFile(const std::string& path) {
    try {
        CQXXmlUtil xml;
        return bool(LoadWml(xml, path));
    } catch (...) {
        return false;
    }
}

int CQXWmlUtil::ExtractLinks(const std::string& path, QXLinkList& links, std::string&, const std::string& base,
                             CQXDocNode*, CQXDoc* doc, bool convert) {
    try {
        CQXXmlUtil xml;
        QXXmlNode root = LoadWml(xml, path);
        if (!root)
            return 0;
        bool changed = false;
        WalkLinks(
            root,
            [&](std::string& value) {
                // Stored before Remap can overwrite value, so the list keeps the link as written.
                links.push_back(value);
                if (!convert || !doc)
                    return false;
                return Remap(value, doc->MakeRelativeLink(value, base));
            },
            changed);
        // A failed save is logged but does not alter the result, because the links are already
        // collected.
        if (convert && changed && !xml.Save(path) && doc)
            doc->AppendLogText(" WML page not rewritten: " + path + "\r\n");
        return 1;
    } catch (...) {
        return 0;
    }
}

int CQXWmlUtil::ConvertLinks(const std::string& source, const std::string& target, const std::string& owner,
                             CQXDocNode*, CQXDoc* doc, bool relative) {
    try {
        CQXXmlUtil xml;
        QXXmlNode root = LoadWml(xml, source);
        if (!root)
            return 0;
        bool changed = false;
        WalkLinks(
            root,
            [&](std::string& value) {
                if (!doc)
                    return false;
                return Remap(value, relative ? doc->MakeRelativeLink(value, owner)
                                             : doc->GetLocalPathOfLink(value, owner));
            },
            changed);
        // Saved even when no link changed, since the caller expects the target file to exist.
        return xml.Save(target) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
