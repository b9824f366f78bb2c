// The HTML tag scanner over arbitrary bytes, as a saved file (line pieces,
// rescans of unclosed tags, page copy), as the same bytes held in memory
// (which must scan alike) and as one string.
#include "extract/CQXParser.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
// Counts the links; with mark set it changes every other converted tag
// that has links, the way a link conversion would.
class CountSink : public QXLinkSink {
public:
    void OnLinks(QXLinkList& links, std::string& base, int tagIndex, CQXDocNode*, bool,
                 std::string* convertedTag) override {
        count += links.size();
        if (tagIndex == QX_TAG_BASE && !links.empty())
            base = links.front();
        if (mark && convertedTag && !links.empty() && ++batches % 2 == 0)
            convertedTag->append("\x01");
        links.clear();
    }
    size_t count = 0, batches = 0;
    bool mark = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CQXParser parser;
    CountSink sink;
    std::string base = "http://h/d/";
    std::string out;
    CountSink held;
    std::string heldBase = base, heldOut;
    sink.mark = held.mark = (size & 1) != 0;
    const bool heldWhole = parser.ScanHtmlBytes(held, text, heldBase, nullptr, true, &heldOut);
    if (!text.empty())
        if (FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb")) {
            const bool whole = parser.ScanHtmlFile(sink, f, base, nullptr, true, &out);
            std::fclose(f);
            if (whole != heldWhole || out != heldOut || sink.count != held.count || base != heldBase)
                __builtin_trap();
        }
    // The copy left unmade where it is the bytes themselves.
    CountSink lazy;
    lazy.mark = held.mark;
    std::string lazyBase = "http://h/d/", lazyOut;
    bool same = false;
    parser.ScanHtmlBytes(lazy, text, lazyBase, nullptr, true, &lazyOut, &same);
    if (same ? !lazyOut.empty() || heldOut != text : lazyOut != heldOut)
        __builtin_trap();
    sink.mark = false;
    std::string outText;
    parser.ScanHtmlText(sink, text, base, nullptr, true, &outText);
    if (outText != text)
        __builtin_trap();
    std::string decoded = text;
    DecodeEntities(decoded);
    std::string candidate = text;
    IsLinkCandidate(candidate);
    return 0;
}
