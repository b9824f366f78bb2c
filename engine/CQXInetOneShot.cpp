// FTP folder listings, local file copies and the one-shot requests (single
// file with progress, page text, page to a temporary file, type probe,
// multipart upload).
#include "model/BrowserIdentity.h"
#include "platform/AsciiCase.h"
#include "engine/CQXInet.h"
#include "engine/CQXInetTransfer.h"

#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

// A listed entry's own name as a relative link: every byte that could make
// it a scheme, a host, another folder, a query or a fragment is encoded.
std::string FtpEntryHref(const std::string& name, bool folder) {
    // Builds the link byte by byte. Bytes above 0x7F pass unchanged, so UTF-8 names stay readable,
    // while spaces and control bytes are encoded. For example "a b#1" becomes "a%20b%231".
    static const char hex[] = "0123456789ABCDEF";
    static constexpr std::string_view kEncoded = ":/\\?#%\"";
    std::string href;
    for (char ch : name) {
        // The unsigned value keeps bytes from 0x80 up out of the control range and makes the hex
        // indexes below valid; a signed char could be negative there.
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x20 && c != 0x7F && kEncoded.find(ch) == std::string_view::npos) {
            href += ch;
        } else {
            href += '%';
            href += hex[c >> 4];
            href += hex[c & 15];
        }
    }
    // Added after the loop because a slash inside the name would come out as %2F.
    if (folder) href += '/';
    return href;
}

}  // namespace

// Lists the folder through libcurl's wildcard matching: the callback collects the entries and
// skips their download, then the names are written to localPath as an HTML page of links. On
// failure, error holds the mapped libcurl code, or 0 when the listing arrived but could not be
// saved.
bool CQXInet::WriteFtpListing(const std::string& folderUrl, const std::string& localPath,
                              QXInetDocument* doc, int& contentGroup, int* pageKind, int& error) {
    struct Entry { std::string name; bool folder; };
    struct Listing { std::vector<Entry> entries; };
    Listing listing;
    std::string url = folderUrl;
    if (url.empty() || url.back() != '/') url += '/';
    url += '*';
    PrepareHandle(doc, url, false);
    CURL* h = m_session;
    curl_easy_setopt(h, CURLOPT_WILDCARDMATCH, 1L);
    // libcurl keeps this bare pointer, so listing must live until Perform returns.
    curl_easy_setopt(h, CURLOPT_CHUNK_DATA, &listing);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. For the same reason the lambda captures nothing and gets the listing
    // through its data argument.
    curl_easy_setopt(h, CURLOPT_CHUNK_BGN_FUNCTION,
                     +[](const void* info, void* data, int) -> long {
                         const auto* fi = static_cast<const curl_fileinfo*>(info);
                         auto* l = static_cast<Listing*>(data);
                         const std::string name = fi->filename ? fi->filename : "";
                         if (!name.empty() && name != "." && name != "..")
                             l->entries.push_back({name, fi->filetype == CURLFILETYPE_DIRECTORY});
                         // Skipping tells libcurl not to fetch the matched entry, so one request
                         // yields names without any file bodies.
                         return CURL_CHUNK_BGN_FUNC_SKIP;
                     });
    Transfer t;
    t.self = this;
    t.doc = doc;
    t.workerChecks = true;
    const CURLcode rc = t.Perform(h, m_multi);
    if (rc != CURLE_OK || listing.entries.empty()) {
        // A folder that matches nothing is answered as a missing file.
        error = InetErrorFromCurl(rc != CURLE_OK ? rc : CURLE_REMOTE_FILE_NOT_FOUND);
        return false;
    }
    std::string page = "<html>\r\n";
    for (const auto& e : listing.entries) {
        std::string name = e.name;
        // Some folder names may already end in a slash. Removing it keeps "sub/" from becoming
        // "sub%2F/" in the link and "sub//" in the text. Calling back() is valid because the
        // callback drops empty names.
        if (e.folder && name.back() == '/') name.pop_back();
        if (name.empty()) continue;
        const std::string text = EscapeHtml(e.folder ? name + "/" : name);
        // The link is encoded twice for two readers: first as a URL, then as an HTML attribute,
        // since characters such as "&" pass FtpEntryHref unchanged.
        page += "<a href=\"" + EscapeHtml(FtpEntryHref(name, e.folder)) + "\">" + text + "</a><br>\r\n";
    }
    page += "</html>";
    // A listing that cannot be saved is an error of its own (logged here,
    // error 0), not a page counted as copied.
    error = 0;
    const bool folderMade = doc->EnsureFileFolder(localPath);
    std::FILE* f = nullptr;
    // No open is tried when the folder could not be made; openError then stays 0 and the folder
    // flag alone reports the failure.
    const int openError = folderMade ? OpenLocalFile(doc->GetSaveFolder(), localPath, false, f) : 0;
    if (LogLocalFileFailure(*this, !folderMade, openError, localPath, doc)) return false;
    const bool written = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes the buffer, so a full disk may show up only here.
    if (std::fclose(f) != 0 || !written) {
        LogWriteError(65073, localPath, doc);
        return false;
    }
    m_size = page.size();
    contentGroup = 1;
    if (pageKind) *pageKind = 0;
    return true;
}

// Copies a file: URL to localPath in blocks, then gives the copy the source's time and sets m_size
// and the type group. A stop or a connection abort ends it quietly with false, while a write
// failure is also logged; both remove the partial copy.
bool CQXInet::CopyLocalFile(const std::string& url, const std::string& localPath, int worker,
                            QXInetDocument* doc, int& contentGroup, int* pageKind) {
    std::string path;
    if (!FileUrlToPath(url, path)) {
        LogError(url, QX_INET_NO_FILE_NAME, doc);
        return false;
    }
    // Source and target are the same file, so opening the target for writing would damage the
    // source. Existence is enough here, and m_size, contentGroup and pageKind keep the values they
    // had.
    if (path == localPath) {
        if (!FileExists(path)) {
            LogError(path, QX_INET_FILE_NOT_FOUND, doc);
            return false;
        }
        return true;
    }
    // The source is opened before the target, so a missing source leaves an existing target
    // untouched.
    std::FILE* src = std::fopen(path.c_str(), "rb");
    if (!src) {
        LogError(path, QX_INET_FILE_NOT_FOUND, doc);
        return false;
    }
    std::FILE* dst = nullptr;
    if (!doc->EnsureFileFolder(localPath) || OpenLocalFile(doc->GetSaveFolder(), localPath, false, dst) != 0) {
        std::fclose(src);
        LogError(localPath, QX_INET_FILE_NOT_FOUND, doc);
        return false;
    }
    char buf[10240];
    bool ended = false, failed = false;
    for (;;) {
        // Checked before each block, so a stop takes effect after at most 10240 more bytes.
        if (doc->IsStopping() || doc->TakeConnectionAbort(worker)) { ended = true; break; }
        const size_t n = std::fread(buf, 1, sizeof buf, src);
        if (n == 0) break;
        if (std::fwrite(buf, 1, n, dst) != n) { failed = true; break; }
    }
    // Closing flushes what is still buffered, so a failure here means an incomplete copy even if
    // each fwrite succeeded.
    if (std::fclose(dst) != 0) failed = true;
    if (ended || failed) {
        std::fclose(src);
        NoFollowFiles::RemoveFile(doc->GetSaveFolder(), localPath);
        if (failed) LogWriteError(65073, localPath, doc);
        return false;
    }
    struct stat st {};
    // The time is set after the target is closed, because a later flush would replace it with the
    // current time. The source's modification time serves as both access and modification time.
    if (::stat(path.c_str(), &st) == 0) {
        const struct timespec times[2] = {st.st_mtim, st.st_mtim};
        ::utimensat(AT_FDCWD, localPath.c_str(), times, 0);
    }
    m_size = GetFileLengthByName(localPath);
    std::fclose(src);
    contentGroup = GetUrlTypeGroup(url);
    // The URL decides the group first; the built-in table is asked about the path when the URL
    // gives 0.
    if (contentGroup == 0) contentGroup = GetBuiltinTypeGroup(path);
    if (pageKind) *pageKind = 0;
    return true;
}

// GET of the current client's URL with the one-shot rules: libcurl follows
// redirects (http and https only) unless the Redirect option is off.
bool CQXInet::OneShotGet(const std::string& url, QXInetDocument* doc, Transfer& t) {
    if (!ParseUrl(url)) return false;
    // Other schemes, FTP among them, are refused before any connection is made.
    if (m_serviceType != QX_SERVICE_HTTP && m_serviceType != QX_SERVICE_HTTPS) return false;
    if (!Connect(doc, true)) return false;
    m_lastRequestHeaders = "Accept: */*\r\n";
    PrepareHandle(doc, CurrentUrl(), GetOptRedirect());
    curl_easy_setopt(m_session, CURLOPT_HTTPHEADER, PlainRequestHeaders());
    t.self = this;
    t.doc = doc;
    const CURLcode rc = t.Perform(m_session, m_multi);
    // Without a complete header block there is no status to report, so m_httpStatus keeps its
    // earlier value.
    if (t.headersDone) m_httpStatus = t.status;
    // A handler that returns false makes libcurl report an error although the end was intended, so
    // such an end counts as success. True therefore does not mean status 200: a 404 with a
    // complete answer also gives true, and callers test the status themselves.
    return t.headersDone && (rc == CURLE_OK || t.intentionalAbort || t.stopped);
}

// Sends a normal GET and ends it from the header handler, which classifies Content-Type or,
// without one, Content-Disposition. The result is the type group, such as 2 for "image/png", or 0
// when the request fails or the type is unknown.
int CQXInet::ProbeContentType(const std::string& url, QXInetDocument* doc, int* pageKind) {
    if (!OpenSession(doc, false)) return 0;
    Transfer t;
    int group = 0;
    t.onHeaders = [&](Transfer& tr) {
        // With redirects followed, this answer is just a step on the way, so the transfer goes on
        // to the next header block. With the option off, the redirect answer itself is classified.
        if (tr.status >= 300 && tr.status < 400 && GetOptRedirect()) return true;
        std::string ext;
        const std::string type = tr.Header("Content-Type");
        const std::string disp = tr.Header("Content-Disposition");
        if (!type.empty()) group = ClassifyContentType(type, ext, doc, pageKind);
        else if (!disp.empty()) group = ClassifyDisposition(disp, ext, doc);
        return false;  // the body is never read
    };
    if (!OneShotGet(url, doc, t)) group = 0;
    CloseConnection();
    CloseSession(false);
    return group;
}

bool CQXInet::DownloadFileWithProgress(const std::string& url, QXInetDocument* doc,
                                       const std::string& localPath, QXProgressSink* dialog) {
    // The single-file download speaks as identity 10; the project's setting
    // is left as it is (workers may be reading it).
    if (!OpenSession(doc, false)) return false;
    // The agent must be in m_agent before OneShotGet prepares the handle.
    BuildUserAgent(QX_BROWSER_ID_CHROME, doc ? doc->GetBrowserVersion() : 7000, std::string(),
                   m_agent);
    // Removed before the request, so a failed download cannot leave an older file looking like the
    // new one.
    std::remove(localPath.c_str());
    Transfer t;
    t.dialog = dialog;
    bool created = false, ok = false;
    t.onHeaders = [&](Transfer& tr) {
        if (tr.status >= 300 && tr.status < 400 && GetOptRedirect()) return true;
        if (tr.status != 200) return false;
        if (doc) doc->EnsureFileFolder(localPath);
        // A missing Content-Length reads as 0, and the progress handler then reports 0 percent
        // instead of dividing by zero.
        m_size = std::strtoull(tr.Header("Content-Length").c_str(), nullptr, 10);
        if (dialog) dialog->SetRange(0, 100);
        if (OpenLocalFile(doc ? doc->GetSaveFolder() : std::string(), localPath, false, tr.file) != 0) return false;
        created = true;
        tr.localPath = localPath;
        tr.sink = Transfer::Sink::File;
        tr.onProgress = [&](size_t) {
            if (!dialog) return;
            // For example 512000 of 2048000 bytes gives 25. The floating-point factor keeps the
            // multiplication from overflowing.
            const int pct = m_size ? static_cast<int>(tr.received * 100.0 / m_size) : 0;
            dialog->Step(pct);
        };
        return true;
    };
    // The created flag is needed because a failed open ends the transfer by intent, which
    // OneShotGet reports as success with status 200.
    if (OneShotGet(url, doc, t) && t.status == 200 && created) ok = true;
    t.CloseFile();
    // The file is closed first, and the flag limits the removal to a file this call opened.
    if (created && t.stopped) std::remove(localPath.c_str());
    if (dialog) {
        dialog->Step(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dialog->Close();
    }
    CloseConnection();
    CloseSession(false);
    return ok;
}

bool CQXInet::GetUrlText(const std::string& url, QXInetDocument* doc, std::string& text) {
    if (!OpenSession(doc, false)) return false;
    // A failed request leaves the caller with empty text, not with the result of an earlier call.
    text.clear();
    Transfer t;
    std::string body;
    t.pace = true;
    t.onHeaders = [&](Transfer& tr) {
        if (tr.status >= 300 && tr.status < 400 && GetOptRedirect()) return true;
        if (tr.status != 200) return false;
        // The sink stays at its default, Discard, until a 200 arrives, so the body of a redirect
        // answer does not get into the text.
        tr.sink = Transfer::Sink::Memory;
        tr.memory = &body;
        return true;
    };
    const bool ok = OneShotGet(url, doc, t) && t.status == 200 && !t.tooBig;
    if (ok) {
        // Each block counts up to its first zero byte; one zero ends the text.
        text = body.substr(0, body.find('\0'));
    }
    CloseConnection();
    CloseSession(false);
    return ok;
}

// Downloads into a new temporary file whose name is returned in path. A stopped transfer counts as
// failed here, and bytes holds what was received even then.
bool CQXInet::DownloadToFile(const std::string& url, QXInetDocument* doc, std::string& path,
                             std::uint64_t& bytes) {
    if (!OpenSession(doc, false)) return false;
    bool ok = false;
    bytes = 0;
    if (MakeTempFileName(path)) {
        Transfer t;
        t.pace = true;
        t.onHeaders = [&](Transfer& tr) {
            if (tr.status >= 300 && tr.status < 400 && GetOptRedirect()) return true;
            if (tr.status != 200) return false;
            if (doc) doc->EnsureFileFolder(path);
            if (OpenLocalFile(std::string(), path, false, tr.file) != 0) return false;
            tr.sink = Transfer::Sink::File;
            return true;
        };
        const bool got = OneShotGet(url, doc, t);
        // Closing comes before the checks below because it can still report a write error, which
        // turns a finished download into a failure and removes the file.
        const bool closed = t.CloseFile();
        ok = got && t.status == 200 && !t.stopped;
        bytes = t.received;
        if (!closed || (!ok && t.received > 0)) {
            std::remove(path.c_str());
            ok = ok && closed;
        }
    }
    CloseConnection();
    CloseSession(false);
    return ok;
}

// Chooses by the lower-cased text after the last dot, so "photo.JPG" gives "image/jpeg". Names
// without an extension and unknown extensions give "text/html".
std::string CQXInet::GetMimeTypeForFile(QXInetDocument*, const std::string& filePath) {
    const size_t dot = filePath.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : ToLowerAscii(filePath.substr(dot + 1));
    if (ext.empty()) return "text/html";
    if (IsHtmlExtension(ext)) return "text/html";
    if (IsImageExtension(ext)) {
        if (ext == "png") return "image/png";
        if (ext == "gif") return "image/gif";
        if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
        return "image/";
    }
    if (IsDocumentExtension(ext)) {
        if (ext == "pdf") return "application/pdf";
        if (ext == "doc") return "application/msword";
        return "application/";
    }
    if (ext == "zip") return "application/x-zip-compressed";
    return "text/html";
}

// Lays out one form part as head, file bytes and closing boundary in a single buffer, and returns
// its length for Content-Length. With a 150-byte head, a 1000-byte file and a 40-byte tail the
// length is 1190 and the tail starts at 1150.
size_t CQXInet::BuildMultipartBody(QXInetDocument* doc, std::vector<char>& body,
                                   const std::string& boundary, const std::string& fieldName,
                                   const std::string& filePath, const std::string& fileName) {
    const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                             fieldName + "\"; filename=\"" + fileName +
                             "\"\r\nContent-Type: " + GetMimeTypeForFile(doc, filePath) +
                             "\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    std::FILE* f = std::fopen(filePath.c_str(), "rb");
    const std::uint64_t fileLen = f ? GetStreamLength(f) : 0;
    const size_t length = head.size() + tail.size() + static_cast<size_t>(fileLen);
    body.assign(length, 0);
    std::copy(head.begin(), head.end(), body.begin());
    size_t got = 0;
    if (f) {
        got = std::fread(body.data() + head.size(), 1, static_cast<size_t>(fileLen), f);
        std::fclose(f);
    }
    std::copy(tail.begin(), tail.end(), body.begin() + static_cast<std::ptrdiff_t>(head.size() + got));
    return length;
}

bool CQXInet::PostMultipartFile(QXInetDocument* doc, const std::string& url,
                                const std::string& fieldName, const std::string& filePath,
                                const std::string& fileName, const std::string& extraHeaders) {
    if (!OpenSession(doc, false)) return false;
    bool ok = false;
    // Declared outside the block because CURLOPT_POSTFIELDS does not copy: libcurl reads this
    // buffer until Perform returns.
    std::vector<char> body;
    if (ParseUrl(url) && (m_serviceType == QX_SERVICE_HTTP || m_serviceType == QX_SERVICE_HTTPS) &&
        Connect(doc, true)) {
        char boundary[64];
        // At most 37 characters with the number, so it fits the buffer. The body puts two more
        // dashes before it, as multipart delimiters require, while the header names it without
        // them.
        std::snprintf(boundary, sizeof boundary, "--QX-MULTIPARTS-FORM-DATA-%d",
                      static_cast<int>(GetTimeCounter(false)));
        const size_t length = BuildMultipartBody(doc, body, boundary, fieldName, filePath, fileName);
        if (length > 0) {
            if (m_headers) curl_slist_free_all(m_headers);
            m_headers = curl_slist_append(nullptr, "Accept: */*");
            size_t pos = 0;
            while (pos < extraHeaders.size()) {
                // Splits on either line-end character. In "A: 1\r\nB: 2" the empty piece between
                // \r and \n is dropped, leaving two headers.
                size_t end = extraHeaders.find_first_of("\r\n", pos);
                if (end == std::string::npos) end = extraHeaders.size();
                const std::string line = extraHeaders.substr(pos, end - pos);
                if (!line.empty()) m_headers = curl_slist_append(m_headers, line.c_str());
                pos = end + 1;
            }
            const std::string ct = std::string("Content-Type: multipart/form-data; boundary=") + boundary;
            m_headers = curl_slist_append(m_headers, ct.c_str());
            m_headers = curl_slist_append(m_headers, ("Content-Length: " + std::to_string(length)).c_str());
            // A header name without a value removes libcurl's own Expect header, so the upload
            // does not wait for a "100 Continue" answer.
            m_headers = curl_slist_append(m_headers, "Expect:");
            PrepareHandle(doc, CurrentUrl(), false);
            curl_easy_setopt(m_session, CURLOPT_HTTPHEADER, m_headers);
            curl_easy_setopt(m_session, CURLOPT_POST, 1L);
            curl_easy_setopt(m_session, CURLOPT_POSTFIELDS, body.data());
            // The size is given explicitly because the file may contain zero bytes, at which
            // libcurl would otherwise end the body.
            curl_easy_setopt(m_session, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
            Transfer t;
            t.self = this;
            t.doc = doc;
            const CURLcode rc = t.Perform(m_session, m_multi);
            if (t.headersDone) {
                m_httpStatus = t.status;
                ok = t.status == 200;
            } else if (rc == CURLE_SEND_ERROR) {
                LogError(url, InetErrorFromCurl(rc), doc);
            }
        }
    }
    FreeBody(body);
    CloseConnection();
    CloseSession(false);
    return ok;
}

// Both modes read the steady clock, so clock changes do not move it, but the value is not a time
// of day. Precise returns raw ticks in the library's own unit, the other milliseconds; values of
// the two modes must not be mixed.
std::uint64_t CQXInet::GetTimeCounter(bool precise) {
    using namespace std::chrono;
    if (precise)
        return static_cast<std::uint64_t>(steady_clock::now().time_since_epoch().count());
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
