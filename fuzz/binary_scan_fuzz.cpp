// Binary, PDF and playlist readers over arbitrary bytes. The first byte
// chooses the reader; the playlist is rewritten in a private folder.
#include "extract/CQXM3UUtil.h"
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static CQXDoc doc; // file types for the extension search
    const int which = data[0] % 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CQXParser parser;
    QXLinkList links;
    std::string base = "http://h/d/";
    if (which < 2) {
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "rb");
        if (!f)
            return 0;
        if (which == 0)
            parser.ScanBinaryForUrls(f, base, nullptr, &doc, links);
        else
            parser.ScanPdfForUrls(f, &doc, links);
        std::fclose(f);
        return 0;
    }
    static const std::string folder = GetPrivateTempFolder();
    if (folder.empty())
        return 0;
    doc.SetCurrentFolder(folder);
    const std::string path = folder + "fuzz.m3u";
    WriteFuzzInput(path, text.data(), text.size());
    CQXM3UUtil playlist;
    playlist.ParseAndConvert(path, links, base, nullptr, &doc, true);
    std::remove(path.c_str());
    return 0;
}
