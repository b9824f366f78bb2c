#pragma once
// Links of Flash movies: every tag body is searched as raw bytes for the
// NUL-terminated strings in which compiled scripts keep names, addresses and
// frame targets. Movies compressed with zlib ("CWS") are inflated into a
// temporary file first. With conversion the links are rewritten inside the
// movie (stored afterwards uncompressed, "FWS"), through a temporary file in
// the movie's folder renamed over it; the lengths, sizes and offsets kept
// around actions follow the new strings; script byte code keeps its strings
// in a pool, where each is searched and rewritten with its new length. Also
// FLV files by the binary scan.
#include "extract/CQXParser.h"
#include "extract/QXReaderContext.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CQXDoc;
class CQXDocNode;

// What the tag walk needs besides the file.
struct QXSwfOptions {
    // Extensions of the project's file-type lists (no dot), in search order.
    std::vector<std::string> extensions;
    // The local link that replaces a found link; empty keeps it.
    std::function<std::string(const std::string& link)> mapLink;
    QXReaderContext ctx;
    // Largest inflated size of a compressed movie; beyond it the movie is cut.
    std::uint64_t maxInflatedBytes = std::uint64_t(256) << 20;
};

class CQXSwfUtil {
public:
    static constexpr size_t kChunkSize = 20480;
    static constexpr size_t kOverlap = 1040;
    static constexpr size_t kMaxVariables = 100;
    // Bytes of possible links one movie may have examined; a hostile movie
    // of overlapping candidates is searched only that far.
    static constexpr std::uint64_t kMaxCandidateBytes = std::uint64_t(8) << 20;

    // One file's variables: name -> value, at most kMaxVariables names.
    using QXSwfVariableMap = std::unordered_map<std::string, std::string>;

    virtual ~CQXSwfUtil() = default;

    // "FWS" (compressed flag 0) or "CWS" (flag 1).
    bool IsSwfFile(const std::string& path);
    // 1 for a Flash movie, whatever was found; found links are appended.
    int Parse(const std::string& path, QXLinkList& links, const std::string& base, CQXDocNode* node, CQXDoc* doc,
              bool convert);
    int Parse(const std::string& path, QXLinkList& links, const QXSwfOptions& options, bool convert);
    // Converts the movie's links in place; 1 unless an error occurred.
    int ConvertLinks(const std::string& path, const std::string& base, CQXDocNode* node, CQXDoc* doc);
    static bool IsFlvFile(const std::string& path);
    int ScanFlvFile(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node, CQXDoc* doc);

    // The options of a project: its enabled extensions, relative links
    // against base. Without a project the built-in lists.
    static QXSwfOptions OptionsFor(CQXDoc* doc, const std::string& base);

    // ---- Inner steps ----
    bool InflateToTempFile(const std::string& path, std::string& tempPath, const QXSwfOptions& options);
    // Walks the tags of the uncompressed movie at input. With out, writes the
    // converted movie there; changed tells whether a link was replaced.
    bool WalkTags(const std::string& input, QXLinkList& links, const QXSwfOptions& options, std::FILE* out,
                  bool& changed);
    // Scans one chunk; with out, out gets the converted chunk. Only links
    // lying wholly before commitEnd are replaced (the rest is read again).
    bool ScanChunk(const char* chunk, size_t n, QXLinkList& links, const QXSwfOptions& options,
                   QXSwfVariableMap& vars, std::string* out, size_t& commitEnd);
    static bool IsScopeName(std::string_view s);
    static bool IsAlphanumeric(std::string_view s);

private:
    bool ScanTagBody(std::FILE* in, std::uint32_t length, QXLinkList& links, const QXSwfOptions& options,
                     QXSwfVariableMap& vars, std::FILE* out, std::string* shortBody, std::uint32_t& newLength,
                     bool& changed, bool& cut);
    const std::unordered_map<std::string, size_t>& ExtensionRank(const QXSwfOptions& options);
    // Appends a found link, up to QX_MAX_FILE_LINKS per movie; false beyond.
    bool Give(const std::string& link, QXLinkList& links);
    // Counts a candidate of length bytes; false once the movie's budget is spent.
    bool Examine(size_t length);
    bool ReplaceLinks(std::string& out, size_t& commitEnd, const std::vector<std::string>& list,
                      const QXSwfOptions& options);
    // Searches the strings of a script byte code block (tags 72 and 82) one
    // by one; with converted, builds the block again with the replaced
    // strings and their new lengths. False when its constant pool cannot be
    // read (nothing is searched then).
    bool ScanAbc(unsigned code, const std::string& body, QXLinkList& links, const QXSwfOptions& options,
                 QXSwfVariableMap& vars, std::string* converted, bool& changed);
    // Writes the tag whose body runs from bodyAt to in's position to out
    // as it is.
    bool CopyTag(std::FILE* in, long bodyAt, unsigned code, bool longForm, std::FILE* out);
    // Sets the lengths, sizes and jump offsets kept inside a converted tag
    // body (actions, buttons, clip actions, sprites) to the lengths of its
    // new strings; version is the movie's.
    bool FixInnerLengths(std::FILE* in, long bodyAt, unsigned code, unsigned version, std::uint32_t length,
                         std::string* shortBody, std::FILE* out, long outBodyAt);

    // One replacement in the tag body being converted, at its offset in
    // the original body.
    struct Edit {
        std::uint64_t at;
        std::uint32_t oldLength;
        std::uint32_t newLength;
    };
    std::vector<Edit> m_edits;
    // Per walk: search rank of each extension (lower and upper case), the
    // links given and the candidate bytes examined so far.
    std::unordered_map<std::string, size_t> m_extensionRank;
    size_t m_linksGiven = 0;
    std::uint64_t m_candidateBytes = 0;
    std::uint64_t m_chunkOffset = 0;
    std::vector<char> m_buffer;
    int m_compressed = 0;
};
