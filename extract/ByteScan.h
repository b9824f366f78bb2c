#pragma once
// Byte searches 16 bytes at a time where SSE2 is there, else eight, for the
// scanners' hot loops.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qxscan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// High bit set in each byte of w that is zero, exact up to the first such
// byte (bits above it may be set falsely).
inline std::uint64_t ZeroBytes(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// Offset of the first flagged byte of a word read from memory. Borrows run
// towards the bytes read later, so only little-endian words are searched
// this way; elsewhere the byte loops do the work.
inline constexpr bool kWordScan = std::endian::native == std::endian::little;
inline size_t FirstFlagged(std::uint64_t z) { return size_t(std::countr_zero(z)) / 8; }

inline bool IsFolded(unsigned char c, unsigned char lower) { return (c | 0x20) == lower; }

#if defined(__SSE2__)
inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline const char* FirstMarked(const char* p, __m128i hits) {
    const int m = _mm_movemask_epi8(hits);
    return m ? p + std::countr_zero(unsigned(m)) : nullptr;
}
#endif

// First byte of [p, e) that is the letter `lower` (a-z) in either case, or e.
inline const char* FindLetterNoCase(const char* p, const char* e, char lower) {
    const unsigned char l = static_cast<unsigned char>(lower);
#if defined(__SSE2__)
    const __m128i fold16 = _mm_set1_epi8(0x20), pat16 = _mm_set1_epi8(static_cast<char>(l));
    for (; e - p >= 16; p += 16)
        if (const char* hit = FirstMarked(p, _mm_cmpeq_epi8(_mm_or_si128(Load16(p), fold16), pat16)))
            return hit;
#endif
    const std::uint64_t pat = kOnes * l;
    if constexpr (kWordScan)
        for (; e - p >= 8; p += 8)
            if (const std::uint64_t z = ZeroBytes((Load8(p) | (kOnes * 0x20)) ^ pat))
                return p + FirstFlagged(z);
    for (; p < e; ++p)
        if (IsFolded(static_cast<unsigned char>(*p), l))
            return p;
    return e;
}

// First byte of [p, e) that is `a` or `b`, or e.
inline const char* FindEitherByte(const char* p, const char* e, char a, char b) {
#if defined(__SSE2__)
    const __m128i a16 = _mm_set1_epi8(a), b16 = _mm_set1_epi8(b);
    for (; e - p >= 16; p += 16) {
        const __m128i v = Load16(p);
        if (const char* hit = FirstMarked(p, _mm_or_si128(_mm_cmpeq_epi8(v, a16), _mm_cmpeq_epi8(v, b16))))
            return hit;
    }
#endif
    const std::uint64_t aPat = kOnes * static_cast<unsigned char>(a), bPat = kOnes * static_cast<unsigned char>(b);
    if constexpr (kWordScan)
        for (; e - p >= 8; p += 8) {
            const std::uint64_t w = Load8(p);
            if (const std::uint64_t z = ZeroBytes(w ^ aPat) | ZeroBytes(w ^ bPat))
                return p + FirstFlagged(z);
        }
    for (; p < e; ++p)
        if (*p == a || *p == b)
            return p;
    return e;
}

} // namespace qxscan
