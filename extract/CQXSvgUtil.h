#pragma once
// Links of SVG drawings, plain or gzip-compressed (".svgz"): the generic XML
// walk, or the script and style text scan when the XML does not load. Also
// the gzip helpers that the VRML reader shares. The downloaded file is never
// rewritten.
#include "extract/CQXParser.h"
#include "extract/QXReaderContext.h"

#include <cstdint>
#include <string>
#include <string_view>

class CQXDoc;
class CQXDocNode;

// Largest unpacked size of a compressed drawing or world.
inline constexpr std::uint64_t kQXMaxGunzipBytes = std::uint64_t(64) << 20;

enum class QXGunzipResult { Ok, Damaged, TooLarge };
// Unpacks a gzip file into output, which it creates; on any failure the
// output is removed again. The input stays unchanged.
QXGunzipResult GunzipToFile(const std::string& input, const std::string& output,
                            std::uint64_t maxBytes = kQXMaxGunzipBytes);
// The second of the first min(length, 128) bytes is 0x8B; -1 when the file
// does not open, 0 for an empty file (head gets the bytes read).
int HasGzipSignature(const std::string& path, std::string* head = nullptr);
// Unpacks path into a new temporary file with the extension ext; the name is
// given back (also on failure, when no file is left). Logs a refused size.
bool UnpackGzipToTemp(const std::string& path, std::string_view ext, std::string& tempPath,
                      const QXReaderContext& ctx);

class CQXSvgUtil {
public:
    virtual ~CQXSvgUtil() = default;

    bool IsSvgFile(const std::string& path);
    bool UnpackToTempFile(const std::string& path, std::string& tempPath);
    // 1 when the file is an SVG drawing; its links are appended to links.
    int Parse(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node, CQXDoc* doc,
              bool convert);
    int Parse(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
              const QXReaderContext& ctx, bool convert);
    bool IsCompressed() const { return m_compressed != 0; }

private:
    // IsSvgFile, keeping the loaded document of a plain drawing in xml.
    bool LoadSvg(const std::string& path, class CQXXmlUtil& xml);

    int m_compressed = 0;
};
