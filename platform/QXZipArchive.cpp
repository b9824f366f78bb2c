/*
 * Writes and reads ZIP archives. Without a password new entries go to a QXZipWriter; with one they
 * go through libzip, which reads its sources only when Close runs. UseDirectWriter makes the
 * switch, after which m_writer stands for the open archive and m_zip is null. When reading, the
 * sizes an entry states are checked against m_limits first, and ReadBounded then holds the
 * unpacked data to them. Extraction writes temporary files and renames them once complete; a
 * failure leaves its reason in m_error.
 */
#include "platform/QXZipArchive.h"

#include "platform/NoFollowFiles.h"
#include "platform/QXZipWriter.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Matches "C:" and also "c:name", where the drive is followed directly by a relative name. A
// single letter or "1:" does not match.
bool IsDriveLetterPart(std::string_view part) {
    return part.size() >= 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// write may take fewer bytes than offered, so the rest is offered again until nothing is left. On
// false, errno is that of the failed write, and part of the data may already be in the file.
bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Stops at the largest value instead of wrapping: UINT64_MAX - 1 plus 5 gives UINT64_MAX. A
// wrapped sum of stated sizes would look small and pass the limits.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The folder made absolute and normal, without a trailing '/'; "" when it
// cannot be.
std::string RootOf(const std::string& folder) {
    std::error_code ec;
    std::string root = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (ec) return {};
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// One entry of the plan that ExtractAllBelow completes before it writes anything: the index in the
// archive, the absolute target path, and whether the entry is a folder.
struct Planned {
    std::int64_t index;
    std::string target;
    bool folder;
};

// A file target that another entry needs as a folder ("" when none).
std::string FileOverFolder(const std::vector<Planned>& plan) {
    std::unordered_set<std::string> folders;
    for (const Planned& p : plan) {
        if (p.folder) folders.insert(p.target);
        // Walks up through the parents of the target. The walk can stop at a folder already in the
        // set, since its own parents went in with it. With files "/r/a" and "/r/a/b", the second
        // puts "/r/a" into the set, and the loop below then reports the first.
        for (size_t slash = p.target.rfind('/'); slash != std::string::npos && slash > 0;
             slash = p.target.rfind('/', slash - 1))
            if (!folders.insert(p.target.substr(0, slash)).second) break;
    }
    for (const Planned& p : plan)
        if (!p.folder && folders.count(p.target)) return p.target;
    return {};
}

// The process id keeps programs apart and the atomic counter keeps threads and calls apart. The
// name lies in the target's own folder because rename works only within one file system.
std::string TempNameBeside(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return path + ".qxpart" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
}

// libzip calls this during zip_close, and a nonzero result aborts the writing. state points to the
// archive's m_cancel, which may be an empty function: then nothing cancels.
int CancelThunk(zip_t*, void* state) {
    auto* cancel = static_cast<std::function<bool()>*>(state);
    return (*cancel && (*cancel)()) ? 1 : 0;
}


// Files up to this size are compressed here with one reused deflate
// stream and handed to libzip already compressed; setting up its own
// compressor costs far more than a small page takes to compress.
constexpr std::uint64_t kPackInMemory = 8u << 20;

}  // namespace

// One zlib stream that serves file after file. It is set up on first use and only reset
// afterwards, which keeps its buffers; it can therefore compress just one input at a time.
class QXZipArchive::Deflater {
public:
    explicit Deflater(int level) : m_level(level) {}
    ~Deflater() {
        if (m_ready) deflateEnd(&m_z);
    }
    bool Compress(const std::string& in, std::string& out) {
        if (!m_ready) {
            std::memset(&m_z, 0, sizeof m_z);
            // Negative window bits ask for raw deflate data. A ZIP entry carries no zlib header or
            // checksum, so the positive value would give an unreadable entry.
            if (deflateInit2(&m_z, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
            m_ready = true;
        } else if (deflateReset(&m_z) != Z_OK) {
            return false;
        }
        // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can take
        // the whole input and end the stream. Any other result than Z_STREAM_END is a failure. out
        // is cut to the real length afterwards.
        out.resize(deflateBound(&m_z, static_cast<uLong>(in.size())));
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        m_z.next_out = reinterpret_cast<Bytef*>(out.data());
        m_z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&m_z, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(m_z.total_out);
        return true;
    }

private:
    int m_level;
    z_stream m_z;
    bool m_ready = false;
};

namespace {

// A small file as a libzip source that says it is deflated already: the
// file is read and compressed when libzip asks for it, and let go when
// libzip is done with it.
struct PackedFile {
    // Borrowed from the archive, which must keep it alive until libzip has finished with this
    // source.
    QXZipArchive::Deflater* deflater = nullptr;
    std::string path;
    std::time_t mtime = 0;
    bool store = false;
    std::string data;
    std::string raw;
    // ready follows the data and falls back to false in Release, whereas known stays true. So the
    // figures can still be given after the bytes have been freed.
    bool ready = false;   // data holds the entry's bytes
    bool known = false;   // size, CRC and compressed size are known
    std::uint64_t compSize = 0;
    bool stored = false;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    size_t pos = 0;
    zip_error_t error;

    // Does nothing while the data is held, so STAT followed by OPEN reads and compresses the file
    // once. After Release it does the work again. The file is read at this moment, not when it was
    // added, so it must still exist when the archive is closed.
    bool Prepare() {
        if (ready) return true;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        raw.clear();
        char buf[65536];
        for (;;) {
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                ::close(fd);
                return false;
            }
            if (r == 0) break;
            raw.append(buf, static_cast<size_t>(r));
        }
        ::close(fd);
        size = raw.size();
        // The CRC and size stored in a ZIP entry are those of the unpacked data, so both are taken
        // before compression.
        crc = static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
        // Data that does not shrink still goes deflated (in stored blocks):
        // an entry declared as deflated would otherwise be compressed again.
        if (!store && !deflater->Compress(raw, data)) return false;
        stored = store;
        // For a stored entry the bytes read become the data by a swap, without another copy;
        // compSize then equals size.
        if (stored) data.swap(raw);
        raw.clear();
        pos = 0;
        compSize = data.size();
        ready = known = true;
        return true;
    }
    void Release() {
        // Swapping with an empty string gives the memory back, which clear() would not. With many
        // files, only those that libzip has open hold their data.
        std::string().swap(data);
        ready = false;
    }
};

// The protocol libzip speaks with a source: STAT for the figures, OPEN, READ until 0, CLOSE, and
// FREE at the very end. A result of -1 makes libzip fetch the reason through ZIP_SOURCE_ERROR, so
// failures of preparation are put into p->error first.
zip_int64_t PackedFileCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* p = static_cast<PackedFile*>(state);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        // Without a seek command in this list libzip treats the source as readable from front to
        // back only. The -1 ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) return -1;
        // libzip asks again after the data was written: the figures stay.
        if (!p->known && !p->Prepare()) {
            zip_error_set(&p->error, ZIP_ER_READ, errno);
            return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // libzip believes just the fields flagged here. Stating the compression method together
        // with the compressed size and CRC is what lets it take the bytes over as they are.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
        st->size = p->size;
        st->comp_size = p->compSize;
        st->crc = p->crc;
        st->comp_method = p->stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        st->mtime = p->mtime;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (!p->Prepare()) {
            zip_error_set(&p->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        p->pos = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The last piece is cut to what is left, and then n is 0, which libzip takes as the end.
        // For 100 bytes read in pieces of 64, the results are 64, 36 and 0.
        const size_t n = std::min<size_t>(static_cast<size_t>(len), p->data.size() - p->pos);
        std::memcpy(data, p->data.data() + p->pos, n);
        p->pos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        p->Release();
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&p->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&p->error);
        // libzip owns the PackedFile once the source exists, and FREE is the last command it
        // sends. Nothing may touch p after this.
        delete p;
        return 0;
    default:
        zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

QXZipArchive::QXZipArchive() = default;
// An archive that was not closed is dropped here, so new entries added through libzip are not
// written.
QXZipArchive::~QXZipArchive() { Discard(); }

// Turns a name into a relative path with '/' between its parts, or gives "" when it is refused or
// nothing remains. "\a\.\b//c" becomes "a/b/c", while "a/../b", "C:\x" and names with control
// characters give "". It serves writing and extracting alike, and a name it has passed comes out
// unchanged the second time.
std::string QXZipArchive::EntryNameOf(std::string_view name) {
    std::string out;
    size_t i = 0;
    // The bound includes the end of the name, so that the last part is handled too, even when it
    // is empty. After it, i is size + 1 and the loop ends.
    while (i <= name.size()) {
        size_t j = i;
        while (j < name.size() && name[j] != '/' && name[j] != '\\') ++j;
        const std::string_view part = name.substr(i, j - i);
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7f) return {};
        if (part == "..") return {};
        // Tested as long as nothing has been kept, so "./C:/x" is refused as well. Further in, as
        // in "a/c:", such a part is an ordinary name.
        if (out.empty() && IsDriveLetterPart(part)) return {};
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out.append(part);
        }
        i = j + 1;
    }
    return out;
}

// Adds libzip's own text when a handle is open, so it must run before the handle is discarded. It
// returns false so that callers can return its result directly.
bool QXZipArchive::Fail(const std::string& what) {
    m_error = what;
    if (m_zip) {
        const char* detail = zip_strerror(m_zip);
        if (detail && *detail) m_error += ": " + std::string(detail);
    }
    return false;
}

bool QXZipArchive::Create(const std::string& path) {
    Discard();
    int err = 0;
    // libzip writes nothing to the path before zip_close. That is why UseDirectWriter can drop the
    // handle and open the same path itself.
    m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        m_error = "cannot create " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    m_path = path;
    m_writing = true;
    // The address of m_cancel is registered, not its value, so a function set after Create is
    // still used.
    zip_register_cancel_callback_with_state(m_zip, CancelThunk, nullptr, &m_cancel);
    return true;
}

bool QXZipArchive::OpenForReading(const std::string& path) {
    Discard();
    int err = 0;
    // ZIP_CHECKCONS makes libzip compare the directory with the entries' own headers and refuse an
    // archive where they disagree.
    m_zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        m_error = "cannot open " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    m_path = path;
    m_writing = false;
    // The total counts all data unpacked from one opened archive, so each opening starts anew.
    m_readTotal = 0;
    return true;
}

// Switches from libzip to the direct writer, which is possible only while no password is set and
// libzip has no entries. Once made, the switch holds until Close or Discard. If the writer cannot
// open the path, both pointers are null and the archive counts as not open.
bool QXZipArchive::UseDirectWriter() {
    if (m_writer) return true;
    if (!m_password.empty() || !m_zip || zip_get_num_entries(m_zip, 0) != 0) return false;
    zip_discard(m_zip);
    m_zip = nullptr;
    m_writer = std::make_unique<QXZipWriter>();
    m_writer->SetLevel(m_level);
    if (!m_writer->Open(m_path)) {
        m_error = m_writer->LastError();
        m_writer.reset();
        return false;
    }
    return true;
}

bool QXZipArchive::AddFile(const std::string& filePath, std::string_view name) {
    if ((!m_zip && !m_writer) || !m_writing) return Fail("archive not open for writing");
    if (m_password.empty()) {
        // UseDirectWriter leaves its reason in m_error only when opening failed, hence the general
        // text for the other case.
        if (!UseDirectWriter()) return Fail(m_error.empty() ? "cannot write " + m_path : m_error);
        const std::string stored = EntryNameOf(name);
        if (stored.empty()) return Fail("refused entry name: " + std::string(name));
        if (m_cancel && m_cancel()) return Fail("stopped");
        m_writer->SetLevel(m_level);
        return m_writer->AddFile(filePath, stored) || Fail(m_writer->LastError());
    }
    // From here on a password is set and libzip does the writing. Only regular files are accepted;
    // stat follows a symbolic link to its target.
    struct stat st {};
    if (::stat(filePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail("not a file: " + filePath);
    zip_source_t* src = nullptr;
    // Small files get a PackedFile source that compresses on demand, and larger ones are streamed
    // by libzip from the path, so a big file is never held whole in memory.
    if (static_cast<std::uint64_t>(st.st_size) <= kPackInMemory) {
        if (!m_deflater) m_deflater = std::make_unique<Deflater>(m_level <= 0 ? Z_DEFAULT_COMPRESSION : m_level);
        auto* packed = new PackedFile();
        packed->deflater = m_deflater.get();
        packed->path = filePath;
        packed->mtime = st.st_mtime;
        // Level 0 means storing. The flag must agree with the method AddSource sets for the entry,
        // or libzip would convert the data.
        packed->store = m_level == 0;
        zip_error_init(&packed->error);
        src = zip_source_function(m_zip, PackedFileCallback, packed);
        if (!src) {
            // Without a source libzip has not taken the object over, so it is freed here;
            // afterwards this is left to ZIP_SOURCE_FREE.
            zip_error_fini(&packed->error);
            delete packed;
        }
    } else {
        src = zip_source_file(m_zip, filePath.c_str(), 0, -1);
    }
    if (!src) return Fail("cannot read " + filePath);
    return AddSource(src, name, st.st_mtime);
}

// Checks all names before the first file is added, so one refused name leaves the archive as it
// was. The direct writer then gets the whole batch at once; with a password the files are added
// one by one.
bool QXZipArchive::AddFiles(const std::vector<std::pair<std::string, std::string>>& files,
                            const std::function<bool(size_t)>& step) {
    if ((!m_zip && !m_writer) || !m_writing) return Fail("archive not open for writing");
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<size_t> from;
    named.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::string stored = EntryNameOf(files[i].second);
        if (stored.empty()) return Fail("refused entry name: " + files[i].second);
        named.emplace_back(files[i].first, std::move(stored));
        from.push_back(i);
    }
    if (m_password.empty() && UseDirectWriter()) {
        m_writer->SetLevel(m_level);
        return m_writer->AddFiles(named, [&](size_t i) { return !step || step(from[i]); }) ||
               Fail(m_writer->LastError());
    }
    for (size_t i = 0; i < named.size(); ++i) {
        struct stat st {};
        // In this loop a path that is missing or not a regular file is passed over without an
        // error. step is still called for it, so progress reaches the full number of files.
        if (::stat(named[i].first.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !AddFile(named[i].first, named[i].second))
            return false;
        if (step && !step(i)) return Fail("stopped");
    }
    return true;
}

bool QXZipArchive::AddBytes(std::string_view bytes, std::string_view name) {
    if ((!m_zip && !m_writer) || !m_writing) return Fail("archive not open for writing");
    if (m_password.empty()) {
        if (!UseDirectWriter()) return Fail(m_error.empty() ? "cannot write " + m_path : m_error);
        const std::string stored = EntryNameOf(name);
        if (stored.empty()) return Fail("refused entry name: " + std::string(name));
        m_writer->SetLevel(m_level);
        return m_writer->AddBytes(bytes, stored, std::time(nullptr)) || Fail(m_writer->LastError());
    }
    // The archive keeps its own copy until Close.
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    // At least one byte was asked for, because malloc(0) may return null and empty content would
    // then look like a lack of memory.
    if (!copy) return Fail("out of memory");
    std::memcpy(copy, bytes.data(), bytes.size());
    // The final 1 hands the copy to libzip, which frees it with the source. Only when no source
    // was made is it freed here.
    zip_source_t* src = zip_source_buffer(m_zip, copy, bytes.size(), 1);
    if (!src) {
        std::free(copy);
        return Fail("cannot add bytes");
    }
    return AddSource(src, name, std::time(nullptr));
}

// Takes over src in every case: it is freed here when the name is refused or the entry cannot be
// added, and belongs to the archive after a successful zip_file_add. The later failures therefore
// must not free it.
bool QXZipArchive::AddSource(zip_source_t* src, std::string_view name, std::time_t mtime) {
    const std::string stored = EntryNameOf(name);
    if (stored.empty()) {
        zip_source_free(src);
        return Fail("refused entry name: " + std::string(name));
    }
    // With ZIP_FL_OVERWRITE an entry of the same name is replaced instead of making the call fail,
    // so the last one added wins.
    const zip_int64_t idx = zip_file_add(m_zip, stored.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(src);
        return Fail("cannot add " + stored);
    }
    const auto i = static_cast<zip_uint64_t>(idx);
    zip_file_set_mtime(m_zip, i, mtime, 0);
    // Level -1 leaves libzip's default method and level in place; 0 stores, and other values
    // deflate at that level.
    if (m_level != -1 && zip_set_file_compression(m_zip, i, m_level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                  static_cast<zip_uint32_t>(m_level == 0 ? 0 : m_level)) != 0)
        return Fail("cannot set compression of " + stored);
    if (!m_password.empty() && zip_file_set_encryption(m_zip, i, ZIP_EM_AES_256, m_password.c_str()) != 0)
        return Fail("cannot encrypt " + stored);
    return true;
}

// Ends the archive in one of four ways: the direct writer finishes, a reading handle is dropped,
// an archive without entries is written by hand, or libzip writes all its entries. Files added
// through libzip are read in that last case, so they must exist until then.
bool QXZipArchive::Close() {
    if (m_writer) {
        // Cancelling is asked once more before the directory is written. If the writer itself has
        // no error to tell, the stop was the reason.
        const bool ok = (!m_cancel || !m_cancel()) && m_writer->Finish();
        if (!ok) {
            m_error = m_writer->LastError().empty() ? "stopped" : m_writer->LastError();
            m_writer->Discard();
        }
        m_writer.reset();
        return ok;
    }
    if (!m_zip) return Fail("archive not open");
    if (!m_writing) {
        zip_discard(m_zip);
        m_zip = nullptr;
        return true;
    }
    // An archive without entries is still written: libzip would leave no file.
    if (zip_get_num_entries(m_zip, 0) == 0) {
        zip_discard(m_zip);
        m_zip = nullptr;
        static const unsigned char kEmpty[22] = {'P', 'K', 5, 6};
        const std::string temp = TempNameBeside(m_path);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return Fail("cannot write " + m_path);
        bool ok = WriteAll(fd, reinterpret_cast<const char*>(kEmpty), sizeof kEmpty);
        // close comes first in the expression so that it runs even after a failed write. Its own
        // failure counts too, as some file systems report a write error only then.
        ok = (::close(fd) == 0) && ok;
        if (!ok || ::rename(temp.c_str(), m_path.c_str()) != 0) {
            ::unlink(temp.c_str());
            return Fail("cannot write " + m_path);
        }
        return true;
    }
    // After a failed zip_close the handle is still valid and still ours. The error text is taken
    // from it first, and then it is discarded.
    if (zip_close(m_zip) != 0) {
        Fail("cannot write " + m_path);
        zip_discard(m_zip);
        m_zip = nullptr;
        return false;
    }
    m_zip = nullptr;
    return true;
}

void QXZipArchive::Discard() {
    m_writer.reset();
    if (m_zip) zip_discard(m_zip);
    m_zip = nullptr;
}

// Gives 0 while the direct writer is in use, because the count comes from the libzip handle alone.
std::int64_t QXZipArchive::EntryCount() const { return m_zip ? zip_get_num_entries(m_zip, 0) : 0; }

std::string QXZipArchive::EntryName(std::int64_t index) const {
    // ZIP_FL_ENC_RAW returns the name's bytes as stored, without converting their character set. A
    // bad index gives null and so "".
    const char* n = m_zip ? zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW) : nullptr;
    return n ? n : "";
}

bool QXZipArchive::IsEncrypted(std::int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (!m_zip || zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return false;
    // The field means something only when its flag is set in valid. A closed archive or a bad
    // index reads as not encrypted.
    return (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

// The unpacked size as the archive states it, which the data need not bear out; ReadBounded
// compares the two. 0 can also mean that the size is not known.
std::uint64_t QXZipArchive::EntrySize(std::int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (!m_zip || zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return 0;
    return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

std::int64_t QXZipArchive::Find(std::string_view name, bool ignoreCase) const {
    if (!m_zip) return -1;
    // The position of the entry, or -1 when there is none. The string copy supplies the
    // terminating zero that a string_view does not promise.
    return zip_name_locate(m_zip, std::string(name).c_str(), ignoreCase ? ZIP_FL_NOCASE : 0);
}

std::uint64_t QXZipArchive::PackedSize(std::int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (!m_zip || zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return 0;
    return (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
}

// Like Fail, but without libzip's text: these refusals are decided here, and an older libzip
// message would mislead.
bool QXZipArchive::Refuse(std::string what) {
    m_error = std::move(what);
    return false;
}

// Judges an entry by its stated sizes alone, before a byte is unpacked. The smaller of maxBytes
// and the entry limit counts, so UINT64_MAX leaves just the limit. declared is handed back for the
// caller's sums.
bool QXZipArchive::CheckEntry(std::int64_t index, std::uint64_t maxBytes, std::uint64_t& declared) {
    declared = 0;
    if (!m_zip || index < 0 || index >= EntryCount()) return Refuse("no such entry");
    declared = EntrySize(index);
    const std::string name = EntryName(index);
    if (declared > std::min(maxBytes, m_limits.maxEntryBytes))
        return Refuse("entry too large: " + name + " states " + std::to_string(declared) + " bytes");
    const std::uint64_t packed = PackedSize(index);
    if (m_limits.RatioExceeded(declared, packed))
        return Refuse("entry unpacks too far: " + name + " states " + std::to_string(declared) +
                      " bytes from " + std::to_string(packed));
    return true;
}

// Tests a set of files as a whole before the first is written. The total limit includes what was
// read earlier from this archive: with a limit of 100 and 60 already read, another 50 are refused.
// The disk limit and the free space are compared with the new files only.
bool QXZipArchive::CheckRoom(const std::vector<std::int64_t>& indexes, const std::string& folder) {
    std::uint64_t total = 0;
    for (const std::int64_t index : indexes) {
        std::uint64_t declared = 0;
        if (!CheckEntry(index, UINT64_MAX, declared)) return false;
        total = SaturatingAdd(total, declared);
    }
    if (SaturatingAdd(m_readTotal, total) > m_limits.maxTotalBytes)
        return Refuse("the archive unpacks to more than " + std::to_string(m_limits.maxTotalBytes) + " bytes");
    if (m_limits.diskLimit && total > *m_limits.diskLimit)
        return Refuse("the archive unpacks to " + std::to_string(total) + " bytes, more than the disk limit of " +
                      std::to_string(*m_limits.diskLimit) + " bytes");
    const std::optional<std::uint64_t> free = m_limits.FreeBytes(folder);
    // An empty result means that the free space is not known, and the check is then passed over.
    if (free && total > *free)
        return Refuse("not enough free space in " + folder + ": " + std::to_string(total) + " bytes needed, " +
                      std::to_string(*free) + " free");
    return true;
}

// The single way from an entry to its data. sink gets the pieces in order and may stop the reading
// by returning false, in which case it has to set the error itself. Pieces already passed on are
// not taken back on failure, so callers must drop what they collected.
bool QXZipArchive::ReadBounded(std::int64_t index, std::uint64_t maxBytes,
                               const std::function<bool(const char*, size_t)>& sink) {
    std::uint64_t declared = 0;
    if (!CheckEntry(index, maxBytes, declared)) return false;
    if (SaturatingAdd(m_readTotal, declared) > m_limits.maxTotalBytes)
        return Refuse("the archive unpacks to more than " + std::to_string(m_limits.maxTotalBytes) + " bytes");
    const std::string name = EntryName(index);
    zip_file_t* f = m_password.empty()
                        ? zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0)
                        : zip_fopen_index_encrypted(m_zip, static_cast<zip_uint64_t>(index), 0, m_password.c_str());
    if (!f) return Fail("cannot read entry " + name);
    std::string buf(1 << 16, '\0');
    std::uint64_t got = 0;
    bool ok = true;
    for (;;) {
        // One byte past what the entry states shows that it holds more.
        const std::uint64_t want = declared - got < buf.size() ? declared - got + 1 : buf.size();
        const zip_int64_t n = zip_fread(f, buf.data(), want);
        if (n < 0) {
            const char* detail = zip_file_strerror(f);
            ok = Refuse("cannot read entry " + name + (detail ? std::string(": ") + detail : ""));
            break;
        }
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
        if (got > declared) {
            ok = Refuse("entry larger than it states: " + name);
            break;
        }
        if (!sink(buf.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (ok && got < declared) ok = Refuse("entry shorter than it states: " + name);
    // Closing checks the CRC of what was read.
    if (zip_fclose(f) != 0 && ok) ok = Refuse("damaged entry " + name);
    // Failed reads count as well, so repeated attempts at a bad entry also use up the total limit.
    m_readTotal += got;
    return ok;
}

bool QXZipArchive::CopyEntryTo(std::int64_t index, int fd) {
    // fd stays open and remains the caller's. After a failure the file may hold part of the entry.
    return ReadBounded(index, UINT64_MAX, [&](const char* data, size_t n) {
        return WriteAll(fd, data, n) || Refuse("write failed: " + std::string(std::strerror(errno)));
    });
}

bool QXZipArchive::ReadEntry(std::int64_t index, std::string& out, std::uint64_t maxBytes) {
    out.clear();
    const bool ok = ReadBounded(index, maxBytes, [&](const char* data, size_t n) {
        out.append(data, n);
        return true;
    });
    // The data gathered before a failure is thrown away, so out holds the complete entry or
    // nothing.
    if (!ok) out.clear();
    return ok;
}

bool QXZipArchive::ExtractToFile(std::int64_t index, const std::string& path) {
    if (!m_zip || index < 0 || index >= EntryCount()) return Fail("no such entry");
    const size_t slash = path.rfind('/');
    // The folder whose free space counts: "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt"
    // gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!CheckRoom({index}, folder)) return false;
    const std::string temp = TempNameBeside(path);
    // O_EXCL makes the open fail if the name exists, so no other file is overwritten. The target
    // itself is replaced only by the rename, after the entry has been read and checked in full.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Fail("cannot write " + path);
    bool ok = CopyEntryTo(index, fd);
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = Fail("cannot write " + path);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Gives the path below root for an entry, or "" with the error set, so callers just return false.
// The entry's name decides whether it is a folder, and that must be read from the raw name, as
// EntryNameOf drops the final slash.
std::string QXZipArchive::TargetBelow(std::int64_t index, const std::string& root, bool& folder) {
    const std::string raw = EntryName(index);
    const std::string rel = EntryNameOf(raw);
    folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
    if (rel.empty()) {
        Refuse("refused entry name: " + raw);
        return {};
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    // For entries made on Unix the upper 16 bits of the attributes hold the file mode, and its
    // type bits tell a symbolic link. Other systems use those bits differently, so they are not
    // tested.
    if (zip_file_get_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0, &opsys, &attr) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK) {
        Refuse("refused symbolic link: " + raw);
        return {};
    }
    // A root of "/" is left out, so the result is "/a" and not "//a".
    return (root == "/" ? "" : root) + "/" + rel;
}

// Extracts one entry under its own name. The name is checked before any folder is made, and the
// later steps go through NoFollowFiles with root as their base. A folder entry is finished once
// its folders exist.
bool QXZipArchive::ExtractBelow(std::int64_t index, const std::string& folder) {
    if (!m_zip || index < 0 || index >= EntryCount()) return Fail("no such entry");
    const std::string root = RootOf(folder);
    if (root.empty()) return Fail("bad folder " + folder);
    bool isFolder = false;
    const std::string target = TargetBelow(index, root, isFolder);
    if (target.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (isFolder) return NoFollowFiles::MakeFolders(root, target) ? true : Fail("cannot make " + target);
    if (!CheckRoom({index}, root)) return false;
    if (!NoFollowFiles::MakeFileFolders(root, target)) return Fail("cannot make the folders of " + target);
    const std::string temp = TempNameBeside(target);
    const int fd = NoFollowFiles::Open(root, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("cannot write " + target);
    bool ok = CopyEntryTo(index, fd);
    ok = (::close(fd) == 0) && ok;
    if (ok && !NoFollowFiles::Rename(root, temp, target)) ok = Fail("cannot write " + target);
    if (!ok) NoFollowFiles::RemoveFile(root, temp);
    return ok;
}

// Extracts in stages: plan every target, check the plan and the room, write all files under
// temporary names, then rename them. A bad name, a clash or a lack of room is thus found before
// anything is created, and damaged data before any target is replaced.
bool QXZipArchive::ExtractAllBelow(const std::string& folder) {
    if (!m_zip) return Fail("archive not open");
    const std::string root = RootOf(folder);
    if (root.empty()) return Fail("bad folder " + folder);
    std::vector<Planned> plan;
    std::vector<std::int64_t> files;
    for (std::int64_t i = 0; i < EntryCount(); ++i) {
        bool isFolder = false;
        std::string target = TargetBelow(i, root, isFolder);
        if (target.empty()) return false;
        // Folder entries hold no data to write, so only files count towards the room needed.
        if (!isFolder) files.push_back(i);
        plan.push_back({i, std::move(target), isFolder});
    }
    if (const std::string clash = FileOverFolder(plan); !clash.empty())
        return Refuse("entry is both a file and a folder: " + clash);
    if (!CheckRoom(files, root)) return false;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    std::vector<std::pair<std::string, std::string>> staged;
    // A failure removes every file written so far; why == "" keeps the error set.
    auto dropStaged = [&](const std::string& why) {
        if (!why.empty()) m_error = why;
        for (const auto& s : staged) NoFollowFiles::RemoveFile(root, s.first);
        return false;
    };
    for (const Planned& p : plan) {
        if (p.folder) {
            if (!NoFollowFiles::MakeFolders(root, p.target)) return dropStaged("cannot make " + p.target);
            continue;
        }
        if (!NoFollowFiles::MakeFileFolders(root, p.target))
            return dropStaged("cannot make the folders of " + p.target);
        std::string temp = TempNameBeside(p.target);
        const int fd = NoFollowFiles::Open(root, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return dropStaged("cannot write " + p.target);
        // Recorded before the copying starts, so that a copy that fails is removed along with the
        // earlier ones. Two entries with the same target get different temporary names, and the
        // later one wins at the rename.
        staged.emplace_back(std::move(temp), p.target);
        bool ok = CopyEntryTo(p.index, fd);
        ok = (::close(fd) == 0) && ok;
        // The empty text keeps the more exact reason that the copying has set. Folders made up to
        // here stay.
        if (!ok) return dropStaged({});
    }
    bool ok = true;
    // By now every entry has been unpacked. A rename that fails removes its own temporary file and
    // the others still go ahead, so a false result here can leave part of the files in place;
    // m_error names the last one that failed.
    for (const auto& [temp, target] : staged) {
        if (NoFollowFiles::Rename(root, temp, target)) continue;
        NoFollowFiles::RemoveFile(root, temp);
        ok = Refuse("cannot write " + target);
    }
    return ok;
}
