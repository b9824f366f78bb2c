#pragma once
// A binary archive in the byte layout of the project file: little-endian
// integers, IEEE doubles and length-prefixed strings. One direction per
// object: storing into a file or a string, loading from a file or memory.
// Errors throw CQXArchiveException; a read past the end is endOfFile.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class CQXArchiveException : public std::runtime_error {
public:
    enum Cause { endOfFile, badFormat, writeFailed, diskFull, openFailed };
    CQXArchiveException(Cause cause, const std::string& what)
        : std::runtime_error(what), m_cause(cause) {}
    Cause GetCause() const { return m_cause; }

private:
    Cause m_cause;
};

class CQXArchive {
public:
    enum Mode { load, store };

    // Storing into an open file descriptor (not closed here) or a string.
    static CQXArchive ForWritingFd(int fd);
    static CQXArchive ForWritingString(std::string* out);
    // Loading from an open file descriptor (not closed here) or memory that
    // outlives the archive.
    static CQXArchive ForReadingFd(int fd);
    static CQXArchive ForReadingMemory(const void* data, size_t size);

    CQXArchive(CQXArchive&&) noexcept;
    CQXArchive& operator=(CQXArchive&&) = delete;
    CQXArchive(const CQXArchive&) = delete;
    ~CQXArchive();

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Path of the file behind the archive, when there is one.
    void SetFilePath(std::string path) { m_filePath = std::move(path); }
    const std::string& GetFilePath() const { return m_filePath; }

    // ---- storing ----
    void WriteByte(uint8_t v) { WriteRaw(&v, 1); }
    void WriteUInt16(uint16_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteUInt32(uint32_t v);
    void WriteDouble(double v);
    void WriteRaw(const void* data, size_t n);
    // Archive string: 1-, 3- or 7-byte length prefix, then the bytes.
    void WriteString(std::string_view s);
    // 32-bit byte count, then the bytes.
    void WriteCountedString(std::string_view s);
    // Writes out what is buffered; throws on a write error.
    void Flush();

    // ---- loading ----
    uint8_t ReadByte();
    uint16_t ReadUInt16();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32();
    double ReadDouble();
    void ReadRaw(void* data, size_t n);
    // Archive string; UTF-16 strings are converted to UTF-8.
    std::string ReadString();
    // 32-bit byte count and the bytes; keeps at most maxKeep of them.
    std::string ReadCountedString(size_t maxKeep);
    // Skips n bytes; endOfFile when fewer are left.
    void Skip(uint64_t n);
    // Bytes left when known (memory, regular file), else UINT64_MAX.
    uint64_t Remaining() const;
    bool AtEnd();

private:
    CQXArchive(Mode mode) : m_mode(mode) {}
    void FlushBuffer();
    bool Refill();
    uint64_t ReadLength(uint8_t first);
    void ReadInto(std::string& out, uint64_t n, size_t keep);

    Mode m_mode;
    int m_fd = -1;
    std::string* m_outString = nullptr;
    std::vector<uint8_t> m_buffer;   // file buffer, both directions
    const uint8_t* m_cur = nullptr;  // loading: next byte
    const uint8_t* m_end = nullptr;  // loading: end of what is buffered
    uint64_t m_fileRemaining = UINT64_MAX;  // loading from fd: bytes not yet buffered
    bool m_memory = false;
    std::string m_filePath;
};
