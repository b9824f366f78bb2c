#pragma once
// The program's client for HTTP, HTTPS, FTP and file:// addresses, on
// libcurl: one easy handle per client ("session"), used only by the thread
// that made it, every call blocking. Connections stay alive in the handle
// between fetches; redirects of the worker's fetch are followed here, not by
// libcurl.
#include "engine/LocalFileClaim.h"
#include "engine/QXInetDocument.h"
#include "platform/QXSystemTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;
class CQXDocNode;

// Service types of a parsed URL.
enum : int {
    QX_SERVICE_FTP = 1,
    QX_SERVICE_HTTP = 3,
    QX_SERVICE_FILE = 0x1001,
    QX_SERVICE_HTTPS = 0x100B,
};

// Result kinds of a fetch.
enum : int {
    QX_RESULT_BODY = 0,
    QX_RESULT_SKIPPED = 1,
    QX_RESULT_UNCHANGED = 2,
    QX_RESULT_FROM_CACHE = 8,
};
// Skip reasons.
enum : int { QX_SKIP_TOO_BIG = 4, QX_SKIP_TOO_SMALL = 5 };

// Client error codes (logged with their texts, string ids 55536..55544).
enum : int {
    QX_INET_FILE_NOT_FOUND = -1,
    QX_INET_NO_FILE_NAME = -2,
    QX_INET_NOT_DOWNLOADED = -3,
    QX_INET_UNKNOWN_EXCEPTION = -4,
    QX_INET_SHARING_VIOLATION = -5,
    QX_INET_CANT_SAVE = -6,
    QX_INET_PATH_NOT_FOUND = -7,
    QX_INET_ACCESS_DENIED = -8,
    QX_INET_CANT_CREATE_DIR = -9,
};

// Progress window of the single-file download.
class QXProgressSink {
public:
    virtual ~QXProgressSink() = default;
    virtual void SetRange(int low, int high) = 0;
    virtual bool IsStopped() = 0;
    virtual void Step(int percent) = 0;
    virtual void Close() = 0;
};

// Cuts the object path at "?qxpost." (else "?qxlogin."); data = the rest.
bool SplitPostMarker(std::string& objectPath, std::string& postData);
// Block bytes and pause of the speed setting (pause 0 at full speed).
bool GetSpeedBlock(int& block, int& pauseMs, QXInetDocument* doc);
// A path ending in "/", or whose last part has no ".".
bool IsFolderPath(const std::string& path);
// file:// URL -> local path; false for anything else.
bool FileUrlToPath(const std::string& url, std::string& path);
// Browser cache: none on this platform; look-ups miss, adds fail.
bool FindInIECache(const std::string& url, const QXSystemTime* lastModified,
                   std::uint64_t expectedSize, std::uint64_t* size, std::string& cachedPath);
bool AddFileToIECache(const std::string& url, const std::string& localFile, bool useNow);
// Seconds since 1970 of a server time taken as UTC; -1 when it does not count.
std::int64_t SystemTimeToUnix(const QXSystemTime& t);
QXSystemTime UnixToSystemTime(std::int64_t t);

class CQXInet {
public:
    CQXInet();
    ~CQXInet();
    CQXInet(const CQXInet&) = delete;
    CQXInet& operator=(const CQXInet&) = delete;

    // ---- Session and connection ----
    CURL* OpenSession(QXInetDocument* doc, bool first);
    bool RaiseConnectionLimits(bool raise);
    bool CloseSession(bool restore);
    bool Close(bool restore) { return CloseSession(restore); }
    bool ParseUrl(const std::string& url);
    bool Connect(QXInetDocument* doc, bool http);
    bool CloseConnection();
    // The Internet library's one-time set-up (TLS among it), made ahead of
    // the first client; any thread may call it.
    static void Prepare();
    static bool IsConnected();
    static bool IsWorkOffline();
    static bool SetWorkOffline(bool offline);

    // ---- Fetch ----
    bool Request(std::string& url, std::string& localPath, int worker, QXInetDocument* doc,
                 bool retriesExhausted, bool& retry, bool& stopped, std::uint64_t expectedSize,
                 const std::string& referer, int& contentGroup, int* pageKind, int depth,
                 CQXDocNode* node, bool* incomplete);

    // ---- Types and names ----
    static int ClassifyContentType(const std::string& value, std::string& ext,
                                   QXInetDocument* doc, int* pageKind);
    static int GetPageKind(const std::string& type, const std::string& subtype,
                           QXInetDocument* doc);
    static int ClassifyDisposition(const std::string& value, std::string& ext,
                                   QXInetDocument* doc);
    int ProbeContentType(const std::string& url, QXInetDocument* doc, int* pageKind);

    // ---- One-shot requests ----
    bool DownloadFileWithProgress(const std::string& url, QXInetDocument* doc,
                                  const std::string& localPath, QXProgressSink* dialog);
    bool GetUrlText(const std::string& url, QXInetDocument* doc, std::string& text);
    bool DownloadToFile(const std::string& url, QXInetDocument* doc, std::string& path,
                        std::uint64_t& bytes);
    bool PostMultipartFile(QXInetDocument* doc, const std::string& url,
                           const std::string& fieldName, const std::string& filePath,
                           const std::string& fileName, const std::string& extraHeaders);
    static size_t BuildMultipartBody(QXInetDocument* doc, std::vector<char>& body,
                                     const std::string& boundary, const std::string& fieldName,
                                     const std::string& filePath, const std::string& fileName);
    static std::string GetMimeTypeForFile(QXInetDocument* doc, const std::string& filePath);
    static std::uint64_t GetTimeCounter(bool precise);
    static void FreeBody(std::vector<char>& body) { std::vector<char>().swap(body); }

    // ---- Log ----
    void LogError(const std::string& name, int code, QXInetDocument* doc);
    void LogHttpError(const std::string& url, int status, QXInetDocument* doc);
    void LogTooBig(const std::string& url, std::uint64_t size, QXInetDocument* doc);
    void LogTooSmall(const std::string& url, std::uint64_t size, QXInetDocument* doc);
    static void LogIncompleteWarning(const std::string& url, QXInetDocument* doc);
    static void LogWriteError(int stringId, const std::string& path, QXInetDocument* doc);
    static void LogDiskFull(int stringId, QXInetDocument* doc);

    // ---- Fields ----
    std::uint64_t GetSize() const { return m_size; }
    void SetSize(std::uint64_t n) { m_size = n; }
    int GetResultKind() const { return m_resultKind; }
    // The bytes of the page the last request saved at localPath, kept as
    // they were written when the whole page was received afresh and no
    // larger than kHeldPageLimit; nullptr otherwise.
    const std::string* GetReceivedPage(const std::string& localPath) const {
        return !m_heldPagePath.empty() && m_heldPagePath == localPath ? &m_heldPage : nullptr;
    }
    static constexpr std::size_t kHeldPageLimit = 1u << 20;
    // True when the page GetReceivedPage returns is not on disk yet (the
    // document saves pages after their scan): SaveHeldPage writes it.
    bool IsHeldPageUnsaved() const { return m_heldUnsaved; }
    // Writes the unsaved held page, or text in its place, to its local path
    // in one go (a temporary file renamed into place) with the server's
    // time. False, logged, when it could not be saved; a full disk also
    // stops the run. True when nothing was waiting.
    bool SaveHeldPage(QXInetDocument* doc, const std::string* text = nullptr);
    int GetSkipReason() const { return m_skipReason; }
    int GetErrorCode() const { return m_errorCode; }
    int GetHttpStatus() const { return m_httpStatus; }
    void GetLastModified(QXSystemTime& out) const { out = m_lastModified; }
    // Content-Type of the last HTTP response (empty for FTP).
    const std::string& GetContentType() const { return m_contentType; }
    int GetServiceType() const { return m_serviceType; }
    const std::string& GetServer() const { return m_server; }
    const std::string& GetObjectPath() const { return m_objectPath; }
    unsigned GetPort() const { return m_port; }
    // Request headers of the last HTTP request as sent (tests, diagnostics).
    const std::string& GetLastRequestHeaders() const { return m_lastRequestHeaders; }

    struct Transfer;

private:
    friend struct Transfer;
    bool RequestRemote(std::string& url, std::string& localPath, int worker, QXInetDocument* doc,
                       bool retriesExhausted, bool& retry, bool& stopped,
                       std::uint64_t expectedSize, const std::string& referer,
                       int& contentGroup, int* pageKind, int depth, CQXDocNode* node,
                       bool* incomplete);
    bool FollowRedirect(std::string& url, std::string& localPath, int worker, QXInetDocument* doc,
                        bool retriesExhausted, bool& retry, bool& stopped,
                        std::uint64_t expectedSize, const std::string& referer,
                        int& contentGroup, int* pageKind, int depth, CQXDocNode* node,
                        const std::string& location);
    bool FtpFetch(const std::string& url, std::string& localPath, int worker, QXInetDocument* doc,
                  bool retriesExhausted, bool& retry, bool& stopped, std::uint64_t expectedSize,
                  int& contentGroup, int* pageKind, bool* incomplete);
    void ReleaseHeldPage();
    // Verdict after the body: complete, incomplete, stopped, aborted, failed.
    bool FinishBody(Transfer& t, int curlCode, std::uint64_t already, const std::string& url,
                    const std::string& localPath, QXInetDocument* doc, bool retriesExhausted,
                    bool& retry, bool& stopped, bool* incomplete);
    bool CopyLocalFile(const std::string& url, const std::string& localPath, int worker,
                       QXInetDocument* doc, int& contentGroup, int* pageKind);
    // False with the code of the failure in error when the folder gives no
    // listing; false with error 0 when the listing could not be saved (the
    // failure logged).
    bool WriteFtpListing(const std::string& folderUrl, const std::string& localPath,
                         QXInetDocument* doc, int& contentGroup, int* pageKind, int& error);
    int CheckBeforeBody(std::string& localPath, const std::string& url, int worker, bool http,
                        std::uint64_t expectedSize, QXInetDocument* doc, bool& isPage,
                        int& contentGroup, int* pageKind, const Transfer* t);
    bool ReadHeaders(const Transfer* t, bool http, bool& textFlag, int& contentGroup,
                     std::string& ext, QXInetDocument* doc, int* pageKind);
    bool IsUnchanged(const std::string& localPath, std::uint64_t expectedSize,
                     QXInetDocument* doc);
    void SendRowStatus(int kind, const std::string& localPath, const std::string& url,
                       int worker, QXInetDocument* doc);
    void SendProgress(const std::string& localPath, std::uint64_t received, int worker,
                      size_t n, QXInetDocument* doc);
    // What the handle carries beyond the session's options. A GET of the
    // worker sets its own URL, headers, referer and login each time; after
    // a GET of the same kind the handle is kept as it is, anything else
    // (posts, FTP, one-shot requests, a changed session) resets it first.
    enum class HandleUse { Reset, Get, LoginGet, Other };
    // Sets the options of a request of that use on the handle.
    void PrepareHandle(QXInetDocument* doc, const std::string& url, bool followRedirects,
                       HandleUse use = HandleUse::Other);
    void SetSessionOptions(bool followRedirects);
    // The header list of a request with no other header: the User-Agent
    // line (curl adds "Accept: */*"). The agent and the referer go in the
    // list as they are: set as options, curl formats their lines anew for
    // every request (it still sends the agent option to a proxy).
    struct curl_slist* PlainRequestHeaders();
    // The list of a request: the plain one when it has no range, post body
    // or referer, else m_headers made anew with them.
    struct curl_slist* RequestHeaders(std::uint64_t rangeFrom, bool post, const std::string& referer);
    std::string CurrentUrl() const;
    bool OneShotGet(const std::string& url, QXInetDocument* doc, Transfer& t);
    bool LoginAllowed(QXInetDocument* doc) const;

    CURL* m_session = nullptr;
    // Runs the session's transfers and keeps its connections.
    CURLM* m_multi = nullptr;
    int m_serviceType = QX_SERVICE_HTTP;
    std::string m_server;
    std::string m_objectPath;
    std::uint16_t m_port = 0;
    bool m_connected = false;
    std::uint64_t m_size = 0;
    QXSystemTime m_lastModified{};
    std::string m_contentType;
    int m_errorCode = 0;
    int m_context = 1;
    int m_savedMaxConn10 = 4;
    int m_savedMaxConn = 4;
    int m_resultKind = 0;
    int m_httpStatus = 200;
    int m_skipReason = 0;
    // The local file is the part of an earlier download: never "unchanged".
    bool m_partialLocal = false;
    // The local file the last IsUnchanged found missing: no existing file to
    // lock when it is claimed right after.
    std::string m_missingLocalPath;
    std::string m_heldPage;
    std::string m_heldPagePath;
    // A held page that is not on disk yet, its claim, folder and time.
    bool m_heldUnsaved = false;
    LocalFileClaim m_heldClaim;
    std::string m_heldRoot;
    std::int64_t m_heldTime = -1;

    // Session settings taken at OpenSession.
    std::string m_agent;
    int m_proxyMode = 0;               // 0 none, 1 the options' proxy, 2 the system's
    std::string m_proxy, m_ftpProxy;   // "host:port"
    std::string m_noProxy;             // hosts that go direct (the system's list)
    std::string m_proxyUser, m_proxyPassword;
    std::string m_user, m_password;    // project login, when one is in use
    int m_timeoutMs = 30000;
    // The authorities' bundle file (SSL_CERT_FILE, else curl's own); empty: curl's default store.
    std::string m_caBundle;
    std::string m_lastRequestHeaders;
    struct curl_slist* m_headers = nullptr;
    struct curl_slist* m_plainHeaders = nullptr;
    std::string m_plainHeadersAgent;  // the agent m_plainHeaders names
    HandleUse m_handleUse = HandleUse::Reset;
};
