/*
 * Recognises VRML worlds and passes their text to CQXParser, which collects the links. Parse calls
 * IsVrmlFile first, and that test also records in m_compressed whether the file is gzip. Parse
 * then reads that flag to choose between the file itself and an unpacked temporary copy, so one
 * object handles one file at a time.
 */
#include "extract/CQXVrmlUtil.h"

#include "extract/CQXSvgUtil.h"

#include <cstdio>
#include <memory>

bool CQXVrmlUtil::IsVrmlFile(const std::string& path) {
    try {
        // Reset before the test, so a compressed file seen earlier cannot mark this one even when
        // the test fails.
        m_compressed = 0;
        std::string head;
        const int gz = HasGzipSignature(path, &head);
        if (gz < 0 || head.empty())
            return false;
        // The gzip signature is enough here; the packed content is not checked for a VRML header.
        if (gz == 1) {
            m_compressed = 1;
            return true;
        }
        // The trailing space is part of the match, and a mixed-case "#Vrml " is refused.
        return head.find("#VRML ") != std::string::npos || head.find("#vrml ") != std::string::npos;
    } catch (...) {
        return false;
    }
}

bool CQXVrmlUtil::UnpackToTempFile(const std::string& path, std::string& tempPath) {
    try {
        return UnpackGzipToTemp(path, "wrl", tempPath, QXReaderContext{});
    } catch (...) {
        return false;
    }
}

int CQXVrmlUtil::Parse(const std::string& path, QXLinkList& links, std::string&, std::string& base,
                       CQXDocNode* node, CQXDoc* doc, bool convert) {
    return Parse(path, links, base, node, QXReaderContext{doc, nullptr}, convert);
}

int CQXVrmlUtil::Parse(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
                       const QXReaderContext& ctx, bool convert) {
    try {
        if (!IsVrmlFile(path))
            return 0;
        QXTempFileGuard temp;
        std::string readPath = path;
        if (m_compressed) {
            UnpackGzipToTemp(path, "wrl", temp.path, ctx);
            readPath = temp.path;
        }
        ScanText(readPath, links, node, ctx.doc, base, convert);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CQXVrmlUtil::ScanText(const std::string& path, QXLinkList& links, CQXDocNode* node, CQXDoc* doc,
                          std::string& base, bool convert) {
    try {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!f)
            return 0;
        CQXParser parser;
        std::string scratch;
        parser.ScanScriptFile(f.get(), base, node, doc, links, convert, &scratch);
        // Reports that the scan ran, even if it found no links.
        return 1;
    } catch (...) {
        return 0;
    }
}
