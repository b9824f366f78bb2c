#pragma once
// Writes an unencrypted ZIP archive straight to disk, entry by entry: local
// header, data (deflated with zlib, or stored when that is not smaller),
// central directory, and the ZIP64 records when sizes, offsets or the
// entry count need them. The archive goes to a temporary file beside its
// path and is renamed into place by Finish; Discard removes it.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

struct z_stream_s;

class QXZipWriter {
public:
    QXZipWriter();
    ~QXZipWriter();  // an unfinished archive is discarded
    QXZipWriter(const QXZipWriter&) = delete;
    QXZipWriter& operator=(const QXZipWriter&) = delete;

    bool Open(const std::string& path);
    // Compression: -1 zlib's default, 0 stored, 1..9.
    void SetLevel(int level) { m_level = level; }
    // name is stored as given (already normalised); a name given before is
    // skipped. False on a read or write error.
    bool AddFile(const std::string& filePath, const std::string& name);
    bool AddBytes(std::string_view bytes, const std::string& name, std::time_t mtime);
    // Adds files (path, stored name) in this order; small files are read
    // and packed ahead on several threads (QXFileReadAhead). Files
    // missing or not regular are passed over. step(i) follows entry i;
    // false from it stops (the result is then false).
    bool AddFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::function<bool(size_t)>& step);
    bool Finish();
    void Discard();
    std::uint64_t EntryCount() const { return m_count; }
    const std::string& LastError() const { return m_error; }

private:
    struct Deflate;
    struct Packed;
    static bool Pack(z_stream_s& z, int level, const std::string& path, Packed& out);
    bool WritePacked(const Packed& p, const std::string& name);
    bool WriteWhole(std::string_view data, std::uint16_t method, std::uint32_t crc, std::uint64_t size,
                    std::time_t mtime, std::uint32_t mode, const std::string& name);
    // AddFile; a file missing or not regular is passed over when asked.
    bool AddPacked(const std::string& filePath, const std::string& name, bool passOverMissing);
    bool AddFileIfThere(const std::string& filePath, const std::string& name);
    bool AddWhole(std::string_view bytes, const std::string& name, std::time_t mtime, std::uint32_t mode);
    bool AddStreamed(int fd, std::uint64_t size, const std::string& name, std::time_t mtime, std::uint32_t mode);
    void AddCentral(const std::string& name, std::uint16_t flags, std::uint16_t method, std::uint32_t dosTime,
                    std::uint32_t crc, std::uint64_t comp, std::uint64_t size, std::uint64_t offset,
                    std::uint32_t mode);
    bool Write(std::string_view bytes);
    bool Flush();
    bool Fail(const std::string& what);

    int m_fd = -1;
    std::string m_path, m_temp, m_error;
    int m_level = -1;
    std::string m_buffer;      // output not yet written
    std::uint64_t m_offset = 0; // bytes of the archive so far
    std::string m_central;
    std::uint64_t m_count = 0;
    std::unordered_set<std::string> m_names;
    std::unique_ptr<Deflate> m_deflate;
    std::string m_packed;      // reused output of small entries
};
