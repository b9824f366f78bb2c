#pragma once
// Shared pieces of the fuzz targets.
#include "extract/CQXParser.h"
#include "platform/AppServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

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

// Stops the run (a finding) when a property does not hold.
inline void FuzzRequire(bool ok) {
    if (!ok) std::abort();
}

// A folder of this process's own below the system's temporary folder, made
// on first use.
inline const std::filesystem::path& FuzzWorkFolder(const char* tag) {
    static const std::filesystem::path dir = [tag] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}
