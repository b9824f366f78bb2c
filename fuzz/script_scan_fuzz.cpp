// Script and style readers over arbitrary bytes: the line scanner of script
// files, every string reader on the whole text, and the form handler.
#include "extract/CQXJSParser.h"
#include "extract/CQXParser.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CQXParser parser;
    QXLinkList links;
    std::string base = "http://h/d/";
    std::string out;
    if (FILE* f = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "rb")) {
        parser.ScanScriptFile(f, base, nullptr, nullptr, links, true, &out);
        std::fclose(f);
        if (size && out != text)
            __builtin_trap();
    }
    const char* t = text.c_str();
    int end = 0;
    parser.ParseEventAttributes(t, links);
    parser.ParseCssUrls(t, links, &end);
    parser.ParseSingleQuotedLinks(t, links, &end);
    parser.ParseDoubleQuotedLinks(t, links, &end);
    parser.ParseQuotEntityLinks(t, links, &end);
    parser.ParseScriptMenus(t, links, &end);
    std::string line = text;
    CQXParser::JoinLineInsideTag(line);
    return 0;
}
