// Readers whose formats are not handled yet: scripts and style sheets,
// event attributes, forms, binary and PDF files. Each finds no links, so the
// entries and handlers that call them work as if the file held none.
#include "extract/CQXParser.h"

int CQXParser::ParseEventAttributes(const char*, QXLinkList&) { return 0; }
int CQXParser::ParseQuotEntityLinks(const char*, QXLinkList&) { return 0; }
int CQXParser::ParseSingleQuotedLinks(const char*, QXLinkList&) { return 0; }
int CQXParser::ParseDoubleQuotedLinks(const char*, QXLinkList&) { return 0; }
int CQXParser::ParseScriptMenus(const char*, QXLinkList&) { return 0; }
int CQXParser::ParseCssUrls(const char*, QXLinkList&) { return 0; }

int CQXParser::ParseFormTag(char*, int&, QXLinkList&, CQXDocNode*) { return 0; }

int CQXParser::ScanScriptFile(FILE*, std::string&, CQXDocNode*, CQXDoc*, QXLinkList& links, bool, std::string* out) {
    links.clear();
    if (out)
        out->clear();
    return 1;
}

bool CQXParser::ScanBinaryForUrls(FILE*, std::string&, CQXDocNode*, CQXDoc*, QXLinkList&) { return true; }

bool CQXParser::ScanPdfFile(FILE*, std::string&, CQXDocNode*, CQXDoc*) { return true; }

bool CQXParser::FileHasBraces(const std::string&) { return false; }
