#pragma once
// A ZIP archive, one direction per object. New archives without a password
// are written directly by QXZipWriter as the entries are added; with a
// password libzip writes them, every entry AES-256. Reading is on libzip
// and also accepts the legacy PKWARE encryption. Entry names are relative with '/' separators.
// Extraction writes only below its target folder: absolute names, ".."
// parts, drive letters, control characters and symbolic-link entries are
// refused, no symbolic link below the target is followed, and each file is
// written to a temporary name beside it and renamed into place.
// Reading is held to QXExtractLimits: an entry that states more than the
// limits allow, or gives more bytes than it states, is refused, and the
// room an extraction needs is checked before anything is written.
#include "platform/QXExtractLimits.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;
struct zip_source;

class QXZipArchive {
public:
    QXZipArchive();
    ~QXZipArchive();  // an archive still open is abandoned (nothing written)
    QXZipArchive(const QXZipArchive&) = delete;
    QXZipArchive& operator=(const QXZipArchive&) = delete;

    // A new archive at path; an existing file there is replaced on Close only.
    bool Create(const std::string& path);
    bool OpenForReading(const std::string& path);
    bool IsOpen() const { return m_zip != nullptr || m_writer != nullptr; }

    // Empty: none. Set before adding or extracting.
    void SetPassword(std::string password) { m_password = std::move(password); }
    // The bounds of later reads (QXExtractLimits::Defaults at first).
    void SetLimits(QXExtractLimits limits) { m_limits = std::move(limits); }
    const QXExtractLimits& Limits() const { return m_limits; }
    // Compression of later adds: -1 the library's default, 0 stored, 1..9.
    void SetLevel(int level) { m_level = level; }

    // Adds a regular file under name (normalised by EntryNameOf's rules);
    // a name added before keeps its first file. Without a password the
    // entry is written now, else the file is read while Close writes the
    // archive. False when the file is missing, not a regular file, or the
    // name is refused.
    bool AddFile(const std::string& filePath, std::string_view name);
    // Adds files (path, name) in order, passing over missing ones; without
    // a password they are read and packed on several threads. step(i)
    // follows file i; false from it stops (the result is then false).
    bool AddFiles(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::function<bool(size_t)>& step);
    // Adds bytes held in memory.
    bool AddBytes(std::string_view bytes, std::string_view name);
    // Asked between files while Close writes; true stops (Close then fails).
    void SetCancel(std::function<bool()> cancel) { m_cancel = std::move(cancel); }
    // Writes the archive (temporary file, then rename); false on any error.
    bool Close();
    // Closes without writing anything.
    void Discard();

    std::int64_t EntryCount() const;
    std::string EntryName(std::int64_t index) const;
    bool IsEncrypted(std::int64_t index) const;
    // Uncompressed size the archive states for the entry (0 when unknown).
    std::uint64_t EntrySize(std::int64_t index) const;
    // Packed size of the entry (0 when unknown).
    std::uint64_t PackedSize(std::int64_t index) const;
    // Index of the entry with that name, or -1.
    std::int64_t Find(std::string_view name, bool ignoreCase = false) const;
    // Reads the entry into out; false when it is damaged, breaks the limits
    // or holds more than maxBytes (whatever size the archive states).
    bool ReadEntry(std::int64_t index, std::string& out, std::uint64_t maxBytes);
    // Whether the entries fit the limits together and the folder's file
    // system has room for them; false with the reason in LastError.
    bool CheckRoom(const std::vector<std::int64_t>& indexes, const std::string& folder);
    // Writes the entry to the file at path (replaced atomically).
    bool ExtractToFile(std::int64_t index, const std::string& path);
    // Writes the entry to folder + its stored name, made safe first.
    bool ExtractBelow(std::int64_t index, const std::string& folder);
    // Writes every entry below folder, all or nothing: the archive is
    // checked whole first, each file goes to a temporary name, and only
    // when all are complete do they take their places. On failure no file
    // of the archive is left (folders it made may stay).
    bool ExtractAllBelow(const std::string& folder);

    const std::string& LastError() const { return m_error; }

    // The stored form of a name: '\' turned into '/', leading '/' and "./"
    // parts dropped. Empty when the name is refused: a ".." part, a drive
    // letter, a NUL or control character, or nothing left.
    static std::string EntryNameOf(std::string_view name);

    class Deflater;

private:
    bool Fail(const std::string& what);
    // Sets the error as given (no library detail); false.
    bool Refuse(std::string what);
    bool CopyEntryTo(std::int64_t index, int fd);
    // The one way entries are read: chunks of at most what the entry states
    // go to sink, within the limits; false (m_error set) on any fault.
    bool ReadBounded(std::int64_t index, std::uint64_t maxBytes,
                     const std::function<bool(const char*, size_t)>& sink);
    bool CheckEntry(std::int64_t index, std::uint64_t maxBytes, std::uint64_t& declared);
    // Target of an entry below root ("" when refused, m_error set).
    std::string TargetBelow(std::int64_t index, const std::string& root, bool& folder);
    bool AddSource(struct zip_source* src, std::string_view name, std::time_t mtime);
    // The first entry of an archive without a password: the direct writer
    // takes over from libzip.
    bool UseDirectWriter();

    struct zip* m_zip = nullptr;
    std::string m_path;
    std::string m_password;
    int m_level = -1;
    bool m_writing = false;
    std::function<bool()> m_cancel;
    std::string m_error;
    QXExtractLimits m_limits = QXExtractLimits::Defaults();
    // Bytes read from the open archive so far (against maxTotalBytes).
    std::uint64_t m_readTotal = 0;
    std::unique_ptr<Deflater> m_deflater;
    std::unique_ptr<class QXZipWriter> m_writer;
};
