#pragma once
// Base64 (RFC 4648 alphabet, '=' padding) cut into lines of 76 characters
// joined by "\r\n", as MIME bodies carry it. AppendLines encodes a large
// input piece by piece with the same result as one call on the whole.
#include <cstddef>
#include <cstdint>
#include <string>

class CQXBase64 {
public:
    static constexpr size_t kLineWidth = 76;
    // Input bytes per full line.
    static constexpr size_t kLineBytes = 57;

    virtual ~CQXBase64() = default;
    // The text of the whole input, lines joined by "\r\n" (no final break).
    std::string EncodeToText(const void* data, size_t length);
    // Encodes into the encoder's buffer (no line breaks).
    void Encode(const void* data, size_t length);
    const char* GetEncoded() const { return m_out.c_str(); }
    static std::string WrapLines(const std::string& text, size_t width);

    // Appends the lines of one piece of a longer input to out. Every piece
    // but the last must hold a multiple of kLineBytes bytes; pieces after
    // the first start with "\r\n".
    static void AppendLines(const std::uint8_t* data, size_t length, bool firstPiece, std::string& out);
    // Plain encoding appended to out.
    static void AppendEncoded(const std::uint8_t* data, size_t length, std::string& out);

private:
    std::string m_out;
};
