/*
 * Writes a ZIP archive front to back through one buffer into a temporary file, which takes the
 * target's name only when Finish succeeds. Open must come first; an add then emits a local header
 * and the data at once and appends a matching record to m_central, which Finish writes behind the
 * last entry. Files up to 8 MiB are packed in memory, so their header can carry CRC and sizes;
 * larger ones are deflated in chunks and followed by a descriptor. AddFiles packs ahead on reader
 * threads but writes from the calling thread, in list order.
 */
#include "platform/QXZipWriter.h"

#include <zlib.h>

#include "platform/QXFileReadAhead.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
constexpr std::uint32_t kDescriptorSig = 0x08074b50;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kFlagDescriptor = 0x0008;
// A 32-bit field holding this value tells readers to look in the ZIP64 extra, so a real value
// equal to it must go there too; hence the >= tests below.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr size_t kFlushAt = 1u << 20;
// Files up to this size are read and packed whole.
constexpr std::uint64_t kWholeLimit = 8u << 20;

// Little-endian whatever the host's byte order; bits above 16 are dropped. Put32 and Put64 build
// on it, low half first, so kLocalSig comes out as the bytes 50 4b 03 04.
void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, std::uint64_t v) {
    Put32(s, static_cast<std::uint32_t>(v));
    Put32(s, static_cast<std::uint32_t>(v >> 32));
}

// Local time, date in the upper 16 bits and time in the lower, seconds halved. 2024-03-05 10:30:20
// gives year 44, month 3, day 5, hour 10, minute 30 and 10 for the seconds. Earlier years than
// 1980 cannot be expressed.
std::uint32_t DosTime(std::time_t t) {
    struct tm tm {};
    if (!::localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
    return (static_cast<std::uint32_t>(tm.tm_year - 80) << 25) | (static_cast<std::uint32_t>(tm.tm_mon + 1) << 21) |
           (static_cast<std::uint32_t>(tm.tm_mday) << 16) | (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
           (static_cast<std::uint32_t>(tm.tm_min) << 5) | (static_cast<std::uint32_t>(tm.tm_sec) / 2);
}

// Staying in the target's folder keeps the final rename within one file system. The process id and
// the counter keep writers in several processes or threads apart.
std::string TempNameBeside(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return path + ".qxpart" + std::to_string(::getpid()) + "-w" + std::to_string(serial.fetch_add(1));
}

}  // namespace

// Owns one zlib stream; ok records whether there is a state for deflateEnd to free. Users call
// deflateReset before each entry instead of setting the stream up again.
struct QXZipWriter::Deflate {
    explicit Deflate(int level) {
        std::memset(&z, 0, sizeof z);
        // Negative window bits give raw deflate without zlib header or checksum, the form ZIP
        // entries hold.
        ok = deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflate() {
        if (ok) deflateEnd(&z);
    }
    z_stream z;
    bool ok = false;
};

QXZipWriter::QXZipWriter() = default;
QXZipWriter::~QXZipWriter() { Discard(); }

// Keeps the first error, since later failures are usually its consequences; Open clears it.
bool QXZipWriter::Fail(const std::string& what) {
    if (m_error.empty()) m_error = what;
    return false;
}

bool QXZipWriter::Open(const std::string& path) {
    Discard();
    m_error.clear();
    m_path = path;
    m_temp = TempNameBeside(path);
    // O_EXCL makes the open fail if the temporary name already exists, rather than overwrite that
    // file or follow a link.
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd < 0) return Fail("cannot write " + path + ": " + std::strerror(errno));
    m_deflate = std::make_unique<Deflate>(m_level < 0 ? Z_DEFAULT_COMPRESSION : m_level);
    if (!m_deflate->ok) return Fail("cannot set up compression");
    m_buffer.reserve(kFlushAt + 65536);
    return true;
}

// Repeats until the whole buffer is out, because write may take only part of it or be interrupted
// by a signal.
bool QXZipWriter::Flush() {
    const char* p = m_buffer.data();
    size_t n = m_buffer.size();
    while (n > 0) {
        const ssize_t w = ::write(m_fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return Fail("cannot write " + m_path + ": " + std::strerror(errno));
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    m_buffer.clear();
    return true;
}

bool QXZipWriter::Write(std::string_view bytes) {
    // Counts bytes as soon as they are accepted, buffered or not, so m_offset is the position in
    // the finished file and can be recorded as an entry's offset before any flush.
    m_offset += bytes.size();
    if (m_buffer.size() + bytes.size() > kFlushAt) {
        // What is already buffered must go out first to keep the byte order; a piece above 1 MiB
        // is then written at once instead of waiting in the buffer.
        if (!Flush()) return false;
        if (bytes.size() > kFlushAt) {
            m_buffer.assign(bytes.data(), bytes.size());
            return Flush();
        }
    }
    m_buffer.append(bytes.data(), bytes.size());
    return true;
}

void QXZipWriter::AddCentral(const std::string& name, std::uint16_t flags, std::uint16_t method,
                             std::uint32_t dosTime, std::uint32_t crc, std::uint64_t comp, std::uint64_t size,
                             std::uint64_t offset, std::uint32_t mode) {
    std::string extra;
    // The order size, packed size, offset is fixed, and just the overflowing values are present. A
    // 5 GiB entry packed to 1 GiB at offset 0 gets one 8-byte value, making a 12-byte extra with
    // its header, and only its size field reads 0xFFFFFFFF.
    if (size >= kMax32) Put64(extra, size);
    if (comp >= kMax32) Put64(extra, comp);
    if (offset >= kMax32) Put64(extra, offset);
    std::string zip64;
    if (!extra.empty()) {
        Put16(zip64, 0x0001);
        Put16(zip64, static_cast<std::uint32_t>(extra.size()));
        zip64 += extra;
    }
    std::string& c = m_central;
    Put32(c, kCentralSig);
    Put16(c, (3u << 8) | 45);  // made on Unix, ZIP 4.5
    Put16(c, zip64.empty() ? 20 : 45);
    Put16(c, flags);
    Put16(c, method);
    Put32(c, dosTime);
    Put32(c, crc);
    Put32(c, comp >= kMax32 ? kMax32 : static_cast<std::uint32_t>(comp));
    Put32(c, size >= kMax32 ? kMax32 : static_cast<std::uint32_t>(size));
    Put16(c, static_cast<std::uint32_t>(name.size()));
    Put16(c, static_cast<std::uint32_t>(zip64.size()));
    Put16(c, 0);  // comment
    Put16(c, 0);  // disk
    Put16(c, 0);  // internal attributes
    // The Unix file type and permissions belong in the upper half of the external attributes,
    // matching the "made on Unix" mark above.
    Put32(c, (mode & 0xFFFF) << 16);
    Put32(c, offset >= kMax32 ? kMax32 : static_cast<std::uint32_t>(offset));
    c += name;
    c += zip64;
    ++m_count;
}

// Result of Pack. kSkip, the initial state, means the file could not be opened or is not regular;
// kError means reading failed. With kLarge only mtime and mode are filled in, and the data is left
// to AddStreamed.
struct QXZipWriter::Packed {
    enum State { kSkip, kWhole, kLarge, kError } state = kSkip;
    std::string data;  // the entry's bytes as stored
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::time_t mtime = 0;
    std::uint32_t mode = 0;
};

namespace {

// Deflates bytes into out; false when that is not smaller (store them).
bool DeflateWhole(z_stream& z, std::string_view bytes, std::string& out) {
    if (deflateReset(&z) != Z_OK) return false;
    // With room for the worst case, a single Z_FINISH call can complete the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Equal length counts as no gain: 100 bytes that deflate to 100 are stored. The input is
    // untouched then, but out holds leftovers the caller must replace or ignore.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out >= bytes.size()) return false;
    out.resize(z.total_out);
    return true;
}

// The CRC of data, then data deflated in place where that makes it smaller
// (scratch holds the other form); the method: 8 deflated, 0 stored.
int PackInPlace(z_stream& z, int level, std::string& data, std::string& scratch, std::uint32_t& crc) {
    // The CRC covers the original bytes, so it is taken before the swap.
    crc = static_cast<std::uint32_t>(crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    if (level == 0 || data.empty() || !DeflateWhole(z, data, scratch)) return 0;
    data.swap(scratch);
    return 8;
}

}  // namespace

bool QXZipWriter::Pack(z_stream_s& z, int level, const std::string& path, Packed& out) {
    out = Packed();
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the S_ISREG test then turns
    // it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    out.mtime = st.st_mtime;
    // Permission bits only; setuid, setgid and sticky are dropped.
    out.mode = S_IFREG | (st.st_mode & 0777);
    if (static_cast<std::uint64_t>(st.st_size) > kWholeLimit) {
        ::close(fd);
        out.state = Packed::kLarge;
        return true;
    }
    std::string raw(static_cast<size_t>(st.st_size), '\0');
    size_t have = 0;
    bool ok = true;
    while (have < raw.size()) {
        const ssize_t r = ::read(fd, raw.data() + have, raw.size() - have);
        if (r < 0 && errno == EINTR) continue;
        // End of file before st_size means the file shrank meanwhile. That is accepted: the entry
        // gets the bytes actually read, and its size is taken from them.
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        have += static_cast<size_t>(r);
    }
    ::close(fd);
    if (!ok) {
        out.state = Packed::kError;
        return false;
    }
    raw.resize(have);
    out.size = raw.size();
    out.method = static_cast<std::uint16_t>(PackInPlace(z, level, raw, out.data, out.crc));
    // After PackInPlace raw holds the bytes to store, deflated or not, and out.data the scratch;
    // the swap hands them over without a copy.
    out.data.swap(raw);
    out.state = Packed::kWhole;
    return true;
}

bool QXZipWriter::WritePacked(const Packed& p, const std::string& name) {
    return WriteWhole(p.data, p.method, p.crc, p.size, p.mtime, p.mode, name);
}

// Writes an entry whose CRC and sizes are known beforehand, so no descriptor is needed. The offset
// is noted before the header, and the central record is added only once header and data were
// accepted.
bool QXZipWriter::WriteWhole(std::string_view data, std::uint16_t method, std::uint32_t crc, std::uint64_t size,
                             std::time_t mtime, std::uint32_t mode, const std::string& name) {
    const std::uint64_t offset = m_offset;
    const std::uint32_t dosTime = DosTime(mtime);
    std::string h;
    Put32(h, kLocalSig);
    Put16(h, 20);
    Put16(h, kFlagUtf8);
    Put16(h, method);
    Put32(h, dosTime);
    Put32(h, crc);
    Put32(h, static_cast<std::uint32_t>(data.size()));
    Put32(h, static_cast<std::uint32_t>(size));
    Put16(h, static_cast<std::uint32_t>(name.size()));
    Put16(h, 0);
    h += name;
    if (!Write(h) || !Write(data)) return false;
    AddCentral(name, kFlagUtf8, method, dosTime, crc, data.size(), size, offset, mode);
    return true;
}

bool QXZipWriter::AddWhole(std::string_view bytes, const std::string& name, std::time_t mtime, std::uint32_t mode) {
    Packed p;
    p.size = bytes.size();
    p.crc = static_cast<std::uint32_t>(crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    p.mtime = mtime;
    p.mode = mode;
    if (m_level != 0 && !bytes.empty() && DeflateWhole(m_deflate->z, bytes, p.data))
        p.method = 8;
    else
        p.data.assign(bytes.data(), bytes.size());
    return WritePacked(p, name);
}

bool QXZipWriter::AddFiles(const std::vector<std::pair<std::string, std::string>>& files,
                           const std::function<bool(size_t)>& step) {
    if (m_fd < 0) return Fail("archive not open");
    // A copy, so the packing lambdas need not reach into this object.
    const int level = m_level;
    // Each reader packs with a zlib stream of its own.
    QXFileReadAhead ahead(kWholeLimit, [level] {
        // Stream and scratch string live as long as the returned lambda and are reused from one
        // file to the next.
        auto deflater = std::make_shared<Deflate>(level < 0 ? Z_DEFAULT_COMPRESSION : level);
        auto packed = std::make_shared<std::string>();
        return QXFileReadAhead::Transform([deflater, packed, level](QXFileReadAhead::Item& item) {
            if (!deflater->ok) {
                item.state = QXFileReadAhead::Item::kError;
                return;
            }
            item.method = PackInPlace(deflater->z, level, item.data, *packed, item.crc);
        });
    });
    const size_t n = files.size();
    size_t added = 0;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        // Tops up the read-ahead before each Take; added runs ahead of i, and item i is matched
        // with files[i], so results must come back in the order added.
        while (added < n && !ahead.Full()) {
            ahead.Add(files[added].first, added);
            ++added;
        }
        QXFileReadAhead::Item& item = ahead.Take();
        const std::string& name = files[i].second;
        switch (item.state) {
        case QXFileReadAhead::Item::kMissing: break;
        case QXFileReadAhead::Item::kError: ok = Fail("cannot read " + files[i].first); break;
        case QXFileReadAhead::Item::kDeferred: ok = AddFileIfThere(files[i].first, name); break;
        case QXFileReadAhead::Item::kRead:
            // A repeated name has been read and packed by now, but is not written.
            if (m_names.insert(name).second)
                ok = WriteWhole(item.data, static_cast<std::uint16_t>(item.method), item.crc, item.size, item.mtime,
                                S_IFREG | (item.mode & 0777), name);
            break;
        }
        // Called for passed-over and repeated files as well, so i reaches every file unless an
        // error or a stop ends the loop.
        if (ok && step && !step(i)) ok = Fail("stopped");
    }
    return ok;
}

// A large file: deflated as it is read, sizes and CRC in a data descriptor.
bool QXZipWriter::AddStreamed(int fd, std::uint64_t size, const std::string& name, std::time_t mtime,
                              std::uint32_t mode) {
    const std::uint64_t offset = m_offset;
    const std::uint32_t dosTime = DosTime(mtime);
    // Room for deflate's worst case decides on ZIP64 before the data.
    const bool zip64 = size + size / 100 + 65536 >= kMax32;
    const std::uint16_t method = m_level == 0 ? 0 : 8;
    const std::uint16_t flags = kFlagUtf8 | kFlagDescriptor;
    std::string h;
    Put32(h, kLocalSig);
    // Version 4.5 is needed for ZIP64. A size of 4,200,000,000 reserves up to 4,242,065,536 and
    // stays 32-bit; 4,260,000,000 reserves 4,302,665,536 and switches.
    Put16(h, zip64 ? 45 : 20);
    Put16(h, flags);
    Put16(h, method);
    Put32(h, dosTime);
    Put32(h, 0);
    Put32(h, zip64 ? kMax32 : 0);
    Put32(h, zip64 ? kMax32 : 0);
    Put16(h, static_cast<std::uint32_t>(name.size()));
    // The extra is a 2-byte id, a 2-byte length and two 8-byte sizes, zero here because the
    // descriptor brings the real ones.
    Put16(h, zip64 ? 20 : 0);
    h += name;
    if (zip64) {
        Put16(h, 0x0001);
        Put16(h, 16);
        Put64(h, 0);
        Put64(h, 0);
    }
    if (!Write(h)) return false;
    z_stream& z = m_deflate->z;
    if (method == 8 && deflateReset(&z) != Z_OK) return Fail("compression failed");
    std::string in(256 * 1024, '\0');
    std::string out(in.size() + 1024, '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t read = 0, comp = 0;
    bool end = false;
    while (!end) {
        ssize_t r = ::read(fd, in.data(), in.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Fail("cannot read " + name);
        // The empty read at end of file still passes through deflate once, with Z_FINISH, to push
        // out what zlib holds back.
        end = r == 0;
        read += static_cast<std::uint64_t>(r);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<size_t>(r));
        if (method == 0) {
            comp += static_cast<std::uint64_t>(r);
            if (!Write(std::string_view(in.data(), static_cast<size_t>(r)))) return false;
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(r);
        int rc = Z_OK;
        // A full output buffer may mean more is pending, so deflate is called again; at the end it
        // runs until Z_STREAM_END. Z_BUF_ERROR is harmless here: it just means there was nothing
        // left to do.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) return Fail("compression failed");
            const size_t n = out.size() - z.avail_out;
            comp += n;
            if (!Write(std::string_view(out.data(), n))) return false;
        } while (z.avail_out == 0 || (end && rc != Z_STREAM_END));
    }
    // The header already committed to 4-byte sizes in the descriptor, so a file that outgrew them
    // cannot be finished correctly.
    if (!zip64 && (comp >= kMax32 || read >= kMax32)) return Fail("file grew while packed: " + name);
    std::string d;
    Put32(d, kDescriptorSig);
    Put32(d, static_cast<std::uint32_t>(crc));
    if (zip64) {
        Put64(d, comp);
        Put64(d, read);
    } else {
        Put32(d, static_cast<std::uint32_t>(comp));
        Put32(d, static_cast<std::uint32_t>(read));
    }
    if (!Write(d)) return false;
    AddCentral(name, flags, method, dosTime, static_cast<std::uint32_t>(crc), comp, read, offset, mode);
    return true;
}

bool QXZipWriter::AddFile(const std::string& filePath, const std::string& name) {
    return AddPacked(filePath, name, false);
}

bool QXZipWriter::AddFileIfThere(const std::string& filePath, const std::string& name) {
    return AddPacked(filePath, name, true);
}

bool QXZipWriter::AddPacked(const std::string& filePath, const std::string& name, bool passOverMissing) {
    if (m_fd < 0) return Fail("archive not open");
    if (m_names.count(name)) return true;
    Packed p;
    if (!Pack(m_deflate->z, m_level, filePath, p)) {
        if (passOverMissing && p.state == Packed::kSkip) return true;
        return Fail("cannot read " + filePath);
    }
    // Taken only after Pack succeeded, so a missing file leaves its name free for a later add.
    m_names.insert(name);
    if (p.state == Packed::kWhole) return WritePacked(p, name);
    const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return Fail("cannot read " + filePath);
    }
    // Size and time come from this second open, as the file may have changed since Pack looked at
    // it.
    const bool ok = AddStreamed(fd, static_cast<std::uint64_t>(st.st_size), name, st.st_mtime, p.mode);
    ::close(fd);
    return ok;
}

bool QXZipWriter::AddBytes(std::string_view bytes, const std::string& name, std::time_t mtime) {
    if (m_fd < 0) return Fail("archive not open");
    if (!m_names.insert(name).second) return true;
    return AddWhole(bytes, name, mtime, S_IFREG | 0644);
}

bool QXZipWriter::Finish() {
    if (m_fd < 0) return Fail("archive not open");
    const std::uint64_t cdOffset = m_offset;
    const std::uint64_t cdSize = m_central.size();
    if (!Write(m_central)) {
        Discard();
        return false;
    }
    std::string e;
    // 0xFFFF is itself the overflow mark for the count, so 65,534 entries still fit the plain
    // record and 65,535 need ZIP64.
    const bool zip64 = m_count >= 0xFFFF || cdOffset >= kMax32 || cdSize >= kMax32;
    if (zip64) {
        const std::uint64_t end64 = m_offset;
        Put32(e, kEnd64Sig);
        // Length of the record after this field: 2+2+4+4 bytes and four 8-byte values.
        Put64(e, 44);
        Put16(e, (3u << 8) | 45);
        Put16(e, 45);
        Put32(e, 0);
        Put32(e, 0);
        Put64(e, m_count);
        Put64(e, m_count);
        Put64(e, cdSize);
        Put64(e, cdOffset);
        Put32(e, kLocator64Sig);
        Put32(e, 0);
        // The locator points at the ZIP64 end record, which starts where the central directory
        // ended.
        Put64(e, end64);
        Put32(e, 1);
    }
    Put32(e, kEndSig);
    Put16(e, 0);
    Put16(e, 0);
    Put16(e, zip64 ? 0xFFFF : static_cast<std::uint32_t>(m_count));
    Put16(e, zip64 ? 0xFFFF : static_cast<std::uint32_t>(m_count));
    Put32(e, cdSize >= kMax32 ? kMax32 : static_cast<std::uint32_t>(cdSize));
    Put32(e, cdOffset >= kMax32 ? kMax32 : static_cast<std::uint32_t>(cdOffset));
    Put16(e, 0);
    bool ok = Write(e) && Flush();
    // close runs even after a failed write, and its own failure counts, since write errors can
    // surface there. Only then may the rename replace the old file.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok || ::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(m_temp.c_str());
        return Fail("cannot write " + m_path);
    }
    m_temp.clear();
    return true;
}

// May be called at any time and repeatedly. The file is unlinked only while the descriptor is
// open, so a finished archive is left alone; m_error stays readable.
void QXZipWriter::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temp.c_str());
    }
    m_temp.clear();
    m_buffer.clear();
    m_central.clear();
    m_names.clear();
    m_offset = 0;
    m_count = 0;
}
