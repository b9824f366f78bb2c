/*
 * Encodes bytes as Base64, as one run or as lines; AppendEncoded does the encoding for both. Lines
 * are cut in the input, at 57 bytes for 76 characters. As 57 is a multiple of 3, padding can occur
 * only at the end of a piece.
 */
#include "offline/CQXBase64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void CQXBase64::AppendEncoded(const std::uint8_t* p, size_t n, std::string& out) {
    const size_t start = out.size();
    // Rounds up to whole groups: 4 bytes take 8 characters.
    out.resize(start + (n + 2) / 3 * 4);
    char* o = out.data() + start;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes form 24 bits, read as four 6-bit indexes: "Man" gives 19, 22, 5, 46, or
        // "TWFu".
        const std::uint32_t v = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (i < n) {
        // Missing bytes count as zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
        const std::uint32_t v = (std::uint32_t(p[i]) << 16) | (i + 1 < n ? std::uint32_t(p[i + 1]) << 8 : 0);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

void CQXBase64::AppendLines(const std::uint8_t* data, size_t length, bool firstPiece, std::string& out) {
    // The extra 8 covers a padded last group and one more line break.
    out.reserve(out.size() + length / 3 * 4 + length / kLineBytes * 2 + 8);
    for (size_t at = 0; at < length; at += kLineBytes) {
        // The break goes before a line, so the text ends without one and an empty piece adds
        // nothing.
        if (at > 0 || !firstPiece) out += "\r\n";
        const size_t n = length - at < kLineBytes ? length - at : kLineBytes;
        AppendEncoded(data + at, n, out);
    }
}

void CQXBase64::Encode(const void* data, size_t length) {
    m_out.clear();
    AppendEncoded(static_cast<const std::uint8_t*>(data), length, m_out);
}

std::string CQXBase64::WrapLines(const std::string& text, size_t width) {
    if (width == 0) return text;
    std::string out;
    out.reserve(text.size() + text.size() / width * 2);
    for (size_t at = 0; at < text.size(); at += width) {
        if (at) out += "\r\n";
        // append stops at the end of text, so the last line may be shorter.
        out.append(text, at, width);
    }
    return out;
}

std::string CQXBase64::EncodeToText(const void* data, size_t length) {
    std::string out;
    AppendLines(static_cast<const std::uint8_t*>(data), length, true, out);
    return out;
}
