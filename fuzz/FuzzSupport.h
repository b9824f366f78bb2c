#pragma once
// Shared pieces of the fuzz targets.
#include "extract/CQXParser.h"
#include "platform/AppServices.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Drops every link batch and log line.
class QXNullLinkSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList& links, std::string&, int, CQXDocNode*, bool, std::string*) override { links.clear(); }
};

// One temporary file per target, with the given extension, made on first use.
inline const std::string& FuzzTempPath(const char* ext) {
    static const std::string path = [ext] {
        std::string p;
        MakeTempFileNameExt(p, ext);
        return p;
    }();
    return path;
}

// Writes the input to path, replacing what was there.
inline void WriteFuzzInput(const std::string& path, const void* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}
