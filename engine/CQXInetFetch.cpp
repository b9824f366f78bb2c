// CQXInet::Request: the worker's fetch of one address over HTTP(S) or FTP,
// with resumption, redirects followed by the program, the decision before
// the body and the verdict after it.
#include "engine/CQXInet.h"
#include "engine/CQXInetTransfer.h"

#include "model/UrlForms.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

std::string FolderPart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(0, sep);
}

} // namespace

bool LogLocalFileFailure(CQXInet& inet, bool folderFailed, int openError,
                         const std::string& localPath, QXInetDocument* doc) {
    if (folderFailed) {
        inet.LogError(FolderPart(localPath), QX_INET_CANT_CREATE_DIR, doc);
        return true;
    }
    if (openError == 0) return false;
    inet.LogError(openError == QX_INET_PATH_NOT_FOUND ? FolderPart(localPath) : localPath,
                  openError, doc);
    return true;
}

namespace {

// The body of a file found unchanged: a small one is read and dropped, so
// that the connection serves the next request instead of a new one being
// opened; a larger one (or a skipped file's) ends the transfer and its
// connection.
constexpr std::uint64_t kDrainLimit = 64u << 10;

bool DrainsCheaply(CQXInet::Transfer& tr, int kind, std::uint64_t announced) {
    if (kind != QX_RESULT_UNCHANGED || announced > kDrainLimit) return false;
    tr.sink = CQXInet::Transfer::Sink::Discard;
    tr.discardLimit = kDrainLimit;
    return true;
}

// A Content-Range of "bytes first-last/total" that starts at offset; a
// missing or unreadable one is taken as the range asked for.
bool RangeStartsAt(const std::string& contentRange, std::uint64_t offset) {
    const size_t sp = contentRange.find(' ');
    if (sp == std::string::npos) return true;
    const char* p = contentRange.c_str() + sp + 1;
    if (*p < '0' || *p > '9') return true;
    return std::strtoull(p, nullptr, 10) == offset;
}

bool IsRemoteScheme(const std::string& url) {
    std::string s = GetUrlScheme(url);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "http://" || s == "https://" || s == "ftp://";
}

} // namespace

bool CQXInet::SaveHeldPage(QXInetDocument* doc, const std::string* text) {
    if (!m_heldUnsaved) return true;
    m_heldUnsaved = false;
    const std::string& bytes = text ? *text : m_heldPage;
    const bool ok = NoFollowFiles::WriteWhole(m_heldRoot, m_heldPagePath, bytes, m_heldClaim.ExistingMode(),
                                              m_heldTime);
    const int error = errno;
    m_heldClaim.Release();
    if (ok) return true;
    m_errorCode = QX_INET_CANT_SAVE;
    if (error == ENOSPC || error == EDQUOT) {
        // As when the disk fills while a body is written.
        if (doc) doc->StopDownload();
        LogDiskFull(65072, doc);
    } else {
        const int code = LocalFileErrorFromErrno(error);
        LogError(code == QX_INET_PATH_NOT_FOUND ? FolderPart(m_heldPagePath) : m_heldPagePath, code, doc);
    }
    return false;
}

void CQXInet::ReleaseHeldPage() {
    // Nothing received is lost: a page nobody saved is saved as it came.
    SaveHeldPage(nullptr);
    m_heldTime = -1;
    m_heldPagePath.clear();
    // A worker keeps the room of the largest page it may hold: pages of that
    // size come in runs, and memory given back is paid again in page faults.
    if (m_heldPage.capacity() > kHeldPageLimit)
        std::string().swap(m_heldPage);
    else
        m_heldPage.clear();
}

bool CQXInet::Request(std::string& url, std::string& localPath, int worker, QXInetDocument* doc,
                      bool retriesExhausted, bool& retry, bool& stopped,
                      std::uint64_t expectedSize, const std::string& referer, int& contentGroup,
                      int* pageKind, int depth, CQXDocNode* node, bool* incomplete) {
    retry = false;
    stopped = false;
    contentGroup = 0;
    // A redirect's nested fetch writes to the same, still partial, file.
    if (depth == 0) {
        m_partialLocal = incomplete && *incomplete;
        // Each file's result starts afresh: nothing of the previous file's.
        m_resultKind = QX_RESULT_BODY;
        m_skipReason = 0;
        m_errorCode = 0;
        m_httpStatus = 0;
        ReleaseHeldPage();
    }
    if (!ParseUrl(url)) {
        LogError(url, 12006, doc);
        return false;
    }
    if (m_serviceType == QX_SERVICE_FILE) {
        if (!doc->MayReadLocalFile(node)) {
            LogError(url, QX_INET_NOT_DOWNLOADED, doc);
            return false;
        }
        return CopyLocalFile(url, localPath, worker, doc, contentGroup, pageKind);
    }
    return RequestRemote(url, localPath, worker, doc, retriesExhausted, retry, stopped,
                         expectedSize, referer, contentGroup, pageKind, depth, node, incomplete);
}

bool CQXInet::RequestRemote(std::string& url, std::string& localPath, int worker,
                            QXInetDocument* doc, bool retriesExhausted, bool& retry,
                            bool& stopped, std::uint64_t expectedSize, const std::string& referer,
                            int& contentGroup, int* pageKind, int depth, CQXDocNode* node,
                            bool* incomplete) {
    if (doc->GetUpdateRule() == 2 && !m_partialLocal && doc->MayHoldSavedFiles() &&
        SavedFileExists(doc->GetSaveFolder(), localPath)) {
        m_size = GetFileLengthByName(localPath);
        m_resultKind = QX_RESULT_UNCHANGED;
        return true;
    }
    const bool http = m_serviceType != QX_SERVICE_FTP;
    if (!m_session || !Connect(doc, http)) {
        if (retriesExhausted) LogError(url, 12029, doc);
        return false;
    }
    std::string postData;
    const bool post = http && SplitPostMarker(m_objectPath, postData);

    bool cont = incomplete && *incomplete;
    std::uint64_t have = 0;
    if (cont) {
        if (post || !http) {
            *incomplete = false;
            cont = false;
        } else {
            have = GetFileLengthByName(localPath);
        }
    }
    m_size = 0;
    SendRowStatus(4, localPath, url, worker, doc);

    if (!http) {
        const bool ok = FtpFetch(url, localPath, worker, doc, retriesExhausted, retry, stopped,
                                 expectedSize, contentGroup, pageKind, incomplete);
        CloseConnection();
        return ok;
    }

    // ---- HTTP and HTTPS ----
    m_lastRequestHeaders = "Accept: */*\r\n";
    if (have > 0) m_lastRequestHeaders += "Range: bytes=" + std::to_string(have) + "-\r\n";
    if (post) m_lastRequestHeaders += "Content-Type: application/x-www-form-urlencoded\r\n";
    const HandleUse use = post ? HandleUse::Other : m_user.empty() ? HandleUse::Get : HandleUse::LoginGet;
    PrepareHandle(doc, CurrentUrl(), false, use);
    CURL* h = m_session;
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, RequestHeaders(have, post, referer));
    if (post) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, postData.c_str());
    }

    Transfer t;
    t.self = this;
    t.doc = doc;
    t.worker = worker;
    t.localPath = localPath;
    t.workerChecks = true;
    t.pace = true;
    int kind = -1;
    bool folderFailed = false;
    bool rangeMismatch = false;
    std::uint64_t already = 0;
    // Held by reference: no allocation per request.
    const auto progress = [&](size_t n) { SendProgress(localPath, already + t.received, worker, n, doc); };
    const auto onHeaders = [&](Transfer& tr) {
        m_httpStatus = tr.status;
        if (!(tr.status == 200 || (tr.status == 206 && cont))) return true;  // drain
        if (tr.status == 206 && (!RangeStartsAt(tr.Header("Content-Range"), have) || tr.DecodesBodyFor(localPath))) {
            // Appending it would corrupt the file (a coded range starts in
            // the coded stream, not in the file).
            rangeMismatch = true;
            return false;
        }
        bool isPage = false;
        kind = CheckBeforeBody(localPath, url, worker, true, expectedSize, doc, isPage,
                               contentGroup, pageKind, &tr);
        m_resultKind = kind;
        tr.localPath = localPath;
        if (kind != QX_RESULT_BODY) return DrainsCheaply(tr, kind, m_size);
        if (!doc->EnsureFileFolder(localPath)) {
            folderFailed = true;
            return false;
        }
        const bool append = cont && tr.status == 206;
        const bool holdPage = !append && (isPage || contentGroup == 1);
        // A page written after its scan is not opened now: only claimed.
        const bool saveAfterScan = holdPage && doc->SavesPagesAfterScan();
        tr.saveRoot = doc->GetSaveFolder();
        tr.openError = tr.claim.Take(tr.saveRoot, localPath, saveAfterScan && localPath != m_missingLocalPath);
        if (tr.openError == 0 && !saveAfterScan)
            tr.openError = OpenLocalFile(tr.saveRoot, localPath, append, tr.file);
        if (tr.openError != 0) return false;
        if (append) {
            already = GetFileLengthByName(localPath);
            if (m_size > 0) m_size += already;
        }
        tr.sink = saveAfterScan ? Transfer::Sink::Held : Transfer::Sink::File;
        if (holdPage) {
            m_heldPage.clear();
            if (m_size > 0 && m_size <= kHeldPageLimit) m_heldPage.reserve(m_size);
            tr.copy = &m_heldPage;
            tr.copyLimit = kHeldPageLimit;
        }
        tr.limitUnannounced = doc->GetDownloadType() != 4 && !doc->IsPreviewMode() &&
                              contentGroup != 1 && !(isPage && doc->GetFolderLayout() == 2);
        tr.onProgress = std::ref(progress);
        return true;
    };
    t.onHeaders = std::ref(onHeaders);
    const CURLcode rc = t.Perform(h, m_multi);

    if (!t.headersDone) {
        t.CloseFile();
        if (t.stopped || t.aborted) {
            stopped = t.stopped;
            return false;
        }
        retry = true;
        if (retriesExhausted) LogError(url, InetErrorFromCurl(rc), doc);
        return false;
    }
    const int status = t.status;
    m_httpStatus = status;
    if (rangeMismatch) {
        // The next try fetches the whole file.
        if (incomplete) *incomplete = false;
        retry = true;
        if (retriesExhausted) LogHttpError(url, status, doc);
        return false;
    }
    if (status == 200 || (status == 206 && cont)) {
        if (kind == QX_RESULT_SKIPPED) return false;
        if (kind == QX_RESULT_UNCHANGED || kind == QX_RESULT_FROM_CACHE) return true;
        if (LogLocalFileFailure(*this, folderFailed, t.openError, localPath, doc)) return false;
        return FinishBody(t, rc, already, url, localPath, doc, retriesExhausted, retry, stopped,
                          incomplete);
    }
    if (status == 404) {
        retry = false;
        LogHttpError(url, status, doc);
        return false;
    }
    const bool redirect = status == 301 || status == 302 || status == 307;
    if (redirect && depth < 10 && (status != 302 || GetOptRedirect()))
        return FollowRedirect(url, localPath, worker, doc, retriesExhausted, retry, stopped,
                              expectedSize, referer, contentGroup, pageKind, depth, node,
                              t.Header("Location"));
    if (redirect) {
        retry = false;
        LogHttpError(url, status, doc);
        return false;
    }
    retry = true;
    if (retriesExhausted) LogHttpError(url, status, doc);
    return false;
}

bool CQXInet::FinishBody(Transfer& t, int curlCode, std::uint64_t already, const std::string& url,
                         const std::string& localPath, QXInetDocument* doc,
                         bool retriesExhausted, bool& retry, bool& stopped, bool* incomplete) {
    t.CloseFile();
    const bool held = t.sink == Transfer::Sink::Held;
    if (incomplete) *incomplete = false;
    std::uint64_t received = already + t.received;
    if (t.writeError) {
        // What reached the disk, not what was handed to it.
        received = GetFileLengthByName(localPath);
        m_errorCode = QX_INET_CANT_SAVE;
        doc->StopDownload();
        if (t.writeErrno == ENOSPC || t.writeErrno == EDQUOT)
            LogDiskFull(65072, doc);
        else
            LogWriteError(65073, localPath, doc);
        t.stopped = true;
    }
    if (t.tooBig) {
        // A body without a length ran past the largest-file limit.
        NoFollowFiles::RemoveFile(doc->GetSaveFolder(), localPath);
        LogTooBig(url, received, doc);
        m_skipReason = QX_SKIP_TOO_BIG;
        m_resultKind = QX_RESULT_SKIPPED;
        retry = false;
        return false;
    }
    // What the length announced counts: the bytes that came, before decoding.
    const std::uint64_t arrived = t.decoder && !t.writeError ? t.wire : received;
    auto markIncomplete = [&] {
        if (incomplete) *incomplete = true;
        if (m_size > 0) m_size = arrived * 100 / m_size;
    };
    const std::int64_t lm = SystemTimeToUnix(m_lastModified);
    if (held && (t.stopped || t.aborted || (m_size > 0 && m_size != arrived) ||
                 (curlCode != CURLE_OK && !t.intentionalAbort))) {
        // What arrived is on disk as a streamed body would be: a later try
        // continues it.
        NoFollowFiles::WriteWhole(t.saveRoot, localPath, m_heldPage, t.claim.ExistingMode(), -1);
        t.claim.Release();
    }
    if (t.stopped || t.aborted) {
        if (t.stopped) stopped = true;
        else retry = false;
        if (m_size > 0 && m_size != arrived) {
            markIncomplete();
            LogIncompleteWarning(url, doc);
        }
        return false;
    }
    const bool transportFailed = curlCode != CURLE_OK && !t.intentionalAbort;
    if ((m_size > 0 && m_size != arrived) || transportFailed) {
        // Short of its length, or cut off: keep the part for a later try.
        retry = true;
        if (retriesExhausted) {
            // A server that stalled is named as such, not only as a short file.
            if (curlCode == CURLE_OPERATION_TIMEDOUT) LogError(url, InetErrorFromCurl(CURLE_OPERATION_TIMEDOUT), doc);
            LogIncompleteWarning(url, doc);
        }
        markIncomplete();
        return false;
    }
    if (held) {
        m_size = m_heldPage.size();
        m_heldPagePath = localPath;
        m_heldUnsaved = true;
        m_heldClaim = std::move(t.claim);
        m_heldRoot = t.saveRoot;
        m_heldTime = lm;
        return true;
    }
    if (lm >= 0) SetFileTime(localPath, lm);
    m_size = GetFileLengthByName(localPath);
    // The copy stands for the file only when it holds every byte written.
    if (t.copy && t.copy->size() == m_size)
        m_heldPagePath = localPath;
    return true;
}

bool CQXInet::FollowRedirect(std::string& url, std::string& localPath, int worker,
                             QXInetDocument* doc, bool retriesExhausted, bool& retry,
                             bool& stopped, std::uint64_t expectedSize,
                             const std::string& referer, int& contentGroup, int* pageKind,
                             int depth, CQXDocNode* node, const std::string& location) {
    retry = false;
    if (location.empty()) return false;
    const std::string base = doc->GetUrlFolder(url);
    bool changed = false;
    const std::string newUrl = doc->MakeAbsoluteUrl(location, base, url, changed);
    if (changed && node) doc->SetNodeQueueState(node, 4);
    url = newUrl;
    // Only to the remote protocols; never to a local file.
    if (!IsRemoteScheme(newUrl)) {
        LogError(newUrl, QX_INET_NOT_DOWNLOADED, doc);
        return false;
    }
    if (!doc->SetNodeUrlUnlessTaken(node, newUrl)) return true;
    if (!doc->AcceptRedirectTarget(newUrl, node)) {
        LogError(newUrl, QX_INET_NOT_DOWNLOADED, doc);
        return false;
    }
    if (doc->LocalNameChanges(newUrl) && node) doc->SetNodeQueueState(node, 4);
    return Request(url, localPath, worker, doc, retriesExhausted, retry, stopped, expectedSize,
                   referer, contentGroup, pageKind, depth + 1, node, nullptr);
}

bool CQXInet::FtpFetch(const std::string& url, std::string& localPath, int worker,
                       QXInetDocument* doc, bool retriesExhausted, bool& retry, bool& stopped,
                       std::uint64_t expectedSize, int& contentGroup, int* pageKind,
                       bool* incomplete) {
    if (IsFolderPath(m_objectPath)) {
        if (doc->IsStopping()) {
            stopped = true;
            return false;
        }
        m_resultKind = QX_RESULT_BODY;
        int error = 0;
        const bool ok = WriteFtpListing(CurrentUrl(), localPath, doc, contentGroup, pageKind, error);
        if (!ok && error != 0) {
            retry = true;
            if (retriesExhausted) LogError(url, error, doc);
        }
        return ok;
    }
    // Size and time of the file (SIZE, MDTM) before the decision.
    CURL* h = m_session;
    PrepareHandle(doc, CurrentUrl(), false);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    Transfer info;
    info.self = this;
    info.doc = doc;
    info.worker = worker;
    info.workerChecks = true;
    CURLcode rc = info.Perform(h, m_multi);
    if (info.stopped || info.aborted) {
        stopped = info.stopped;
        return false;
    }
    m_lastModified = QXSystemTime{};
    if (rc == CURLE_OK) {
        curl_off_t len = -1, ft = -1;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
        curl_easy_getinfo(h, CURLINFO_FILETIME_T, &ft);
        m_size = len > 0 ? static_cast<std::uint64_t>(len) : 0;
        if (ft > 0) m_lastModified = UnixToSystemTime(ft);
    }
    bool isPage = false;
    const int kind = CheckBeforeBody(localPath, url, worker, false, expectedSize, doc, isPage,
                                     contentGroup, pageKind, nullptr);
    m_resultKind = kind;
    if (kind == QX_RESULT_SKIPPED) return false;
    if (kind == QX_RESULT_UNCHANGED || kind == QX_RESULT_FROM_CACHE) return true;

    PrepareHandle(doc, CurrentUrl(), false);
    // The size is known: no second SIZE before RETR; the body is checked
    // against it below.
    if (m_size > 0) curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    Transfer t;
    t.self = this;
    t.doc = doc;
    t.worker = worker;
    t.localPath = localPath;
    t.workerChecks = true;
    t.pace = true;
    t.sink = Transfer::Sink::File;
    bool folderFailed = false;
    auto open = [&](Transfer& tr) {
        if (!doc->EnsureFileFolder(localPath)) {
            folderFailed = true;
            return false;
        }
        tr.openError = tr.claim.Take(doc->GetSaveFolder(), localPath, false);
        if (tr.openError == 0) tr.openError = OpenLocalFile(doc->GetSaveFolder(), localPath, false, tr.file);
        return tr.openError == 0;
    };
    t.openLocal = open;
    t.onProgress = [&](size_t n) { SendProgress(localPath, t.received, worker, n, doc); };
    rc = t.Perform(h, m_multi);
    if (rc == CURLE_OK && !t.file && !folderFailed && t.openError == 0) open(t);  // empty file
    if (LogLocalFileFailure(*this, folderFailed, t.openError, localPath, doc)) return false;
    if (!t.file && rc != CURLE_OK && !t.stopped && !t.aborted) {
        // The server would not send the file.
        retry = true;
        if (retriesExhausted) LogError(url, InetErrorFromCurl(rc), doc);
        return false;
    }
    return FinishBody(t, rc, 0, url, localPath, doc, retriesExhausted, retry, stopped, incomplete);
}
