#include "extract/CQXSwfUtil.h"
#include "platform/AsciiCase.h"

#include "extract/CQXXmlUtil.h"
#include "extract/SuffixIndex.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "model/ReplaceFile.h"
#include "platform/AppServices.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Largest tag body whose inner lengths are set after conversion.
constexpr std::uint32_t kMaxInMemoryBody = 16u << 20;

// File-type lists in the order their extensions are searched.
constexpr int kSearchGroups[] = {QX_FT_HTML,  QX_FT_IMAGE,    QX_FT_AUDIO, QX_FT_VIDEO,
                                 QX_FT_SCRIPT, QX_FT_DOCUMENT, QX_FT_OTHER, QX_FT_ARCHIVE};


bool IsNameByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == ' ' || c == '.' || c == '/' || c == ':' || c == '\\' || c == '_';
}

std::uint32_t ReadLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void WriteLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool Write(std::FILE* out, const void* data, size_t n) { return !out || std::fwrite(data, 1, n, out) == n; }

// Each occurrence of pattern in its lower-case form, then in its upper-case
// form (mixed case is not found).
template <typename F>
void ForEachCased(std::string_view chunk, std::string_view pattern, F&& f) {
    const std::string lower = ToLowerAscii(pattern), upper = ToUpperAscii(pattern);
    for (const std::string* p : {&lower, &upper}) {
        if (p == &upper && upper == lower)
            break;
        for (size_t at = chunk.find(*p); at != std::string_view::npos; at = chunk.find(*p, at + 1))
            f(at, p->size());
    }
}

// The strings of a chunk: runs of bytes ended by a NUL or the chunk's end.
// Where the NULs and the runs of name bytes lie is found once, so each
// lookup costs the same however long the strings are.
class Strings {
public:
    explicit Strings(std::string_view chunk) : m_chunk(chunk), m_nameStart(chunk.size() + 1, 0) {
        for (size_t i = 0; i < chunk.size(); ++i) {
            if (chunk[i] == '\0')
                m_nuls.push_back(i);
            m_nameStart[i + 1] = IsNameByte(chunk[i]) ? m_nameStart[i] : i + 1;
        }
    }
    size_t End(size_t pos) const {
        const auto z = std::lower_bound(m_nuls.begin(), m_nuls.end(), pos);
        return z == m_nuls.end() ? m_chunk.size() : *z;
    }
    std::string_view At(size_t pos) const {
        return pos >= m_chunk.size() ? std::string_view() : m_chunk.substr(pos, End(pos) - pos);
    }
    size_t Start(size_t pos) const {
        const auto z = std::lower_bound(m_nuls.begin(), m_nuls.end(), pos);
        return z == m_nuls.begin() ? 0 : *std::prev(z) + 1;
    }
    // The string before the one that starts at start; empty when none.
    std::string_view Previous(size_t start) const {
        if (start == 0)
            return std::string_view();
        const size_t s = Start(start - 1);
        return m_chunk.substr(s, start - 1 - s);
    }
    // First byte of the run of name bytes that ends just before end, at
    // most a candidate's length back.
    size_t NameStart(size_t end) const {
        const size_t floor = end > QX_MAX_LINK_TEXT ? end - QX_MAX_LINK_TEXT : 0;
        return std::max(m_nameStart[end], floor);
    }

private:
    std::string_view m_chunk;
    std::vector<size_t> m_nuls;
    std::vector<size_t> m_nameStart;   // per end position
};

size_t Longest(const std::vector<std::string>& list) {
    size_t longest = 0;
    for (const std::string& s : list)
        longest = std::max(longest, s.size());
    return longest;
}

// Where a byte of the original body lies in the converted one, from the
// body's replacements (in order, none overlapping).
class OffsetMap {
public:
    template <typename Edits>
    explicit OffsetMap(const Edits& edits) {
        std::int64_t shift = 0;
        for (const auto& e : edits) {
            shift += std::int64_t(e.newLength) - std::int64_t(e.oldLength);
            m_ends.push_back(e.at + e.oldLength);
            m_shifts.push_back(shift);
        }
    }
    std::uint64_t operator()(std::uint64_t at) const {
        const size_t k = size_t(std::upper_bound(m_ends.begin(), m_ends.end(), at) - m_ends.begin());
        return std::uint64_t(std::int64_t(at) + (k ? m_shifts[k - 1] : 0));
    }

private:
    std::vector<std::uint64_t> m_ends;
    std::vector<std::int64_t> m_shifts;
};

unsigned ReadLe16(const std::string& s, size_t at) {
    return unsigned(std::uint8_t(s[at])) | unsigned(std::uint8_t(s[at + 1])) << 8;
}

// A 16- or 32-bit field of the original body to be set to a new value.
struct FieldPatch {
    std::uint64_t at;
    std::uint32_t value;
    unsigned bytes = 2;
};

std::uint32_t ReadLe32(const std::string& s, size_t at) {
    return ReadLe32(reinterpret_cast<const unsigned char*>(s.data() + at));
}

// A short tag header inside a sprite whose tag grew past its short form:
// the two bytes at at become the long form for code and length.
struct HeaderWiden {
    std::uint64_t at;
    unsigned code;
    std::uint32_t length;
};

// Reads the bit fields of a body from a byte offset (most significant first).
class BitReader {
public:
    BitReader(const std::string& body, size_t at, size_t end) : m_body(body), m_bit(at * 8), m_end(end) {}
    // Skips n bits; false past the end.
    bool Skip(size_t n) {
        m_bit += n;
        return m_bit <= m_end * 8;
    }
    bool Read(unsigned n, unsigned& v) {
        v = 0;
        for (unsigned i = 0; i < n; ++i, ++m_bit) {
            if (m_bit >= m_end * 8)
                return false;
            v = v << 1 | ((std::uint8_t(m_body[m_bit / 8]) >> (7 - m_bit % 8)) & 1u);
        }
        return true;
    }
    // The next whole byte after the fields read.
    size_t ByteEnd() const { return (m_bit + 7) / 8; }

private:
    const std::string& m_body;
    size_t m_bit;
    size_t m_end;
};

// The byte after a matrix record at at; 0 when it does not fit before end.
size_t SkipMatrix(const std::string& body, size_t at, size_t end) {
    BitReader r(body, at, end);
    unsigned flag = 0, bits = 0;
    for (int part = 0; part < 2; ++part) {   // scale, then rotation
        if (!r.Read(1, flag))
            return 0;
        if (flag && !(r.Read(5, bits) && r.Skip(2 * size_t(bits))))
            return 0;
    }
    if (!(r.Read(5, bits) && r.Skip(2 * size_t(bits))))
        return 0;
    return r.ByteEnd();
}

// The byte after a colour transform with alpha at at; 0 when it does not fit.
size_t SkipColourTransform(const std::string& body, size_t at, size_t end) {
    BitReader r(body, at, end);
    unsigned add = 0, mult = 0, bits = 0;
    if (!(r.Read(1, add) && r.Read(1, mult) && r.Read(4, bits) && r.Skip(4 * size_t(bits) * (add + mult))))
        return 0;
    return r.ByteEnd();
}

// The patches for the action records in body[from, end): record lengths,
// function and with-block sizes, try-block sizes, jump and branch offsets.
void PatchActions(const std::string& body, size_t from, size_t end, const OffsetMap& map,
                  std::vector<FieldPatch>& patches) {
    auto span = [&](size_t a, size_t b) { return map(b) - map(a); };
    auto size16 = [&](size_t field, size_t a, size_t b) {
        const std::uint64_t v = span(a, b);
        if (v <= 0xFFFF && v != ReadLe16(body, field))
            patches.push_back({field, unsigned(v)});
    };
    size_t p = from;
    while (p < end) {
        const unsigned code = std::uint8_t(body[p]);
        if (code == 0)
            break;
        if (code < 0x80) {
            ++p;
            continue;
        }
        if (p + 3 > end)
            break;
        const size_t data = p + 3, next = data + ReadLe16(body, p + 1);
        if (next > end)
            break;
        size16(p + 1, data, next);
        const size_t len = next - data;
        if ((code == 0x9B || code == 0x8E) && len >= 2) {
            // Function: the size of the body that follows the record.
            const size_t bodyEnd = std::min(end, next + ReadLe16(body, next - 2));
            size16(next - 2, next, bodyEnd);
        } else if (code == 0x94 && len >= 2) {
            size16(data, next, std::min(end, next + ReadLe16(body, data)));
        } else if (code == 0x8F && len >= 7) {
            size_t block = next;
            for (size_t field = data + 1; field < data + 7; field += 2) {
                const size_t blockEnd = std::min(end, block + ReadLe16(body, field));
                size16(field, block, blockEnd);
                block = blockEnd;
            }
        } else if ((code == 0x99 || code == 0x9D) && len >= 2) {
            const std::int64_t offset = std::int16_t(ReadLe16(body, data));
            const std::int64_t target = std::int64_t(next) + offset;
            if (target >= 0 && std::uint64_t(target) <= body.size()) {
                const std::int64_t moved = std::int64_t(map(std::uint64_t(target))) - std::int64_t(map(next));
                if (moved >= -32768 && moved <= 32767 && moved != offset)
                    patches.push_back({data, unsigned(std::uint16_t(moved))});
            }
        }
        p = next;
    }
}

// The size field of a record from field to end, when it changes.
void PatchSize(const std::string& body, size_t field, unsigned bytes, size_t from, size_t end, const OffsetMap& map,
               std::vector<FieldPatch>& patches) {
    const std::uint64_t v = map(end) - map(from);
    const std::uint64_t old = bytes == 2 ? ReadLe16(body, field) : ReadLe32(body, field);
    if (v != old && (bytes == 4 || v <= 0xFFFF))
        patches.push_back({field, std::uint32_t(v), bytes});
}

// A button's actions in body[from, end): up to 1.0 a list of records, each a
// flag byte, character, depth and matrix, ended by a zero byte, then actions.
void PatchButton(const std::string& body, size_t from, size_t end, const OffsetMap& map,
                 std::vector<FieldPatch>& patches) {
    size_t p = from + 2;
    while (p < end && body[p] != 0) {
        p = SkipMatrix(body, p + 5, end);
        if (p == 0)
            return;
    }
    if (p < end)
        PatchActions(body, p + 1, end, map, patches);
}

// A button with conditions in body[from, end): the offset to its first
// condition, then each condition's size (0 for the last) and actions.
void PatchButton2(const std::string& body, size_t from, size_t end, const OffsetMap& map,
                  std::vector<FieldPatch>& patches) {
    const size_t offsetField = from + 3;
    if (offsetField + 2 > end)
        return;
    const unsigned offset = ReadLe16(body, offsetField);
    if (offset == 0)
        return;
    size_t p = offsetField + offset;
    if (p > end)
        return;
    PatchSize(body, offsetField, 2, offsetField, p, map, patches);
    while (p + 4 <= end) {
        const unsigned size = ReadLe16(body, p);
        const size_t next = size == 0 ? end : p + size;
        if (next > end || next < p + 4)
            return;
        if (size != 0)
            PatchSize(body, p, 2, p, next, map, patches);
        PatchActions(body, p + 4, next, map, patches);
        if (size == 0)
            return;
        p = next;
    }
}

// The byte after the NUL-terminated string at at; 0 when it ends past end.
size_t SkipString(const std::string& body, size_t at, size_t end) {
    const size_t z = at < end ? body.find('\0', at) : std::string::npos;
    return z == std::string::npos || z >= end ? 0 : z + 1;
}

// The byte after a filter list at at; 0 when it does not fit or a filter
// is unknown.
size_t SkipFilters(const std::string& body, size_t at, size_t end) {
    if (at >= end)
        return 0;
    const unsigned count = std::uint8_t(body[at]);
    size_t p = at + 1;
    for (unsigned i = 0; i < count; ++i) {
        if (p >= end)
            return 0;
        const unsigned id = std::uint8_t(body[p++]);
        static constexpr size_t kFixed[] = {23, 9, 15, 27, 0, 0, 80, 0};
        if (id > 7)
            return 0;
        if (id == 4 || id == 7) {   // gradient glow and bevel: colours and ratios
            if (p >= end)
                return 0;
            p += 1 + 5 * size_t(std::uint8_t(body[p])) + 19;
        } else if (id == 5) {       // convolution: a matrix of floats
            if (p + 2 > end)
                return 0;
            p += 2 + 8 + 4 * size_t(std::uint8_t(body[p])) * std::uint8_t(body[p + 1]) + 4 + 1;
        } else {
            p += kFixed[id];
        }
    }
    return p <= end ? p : 0;
}

// A placed object's clip actions in body[from, end): after its optional
// fields, each event's action size (32 bits) and actions. Event flags are
// 32 bits from version 6 on, 16 bits before. The third form has a second
// flag byte and more optional fields.
void PatchPlaceObject(const std::string& body, size_t from, size_t end, bool third, unsigned version,
                      const OffsetMap& map, std::vector<FieldPatch>& patches) {
    if (from + (third ? 1 : 0) >= end)
        return;
    const unsigned flags = std::uint8_t(body[from]);
    const unsigned flags2 = third ? std::uint8_t(body[from + 1]) : 0;
    if (!(flags & 0x80))
        return;
    size_t p = from + (third ? 4 : 3);   // flags, depth
    if (third && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))) && (p = SkipString(body, p, end)) == 0)
        return;   // class name
    if (flags & 0x02)
        p += 2;
    if ((flags & 0x04) && (p = SkipMatrix(body, p, end)) == 0)
        return;
    if ((flags & 0x08) && (p = SkipColourTransform(body, p, end)) == 0)
        return;
    if (flags & 0x10)
        p += 2;
    if ((flags & 0x20) && (p = SkipString(body, p, end)) == 0)
        return;
    if (flags & 0x40)
        p += 2;
    if (third) {
        if ((flags2 & 0x01) && (p = SkipFilters(body, p, end)) == 0)
            return;
        p += (flags2 & 0x02 ? 1 : 0) + (flags2 & 0x04 ? 1 : 0) + (flags2 & 0x20 ? 1 : 0) + (flags2 & 0x40 ? 4 : 0);
    }
    const size_t eventBytes = version >= 6 ? 4 : 2;
    p += 2 + eventBytes;   // reserved, all events
    while (p + eventBytes <= end) {
        const std::uint32_t events = eventBytes == 4 ? ReadLe32(body, p) : ReadLe16(body, p);
        if (events == 0 || p + eventBytes + 4 > end)
            return;
        const size_t sizeField = p + eventBytes, data = sizeField + 4;
        const std::uint64_t size = ReadLe32(body, sizeField);
        if (size > end - data)
            return;
        const size_t next = data + size_t(size);
        PatchSize(body, sizeField, 4, data, next, map, patches);
        // A key press event keeps its key code before the actions.
        const size_t actions = eventBytes == 4 && (events & 0x00020000u) ? data + 1 : data;
        PatchActions(body, std::min(actions, next), next, map, patches);
        p = next;
    }
}

void PatchSpriteTags(const std::string& body, size_t from, unsigned version, const OffsetMap& map,
                     std::vector<FieldPatch>& patches, std::vector<HeaderWiden>* widen);

// The patches for the lengths, sizes and offsets kept inside the body of a
// tag with code in body[from, end); a sprite's tags that outgrow their short
// header go to widen (left as they are without it).
void PatchTag(unsigned code, const std::string& body, size_t from, size_t end, unsigned version,
              const OffsetMap& map, std::vector<FieldPatch>& patches, std::vector<HeaderWiden>* widen = nullptr) {
    switch (code) {
    case 12:   // actions
        PatchActions(body, from, end, map, patches);
        break;
    case 59:   // init actions of a sprite
        PatchActions(body, std::min(from + 2, end), end, map, patches);
        break;
    case 7:
        PatchButton(body, from, end, map, patches);
        break;
    case 34:
        PatchButton2(body, from, end, map, patches);
        break;
    case 26:
    case 70:
        PatchPlaceObject(body, from, end, code == 70, version, map, patches);
        break;
    case 39:
        if (from == 0 && end == body.size())
            PatchSpriteTags(body, std::min<size_t>(4, body.size()), version, map, patches, widen);
        break;
    default:
        break;
    }
}

// The patches for the tags of a sprite body from from: their length fields
// and what their bodies keep.
void PatchSpriteTags(const std::string& body, size_t from, unsigned version, const OffsetMap& map,
                     std::vector<FieldPatch>& patches, std::vector<HeaderWiden>* widen) {
    size_t p = from;
    while (p + 2 <= body.size()) {
        const unsigned head = ReadLe16(body, p);
        const unsigned code = head >> 6;
        size_t len = head & 0x3F, data = p + 2;
        const bool longForm = len == 63;
        if (longForm) {
            if (p + 6 > body.size())
                break;
            len = ReadLe16(body, p + 2) | size_t(ReadLe16(body, p + 4)) << 16;
            data = p + 6;
        }
        if (data + len > body.size())
            break;
        const std::uint64_t newLen = map(data + len) - map(data);
        if (newLen != len) {
            if (longForm) {
                patches.push_back({p + 2, std::uint32_t(newLen), 4});
            } else if (newLen < 63) {
                patches.push_back({p, code << 6 | unsigned(newLen), 2});
            } else if (widen && newLen <= 0xFFFFFFFFu) {
                widen->push_back({p, code, std::uint32_t(newLen)});
            }
        }
        if (code != 39)
            PatchTag(code, body, data, data + len, version, map, patches);
        if (code == 0)
            break;
        p = data + len;
    }
}

// A tag header: the short form for a length below 63 unless longForm.
bool WriteTagHeader(std::FILE* out, unsigned code, bool longForm, std::uint32_t length) {
    unsigned char h[6];
    const unsigned small = longForm || length >= 63 ? 63 : length;
    h[0] = static_cast<unsigned char>(code << 6 | small);
    h[1] = static_cast<unsigned char>((code << 6 | small) >> 8);
    WriteLe32(h + 2, length);
    return Write(out, h, small == 63 ? 6 : 2);
}

// A variable-length unsigned of script byte code: 7 bits a byte, low first,
// at most 5 bytes.
bool ReadU30(const std::string& s, size_t& p, std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 5; ++i) {
        if (p >= s.size())
            return false;
        const unsigned b = std::uint8_t(s[p++]);
        v |= std::uint32_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

void WriteU30(std::string& out, std::uint32_t v) {
    do {
        unsigned char b = v & 0x7F;
        v >>= 7;
        if (v)
            b |= 0x80;
        out += char(b);
    } while (v);
}

// The strings of a byte code block's constant pool: where each one's length
// field, text and end lie, and the byte after the last.
struct AbcString {
    size_t lengthAt, start, end;
};

bool ReadAbcPool(unsigned code, const std::string& body, std::vector<AbcString>& strings, size_t& poolEnd) {
    size_t p = 0;
    if (code == 82) {   // flags and a name before the block
        const size_t z = body.size() > 4 ? body.find('\0', 4) : std::string::npos;
        if (z == std::string::npos)
            return false;
        p = z + 1;
    }
    p += 4;   // minor and major version
    std::uint32_t count = 0, value = 0;
    for (int pool = 0; pool < 2; ++pool) {   // integers, then unsigned ones
        if (!ReadU30(body, p, count))
            return false;
        for (std::uint32_t i = 1; i < count; ++i)
            if (!ReadU30(body, p, value))
                return false;
    }
    if (!ReadU30(body, p, count))   // doubles, 8 bytes each
        return false;
    if (count > 1 && std::uint64_t(count - 1) * 8 > body.size() - p)
        return false;
    p += count > 1 ? size_t(count - 1) * 8 : 0;
    if (!ReadU30(body, p, count))
        return false;
    for (std::uint32_t i = 1; i < count; ++i) {
        const size_t lengthAt = p;
        if (!ReadU30(body, p, value) || value > body.size() - p)
            return false;
        strings.push_back({lengthAt, p, p + value});
        p += value;
    }
    poolEnd = p;
    return true;
}

} // namespace

bool CQXSwfUtil::IsScopeName(std::string_view s) {
    return CStringUtil::Compare(s, "_global", 0) || CStringUtil::Compare(s, "_root", 0);
}

bool CQXSwfUtil::IsAlphanumeric(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool CQXSwfUtil::IsSwfFile(const std::string& path) {
    try {
        m_compressed = 0;
        FilePtr f(std::fopen(path.c_str(), "rb"));
        char sig[3];
        if (!f || std::fread(sig, 1, 3, f.get()) != 3 || sig[1] != 'W' || sig[2] != 'S')
            return false;
        if (sig[0] == 'C')
            m_compressed = 1;
        return sig[0] == 'F' || sig[0] == 'C';
    } catch (...) {
        return false;
    }
}

bool CQXSwfUtil::IsFlvFile(const std::string& path) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    char sig[3];
    return f && std::fread(sig, 1, 3, f.get()) == 3 && std::memcmp(sig, "FLV", 3) == 0;
}

int CQXSwfUtil::ScanFlvFile(const std::string& path, QXLinkList& links, std::string& base, CQXDocNode* node,
                            CQXDoc* doc) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return 0;
    CQXParser parser;
    return parser.ScanBinaryForUrls(f.get(), base, node, doc, links) ? 1 : 0;
}

QXSwfOptions CQXSwfUtil::OptionsFor(CQXDoc* doc, const std::string& base) {
    QXSwfOptions o;
    o.ctx.doc = doc;
    std::unordered_set<std::string> seen;
    auto add = [&](std::string ext) {
        if (!ext.empty() && seen.insert(ext).second)
            o.extensions.push_back(std::move(ext));
    };
    for (int group : kSearchGroups) {
        if (doc) {
            const CQXCustomArray* list = doc->GetSettings().GetFileTypeList(group);
            if (!list)
                continue;
            std::string ext;
            for (int i = 0; CQXDoc::GetEnabledExtension(*list, i, ext); ++i)
                add(ext);
        } else {
            for (const char* const* e = GetBaseFileTypes(group); e && *e; ++e)
                add(*e);
        }
    }
    if (doc)
        o.mapLink = [doc, base](const std::string& link) { return doc->MakeRelativeLink(link, base); };
    return o;
}

int CQXSwfUtil::Parse(const std::string& path, QXLinkList& links, const std::string& base, CQXDocNode*,
                      CQXDoc* doc, bool convert) {
    return Parse(path, links, OptionsFor(doc, base), convert);
}

int CQXSwfUtil::ConvertLinks(const std::string& path, const std::string& base, CQXDocNode* node, CQXDoc* doc) {
    try {
        QXLinkList found;
        Parse(path, found, base, node, doc, true);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CQXSwfUtil::Parse(const std::string& path, QXLinkList& links, const QXSwfOptions& options, bool convert) {
    try {
        if (!IsSwfFile(path))
            return 0;
        QXTempFileGuard inflated;
        std::string readPath = path;
        if (m_compressed) {
            InflateToTempFile(path, inflated.path, options);
            readPath = inflated.path;
        }
        convert = convert && options.mapLink;
        bool changed = false;
        if (!convert) {
            WalkTags(readPath, links, options, nullptr, changed);
            return 1;
        }
        // The converted movie replaces the original only when a link changed
        // and the walk ran to the end.
        ReplaceFileAtomically(path, [&](std::FILE* out) {
            return WalkTags(readPath, links, options, out, changed) && changed;
        });
        return 1;
    } catch (...) {
        return 0;
    }
}

bool CQXSwfUtil::InflateToTempFile(const std::string& path, std::string& tempPath, const QXSwfOptions& options) {
    try {
        if (!MakeTempFileNameExt(tempPath, "swf"))
            return false;
        FilePtr in(std::fopen(path.c_str(), "rb"));
        FilePtr out(std::fopen(tempPath.c_str(), "w+b"));
        if (!in || !out)
            return false;
        unsigned char head[8];
        const size_t n = std::fread(head, 1, 8, in.get());
        if (n == 8 && head[0] == 'C')
            head[0] = 'F';
        if (!Write(out.get(), head, n) || n < 8)
            return false;
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return false;
        std::vector<unsigned char> inBuf(16384), outBuf(16384);
        std::uint64_t written = 8;
        int rc = Z_OK;
        bool full = false;
        while (rc == Z_OK && !full) {
            zs.avail_in = unsigned(std::fread(inBuf.data(), 1, inBuf.size(), in.get()));
            if (zs.avail_in == 0)
                break;
            zs.next_in = inBuf.data();
            do {
                zs.next_out = outBuf.data();
                zs.avail_out = unsigned(outBuf.size());
                rc = inflate(&zs, Z_NO_FLUSH);
                size_t got = outBuf.size() - zs.avail_out;
                if (written + got > options.maxInflatedBytes) {
                    got = size_t(options.maxInflatedBytes - written);
                    full = true;
                }
                written += got;
                if (!Write(out.get(), outBuf.data(), got))
                    full = true;
            } while (rc == Z_OK && zs.avail_out == 0 && !full);
            if (rc == Z_BUF_ERROR)
                rc = Z_OK;
        }
        inflateEnd(&zs);
        // A damaged stream leaves what inflated so far, which the walk reads.
        if (full)
            options.ctx.Log("Flash movie inflates to more than " +
                            std::to_string(options.maxInflatedBytes >> 20) + " MB, read cut: " + path);
        else if (rc != Z_STREAM_END)
            options.ctx.Log("Flash movie damaged, read as far as it inflates: " + path);
        return true;
    } catch (...) {
        return false;
    }
}

bool CQXSwfUtil::WalkTags(const std::string& input, QXLinkList& links, const QXSwfOptions& options, std::FILE* out,
                          bool& changed) {
    changed = false;
    m_extensionRank.clear();
    m_linksGiven = 0;
    m_candidateBytes = 0;
    FilePtr in(std::fopen(input.c_str(), "rb"));
    if (!in)
        return false;
    const std::uint64_t fileLength = GetStreamLength(in.get());
    m_buffer.assign(size_t(std::min<std::uint64_t>(fileLength, kChunkSize)), '\0');
    QXSwfVariableMap vars;

    unsigned char header[8];
    if (std::fread(header, 1, 8, in.get()) != 8 || !Write(out, header, 8))
        return false;
    // Frame rectangle: 5 bits of N, then four N-bit values.
    unsigned char rect[32];
    if (std::fread(rect, 1, 1, in.get()) != 1)
        return false;
    const size_t bits = rect[0] >> 3;
    const size_t rectBytes = (5 + 4 * bits + 7) / 8;
    if (std::fread(rect + 1, 1, rectBytes - 1, in.get()) != rectBytes - 1 || !Write(out, rect, rectBytes))
        return false;
    unsigned char frames[4];
    if (std::fread(frames, 1, 4, in.get()) != 4 || !Write(out, frames, 4))
        return false;

    bool cut = false, ok = true;
    unsigned char tagHead[6];
    while (ok) {
        const size_t got = std::fread(tagHead, 1, 2, in.get());
        if (got == 0)
            break;
        if (got < 2) {
            cut = true;
            ok = Write(out, tagHead, got);
            break;
        }
        const unsigned code = (unsigned(tagHead[0]) | unsigned(tagHead[1]) << 8) >> 6;
        std::uint32_t length = tagHead[0] & 0x3F;
        const bool longForm = length == 63;
        if (longForm) {
            if (std::fread(tagHead + 2, 1, 4, in.get()) != 4)
                return false;
            length = ReadLe32(tagHead + 2);
        }
        bool bodyChanged = false;
        std::uint32_t newLength = 0;
        if (code == 72 || code == 82) {
            // Script byte code keeps its strings in a pool, each after its
            // length in a variable-length field: they are searched one by one
            // and written with their new lengths. A block whose pool cannot
            // be read is searched as raw bytes and kept as it is.
            const long bodyAt = std::ftell(in.get());
            std::string body, converted;
            bool read = false;
            if (length <= kMaxInMemoryBody) {
                body.resize(length);
                read = std::fread(body.data(), 1, length, in.get()) == length &&
                       ScanAbc(code, body, links, options, vars, out ? &converted : nullptr, bodyChanged);
            }
            if (read) {
                ok = !out || (WriteTagHeader(out, code, longForm, std::uint32_t(converted.size())) &&
                              Write(out, converted.data(), converted.size()));
            } else {
                ok = bodyAt >= 0 && std::fseek(in.get(), bodyAt, SEEK_SET) == 0 &&
                     ScanTagBody(in.get(), length, links, options, vars, nullptr, nullptr, newLength, bodyChanged,
                                 cut) &&
                     (!out || CopyTag(in.get(), bodyAt, code, longForm, out));
            }
        } else if (!longForm || (code == 39 && length <= kMaxInMemoryBody)) {
            // Short bodies are built in memory: a longer converted body may
            // need the long header form. So are sprites: a tag of theirs may
            // need it.
            std::string body;
            const long bodyAt = std::ftell(in.get());
            ok = ScanTagBody(in.get(), length, links, options, vars, nullptr, out ? &body : nullptr, newLength,
                             bodyChanged, cut);
            if (ok && out && bodyChanged) {
                ok = FixInnerLengths(in.get(), bodyAt, code, header[3], length, &body, nullptr, 0);
                newLength = std::uint32_t(body.size());
            }
            if (out)
                ok = ok && WriteTagHeader(out, code, longForm, newLength) && Write(out, body.data(), body.size());
        } else {
            const long headAt = out ? std::ftell(out) : 0;
            const long bodyAt = std::ftell(in.get());
            ok = Write(out, tagHead, 6) &&
                 ScanTagBody(in.get(), length, links, options, vars, out, nullptr, newLength, bodyChanged, cut);
            if (ok && out && bodyChanged)
                ok = FixInnerLengths(in.get(), bodyAt, code, header[3], length, nullptr, out, headAt + 6);
            if (ok && out && newLength != length) {
                unsigned char len[4];
                WriteLe32(len, newLength);
                ok = std::fseek(out, headAt + 2, SEEK_SET) == 0 && Write(out, len, 4) &&
                     std::fseek(out, 0, SEEK_END) == 0;
            }
        }
        changed = changed || bodyChanged;
    }
    if (cut)
        options.ctx.Log("Flash movie ends inside a tag, read as far as it goes: " + input);
    if (m_candidateBytes > kMaxCandidateBytes)
        options.ctx.Log("Flash movie holds too many possible links, searched only in part: " + input);
    if (!ok)
        return false;
    if (out && changed) {
        const long total = std::ftell(out);
        if (total < 0)
            return false;
        if (std::uint32_t(total) != ReadLe32(header + 4)) {
            WriteLe32(header + 4, std::uint32_t(total));
            if (std::fseek(out, 0, SEEK_SET) != 0 || !Write(out, header, 8) || std::fseek(out, 0, SEEK_END) != 0)
                return false;
        }
    }
    return true;
}

bool CQXSwfUtil::ScanAbc(unsigned code, const std::string& body, QXLinkList& links, const QXSwfOptions& options,
                         QXSwfVariableMap& vars, std::string* converted, bool& changed) {
    std::vector<AbcString> strings;
    size_t poolEnd = 0;
    if (!ReadAbcPool(code, body, strings, poolEnd))
        return false;
    if (converted)
        converted->assign(body, 0, strings.empty() ? poolEnd : strings.front().lengthAt);
    // Each string is scanned as a chunk of its own after a NUL; one longer
    // than a chunk is read like a tag body, in overlapping chunks.
    std::string chunk, replaced;
    for (const AbcString& s : strings) {
        chunk.assign(1, '\0');
        chunk.append(body, s.start, s.end - s.start);
        bool hit = false;
        if (chunk.size() <= kChunkSize) {
            size_t commitEnd = chunk.size();
            m_chunkOffset = 0;
            hit = ScanChunk(chunk.data(), chunk.size(), links, options, vars, converted ? &replaced : nullptr,
                            commitEnd);
        } else {
            FilePtr in(::fmemopen(chunk.data(), chunk.size(), "rb"));
            std::uint32_t newLength = 0;
            bool replacedAny = false, cut = false;
            replaced.clear();
            const bool read = in && ScanTagBody(in.get(), std::uint32_t(chunk.size()), links, options, vars,
                                                nullptr, converted ? &replaced : nullptr, newLength, replacedAny,
                                                cut);
            hit = read && replacedAny;
        }
        if (!converted)
            continue;
        const std::string& text = hit ? replaced : chunk;
        WriteU30(*converted, std::uint32_t(text.size() - 1));
        converted->append(text, 1, std::string::npos);
        changed = changed || hit;
    }
    m_edits.clear();
    if (converted)
        converted->append(body, poolEnd, std::string::npos);
    return true;
}

bool CQXSwfUtil::CopyTag(std::FILE* in, long bodyAt, unsigned code, bool longForm, std::FILE* out) {
    const long end = std::ftell(in);
    if (bodyAt < 0 || end < bodyAt || std::fseek(in, bodyAt, SEEK_SET) != 0)
        return false;
    const std::uint32_t length = std::uint32_t(end - bodyAt);
    if (!WriteTagHeader(out, code, longForm, length))
        return false;
    std::vector<char> buf(std::min<std::uint32_t>(length, 65536));
    for (std::uint32_t left = length; left > 0;) {
        const size_t n = std::min<size_t>(left, buf.size());
        if (std::fread(buf.data(), 1, n, in) != n || !Write(out, buf.data(), n))
            return false;
        left -= std::uint32_t(n);
    }
    return true;
}

bool CQXSwfUtil::FixInnerLengths(std::FILE* in, long bodyAt, unsigned code, unsigned version, std::uint32_t length,
                                 std::string* shortBody, std::FILE* out, long outBodyAt) {
    // Tags that keep actions (actions, init actions, buttons, placed objects'
    // clip actions) and sprites keep lengths of their own.
    static constexpr unsigned kWithLengths[] = {7, 12, 26, 34, 39, 59, 70};
    if (std::find(std::begin(kWithLengths), std::end(kWithLengths), code) == std::end(kWithLengths) ||
        m_edits.empty() || bodyAt < 0 || length > kMaxInMemoryBody)
        return true;
    const long resume = std::ftell(in);
    std::string body(length, '\0');
    if (resume < 0 || std::fseek(in, bodyAt, SEEK_SET) != 0)
        return false;
    const size_t got = std::fread(body.data(), 1, length, in);
    body.resize(got);
    if (std::fseek(in, resume, SEEK_SET) != 0)
        return false;
    const OffsetMap map(m_edits);
    std::vector<FieldPatch> patches;
    std::vector<HeaderWiden> widen;
    PatchTag(code, body, 0, body.size(), version, map, patches, shortBody ? &widen : nullptr);
    for (const FieldPatch& p : patches) {
        const std::uint64_t at = map(p.at);
        unsigned char bytes[4];
        WriteLe32(bytes, p.value);
        if (shortBody) {
            if (at + p.bytes <= shortBody->size())
                shortBody->replace(size_t(at), p.bytes, reinterpret_cast<const char*>(bytes), p.bytes);
        } else if (std::fseek(out, outBodyAt + long(at), SEEK_SET) != 0 || !Write(out, bytes, p.bytes)) {
            return false;
        }
    }
    // From the back, so that the places ahead stay where they were.
    for (auto w = widen.rbegin(); w != widen.rend(); ++w) {
        const std::uint64_t at = map(w->at);
        if (at + 2 > shortBody->size())
            continue;
        unsigned char h[6];
        h[0] = static_cast<unsigned char>(w->code << 6 | 63);
        h[1] = static_cast<unsigned char>((w->code << 6 | 63) >> 8);
        WriteLe32(h + 2, w->length);
        shortBody->replace(size_t(at), 2, reinterpret_cast<const char*>(h), 6);
    }
    return shortBody || patches.empty() || std::fseek(out, 0, SEEK_END) == 0;
}

bool CQXSwfUtil::ScanTagBody(std::FILE* in, std::uint32_t length, QXLinkList& links, const QXSwfOptions& options,
                             QXSwfVariableMap& vars, std::FILE* out, std::string* shortBody,
                             std::uint32_t& newLength, bool& changed, bool& cut) {
    newLength = 0;
    if (length == 0)
        return true;
    const size_t bufSize = m_buffer.size();
    if (bufSize == 0) {
        cut = true;
        return true;
    }
    const bool converting = out || shortBody;
    std::string converted;
    std::uint64_t left = length;
    size_t chunks = 0;
    bool first = true;
    m_edits.clear();
    while (left > 0) {
        const size_t want = size_t(std::min<std::uint64_t>(first ? std::max<size_t>(bufSize / 2, 1) : bufSize, left));
        m_chunkOffset = length - left;
        const size_t n = std::fread(m_buffer.data(), 1, want, in);
        if (n == 0) {
            cut = true;
            break;
        }
        left -= n;
        // A chunk that stops inside the body is followed by one that starts
        // again at the last NUL of its final kOverlap bytes, so a string cut
        // by the boundary is seen whole there; only the part before that is
        // final here.
        const bool overlap = n == want && left > 0 && n > kOverlap;
        size_t commitEnd = n;
        if (overlap) {
            const std::string_view tail(m_buffer.data() + n - kOverlap, kOverlap);
            const size_t nul = tail.rfind('\0');
            commitEnd = n - kOverlap + (nul == std::string_view::npos ? 0 : nul);
        }
        const size_t reread = n - commitEnd;
        if (ScanChunk(m_buffer.data(), n, links, options, vars, converting ? &converted : nullptr, commitEnd))
            changed = true;
        if (converting) {
            const size_t keep = overlap ? commitEnd : converted.size();
            if (shortBody)
                shortBody->append(converted, 0, keep);
            else if (!Write(out, converted.data(), keep))
                return false;
            newLength += std::uint32_t(keep);
        }
        if (reread > 0) {
            if (std::fseek(in, -long(reread), SEEK_CUR) != 0)
                return false;
            left += reread;
        }
        if (chunks++ % 50 == 0)
            options.ctx.Throttle();
        first = false;
        if (n < want) {
            cut = true;
            break;
        }
    }
    return true;
}

bool CQXSwfUtil::ScanChunk(const char* data, size_t n, QXLinkList& links, const QXSwfOptions& options,
                           QXSwfVariableMap& vars, std::string* out, size_t& commitEnd) {
    const std::string_view chunk(data, n);
    const Strings strings(chunk);
    std::vector<std::string> convertList;
    // A candidate that starts after the final part is read again whole with
    // the next chunk.
    const size_t finalEnd = commitEnd;
    auto take = [&](size_t start, std::string&& candidate) {
        if (start >= finalEnd || !Give(candidate, links))
            return;
        if (out)
            convertList.push_back(std::move(candidate));
    };

    // 1. Variables: name and value strings after a scope name.
    for (const char* scope : {"_global", "_root"}) {
        ForEachCased(chunk, scope, [&](size_t at, size_t) {
            size_t q = strings.End(at) + 1;
            while (vars.size() < kMaxVariables && q < n) {
                const std::string_view name = strings.At(q);
                if (!IsAlphanumeric(name) || vars.count(std::string(name)))
                    break;
                const size_t v = q + name.size() + 1;
                if (v >= n)
                    break;
                const std::string_view value = strings.At(v);
                vars.emplace(std::string(name), std::string(value));
                std::string copy(value);
                if (out && IsLinkCandidate(copy))
                    convertList.push_back(copy);
                q = v + value.size() + 1;
            }
        });
    }

    // 2. File names ending in a project extension: a '.' whose token up to
    // the next NUL, '?' or the chunk's end is an extension in lower or upper case.
    const auto& rank = ExtensionRank(options);
    if (!rank.empty()) {
        struct Hit {
            size_t rank, dot, after;
        };
        std::vector<Hit> hits;
        std::string token;
        for (size_t dot = chunk.find('.'); dot != std::string_view::npos; dot = chunk.find('.', dot + 1)) {
            size_t e = dot + 1;
            while (e < n && chunk[e] != '\0' && chunk[e] != '?' && e - dot <= QXFileTypeEntry::kMaxExtension)
                ++e;
            if (e - dot - 1 > QXFileTypeEntry::kMaxExtension || e == dot + 1)
                continue;
            token.assign(chunk.substr(dot + 1, e - dot - 1));
            auto it = rank.find(token);
            if (it != rank.end())
                hits.push_back({it->second, dot, e});
        }
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
        for (const Hit& h : hits) {
            const size_t start = strings.NameStart(h.dot);
            if (!Examine(h.after - start))
                break;
            std::string candidate;
            if (h.after < n && chunk[h.after] == '?') {
                const size_t end = std::min(strings.End(h.dot), start + QX_MAX_LINK_TEXT);
                candidate.assign(chunk.substr(start, end - start));
                // The query's strings, read no further than a candidate's length.
                const size_t last = std::min(n, end + QX_MAX_LINK_TEXT);
                for (size_t q = strings.End(h.dot) + 1; q < last && candidate.size() < QX_MAX_LINK_TEXT;) {
                    const std::string_view s = strings.At(q);
                    if (s.empty())
                        break;
                    if (!IsScopeName(s)) {
                        auto var = vars.empty() ? vars.end() : vars.find(std::string(s));
                        if (var != vars.end())
                            candidate += var->second;
                        else if (s[0] == '&')
                            candidate += s;
                        else
                            break;
                    }
                    q += s.size() + 1;
                }
                if (candidate.size() > QX_MAX_LINK_TEXT)
                    candidate.resize(QX_MAX_LINK_TEXT);
            } else {
                candidate.assign(chunk.substr(start, h.after - start));
            }
            if (!IsLinkCandidate(candidate))
                continue;
            if (!vars.empty()) {
                auto var = vars.find(std::string(strings.Previous(strings.Start(start))));
                if (var != vars.end()) {
                    std::string value = var->second;
                    if (IsLinkCandidate(value)) {
                        candidate.insert(0, value);
                        candidate.resize(std::min(candidate.size(), QX_MAX_LINK_TEXT));
                    }
                }
            }
            take(start, std::move(candidate));
        }
    }

    // 3. Frame targets: the address before the separator before a target.
    for (const char* target : {"_top", "_blank", "_self", "_parent"}) {
        ForEachCased(chunk, target, [&](size_t at, size_t) {
            if (at == 0)
                return;
            const size_t end = at - 1;
            const size_t start = strings.NameStart(end);
            if (!Examine(end - start))
                return;
            std::string candidate(chunk.substr(start, end - start));
            if (IsLinkCandidate(candidate))
                take(start, std::move(candidate));
        });
    }

    // 4. Addresses, up to the next delimiter; addresses that follow each
    // other without one share it.
    for (const char* prefix : {"http://", "https://"}) {
        size_t from = 0, delimiter = 0;   // no delimiter lies in [from, delimiter)
        ForEachCased(chunk, prefix, [&](size_t at, size_t) {
            if (at == 0)
                return;
            if (at < from || at >= delimiter) {
                from = delimiter = at;
                while (delimiter < n && chunk[delimiter] != '\0' && chunk[delimiter] != ' ' &&
                       chunk[delimiter] != '"' && chunk[delimiter] != '\'' && chunk[delimiter] != ')')
                    ++delimiter;
            }
            const size_t e = std::min(delimiter, at + QX_MAX_LINK_TEXT);
            if (!Examine(e - at))
                return;
            std::string candidate(chunk.substr(at, e - at));
            if (IsLinkCandidate(candidate))
                take(at, std::move(candidate));
        });
    }

    if (!out)
        return false;
    out->assign(chunk);
    return ReplaceLinks(*out, commitEnd, convertList, options);
}

const std::unordered_map<std::string, size_t>& CQXSwfUtil::ExtensionRank(const QXSwfOptions& options) {
    if (m_extensionRank.empty()) {
        for (size_t i = 0; i < options.extensions.size(); ++i) {
            m_extensionRank.emplace(ToLowerAscii(options.extensions[i]), 2 * i);
            m_extensionRank.emplace(ToUpperAscii(options.extensions[i]), 2 * i + 1);
        }
    }
    return m_extensionRank;
}

bool CQXSwfUtil::Examine(size_t length) {
    m_candidateBytes += length;
    return m_candidateBytes <= kMaxCandidateBytes;
}

bool CQXSwfUtil::Give(const std::string& link, QXLinkList& links) {
    if (m_linksGiven >= QX_MAX_FILE_LINKS)
        return false;
    ++m_linksGiven;
    links.push_back(link);
    return true;
}

bool CQXSwfUtil::ReplaceLinks(std::string& out, size_t& commitEnd, const std::vector<std::string>& list,
                              const QXSwfOptions& options) {
    if (!options.mapLink)
        return false;
    // The output chunk may grow to a full chunk, also in a small movie.
    const size_t room = kChunkSize;
    struct Match {
        size_t at, oldLength;
        std::string local;
    };
    std::vector<Match> matches;
    std::map<size_t, size_t> taken;   // start -> end of each match, none overlapping
    auto overlaps = [&taken](size_t at, size_t end) {
        auto next = taken.lower_bound(end);
        return next != taken.begin() && std::prev(next)->second > at;
    };
    size_t size = out.size();
    std::optional<SuffixIndex> index;   // built for the first link to look up
    std::unordered_set<std::string> done;
    for (const std::string& link : list) {
        if (link.empty() || !done.insert(link).second)
            continue;
        const std::string local = options.mapLink(link);
        if (local.empty() || CStringUtil::Compare(local, link, 0))
            continue;
        // Occurrences in the chunk as read: a new text is never matched again.
        if (!index)
            index.emplace(out, Longest(list));
        for (size_t at : index->Occurrences(link)) {
            if (at + link.size() > commitEnd)
                break;
            const bool fits = local.size() <= link.size() || size + (local.size() - link.size()) <= room;
            if (!fits || overlaps(at, at + link.size()))
                continue;
            taken.emplace(at, at + link.size());
            matches.push_back({at, link.size(), local});
            size = size + local.size() - link.size();
        }
    }
    if (matches.empty())
        return false;
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.at < b.at; });
    std::string result;
    result.reserve(size);
    size_t from = 0;
    for (const Match& m : matches) {
        result.append(out, from, m.at - from);
        result += m.local;
        from = m.at + m.oldLength;
        m_edits.push_back({m_chunkOffset + m.at, std::uint32_t(m.oldLength), std::uint32_t(m.local.size())});
    }
    result.append(out, from, std::string::npos);
    commitEnd = commitEnd + result.size() - out.size();
    out.swap(result);
    return true;
}
