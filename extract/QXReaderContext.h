#pragma once
// Where the file readers (XML, SVG, VRML, Flash) send what they find besides
// their link list: markup found inside their text goes to the HTML scanner,
// notes about cut or refused input go to the project's log. With a sink the
// reader runs without a project (tests, fuzzers); else the document serves.
#include <string>
#include <string_view>

class CQXDoc;
class CQXDocNode;
class QXLinkSink;

struct QXReaderContext {
    CQXDoc* doc = nullptr;
    QXLinkSink* sink = nullptr;

    void Log(std::string_view text) const;
    void Throttle() const;
    // The HTML text scan of markup kept inside a file's text.
    void ScanHtmlText(const std::string& text, std::string& base, CQXDocNode* node, bool convert) const;
};

// Removes a temporary file of the readers when it goes out of scope.
struct QXTempFileGuard {
    std::string path;
    QXTempFileGuard() = default;
    QXTempFileGuard(const QXTempFileGuard&) = delete;
    QXTempFileGuard& operator=(const QXTempFileGuard&) = delete;
    ~QXTempFileGuard();
};
