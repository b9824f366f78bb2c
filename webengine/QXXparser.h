#pragma once
// The document-model parser: reads the links of a page loaded in the
// hidden parser page out of its element tree (script-built elements too),
// runs javascript: links and event handlers with navigation captured, hands
// each element's links to the project like the tag scanner does, and when
// links are converted while downloading writes the rewritten document over
// the saved file. Runs on the user-interface thread only.
#include "extract/CQXParser.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QXParserPage;

class QXXparser : public CQXParser {
public:
    explicit QXXparser(QXParserPage* page, int scriptTimeoutMs = 60000);

    // Walks the loaded page; false when the page gave no document (no
    // links then, and the saved file is left alone).
    bool Parse(const std::string& pageUrl, const std::string& savedFile, std::string& base, CQXDocNode* node,
               CQXDoc* doc);
    // The value of a script expression as text; empty on any failure.
    std::string EvalScript(const std::string& expression);

    // One element's write-back: its position in the walk, new value, target.
    struct Write {
        int element = 0;
        QString value;
        QString target;
    };
    // Writes the document with the writes applied over savedFile.
    bool SavePage(const std::string& savedFile, const std::vector<Write>& writes);

    // Link schemes as the walk tells them apart: 1 ftp, 3 http, 4 https,
    // 5 file, 9 javascript, 10 vbscript, -1 none or relative, 0 others.
    static int GetInternetScheme(const std::string& link);

    // Where an address opened by a javascript: link finally leads (after
    // redirects); empty when that is not known.
    using Resolver = std::function<std::string(const std::string& address)>;
    void SetResolver(Resolver resolve) { m_resolve = std::move(resolve); }
    // How long a submitted login form's next page may take.
    void SetLoginTimeout(int ms) { m_loginTimeoutMs = ms; }

    // "_parent" when the function that script calls is defined in one of
    // the page's scripts with a body that sets parent.location; else empty.
    static std::string FindScriptTarget(const std::string& script, const std::vector<std::string>& scriptTexts);
    // The body of "function name(...) { ... }" in text; empty when absent.
    static std::string FindFunctionBody(const std::string& text, const std::string& name);
    // The word that ends at position (back to a line break or a blank).
    static std::string GetCallName(const std::string& text, size_t position);
    // Appends address unless the batch holds it already (ignoring case).
    static bool AddUniqueLink(QXLinkList& batch, const std::string& address);

private:
    bool Stopping(CQXDoc* doc) const;
    // Fills the walked login form at index with the project's login and
    // submits it when its action lies on a start address's origin; the
    // page reached goes to the batch.
    bool SubmitLogin(int index, const std::string& action, QXLinkList& batch);

    QXParserPage* m_page;
    int m_scriptTimeoutMs;
    int m_loginTimeoutMs = 60000;
    CQXDoc* m_doc = nullptr;
    Resolver m_resolve;
};
