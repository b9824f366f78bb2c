// The update-information reader of CQXXmlUtil.
#include "extract/CQXXmlUtil.h"
#include "extract/QXUpdateInfo.h"
#include "platform/AppServices.h"

#include <exception>

namespace {

// A blank-only string returns early, so below that point find_last_not_of has a character to find
// and the length is at least one.
std::string TrimSpace(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The two markers are handled apart: the opening one goes when it starts the trimmed text, the
// closing one when its first occurrence is also the text's end. " <![CDATA[abc]]> " gives "abc",
// and text without markers is just trimmed.
std::string StripCData(std::string text) {
    text = TrimSpace(text);
    static const std::string open = "<![CDATA[", close = "]]>";
    if (text.compare(0, open.size(), open) == 0) text.erase(0, open.size());
    const size_t end = text.find(close);
    if (end != std::string::npos && end + close.size() == text.size()) text.erase(end);
    return text;
}

} // namespace

// On false, version keeps the caller's value, but the other three may already hold what was read,
// since they are passed straight through to ReadUpdateInfo. A standard exception from the file or
// XML calls also ends as false.
bool CQXXmlUtil::ReadUpdateInfoFile(const std::string& path, std::string& version,
                                    std::string& features, std::string& download,
                                    std::string& alternative) {
    download.clear();
    alternative.clear();
    try {
        if (!FileExists(path) || !LoadFile(path)) return false;
        // Success needs a version from this file, not one the caller held.
        std::string read;
        ReadUpdateInfo(read, features, download, alternative);
        if (read.empty()) return false;
        version = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Fields that the document lacks keep what the caller passed in, which is why ReadUpdateInfoFile
// clears two of them first. Only the first product element is read.
void CQXXmlUtil::ReadUpdateInfo(std::string& version, std::string& features,
                                std::string& download, std::string& alternative) {
    QXXmlNodeList list = GetElementsByTagName("product");
    QXXmlNode product;
    for (int i = 0; i < GetListLength(list) && !product; ++i) {
        QXXmlNode n = NextNode(list);
        if (n && GetNodeName(n) == "product") product = n;
    }
    if (!product) return;
    std::string value;
    QXXmlAttributes attrs = GetAttributes(product);
    if (GetAttributeText(attrs, "version", value, kUpdateValueSize)) version = value;
    // Only direct element children count. When a name is repeated, the last one wins.
    for (QXXmlNode child = FirstElementChild(product); child; child = NextSibling(child)) {
        if (GetNodeType(child) != kElement) continue;
        const std::string name = GetNodeName(child);
        const std::string text = GetNodeText(child, kUpdateValueSize);
        if (CStringUtil::Compare(name, "features", 0)) {
            features = text;
        } else if (CStringUtil::Compare(name, "download", 0)) {
            QXXmlAttributes a = GetAttributes(child);
            // The address comes from the url attribute, not from the element's text. Without that
            // attribute, an earlier download stays.
            if (GetAttributeText(a, "url", value, kUpdateValueSize)) download = value;
        } else if (CStringUtil::Compare(name, "alternative", 0)) {
            alternative = StripCData(text);
        }
    }
}

// The members are the output parameters, so a failed read leaves version as it was but can change
// the others.
bool QXUpdateInfo::ReadFile(const std::string& path) {
    CQXXmlUtil xml;
    return xml.ReadUpdateInfoFile(path, version, features, download, alternative);
}
