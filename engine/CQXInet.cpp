// CQXInet: session, URL parse, connection, log entries and the transfer
// machinery shared by the fetch, the listings and the one-shot requests.
#include "engine/CQXInet.h"
#include "platform/AsciiCase.h"
#include "engine/CQXInetTransfer.h"

#include "model/UrlForms.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"
#include "platform/SystemProxy.h"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// One flag for the whole process, shared by all clients. It is atomic because SetWorkOffline can
// store it while other threads read it.
std::atomic<bool> g_workOffline{false};

void RegisterInetStrings() {
    static std::once_flag once;
    // Each constructor and Prepare come through here, so call_once makes later calls cheap and
    // keeps two threads from running curl_global_init, which has to come before other libcurl
    // work, at the same time.
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // The ids 55536 to 55544 must stay an unbroken run in this order, because LogError
        // computes them from the codes -1 to -9. The placeholders in a text must match the order
        // of the arguments that the Log methods pass to FormatText.
        RegisterUiStrings({
            {55536, "File not found"},
            {55537, "Can't determine file name"},
            {55538, "Url wasn't downloaded"},
            {55539, "Unknown exception"},
            {55540, "File is being downloaded by another thread"},
            {55541, "Can't save file"},
            {55542, "Path not found"},
            {55543, "The file could not be accessed"},
            {55544, "Can't create directory"},
            {65510, " Error ('%s') - '%s'"},
            {55504, " Error (HTTP code %d) - '%s'"},
            {55478, "Downloading..."},
            {55506, " File '%s' (size %s) exceeds the limit"},
            {55512, "Unchanged"},
            {55518, "Opening..."},
            {65070, " File '%s' (size %s) is too small"},
            {65243, " Warning: the file '%s' may be downloaded incompletely."},
            {65244, "From cache"},
            {65072, "The disk is full !"},
            {65073, " Error writing file '%s'"},
        });
    });
}

// printf-style format of a loaded text with string arguments only ("%s"),
// or one "%d" then "%s"; other characters are copied.
std::string FormatText(const std::string& fmt, std::initializer_list<std::string> args) {
    // An inserted argument is never scanned again, so a URL holding "%20" comes out unchanged. A
    // placeholder left over when the arguments run out is copied literally, and surplus arguments
    // are ignored.
    std::string out;
    auto it = args.begin();
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            char c = fmt[i + 1];
            if (c == '%') { out += '%'; ++i; continue; }
            // "%d" and "%s" are treated alike, since numbers arrive already turned into text.
            if ((c == 's' || c == 'd') && it != args.end()) { out += *it++; ++i; continue; }
        }
        out += fmt[i];
    }
    return out;
}


// The number in the three bytes after the first space of a status line
// (as atoi reads them); 0 without one.
int StatusCode(std::string_view line) {
    // For "HTTP/1.1 404 Not Found" the first space is at 8, the field is the three bytes "404" and
    // the result is 404.
    const size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return 0;
    std::string_view field = TrimmedView(line.substr(sp + 1, 3));
    // std::from_chars refuses a leading plus sign that atoi accepts, so it is dropped when a digit
    // follows.
    if (field.size() > 1 && field[0] == '+' && field[1] >= '0' && field[1] <= '9') field.remove_prefix(1);
    int code = 0;
    std::from_chars(field.data(), field.data() + field.size(), code);
    return code;
}

// libcurl calls this once per header line, and a return value other than n ends the transfer. The
// data is not null-terminated, so it is read only through a view of n bytes.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CQXInet::Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (StartsWithNoCase(line, "http/")) {
        // A status line starts a new answer. After a redirect or an interim answer the lines kept
        // so far belong to the previous one, and a stale length or coding would be applied to the
        // wrong body.
        t->headerLines.clear();
        t->headerLines.reserve(512);
        t->headersDone = false;
        t->coding = QXBodyDecoder::Coding::None;
        t->status = StatusCode(line);
        return n;
    }
    // The blank line closes a header block. After a 1xx status the real answer is still to come,
    // so onHeaders must not run yet.
    if (line.empty()) {
        if (t->status >= 100 && t->status < 200) return n;  // interim answer
        t->headersDone = true;
        if (t->onHeaders && !t->onHeaders(*t)) {
            // Marks the failure that curl is about to report as one that onHeaders asked for, so
            // that it can be told from a network error.
            t->intentionalAbort = true;
            return 0;
        }
        return n;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view value = TrimmedView(line.substr(colon + 1));
        // 16 is the length of "Content-Encoding"; testing the colon's position first spares most
        // lines the comparison.
        if (colon == 16 && EqualsNoCase(line.substr(0, 16), "Content-Encoding"))
            t->coding = QXBodyDecoder::CodingOf(value);
        // Stored as "Name:value" plus a newline with the blanks around the value gone, the form
        // HeaderView searches.
        t->headerLines.append(line.data(), colon + 1);
        t->headerLines.append(value);
        t->headerLines += '\n';
    }
    return n;
}

size_t TakeBody(CQXInet::Transfer* t, const char* data, size_t n);

// Past this, a decoded body may not grow beyond 64 times the bytes that came
// (deflate reaches about a thousand: a small answer could fill the disk).
constexpr std::uint64_t kDecodedFreely = 64u << 20;

constexpr long kReceiveBufferBytes = 256 * 1024;
// A body from this size on is written through a buffer of that size.
constexpr curl_off_t kLargeBodyBytes = 1 << 20;

// Receives the raw body bytes from libcurl. It must return n, the count curl handed over, even
// when decoding produced more or fewer bytes; a smaller value makes curl fail the transfer, and
// the flags set on the way (tooBig, stopped, aborted, writeError) tell the cause.
size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<CQXInet::Transfer*>(user);
    const size_t n = size * count;
    using Sink = CQXInet::Transfer::Sink;
    // An unwanted body is read and dropped up to discardLimit and counts neither as wire nor as
    // received; beyond the limit the transfer is cut on purpose.
    if (t->sink == Sink::Discard) {
        t->discarded += n;
        if (t->discarded > t->discardLimit) { t->intentionalAbort = true; return 0; }
        return n;
    }
    // Counts the bytes as they came, before decoding. The growth limit below is measured against
    // it, so it has to be raised before Feed runs.
    t->wire += n;
    if (!t->decoder) {
        // Decided on arriving data and not at the start, because the coding is known only after
        // the headers. Once a decoder exists, the rest of the body goes through it.
        if (!t->DecodesBodyFor(t->localPath)) return TakeBody(t, data, n);
        t->decoder = std::make_unique<QXBodyDecoder>(t->coding);
    }
    const QXBodyDecoder::Result r = t->decoder->Feed(data, n, [t](const char* p, size_t m) {
        // The limit is the larger of 64 MiB and 64 times the wire bytes. With 100 KB received the
        // floor of 64 MiB holds; with 2 MiB received up to 128 MiB may come out.
        if (t->decoder->Decoded() > std::max(kDecodedFreely, 64 * t->wire)) {
            t->tooBig = true;
            return false;
        }
        return TakeBody(t, p, m) == m;
    });
    // A damaged stream fails the transfer as a cut one does: tried again.
    return r == QXBodyDecoder::Result::Ok ? n : 0;
}

// Takes the body after any decoding, so received and the size limits count decoded bytes. It
// returns n on success and 0 to end the transfer. The stop checks come first, so that nothing is
// stored after a stop was seen.
size_t TakeBody(CQXInet::Transfer* t, const char* data, size_t n) {
    using Sink = CQXInet::Transfer::Sink;
    if (t->workerChecks) {
        if (t->doc->IsStopping() || !t->doc->IsWithinRunLimits(t->received + n)) { t->stopped = true; return 0; }
        if (t->doc->TakeConnectionAbort(t->worker)) { t->aborted = true; return 0; }
    }
    if (t->dialog && t->dialog->IsStopped()) { t->stopped = true; return 0; }
    // A held body that would outgrow copyLimit moves to disk here, which changes sink to File, so
    // this same block then falls into the file branch below. With a limit of 100, 90 bytes held
    // and 20 arriving, SpillHeld writes the 90 and the branch writes the 20; received already
    // includes the 90.
    if (t->sink == Sink::Held && t->copy->size() + n > t->copyLimit && !t->SpillHeld()) return 0;
    if (t->sink == Sink::Memory) {
        // A body kept in memory may reach exactly 64 MiB; the block that would pass it is refused
        // whole.
        if (t->memory->size() + n > (64u << 20)) { t->tooBig = true; return 0; }
        t->memory->append(data, n);
        t->received += n;
    } else if (t->sink == Sink::Held) {
        t->copy->append(data, n);
        t->received += n;
    } else {
        // The local file is opened only when the first body bytes arrive, so a transfer that ends
        // earlier does not touch it here.
        if (!t->file && t->openLocal && !t->openLocal(*t)) return 0;
        if (!t->file) return 0;
        // The buffer has to be set after the file is opened and before the first write to it.
        if (!t->fileBufferChosen) t->ChooseFileBuffer();
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->writeError = true;
            // errno is saved at once, before another call can change it; CloseFile keeps this
            // first error.
            t->writeErrno = errno;
            return 0;
        }
        t->received += n;
        if (t->copy) {
            // The copy beside the file is all or nothing. Once it would pass copyLimit it is
            // emptied and detached, and the file alone goes on growing.
            if (t->copy->size() + n > t->copyLimit) {
                t->copy->clear();
                t->copy = nullptr;
            } else {
                t->copy->append(data, n);
            }
        }
    }
    // Without a Content-Length the size cannot be judged beforehand, so the limits are tested
    // again as the body grows. The general maximum is consulted only when no limit by type was
    // applied.
    if (t->limitUnannounced && !t->HasAnnouncedLength()) {
        bool applied = false;
        if (!t->doc->CheckSizeLimitsByType(t->received, t->localPath, false, applied) ||
            (!applied && !t->doc->IsBelowMaxFileSize(t->received))) {
            t->tooBig = true;
            return 0;
        }
    }
    if (t->pace && t->doc) {
        int block = 0, pause = 0;
        GetSpeedBlock(block, pause, t->doc);
        // Bytes short of a full block are carried over to the next call. At priority 5 a block is
        // 5120 bytes and the pause 110 ms, so 12,000 bytes from a count of zero sleep twice and
        // leave 1760. GetSpeedBlock keeps block at 1024 or more, so the loop ends.
        t->paceBytes += n;
        while (pause > 0 && t->paceBytes >= static_cast<std::uint64_t>(block)) {
            t->paceBytes -= static_cast<std::uint64_t>(block);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    }
    if (t->onProgress) t->onProgress(n);
    return n;
}

// curl calls this even while no data comes in, so a stop also reaches a transfer that is still
// connecting or has stalled, where TakeBody would not run. A nonzero return ends the transfer, and
// the flags are the same ones TakeBody sets.
int XferInfoCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<CQXInet::Transfer*>(user);
    if (t->workerChecks) {
        if (t->doc->IsStopping() || !t->doc->IsWithinRunLimits(t->received)) { t->stopped = true; return 1; }
        if (t->doc->TakeConnectionAbort(t->worker)) { t->aborted = true; return 1; }
    }
    if (t->dialog && t->dialog->IsStopped()) { t->stopped = true; return 1; }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Transfer
// ---------------------------------------------------------------------------
std::string_view CQXInet::Transfer::HeaderView(std::string_view name) const {
    // The last matching line wins when a header is repeated. The result points into headerLines
    // and is valid only until that string changes; an absent header and one with an empty value
    // both give an empty view.
    std::string_view found;
    const std::string_view all(headerLines);
    for (size_t at = 0; at < all.size();) {
        // Each stored line must end in a newline. Without it end would be npos, at would wrap to 0
        // and the loop would start over.
        const size_t end = all.find('\n', at);
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (line.size() > name.size() && line[name.size()] == ':' &&
            EqualsNoCase(line.substr(0, name.size()), name))
            found = line.substr(name.size() + 1);
    }
    return found;
}

bool CQXInet::Transfer::HasAnnouncedLength() const {
    return !HeaderView("Content-Length").empty();
}

CQXInet::Transfer::~Transfer() {
    // The stream still uses the buffer owned by this object, and the file is not closed here.
    // Pending bytes are written out and the stream is taken off the buffer before the members are
    // destroyed.
    if (file && fileBuffer) {
        std::fflush(file);
        std::setvbuf(file, nullptr, _IONBF, 0);
    }
}

bool CQXInet::Transfer::CloseFile() {
    // A held page keeps its claim on the path, because its bytes have not been written to the file
    // yet.
    if (sink != Sink::Held) claim.Release();
    if (!file) return true;
    // fclose writes out what is still buffered, so a full disk may show only here. That is why its
    // result counts as a write error, unless an earlier one is already recorded.
    const bool ok = std::fclose(file) == 0;
    if (!ok && !writeError) { writeError = true; writeErrno = errno; }
    file = nullptr;
    // Only after fclose may the buffer go, since the final flush reads from it.
    fileBuffer.reset();
    fileBufferChosen = false;
    return ok;
}

// Gives the stream a 256 KiB buffer when the announced length is at least 1 MiB. A shorter or
// unknown length (curl reports -1) keeps the default one. The flag is set first, so the question
// is asked once per opened file.
void CQXInet::Transfer::ChooseFileBuffer() {
    fileBufferChosen = true;
    curl_off_t length = -1;
    if (!handle || curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < kLargeBodyBytes)
        return;
    fileBuffer = std::make_unique_for_overwrite<char[]>(kReceiveBufferBytes);
    // When setvbuf refuses, the stream does not use the buffer, so it can be freed at once.
    if (std::setvbuf(file, fileBuffer.get(), _IOFBF, kReceiveBufferBytes) != 0) fileBuffer.reset();
}

bool CQXInet::Transfer::SpillHeld() {
    // A flock lock belongs to one open of the file, so even a lock taken earlier in this process
    // would make the non-blocking lock in OpenLocalFile fail. The claim therefore lets go first.
    claim.UnlockFile();
    openError = OpenLocalFile(saveRoot, localPath, false, file);
    if (openError != 0) return false;
    // From here on the transfer counts as a file transfer, also when the write below fails.
    // TakeBody relies on this change to send the current block to the file.
    sink = Sink::File;
    ChooseFileBuffer();
    if (!copy->empty() && std::fwrite(copy->data(), 1, copy->size(), file) != copy->size()) {
        writeError = true;
        writeErrno = errno;
        return false;
    }
    copy->clear();
    copy = nullptr;
    return true;
}

// Runs one request to its end on a handle that PrepareHandle has set up. The callbacks are set
// each time because curl_easy_reset clears them. This object must stay alive until the call
// returns, as curl holds plain pointers to it.
CURLcode CQXInet::Transfer::Perform(CURL* h, CURLM* multi) {
    handle = h;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, XferInfoCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    // curl leaves out the progress callback by default; without this line XferInfoCallback would
    // never run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (!multi) return curl_easy_perform(h);
    // The easy interface's own loop also waits on a wake-up socket this
    // loop never needs: one poll less per request.
    if (curl_multi_add_handle(multi, h) != CURLM_OK) return CURLE_FAILED_INIT;
    // Stays a failure unless curl delivers a DONE message for this handle, so leaving the loop
    // early cannot look like success.
    CURLcode result = CURLE_FAILED_INIT;
    bool done = false;
    CURLMcode mc = CURLM_OK;
    while (!done) {
        int running = 0;
        mc = curl_multi_perform(multi, &running);
        int left = 0;
        // The messages are read before the test of running, because the request that has just
        // ended already makes running 0 while its result is still in the queue.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || mc != CURLM_OK || running == 0) break;
        // Sleeps until a socket is ready or one second has passed, then lets curl_multi_perform
        // handle its timeouts.
        mc = curl_multi_wait(multi, nullptr, 0, 1000, nullptr);
        if (mc != CURLM_OK) break;
    }
    // Only the easy handle leaves; open connections stay in the multi handle, so the next request
    // through it can use them again.
    curl_multi_remove_handle(multi, h);
    if (!done && mc == CURLM_OUT_OF_MEMORY) return CURLE_OUT_OF_MEMORY;
    return result;
}

// Translates the listed curl codes into the 12000 range. A code not listed passes through as
// curl's own number, including 0 for success; those numbers lie far below 12000, so the two ranges
// do not collide.
int InetErrorFromCurl(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return 12002;
    case CURLE_URL_MALFORMAT: return 12005;
    case CURLE_UNSUPPORTED_PROTOCOL: return 12006;
    case CURLE_COULDNT_RESOLVE_HOST: return 12007;
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    case CURLE_COULDNT_CONNECT: return 12029;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return 12030;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return 12152;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM: return 12175;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED: return 12003;  // the FTP server's refusal
    case CURLE_LOGIN_DENIED: return 12014;
    default: return static_cast<int>(code);
    }
}

int LocalFileErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR: return QX_INET_PATH_NOT_FOUND;
    // ELOOP is also what an open with O_NOFOLLOW reports for a symbolic link, so it is grouped
    // with the refusals and not with the missing paths.
    case ELOOP:
    case EACCES:
    case EPERM:
    case EROFS: return QX_INET_ACCESS_DENIED;
    case ETXTBSY: return QX_INET_SHARING_VIOLATION;
    default: return QX_INET_CANT_SAVE;
    }
}

// Returns 0 with file set, or a QX_INET code with file null. The lock sits on the descriptor that
// the stream takes over, so it lasts until the caller closes the stream.
int OpenLocalFile(const std::string& root, const std::string& path, bool append, std::FILE*& file) {
    file = nullptr;
    // O_TRUNC is left out on purpose: it would empty the file before the lock is tested,
    // destroying what another writer has stored so far.
    int fd = NoFollowFiles::Open(root, path, O_WRONLY | O_CREAT);
    if (fd < 0) return LocalFileErrorFromErrno(errno);
    // Another client of this process writing the same file holds its lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return QX_INET_SHARING_VIOLATION;
    }
    struct stat st {};
    if (!append && ::fstat(fd, &st) == 0 && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return QX_INET_CANT_SAVE;
    }
    if (append) ::lseek(fd, 0, SEEK_END);
    // Unlike fopen, fdopen with "wb" does not truncate; the emptying was done above, under the
    // lock.
    file = ::fdopen(fd, append ? "ab" : "wb");
    if (!file) {
        ::close(fd);
        return QX_INET_CANT_SAVE;
    }
    return 0;
}

// Sets the access time and the modification time to the same whole second.
bool SetFileTime(const std::string& path, std::int64_t t) {
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(t);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

bool SavedFileExists(const std::string& root, const std::string& path, bool* missing) {
    const int fd = NoFollowFiles::Open(root, path, O_RDONLY);
    // Tells a file that is not there from one that could not be opened for another reason, such as
    // missing rights; in both cases the result is false. errno is read before another call can
    // change it.
    if (missing) *missing = fd < 0 && errno == ENOENT;
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

// Returns -1 for a missing path and for anything but a regular file, and then leaves length
// unwritten. length may be null.
std::int64_t GetFileTime(const std::string& path, std::uint64_t* length) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (length) *length = static_cast<std::uint64_t>(st.st_size);
    return static_cast<std::int64_t>(st.st_mtime);
}

// Reads the fields as UTC; -1 stands for an invalid time. 2 January 1970, 00:00:00 becomes tm_year
// 70, tm_mon 0 and tm_mday 2, which timegm turns into 86400.
std::int64_t SystemTimeToUnix(const QXSystemTime& t) {
    if (!IsValidSystemTime(t) || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31)
        return -1;
    struct tm tmv {};
    tmv.tm_year = t.wYear - 1900;
    tmv.tm_mon = t.wMonth - 1;
    tmv.tm_mday = t.wDay;
    tmv.tm_hour = t.wHour;
    tmv.tm_min = t.wMinute;
    tmv.tm_sec = t.wSecond;
    return static_cast<std::int64_t>(::timegm(&tmv));
}

QXSystemTime UnixToSystemTime(std::int64_t t) {
    QXSystemTime st;
    time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    // A negative time, such as the -1 of GetFileTime, gives a default-constructed value instead of
    // a date before 1970.
    if (t < 0 || !::gmtime_r(&tt, &tmv)) return st;
    st.wYear = static_cast<uint16_t>(tmv.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(tmv.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tmv.tm_wday);
    st.wDay = static_cast<uint16_t>(tmv.tm_mday);
    st.wHour = static_cast<uint16_t>(tmv.tm_hour);
    st.wMinute = static_cast<uint16_t>(tmv.tm_min);
    st.wSecond = static_cast<uint16_t>(tmv.tm_sec);
    return st;
}

// ---------------------------------------------------------------------------
// Free helpers
// ---------------------------------------------------------------------------
bool SplitPostMarker(std::string& objectPath, std::string& postData) {
    postData.clear();
    // Cuts the path at the marker. "/a.asp?qxpost.x=1&y=2" leaves "/a.asp" in objectPath and
    // "x=1&y=2" in postData. The login marker is looked for only when the post marker is absent;
    // with neither, objectPath stays as it is and postData is empty.
    size_t pos = objectPath.find("?qxpost.");
    size_t len = 8;
    if (pos == std::string::npos) {
        pos = objectPath.find("?qxlogin.");
        len = 9;
    }
    if (pos == std::string::npos) return false;
    postData = objectPath.substr(pos + len);
    objectPath.resize(pos);
    return true;
}

bool GetSpeedBlock(int& block, int& pauseMs, QXInetDocument* doc) {
    // Without a document the top priority applies, which means no pause. Priority 1 gives blocks
    // of 1024 bytes and (10 - 1) * 20 + 10 = 190 ms after each.
    int s = doc ? doc->GetSpeedPriority() : 10;
    s = std::clamp(s, 1, 10);
    block = s * 1024;
    // Full speed is unpaced; below it the pause per block slows the transfer.
    pauseMs = s >= 10 ? 0 : (10 - s) * 20 + 10;
    return true;
}

bool IsFolderPath(const std::string& path) {
    if (path.empty()) return false;
    if (path.back() == '/') return true;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return true;
    const size_t slash = path.rfind('/');
    // A dot counts as the start of an extension only after the last slash. In "/docs/v1.2/readme"
    // the dot is at 8 and the last slash at 10, so the path is taken for a folder.
    return slash != std::string::npos && dot < slash;
}

bool FileUrlToPath(const std::string& url, std::string& path) {
    if (!StartsWithNoCase(url, "file://")) return false;
    // Backslashes are turned before the escapes are decoded, so a "%5C" stays a backslash in the
    // result. path is written only on success.
    std::string p = url.substr(7);
    for (char& c : p)
        if (c == '\\') c = '/';
    // "file:///x" and "file://localhost/x" name /x; other hosts are not local.
    if (StartsWithNoCase(p, "localhost/")) p.erase(0, 9);
    if (p.empty() || p[0] != '/') return false;
    // Percent escapes.
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size() && std::isxdigit(static_cast<unsigned char>(p[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(p[i + 2]))) {
            out += static_cast<char>(std::stoi(p.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += p[i];
        }
    }
    // A decoded zero byte would end the path early in the C file calls, which would then open a
    // different name.
    if (out.find('\0') != std::string::npos) return false;
    path = out;
    return true;
}

// Always reports a miss and empties cachedPath; the length pointer is not written.
bool FindInIECache(const std::string&, const QXSystemTime*, std::uint64_t, std::uint64_t*,
                   std::string& cachedPath) {
    cachedPath.clear();
    return false;
}

bool AddFileToIECache(const std::string&, const std::string&, bool) { return false; }

// ---------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------
CQXInet::CQXInet() { RegisterInetStrings(); }

void CQXInet::Prepare() { RegisterInetStrings(); }

CQXInet::~CQXInet() {
    // A page still held in memory is dealt with first, while the rest of the object is intact.
    SaveHeldPage(nullptr);
    if (m_headers) curl_slist_free_all(m_headers);
    if (m_plainHeaders) curl_slist_free_all(m_plainHeaders);
    // The handle belongs to CloseSession; a client dropped without it still
    // must not leak the connection.
    if (m_session) curl_easy_cleanup(m_session);
    if (m_multi) curl_multi_cleanup(m_multi);
}

// Collects agent, proxy, login and timeout in members; nothing is sent. The options reach the
// handle only in PrepareHandle. An existing handle is kept, and null is returned when none can be
// created.
CURL* CQXInet::OpenSession(QXInetDocument* doc, bool first) {
    if (first) RaiseConnectionLimits(true);
    std::string agent;
    if (!doc || !doc->GetUserAgent(agent)) agent = "Mozilla/4.0";
    m_agent = agent;
    const QXProgramOptions opt = GetProgramOptions();
    m_proxy.clear();
    m_ftpProxy.clear();
    m_proxyUser.clear();
    m_proxyPassword.clear();
    m_noProxy.clear();
    if (opt.ConnType == 2) {
        const QXSystemProxy sys = GetSystemProxyCached();
        // The mode is 0 for no proxy, 1 for the one in the program options and 2 for the system's.
        // ConnType 2 takes precedence over UseProxy when the address is chosen.
        m_proxyMode = sys.Found() ? 2 : 0;
        if (sys.Found()) {
            m_proxy = sys.httpHost + ":" + std::to_string(sys.httpPort);
            if (!sys.ftpHost.empty())
                m_ftpProxy = sys.ftpHost + ":" + std::to_string(sys.ftpPort);
            m_noProxy = sys.noProxy;
            m_proxyUser = sys.user;
            m_proxyPassword = sys.password;
        }
    } else if (opt.UseProxy) {
        m_proxyMode = 1;
        m_proxy = opt.ProxyAddress + ":" + std::to_string(opt.ProxyPort);
        if (!opt.FtpProxyAddress.empty())
            m_ftpProxy = opt.FtpProxyAddress + ":" + std::to_string(opt.FtpProxyPort);
    } else {
        m_proxyMode = 0;
    }
    // With UseProxy set, a complete login from the options replaces the one taken from the system;
    // half a login is ignored.
    if (opt.UseProxy && !opt.ProxyUserID.empty() && !opt.ProxyPassword.empty()) {
        m_proxyUser = opt.ProxyUserID;
        m_proxyPassword = opt.ProxyPassword;
    }
    if (!m_session) m_session = curl_easy_init();
    if (!m_session) return nullptr;
    // Forces PrepareHandle to set all options again, since agent, proxy or timeout may have
    // changed while the handle stayed the same.
    m_handleUse = HandleUse::Reset;
    if (!m_multi) m_multi = curl_multi_init();
    const int secs = doc ? doc->GetTimeoutSeconds() : 30;
    // At least one second, because curl takes 0 as its default connect timeout and as no low-speed
    // check at all.
    m_timeoutMs = std::max(1, secs) * 1000;
    const char* ca = std::getenv("SSL_CERT_FILE");
    if (!ca || !*ca) ca = curl_version_info(CURLVERSION_NOW)->cainfo;
    m_caBundle = ca ? ca : "";
    return m_session;
}

bool CQXInet::RaiseConnectionLimits(bool raise) {
    // No per-user connection limit to raise here; libcurl has none per
    // server. Remember the values a restore would write.
    if (raise) m_savedMaxConn10 = m_savedMaxConn = 4;
    return true;
}

bool CQXInet::CloseSession(bool restore) {
    if (m_session) {
        curl_easy_cleanup(m_session);
        m_session = nullptr;
    }
    // Both handles are set to null after cleanup so that the destructor does not free them again.
    // Their cached connections go too, so the next session has to connect anew.
    m_handleUse = HandleUse::Reset;
    if (m_multi) {
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }
    m_connected = false;
    if (restore) RaiseConnectionLimits(false);
    return true;
}

bool CQXInet::ParseUrl(const std::string& url) {
    struct Scheme { const char* prefix; int service; std::uint16_t port; };
    static const Scheme schemes[] = {
        {"http://", QX_SERVICE_HTTP, 80},
        {"https://", QX_SERVICE_HTTPS, 443},
        {"ftp://", QX_SERVICE_FTP, 21},
        {"file://", QX_SERVICE_FILE, 0},
    };
    const Scheme* sc = nullptr;
    for (const auto& s : schemes)
        if (StartsWithNoCase(url, s.prefix)) { sc = &s; break; }
    if (!sc) return false;
    const std::string_view rest = std::string_view(url).substr(std::char_traits<char>::length(sc->prefix));
    if (sc->service == QX_SERVICE_FILE) {
        m_serviceType = sc->service;
        m_server.clear();
        m_objectPath.assign(rest);
        m_port = 0;
        return true;
    }
    const size_t end = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view path = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // The last '@' is the divider, so a password that contains one is removed whole. The login in
    // the address is dropped here and not stored.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::uint16_t port = sc->port;
    size_t portAt = std::string_view::npos;
    // The colons inside an IPv6 literal are not port dividers. For "[::1]:81" the bracket closes
    // at 4 and the port starts at 6; the host keeps its brackets, so CurrentUrl can put it back as
    // it is.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            portAt = close + 2;
        }
    } else {
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            portAt = colon + 1;
        }
    }
    // "host:" with nothing after the colon keeps the scheme's default port.
    if (portAt != std::string_view::npos && portAt < authority.size()) {
        const std::string_view ps = authority.substr(portAt);
        // Five digits at most keep p below 100000, so the sum cannot overflow before the range
        // test.
        if (ps.size() > 5) return false;
        int p = 0;
        for (char c : ps) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return false;
        port = static_cast<std::uint16_t>(p);
    }
    if (host.empty()) return false;
    // Spaces and control characters are refused, so a line break cannot get into the host part of
    // a request.
    for (char c : host)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == '\\') return false;
    // The fragment is meant for the client alone and is not sent to a server.
    const size_t hash = path.find('#');
    if (hash != std::string_view::npos) path = path.substr(0, hash);
    m_serviceType = sc->service;
    m_server.assign(host);
    m_port = port;
    if (path.empty() || path[0] == '?') {
        m_objectPath.assign(1, '/');
        m_objectPath.append(path);
    } else {
        m_objectPath.assign(path);
    }
    return true;
}

// Opens no network connection; it settles the login and reports whether a session handle exists.
// ParseUrl must have run before, because LoginAllowed compares the current address.
bool CQXInet::Connect(QXInetDocument* doc, bool http) {
    m_user.clear();
    m_password.clear();
    if (doc) {
        std::string user, password;
        doc->GetLogin(user, password);
        if (!user.empty() && !password.empty()) {
            m_user = user;
            m_password = password;
            if (!LoginAllowed(doc)) {
                m_user.clear();
                m_password.clear();
            }
        }
    }
    m_connected = m_session != nullptr;
    if (m_connected && !http && !m_user.empty()) {
        // For a non-HTTP login, the path up to and including the user name is cut off. With user
        // "bob", "/home/bob/a.txt" becomes "/a.txt".
        const size_t pos = m_objectPath.find(m_user);
        if (pos != std::string::npos) m_objectPath = m_objectPath.substr(pos + m_user.size());
    }
    return m_connected;
}

// The project login goes only to the hosts of the start addresses.
bool CQXInet::LoginAllowed(QXInetDocument* doc) const {
    std::vector<std::string> starts;
    doc->GetStartUrls(starts);
    // doc must not be null here. A document without start addresses gets false, and Connect then
    // clears the login.
    const std::string current = CurrentUrl();
    for (const auto& s : starts)
        if (IsSameOrigin(s, current)) return true;
    return false;
}

bool CQXInet::CloseConnection() {
    // The connection itself stays alive in the handle's cache.
    m_connected = false;
    return true;
}

// Reports only the offline switch; it says nothing about m_connected or a real network link.
bool CQXInet::IsConnected() { return !g_workOffline.load(); }
bool CQXInet::IsWorkOffline() { return g_workOffline.load(); }
bool CQXInet::SetWorkOffline(bool offline) {
    g_workOffline = offline;
    return true;
}

std::string CQXInet::CurrentUrl() const {
    std::string url;
    url.reserve(m_server.size() + m_objectPath.size() + 16);
    // Any service other than HTTPS and FTP is written as http. The port is always included, even
    // when it is the default one.
    url = m_serviceType == QX_SERVICE_HTTPS ? "https://"
          : m_serviceType == QX_SERVICE_FTP ? "ftp://"
                                            : "http://";
    url += m_server;
    url += ':';
    url += std::to_string(m_port);
    static const char hex[] = "0123456789ABCDEF";
    bool query = false;
    size_t run = 0;  // start of the bytes copied as they are
    for (size_t i = 0; i < m_objectPath.size(); ++i) {
        const auto c = static_cast<unsigned char>(m_objectPath[i]);
        if (c == '?') query = true;
        // Before the query a backslash becomes a slash; inside the query it is data and is
        // escaped. The path "/a\b c?d\e" comes out as "/a/b%20c?d%5Ce".
        const bool slash = c == '\\' && !query;
        // The percent sign is not in the list, so escapes already present are not escaped twice.
        // Bytes from 0x7F up are escaped one by one, so C3 A9 becomes "%C3%A9".
        if (!slash && c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '`' &&
            c != '{' && c != '}' && c != '|' && c != '^' && c != '\\')
            continue;
        url.append(m_objectPath, run, i - run);
        run = i + 1;
        if (slash) {
            url += '/';
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    url.append(m_objectPath, run, std::string::npos);
    return url;
}

void CQXInet::PrepareHandle(QXInetDocument*, const std::string& url, bool followRedirects,
                            HandleUse use) {
    CURL* h = m_session;
    // Options stay on the handle between requests of the same use, which saves setting them again;
    // followRedirects therefore takes effect only on a reset. HandleUse::Other always resets.
    // curl_easy_reset keeps live connections.
    const bool reset = use == HandleUse::Other || use != m_handleUse;
    if (reset) {
        curl_easy_reset(h);
        SetSessionOptions(followRedirects);
    }
    m_handleUse = use;
    // curl copies string options, so url may be a temporary.
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    if (!m_user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_password.c_str());
        if (reset) curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
}

void CQXInet::SetSessionOptions(bool followRedirects) {
    CURL* h = m_session;
    // Stops curl from using signals for timeouts, which would be unsound in a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A large file comes in fewer reads and writes than with the 16 KB default.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(h, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeoutMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_timeoutMs / 1000));
    // Below one byte per second for the whole timeout, the transfer ends. No total time limit is
    // set, so a slow file that keeps moving is not cut off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_timeoutMs / 1000));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    // One request at a time on a connection gains nothing from HTTP/2's
    // streams; its framing costs time on every response.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // The authorities come from one file (the system's bundle, or the one
    // SSL_CERT_FILE names), not from a folder as well: curl then keeps the
    // store it builds for the handle's later connections instead of
    // reading the whole bundle again for each one. A curl built with a
    // folder alone keeps it.
    if (!m_caBundle.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, m_caBundle.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    if (followRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        // A redirect may not lead to FTP, although a direct request may.
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (m_proxyMode == 0) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    } else {
        const bool ftp = m_serviceType == QX_SERVICE_FTP;
        // FTP goes through its own proxy when one is set, and otherwise through the general one.
        const std::string& p = ftp && !m_ftpProxy.empty() ? m_ftpProxy : m_proxy;
        curl_easy_setopt(h, CURLOPT_PROXY, p.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, m_noProxy.c_str());
    }
    if (m_proxyMode != 0 && !m_proxyUser.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, m_proxyUser.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, m_proxyPassword.c_str());
    }
    if (m_serviceType == QX_SERVICE_FTP) {
        // Selects active mode: the server connects back to this machine, at the address curl picks
        // by default.
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
        // A file is named by its path from the login folder: no CWD before
        // each command (two round trips each time the folder changes).
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    }
}

namespace {
curl_slist* AppendAgent(curl_slist* list, const std::string& agent) {
    return agent.empty() ? list : curl_slist_append(list, ("User-Agent: " + agent).c_str());
}
} // namespace

curl_slist* CQXInet::PlainRequestHeaders() {
    // The list is built again only when the agent has changed, so ordinary requests share one.
    if (m_plainHeaders && m_plainHeadersAgent == m_agent) return m_plainHeaders;
    // curl sends "Accept: */*" unless the list names another.
    curl_slist_free_all(m_plainHeaders);
    m_plainHeaders = AppendAgent(nullptr, m_agent);
    m_plainHeadersAgent = m_agent;
    return m_plainHeaders;
}

// curl does not copy a header list, so the result stays owned by this object and must not be in
// use by a running request when the next call frees it.
curl_slist* CQXInet::RequestHeaders(std::uint64_t rangeFrom, bool post, const std::string& referer) {
    if (rangeFrom == 0 && !post && referer.empty()) return PlainRequestHeaders();
    curl_slist_free_all(m_headers);
    m_headers = AppendAgent(nullptr, m_agent);
    if (rangeFrom > 0) {
        // An offset of 500 gives "Range: bytes=500-", which asks for everything from byte 500 to
        // the end; 0 means the whole file and adds no header.
        const std::string range = "Range: bytes=" + std::to_string(rangeFrom) + "-";
        m_headers = curl_slist_append(m_headers, range.c_str());
    }
    if (post) {
        m_headers = curl_slist_append(m_headers, "Content-Type: application/x-www-form-urlencoded");
        // A name without a value removes the header, so curl does not wait for an interim answer
        // before sending the form data.
        m_headers = curl_slist_append(m_headers, "Expect:");
    }
    if (!referer.empty()) m_headers = curl_slist_append(m_headers, ("Referer: " + referer).c_str());
    return m_headers;
}

// ---------------------------------------------------------------------------
// Log entries
// ---------------------------------------------------------------------------
void CQXInet::LogError(const std::string& name, int code, QXInetDocument* doc) {
    // The code is recorded even without a document to log to.
    m_errorCode = code;
    std::string text;
    // Code -1 loads text 55536 and -9 loads 55544. Any other code, or a text that cannot be found,
    // is shown as its number.
    if (code <= -1 && code >= -9) LoadUiString(55535 - code, text);
    if (text.empty()) text = std::to_string(code);
    if (doc) doc->WriteLogEntry(FormatText(LoadUiString(65510), {text, name}));
}

void CQXInet::LogHttpError(const std::string& url, int status, QXInetDocument* doc) {
    m_errorCode = status;
    // Status 404 fills the template as " Error (HTTP code 404) - '" followed by the address.
    if (doc) doc->WriteLogEntry(FormatText(LoadUiString(55504), {std::to_string(status), url}));
}

void CQXInet::LogTooBig(const std::string& url, std::uint64_t size, QXInetDocument* doc) {
    // Unlike the two methods above, this one and those after it write only the log line and leave
    // m_errorCode as it was.
    if (doc) doc->WriteLogEntry(FormatText(LoadUiString(55506), {url, doc->FormatByteSize(size, false)}));
}

void CQXInet::LogTooSmall(const std::string& url, std::uint64_t size, QXInetDocument* doc) {
    if (doc) doc->WriteLogEntry(FormatText(LoadUiString(65070), {url, doc->FormatByteSize(size, false)}));
}

void CQXInet::LogIncompleteWarning(const std::string& url, QXInetDocument* doc) {
    if (doc) doc->WriteLogEntry(FormatText(LoadUiString(65243), {url}));
}

void CQXInet::LogWriteError(int stringId, const std::string& path, QXInetDocument* doc) {
    // The caller picks the text, which should hold a single "%s" for the path.
    if (doc) doc->WriteLogEntry(FormatText(LoadUiString(stringId), {path}));
}

void CQXInet::LogDiskFull(int stringId, QXInetDocument* doc) {
    if (doc) doc->WriteLogEntry(LoadUiString(stringId));
}
