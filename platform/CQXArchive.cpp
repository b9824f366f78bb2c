/*
 * Serializes bytes, little-endian numbers and length-prefixed strings to or from a file descriptor
 * or memory, in one direction per archive. The static factories pick the direction and the backing
 * store. Every write ends in WriteRaw, which appends to the caller's string or gathers bytes in
 * m_buffer until FlushBuffer sends them out. Reads consume the range from m_cur to m_end, and
 * Refill replaces that range from the descriptor once it is used up. A writer on a descriptor must
 * call Flush when done, since destruction does not write pending bytes. Failures are reported by
 * throwing CQXArchiveException.
 */
#include "platform/CQXArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kBufferSize = 1 << 16;
constexpr size_t kChunk = 1 << 16;

// The top bits of the lead byte give the sequence length, and each following byte carries six
// bits: U+20AC becomes E2 82 AC. Surrogates are not filtered here; ReadString replaces them before
// calling.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

[[noreturn]] void ThrowEof() {
    throw CQXArchiveException(CQXArchiveException::endOfFile, "unexpected end of file");
}
}  // namespace

CQXArchive CQXArchive::ForWritingFd(int fd) {
    CQXArchive ar(store);
    ar.m_fd = fd;
    // Reserved, not resized: when storing, the vector's size is the number of bytes still to be
    // written.
    ar.m_buffer.reserve(kBufferSize);
    return ar;
}

// The string stays the caller's and must outlive the archive. Bytes go straight into it, so no
// flush is needed.
CQXArchive CQXArchive::ForWritingString(std::string* out) {
    CQXArchive ar(store);
    ar.m_outString = out;
    return ar;
}

CQXArchive CQXArchive::ForReadingFd(int fd) {
    CQXArchive ar(load);
    ar.m_fd = fd;
    // Resized because Refill passes the vector's size to read() as its capacity.
    ar.m_buffer.resize(kBufferSize);
    ar.m_cur = ar.m_end = ar.m_buffer.data();
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        off_t pos = lseek(fd, 0, SEEK_CUR);
        // Counts from the current position, so an archive may start in the middle of a file. Pipes
        // and other non-regular files never get a length here.
        if (pos >= 0 && st.st_size >= pos) ar.m_fileRemaining = static_cast<uint64_t>(st.st_size - pos);
    }
    return ar;
}

// The data is not copied, so it must stay in place while the archive reads it.
CQXArchive CQXArchive::ForReadingMemory(const void* data, size_t size) {
    CQXArchive ar(load);
    ar.m_memory = true;
    ar.m_cur = static_cast<const uint8_t*>(data);
    ar.m_end = ar.m_cur + size;
    // With nothing left behind the range, Remaining gives exactly m_end - m_cur.
    ar.m_fileRemaining = 0;
    return ar;
}

CQXArchive::CQXArchive(CQXArchive&& o) noexcept
    : m_mode(o.m_mode), m_fd(o.m_fd), m_outString(o.m_outString), m_buffer(std::move(o.m_buffer)),
      m_fileRemaining(o.m_fileRemaining), m_memory(o.m_memory), m_filePath(std::move(o.m_filePath)) {
    if (m_memory) {
        m_cur = o.m_cur;
        m_end = o.m_end;
    } else if (m_mode == load) {
        // The vector's storage moved with it, so the pointers stay valid.
        m_cur = o.m_cur;
        m_end = o.m_end;
    }
    // Without a descriptor, Flush on the moved-from archive does nothing and Refill reports the
    // end.
    o.m_fd = -1;
    o.m_outString = nullptr;
    o.m_cur = o.m_end = nullptr;
}

// The descriptor is not closed here; it remains the caller's.
CQXArchive::~CQXArchive() = default;

// ---- storing ----

void CQXArchive::WriteRaw(const void* data, size_t n) {
    if (m_mode != store) throw CQXArchiveException(CQXArchiveException::badFormat, "archive is not storing");
    const auto* p = static_cast<const uint8_t*>(data);
    if (m_outString) {
        m_outString->append(reinterpret_cast<const char*>(p), n);
        return;
    }
    // Flushing first keeps the byte order. It also guarantees an empty buffer for the large case
    // below, so assign cannot overwrite pending bytes.
    if (m_buffer.size() + n > kBufferSize) FlushBuffer();
    if (n >= kBufferSize) {
        m_buffer.assign(p, p + n);
        FlushBuffer();
        return;
    }
    m_buffer.insert(m_buffer.end(), p, p + n);
}

void CQXArchive::WriteUInt16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteRaw(b, 2);
}

void CQXArchive::WriteUInt32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    WriteRaw(b, 4);
}

// The bit pattern is copied into an integer and stored low byte first, so the layout does not
// depend on the host's byte order.
void CQXArchive::WriteDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    WriteRaw(b, 8);
}

// The length takes the shortest of three forms: one byte up to 254, FF plus 16 bits up to 65533,
// otherwise FF FF FF plus 32 bits. A length of 300 is written as FF 2C 01. The 16-bit value FFFE
// is kept out of the lengths because ReadLength takes it as the UTF-16 mark.
void CQXArchive::WriteString(std::string_view s) {
    const size_t n = s.size();
    if (n < 0xFF) {
        WriteByte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(n));
    } else {
        if (n >= 0xFFFFFFFFu)
            throw CQXArchiveException(CQXArchiveException::badFormat, "string too long for the archive");
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(n));
    }
    WriteRaw(s.data(), n);
}

// Always uses a 32-bit length, with no short form: "abc" becomes 03 00 00 00 and three bytes.
// Pairs with ReadCountedString, not ReadString.
void CQXArchive::WriteCountedString(std::string_view s) {
    if (s.size() > 0x7FFFFFFF)
        throw CQXArchiveException(CQXArchiveException::badFormat, "string too long for the archive");
    WriteUInt32(static_cast<uint32_t>(s.size()));
    WriteRaw(s.data(), s.size());
}

void CQXArchive::FlushBuffer() {
    size_t done = 0;
    while (done < m_buffer.size()) {
        ssize_t w = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            // Saved before other calls can change errno. The pending bytes are then dropped, so a
            // later Flush does not retry them.
            const int err = errno;
            m_buffer.clear();
            if (err == ENOSPC || err == EDQUOT)
                throw CQXArchiveException(CQXArchiveException::diskFull, "The disk is full !");
            throw CQXArchiveException(CQXArchiveException::writeFailed, std::strerror(err));
        }
        // write() may accept only part of the data; the loop continues from there.
        done += static_cast<size_t>(w);
    }
    m_buffer.clear();
}

void CQXArchive::Flush() {
    if (m_mode == store && !m_outString && m_fd >= 0) FlushBuffer();
}

// ---- loading ----

bool CQXArchive::Refill() {
    if (m_memory || m_fd < 0) return false;
    for (;;) {
        ssize_t r = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        m_cur = m_buffer.data();
        m_end = m_cur + r;
        // Clamped at zero in case the file has grown since it was measured.
        if (m_fileRemaining != UINT64_MAX)
            m_fileRemaining -= std::min<uint64_t>(m_fileRemaining, static_cast<uint64_t>(r));
        return true;
    }
}

// UINT64_MAX means the length is unknown, so checks against it pass and a short stream shows up
// only when Refill fails.
uint64_t CQXArchive::Remaining() const {
    if (m_fileRemaining == UINT64_MAX) return UINT64_MAX;
    return static_cast<uint64_t>(m_end - m_cur) + m_fileRemaining;
}

// May read from the descriptor to find out, but consumes nothing.
bool CQXArchive::AtEnd() {
    if (m_mode != load) return true;
    return m_cur == m_end && !Refill();
}

void CQXArchive::ReadRaw(void* data, size_t n) {
    if (m_mode != load) throw CQXArchiveException(CQXArchiveException::badFormat, "archive is not loading");
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        // A value may straddle two buffer loads, so copying goes on after each refill.
        if (m_cur == m_end && !Refill()) ThrowEof();
        size_t take = std::min(n, static_cast<size_t>(m_end - m_cur));
        std::memcpy(p, m_cur, take);
        m_cur += take;
        p += take;
        n -= take;
    }
}

uint8_t CQXArchive::ReadByte() {
    if (m_cur == m_end && !Refill()) ThrowEof();
    return *m_cur++;
}

uint16_t CQXArchive::ReadUInt16() {
    uint8_t b[2];
    ReadRaw(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CQXArchive::ReadUInt32() {
    // Fast path when all four bytes are in the current range; otherwise ReadRaw joins them across
    // a refill.
    if (m_end - m_cur >= 4) {
        const uint8_t* b = m_cur;
        m_cur += 4;
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    uint8_t b[4];
    ReadRaw(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

double CQXArchive::ReadDouble() {
    uint8_t b[8];
    ReadRaw(b, 8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(b[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void CQXArchive::Skip(uint64_t n) {
    if (Remaining() < n) {
        // A skip past the end discards the current range before throwing.
        m_cur = m_end;
        m_fileRemaining = 0;
        ThrowEof();
    }
    while (n > 0) {
        if (m_cur == m_end && !Refill()) ThrowEof();
        uint64_t take = std::min<uint64_t>(n, static_cast<uint64_t>(m_end - m_cur));
        m_cur += take;
        n -= take;
    }
}

// Grows out only as bytes actually arrive, so a false length in a damaged
// file cannot make a huge allocation.
void CQXArchive::ReadInto(std::string& out, uint64_t n, size_t keep) {
    // Rejects a false length before anything is appended, if the remaining size is known.
    if (Remaining() < n) ThrowEof();
    uint64_t kept = std::min<uint64_t>(n, keep);
    while (kept > 0) {
        if (m_cur == m_end && !Refill()) ThrowEof();
        size_t take = static_cast<size_t>(std::min<uint64_t>({kept, kChunk, static_cast<uint64_t>(m_end - m_cur)}));
        out.append(reinterpret_cast<const char*>(m_cur), take);
        m_cur += take;
        kept -= take;
        n -= take;
    }
    // Bytes beyond keep are still consumed, so the next field starts in the right place. With n 10
    // and keep 4, four are appended and six skipped.
    if (n > 0) Skip(n);
}

// Takes the prefix byte already read and fetches the wider forms as needed. UINT64_MAX cannot
// clash with a real length, which fits in 32 bits.
uint64_t CQXArchive::ReadLength(uint8_t first) {
    if (first < 0xFF) return first;
    uint16_t w = ReadUInt16();
    if (w < 0xFFFE) return w;
    if (w == 0xFFFE) return UINT64_MAX;  // caller handles the UTF-16 mark
    return ReadUInt32();
}

std::string CQXArchive::ReadString() {
    std::string out;
    uint64_t n = ReadLength(ReadByte());
    if (n != UINT64_MAX) {
        ReadInto(out, n, SIZE_MAX);
        return out;
    }
    // UTF-16: a second prefix of the same form counts 16-bit units.
    uint64_t units = ReadLength(ReadByte());
    if (units == UINT64_MAX)
        throw CQXArchiveException(CQXArchiveException::badFormat, "bad string length");
    // Each unit takes two bytes, so an impossible count fails before any is decoded.
    if (Remaining() / 2 < units) ThrowEof();
    uint32_t pendingHigh = 0;
    for (uint64_t i = 0; i < units; ++i) {
        uint32_t u = ReadUInt16();
        if (pendingHigh) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                // Joins a surrogate pair: D83D and DE00 give 10000 + F400 + 200 = 1F600, all in
                // hex.
                AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (u - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            // The held high surrogate had no partner and becomes U+FFFD; the current unit is then
            // handled on its own below.
            AppendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) pendingHigh = u;
        else if (u >= 0xDC00 && u <= 0xDFFF) AppendUtf8(out, 0xFFFD);
        else AppendUtf8(out, u);
    }
    if (pendingHigh) AppendUtf8(out, 0xFFFD);
    return out;
}

// Text beyond maxKeep is dropped without an error, while the archive still moves past the whole
// string.
std::string CQXArchive::ReadCountedString(size_t maxKeep) {
    uint32_t n = ReadUInt32();
    std::string out;
    ReadInto(out, n, maxKeep);
    return out;
}
