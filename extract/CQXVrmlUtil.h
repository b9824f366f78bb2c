#pragma once
// Links of VRML worlds, plain or gzip-compressed (".wrz"), by the script and
// style text scan. The downloaded file is never rewritten.
#include "extract/CQXParser.h"
#include "extract/QXReaderContext.h"

#include <string>

class CQXDoc;
class CQXDocNode;

class CQXVrmlUtil {
public:
    virtual ~CQXVrmlUtil() = default;

    // Compressed (second byte 0x8B), or "#VRML " / "#vrml " in the first 128 bytes.
    bool IsVrmlFile(const std::string& path);
    bool UnpackToTempFile(const std::string& path, std::string& tempPath);
    // 1 when the file is a VRML world; its links are appended to links.
    int Parse(const std::string& path, QXLinkList& links, std::string& title, std::string& base, CQXDocNode* node,
              CQXDoc* doc, bool convert);
    int Parse(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
              const QXReaderContext& ctx, bool convert);
    int ScanText(const std::string& path, QXLinkList& links, CQXDocNode* node, CQXDoc* doc, std::string& base,
                 bool convert);
    bool IsCompressed() const { return m_compressed != 0; }

private:
    int m_compressed = 0;
};
