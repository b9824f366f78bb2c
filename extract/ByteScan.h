#pragma once
// Byte searches eight bytes at a time, for the scanners' hot loops.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// First byte of [p, e) that is the letter `lower` (a-z) in either case, or e.
inline const char* FindLetterNoCase(const char* p, const char* e, char lower) {
    const unsigned char l = static_cast<unsigned char>(lower);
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
