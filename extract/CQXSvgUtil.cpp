/*
 * Reads links from SVG drawings, plain or gzip-compressed, and provides the unpacking helpers for
 * that. LoadSvg either leaves a plain drawing loaded in the caller's XML object or sets
 * m_compressed and leaves that object unloaded, so Parse must look at the flag straight after the
 * call. A plain drawing is walked at once. A compressed one is unpacked to a temporary file, read
 * as XML from there, and scanned as script text if that fails.
 */
#include "extract/CQXSvgUtil.h"

#include "extract/CQXRssUtil.h"
#include "extract/CQXXmlUtil.h"
#include "platform/AppServices.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// Unpacks one gzip stream in 16384-byte pieces. Unless the result is Ok, an output file that was
// opened is removed again, so no partial file stays behind. An existing output file is
// overwritten.
QXGunzipResult GunzipToFile(const std::string& input, const std::string& output, std::uint64_t maxBytes) {
    FilePtr in(std::fopen(input.c_str(), "rb"));
    if (!in)
        return QXGunzipResult::Damaged;
    FilePtr out(std::fopen(output.c_str(), "wb"));
    if (!out)
        return QXGunzipResult::Damaged;
    // The zeroed struct gives zlib its default allocators. Adding 16 to the window size of 15
    // makes inflate accept only the gzip format and check its trailer.
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        out.reset();
        std::remove(output.c_str());
        return QXGunzipResult::Damaged;
    }
    std::vector<unsigned char> inBuf(16384), outBuf(16384);
    std::uint64_t written = 0;
    QXGunzipResult result = QXGunzipResult::Damaged;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.avail_in = unsigned(std::fread(inBuf.data(), 1, inBuf.size(), in.get()));
        if (zs.avail_in == 0)
            break; // truncated
        zs.next_in = inBuf.data();
        // One block of input can unpack to many blocks of output, so inflate is called until the
        // input is used up or the stream ends. Z_BUF_ERROR only means that no progress was
        // possible and is not treated as damage.
        while (zs.avail_in > 0 && rc != Z_STREAM_END) {
            zs.next_out = outBuf.data();
            zs.avail_out = unsigned(outBuf.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                goto done;
            const size_t n = outBuf.size() - zs.avail_out;
            written += n;
            // Checked before the write, so the file never grows past maxBytes. With a limit of
            // 20000, the first full block of 16384 is written; a second full one would make 32768
            // and ends with TooLarge.
            if (written > maxBytes) {
                result = QXGunzipResult::TooLarge;
                goto done;
            }
            if (n && std::fwrite(outBuf.data(), 1, n, out.get()) != n)
                goto done;
            if (rc == Z_BUF_ERROR && n == 0)
                break; // needs more input
        }
    }
    if (rc == Z_STREAM_END)
        result = QXGunzipResult::Ok;
done:
    inflateEnd(&zs);
    // Buffered data may be written only at fclose, so a full disk can show up here and turn Ok
    // into Damaged. release() keeps the smart pointer from closing the file twice, and closing
    // comes before the removal below.
    if (std::fclose(out.release()) != 0 && result == QXGunzipResult::Ok)
        result = QXGunzipResult::Damaged;
    if (result != QXGunzipResult::Ok)
        std::remove(output.c_str());
    return result;
}

int HasGzipSignature(const std::string& path, std::string* head) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return -1;
    char bytes[128];
    const size_t n = std::fread(bytes, 1, sizeof bytes, f.get());
    // head receives the bytes actually read, at most 128 and fewer for a short file. If the file
    // does not open, -1 is returned and head is left unchanged.
    if (head)
        head->assign(bytes, n);
    return n >= 2 && static_cast<unsigned char>(bytes[1]) == 0x8B ? 1 : 0;
}

bool UnpackGzipToTemp(const std::string& path, std::string_view ext, std::string& tempPath,
                      const QXReaderContext& ctx) {
    tempPath.clear();
    if (!MakeTempFileNameExt(tempPath, ext))
        return false;
    const QXGunzipResult r = GunzipToFile(path, tempPath);
    // Shifting right by 20 turns bytes into whole megabytes: 1048576 becomes 1. Both failures are
    // logged here, so callers need not report them again.
    if (r == QXGunzipResult::TooLarge)
        ctx.Log("Compressed file unpacks to more than " + std::to_string(kQXMaxGunzipBytes >> 20) +
                " MB, not read: " + path);
    else if (r == QXGunzipResult::Damaged)
        ctx.Log("Compressed file damaged, not read: " + path);
    return r == QXGunzipResult::Ok;
}

bool CQXSvgUtil::IsSvgFile(const std::string& path) {
    CQXXmlUtil xml;
    return LoadSvg(path, xml);
}

bool CQXSvgUtil::LoadSvg(const std::string& path, CQXXmlUtil& xml) {
    try {
        // Reset on every call, so the flag describes the latest file and not an earlier one read
        // with the same object.
        m_compressed = 0;
        if (!FileExists(path))
            return false;
        const int gz = HasGzipSignature(path);
        if (gz < 0)
            return false;
        if (gz == 1) {
            m_compressed = 1;
            return true;
        }
        // The root is asked for only once the load has succeeded.
        return xml.LoadFile(path) &&
               CStringUtil::Compare(CQXXmlUtil::GetNodeName(xml.GetRootElement()), "svg", 0);
    } catch (...) {
        return false;
    }
}

bool CQXSvgUtil::UnpackToTempFile(const std::string& path, std::string& tempPath) {
    try {
        return UnpackGzipToTemp(path, "svg", tempPath, QXReaderContext{});
    } catch (...) {
        return false;
    }
}

int CQXSvgUtil::Parse(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node, CQXDoc* doc,
                      bool convert) {
    return Parse(path, links, base, node, QXReaderContext{doc, nullptr}, convert);
}

int CQXSvgUtil::Parse(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
                      const QXReaderContext& ctx, bool convert) {
    try {
        CQXXmlUtil xml;
        if (!LoadSvg(path, xml))
            return 0;
        // A plain drawing is walked as it was loaded to be told apart.
        if (!m_compressed) {
            CQXRssUtil().WalkXmlElements(xml.GetRootElement(), links, base, node, ctx, convert);
            return 1;
        }
        // Declared before the file handle below, so the handle is closed before this guard is
        // destroyed.
        QXTempFileGuard temp;
        UnpackGzipToTemp(path, "svg", temp.path, ctx);
        const std::string& readPath = temp.path;
        CQXRssUtil rss;
        // 0 means that the unpacked text did not load as XML, had no root element or threw. Its
        // links are then sought as in a script file, and the result is 1 either way, so
        // ParseSvgFile does not start its own fallback on the compressed file.
        if (rss.ParseXml(readPath, links, base, node, ctx, convert) == 0) {
            FilePtr f(std::fopen(readPath.c_str(), "rb"));
            if (f) {
                CQXParser parser;
                std::string scratch;
                parser.ScanScriptFile(f.get(), base, node, ctx.doc, links, false, &scratch);
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
