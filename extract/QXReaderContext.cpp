/*
 * Hands what a reader finds to the sink when one is set and otherwise to the document; with
 * neither, log text, throttling and markup are silently dropped.
 */
#include "extract/QXReaderContext.h"

#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/StringSearch.h"

#include <cstdio>

void QXReaderContext::Log(std::string_view text) const {
    if (sink)
        sink->Log(text);
    else if (doc)
        doc->AppendLogText(" " + std::string(text) + "\r\n");
}

void QXReaderContext::Throttle() const {
    if (sink)
        sink->Throttle();
    else if (doc)
        doc->ThrottleBySpeed();
}

void QXReaderContext::ScanHtmlText(const std::string& text, std::string& base, CQXDocNode* node,
                                   bool convert) const {
    if (text.empty() || (!sink && !doc))
        return;
    // The scanner's every match starts at a '<' or a "url(".
    if (text.find('<') == std::string::npos && FindNoCase(text, "url(") < 0)
        return;
    CQXParser parser;
    std::string out;
    // The scan works on a copy of the base and writes converted text to a local string, so the
    // caller's base stays as it was and the converted text is discarded.
    std::string scanBase = base;
    if (sink)
        parser.ScanHtmlText(*sink, text, scanBase, node, convert, convert ? &out : nullptr);
    else
        parser.ScanHtmlText(text, scanBase, node, doc, convert, convert ? &out : nullptr);
}

QXTempFileGuard::~QXTempFileGuard() {
    if (!path.empty())
        std::remove(path.c_str());
}
