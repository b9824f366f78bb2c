/*
 * Turns a coded body, fed in pieces of any size, into plain bytes for a sink. Feed gathers the
 * first two bytes, Decide picks gzip, zlib, raw deflate or pass-through from them, and Inflate
 * runs the pieces through zlib and moves the state on when a stream ends. The zlib stream, the
 * state and the held bytes carry over between calls, so pieces must come in order and one call at
 * a time.
 */
#include "engine/QXBodyDecoder.h"
#include "platform/AsciiCase.h"

#include <algorithm>

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool IsGzipMagic(const char* p) {
    return static_cast<unsigned char>(p[0]) == 0x1f && static_cast<unsigned char>(p[1]) == 0x8b;
}

bool IsZlibHeader(const char* p) {
    const unsigned cmf = static_cast<unsigned char>(p[0]), flg = static_cast<unsigned char>(p[1]);
    // The low four bits must be 8 (deflate), the high four at most 7 (a 32 KB window), and both
    // bytes read as one number must divide by 31: 0x78 0x9c is 30876 = 31 * 996.
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

} // namespace

QXBodyDecoder::Coding QXBodyDecoder::CodingOf(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (EqualsNoCase(value, "gzip") || EqualsNoCase(value, "x-gzip")) return Coding::Gzip;
    if (EqualsNoCase(value, "deflate")) return Coding::Deflate;
    return Coding::None;
}

bool QXBodyDecoder::KeepsCodedBytes(std::string_view localPath) {
    for (std::string_view ext : {".gz", ".tgz", ".svgz", ".wrz"})
        if (EndsWithNoCase(localPath, ext)) return true;
    return false;
}

QXBodyDecoder::~QXBodyDecoder() {
    if (m_zOpen) inflateEnd(&m_z);
}

bool QXBodyDecoder::Start(int windowBits) {
    m_z = z_stream{};
    m_zOpen = inflateInit2(&m_z, windowBits) == Z_OK;
    return m_zOpen;
}

QXBodyDecoder::Result QXBodyDecoder::PassThrough(const char* data, std::size_t n, const Sink& sink) {
    m_state = State::Passing;
    m_decoded += n;
    return n == 0 || sink(data, n) ? Result::Ok : Result::Refused;
}

QXBodyDecoder::Result QXBodyDecoder::Feed(const char* data, std::size_t n, const Sink& sink) {
    switch (m_state) {
    case State::Passing:
        return PassThrough(data, n, sink);
    case State::Trailing:
        return Result::Ok;
    case State::Deciding:
        m_head.append(data, n);
        // Both header tests read two bytes, so Decide must not run on fewer.
        return m_head.size() < 2 ? Result::Ok : Decide(sink);
    case State::Between: {
        if (n == 0) return Result::Ok;
        if (!m_hasPending && n < 2) {
            m_pending = data[0];
            m_hasPending = true;
            return Result::Ok;
        }
        // The magic may be split over two pieces: with 0x1f held in m_pending, data[0] has to
        // supply the 0x8b.
        const char first[2] = {m_hasPending ? m_pending : data[0], m_hasPending ? data[0] : data[1]};
        if (!IsGzipMagic(first) || inflateReset(&m_z) != Z_OK) {
            m_state = State::Trailing;
            return Result::Ok;
        }
        m_state = State::Inflating;
        if (m_hasPending) {
            m_hasPending = false;
            // A single header byte can neither end the member nor give output, so the state is
            // still Inflating when data follows.
            if (const Result r = Inflate(&m_pending, 1, sink); r != Result::Ok) return r;
        }
        return Inflate(data, n, sink);
    }
    case State::Inflating:
        if (m_raw && m_decoded == 0) {
            // Without output the kept input may grow to 1 MiB; a piece that would pass that is
            // Damaged.
            if (m_head.size() + n > kRawProbeLimit) return Result::Damaged;
            m_head.append(data, n);
        }
        return Inflate(data, n, sink);
    }
    return Result::Damaged;
}

QXBodyDecoder::Result QXBodyDecoder::Decide(const Sink& sink) {
    const char* p = m_head.data();
    bool started = false;
    // The window bits tell zlib which wrapper to expect: 15 + 16 for gzip, 15 for a zlib header,
    // -15 for bare deflate. The bytes outrank the label, so a gzip body labelled deflate is still
    // decoded.
    if (IsGzipMagic(p))
        started = m_gzip = Start(15 + 16);
    else if (IsZlibHeader(p))
        started = Start(15);
    else if (m_coding == Coding::Deflate)
        started = m_raw = Start(-15);
    if (!started) {
        // Plain bytes under a coding's label.
        std::string head;
        head.swap(m_head);
        return PassThrough(head.data(), head.size(), sink);
    }
    m_state = State::Inflating;
    // Inflate may free m_head or pass it on while it reads its input, so it gets a string of its
    // own.
    const std::string head = m_raw ? m_head : std::move(m_head);
    if (!m_raw) m_head.clear();
    return Inflate(head.data(), head.size(), sink);
}

QXBodyDecoder::Result QXBodyDecoder::Inflate(const char* data, std::size_t n, const Sink& sink) {
    m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_z.avail_in = static_cast<uInt>(n);
    for (;;) {
        m_z.next_out = reinterpret_cast<Bytef*>(m_out);
        m_z.avail_out = sizeof m_out;
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        const std::size_t made = sizeof m_out - m_z.avail_out;
        if (made > 0) {
            // The first output settles that the stream is raw deflate; the kept bytes are freed,
            // and a non-zero m_decoded stops Feed from collecting more.
            if (m_raw) std::string().swap(m_head);
            m_decoded += made;
            if (!sink(m_out, made)) return Result::Refused;
        }
        if (rc == Z_STREAM_END) {
            const char* rest = reinterpret_cast<const char*>(m_z.next_in);
            if (m_gzip && m_z.avail_in >= 2 && IsGzipMagic(rest) && inflateReset(&m_z) == Z_OK) {
                // The next member, in the same bytes (inflateReset keeps the input).
                m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest));
                continue;
            }
            // Fewer than two bytes after a gzip member cannot be judged yet, so a lone one is kept
            // for the next Feed. Two or more that did not start a new member are trailing bytes.
            m_state = m_gzip && m_z.avail_in < 2 ? State::Between : State::Trailing;
            m_hasPending = m_state == State::Between && m_z.avail_in == 1;
            if (m_hasPending) m_pending = rest[0];
            return Result::Ok;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // Once output has reached the sink, falling back would append the coded body to
            // half-decoded text.
            if (!m_raw || m_decoded != 0) return Result::Damaged;
            // Not raw deflate either: what came is the body.
            inflateEnd(&m_z);
            m_zOpen = false;
            std::string head;
            head.swap(m_head);
            return PassThrough(head.data(), head.size(), sink);
        }
        // Input used up with room left in m_out means zlib has no more to give for now. A full
        // m_out may hide further output, so the loop goes round again.
        if (m_z.avail_in == 0 && m_z.avail_out != 0) return Result::Ok;
        // That extra round can find nothing to do; zlib then reports Z_BUF_ERROR, which is no
        // damage.
        if (rc == Z_BUF_ERROR && made == 0) return Result::Ok;
    }
}
