#pragma once
// The document-model parser: reads the links of a page loaded in the
// hidden parser page out of its element tree (script-built elements too),
// runs javascript: links and event handlers with navigation captured, hands
// each element's links to the project like the tag scanner does, and when
// links are converted while downloading writes the rewritten document over
// the saved file. Runs on the user-interface thread only.
#include "extract/CQXParser.h"

#include <QString>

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

private:
    bool Stopping(CQXDoc* doc) const;

    QXParserPage* m_page;
    int m_scriptTimeoutMs;
    CQXDoc* m_doc = nullptr;
};
