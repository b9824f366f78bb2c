// Local file names of random URLs always lie below the download folder.
#include "model/CQXDoc.h"
#include "offline/LocalNames.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const QXProjectSettings& Settings()
{
    // The default settings are built on the first call and kept for the whole process, since each
    // run only reads the HTML type list from them.
    static const QXProjectSettings s = [] {
        QXProjectSettings r;
        CQXDoc::SetDefaultSettings(r);
        return r;
    }();
    return s;
}

void Check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::string folder = "/dl/proj/";
    QXLocalNameContext ctx;
    ctx.folder = folder;
    ctx.startFolder = (mode & 0x40) ? "http://h.example/a/b/" : "http://h.example/";
    // The layout takes the whole byte modulo 3, so it varies together with the flag bits: mode
    // 0x05 gives layout 2 with retainNames set.
    ctx.layout = mode % 3;
    ctx.retainNames = mode & 0x04;
    ctx.keepQuery = mode & 0x08;
    ctx.renameHtml = mode & 0x10;
    ctx.htmlTypes = Settings().GetFileTypeList(QX_FT_HTML);
    std::string url(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode & 0x80)
        url.insert(0, "http://h.example/a/b/");
    std::string out;
    int changed = 0;
    MakeLocalName(ctx, url, out, mode & 0x20, mode & 0x01, QXChangedFlags{&changed, nullptr});

    // A result equal to the bare folder fails too, because a file name has to follow it.
    Check(out.size() > folder.size() && out.compare(0, folder.size(), folder) == 0);
    size_t seg = folder.size();
    // The index runs one past the last character so that the end of the text closes the final
    // segment as a slash would. For "/dl/proj/a/.." the segments tested are "a" and then "..".
    for (size_t i = seg; i <= out.size(); ++i) {
        if (i < out.size()) {
            const unsigned char c = static_cast<unsigned char>(out[i]);
            Check(c >= 0x20 && c != 0x7F);
            if (c != '/')
                continue;
        }
        const std::string_view s(out.data() + seg, i - seg);
        Check(s != "." && s != "..");
        seg = i + 1;
    }
    return 0;
}
