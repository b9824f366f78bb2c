#pragma once
// Links of WML pages: the href of "go" and "a" and the src of "img", at any
// depth. While downloading the links can be rewritten in the page; the
// offline conversion rewrites a saved page into another file.
#include "extract/CQXParser.h"

#include <string>

class CQXDoc;
class CQXDocNode;

class CQXWmlUtil {
public:
    virtual ~CQXWmlUtil() = default;

    // The file loads as XML and its root element is "wml" (any case).
    static bool IsWmlFile(const std::string& path);
    // 1 for a WML page: its links are appended to links as written; with
    // convert each is replaced in the page by its relative local link against
    // base and a changed page is saved over itself. title and node are unused.
    int ExtractLinks(const std::string& path, QXLinkList& links, std::string& title, const std::string& base,
                     CQXDocNode* node, CQXDoc* doc, bool convert);
    // 1 when source is a WML page and the converted page was written to
    // target (relative local links, or absolute local paths without relative).
    int ConvertLinks(const std::string& source, const std::string& target, const std::string& owner,
                     CQXDocNode* node, CQXDoc* doc, bool relative);
};
