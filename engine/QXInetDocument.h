#pragma once
// What the Internet client asks of the project document. The worker hands
// the client an implementation that forwards to CQXDoc; one-shot jobs
// without a project and the tests use QXInetDocumentBase, whose defaults
// are those of a new project with no limits.
#include "model/QXDownloadStatus.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CQXDocNode;

// Group of a file name by the built-in extension tables (no project lists):
// 1 HTML, 2 images, 8 audio, 16 video, 128 documents, 256 archives, else 0.
int GetBuiltinTypeGroup(std::string_view name);

class QXInetDocument {
public:
    virtual ~QXInetDocument() = default;

    // ---- Settings ----
    // User-Agent of the project's browser identity; false for an unknown one.
    virtual bool GetUserAgent(std::string& out) = 0;
    // Browser version x 1000 of the identity setting.
    virtual int GetBrowserVersion() = 0;
    // Project login (user id, password); empty when none.
    virtual void GetLogin(std::string& user, std::string& password) = 0;
    // Start addresses: the project login goes only to their hosts.
    virtual void GetStartUrls(std::vector<std::string>& out) = 0;
    virtual int GetTimeoutSeconds() = 0;
    // 0 "When Changed", 1 "Always", 2 "Never".
    virtual int GetUpdateRule() = 0;
    virtual bool GetCheckBrowserCache() = 0;
    // Download type of the run (4: selected entries).
    virtual int GetDownloadType() = 0;
    virtual bool IsPreviewMode() = 0;
    // Folder layout of saved files (2: "One directory").
    virtual int GetFolderLayout() = 0;

    // ---- Run control ----
    virtual bool IsStopping() = 0;
    // Returns the slot's abort flag and clears it.
    virtual bool TakeConnectionAbort(int worker) = 0;
    // 1 (slowest) .. 10 (full speed).
    virtual int GetSpeedPriority() = 0;
    virtual void StopDownload() = 0;

    // ---- Log and Download Info rows ----
    // One text entry of the project's log.
    virtual void WriteLogEntry(const std::string& text) = 0;
    virtual void SendDownloadStatus(const QXDownloadStatus& status) = 0;
    // False when no window shows the connection rows: their texts are not made.
    virtual bool ShowsConnectionRows() { return true; }
    // Size text; withZeroWord gives a text for 0 too.
    virtual std::string FormatByteSize(std::uint64_t size, bool withZeroWord) = 0;

    // ---- Files and types ----
    virtual bool EnsureFileFolder(const std::string& filePath) = 0;
    // The folder files are saved below; nothing below it is reached through
    // a symbolic link. Empty: none.
    virtual std::string GetSaveFolder() = 0;
    // False while a run saves into a folder that was empty when it started:
    // no file there can be an earlier copy's, so none is looked for.
    virtual bool MayHoldSavedFiles() { return true; }
    virtual int GetFileTypeGroupOf(const std::string& name) = 0;
    virtual void MoveExtensionAfterQuery(std::string& localPath, std::string_view ext) = 0;
    // Called when the content type renamed url's file to localPath: keeps
    // it off a name that another URL's file has, by numbering it.
    virtual void ClaimRenamedLocalName(std::string& localPath, const std::string& url) {
        (void)localPath;
        (void)url;
    }
    // Per-type limit of the file's extension: false when it refuses the
    // size; applied tells whether a limit of that kind was switched on.
    virtual bool CheckSizeLimitsByType(std::uint64_t size, const std::string& path,
                                       bool smallest, bool& applied) = 0;
    virtual bool IsBelowMaxFileSize(std::uint64_t size) = 0;
    virtual bool IsAboveMinFileSize(std::uint64_t size) = 0;
    virtual bool IsWithinDiskLimit() = 0;
    // The run's time and disk-space limits, checked while a body arrives
    // (transferBytes of it so far); false ends the transfer as Stop does.
    virtual bool IsWithinRunLimits(std::uint64_t transferBytes) {
        (void)transferBytes;
        return true;
    }

    // ---- Redirects ----
    virtual std::string GetUrlFolder(const std::string& url) = 0;
    // Absolute URL of a link; changed tells a root-relative link.
    virtual std::string MakeAbsoluteUrl(const std::string& link, const std::string& base,
                                        const std::string& pageUrl, bool& changed) = 0;
    // A node other than self holds this URL (any node when self is null).
    virtual bool HasOtherNodeWithUrl(const std::string& url, CQXDocNode* self) = 0;
    // Under the tree lock.
    virtual void SetNodeUrl(CQXDocNode* node, const std::string& url) = 0;
    // Gives node the URL unless another node holds it (false then); check
    // and change are one step for the document.
    virtual bool SetNodeUrlUnlessTaken(CQXDocNode* node, const std::string& url) {
        if (HasOtherNodeWithUrl(url, node)) return false;
        if (node) SetNodeUrl(node, url);
        return true;
    }
    virtual void SetNodeQueueState(CQXDocNode* node, int state) = 0;
    // Filters and level limit for the target (a temporary node stands in
    // when node is null); false refuses it.
    virtual bool AcceptRedirectTarget(const std::string& url, CQXDocNode* node) = 0;
    // A file:// node may be read: a start address, or a link of a local page.
    virtual bool MayReadLocalFile(CQXDocNode* node) = 0;
    // Whether the local name of the URL differs from its plain mapping.
    virtual bool LocalNameChanges(const std::string& url) = 0;
    // Whether received pages are rewritten as they are scanned: a page is
    // then held in memory and written once, after its scan.
    virtual bool SavesPagesAfterScan() { return false; }
};

// Defaults of a project with no limits, no login and no tree. Settings are
// plain fields; log and rows are recorded.
class QXInetDocumentBase : public QXInetDocument {
public:
    int browserId = 0;
    int browserVersion = 7000;
    std::string customAgent;
    std::string user, password;
    std::vector<std::string> startUrls;
    int timeoutSeconds = 30;
    int updateRule = 1;
    bool checkBrowserCache = false;
    int downloadType = 1;
    bool preview = false;
    int folderLayout = 0;
    int speed = 10;
    std::uint64_t maxFileSize = 0;   // 0: off
    std::uint64_t minFileSize = 0;   // 0: off
    bool diskLimitReached = false;
    std::string saveFolder;

    bool GetUserAgent(std::string& out) override;
    int GetBrowserVersion() override { return browserVersion; }
    void GetLogin(std::string& u, std::string& p) override { u = user; p = password; }
    void GetStartUrls(std::vector<std::string>& out) override { out = startUrls; }
    int GetTimeoutSeconds() override { return timeoutSeconds; }
    int GetUpdateRule() override { return updateRule; }
    bool GetCheckBrowserCache() override { return checkBrowserCache; }
    int GetDownloadType() override { return downloadType; }
    bool IsPreviewMode() override { return preview; }
    int GetFolderLayout() override { return folderLayout; }
    bool IsStopping() override { return stopping_.load(); }
    bool TakeConnectionAbort(int worker) override;
    int GetSpeedPriority() override { return speed; }
    void StopDownload() override { stopping_ = true; }
    void WriteLogEntry(const std::string& text) override;
    void SendDownloadStatus(const QXDownloadStatus& status) override;
    std::string FormatByteSize(std::uint64_t size, bool withZeroWord) override;
    bool EnsureFileFolder(const std::string& filePath) override;
    std::string GetSaveFolder() override { return saveFolder; }
    int GetFileTypeGroupOf(const std::string& name) override;
    void MoveExtensionAfterQuery(std::string& localPath, std::string_view ext) override;
    bool CheckSizeLimitsByType(std::uint64_t, const std::string&, bool, bool& applied) override {
        applied = false;
        return true;
    }
    bool IsBelowMaxFileSize(std::uint64_t size) override { return maxFileSize == 0 || size <= maxFileSize; }
    bool IsAboveMinFileSize(std::uint64_t size) override { return minFileSize == 0 || size >= minFileSize; }
    bool IsWithinDiskLimit() override { return !diskLimitReached; }
    std::string GetUrlFolder(const std::string& url) override;
    std::string MakeAbsoluteUrl(const std::string& link, const std::string& base,
                                const std::string& pageUrl, bool& changed) override;
    bool HasOtherNodeWithUrl(const std::string&, CQXDocNode*) override { return false; }
    void SetNodeUrl(CQXDocNode*, const std::string&) override {}
    void SetNodeQueueState(CQXDocNode*, int) override {}
    bool MayReadLocalFile(CQXDocNode*) override { return true; }
    bool AcceptRedirectTarget(const std::string&, CQXDocNode*) override { return true; }
    bool LocalNameChanges(const std::string&) override { return false; }
    bool savesPagesAfterScan = false;
    bool SavesPagesAfterScan() override { return savesPagesAfterScan; }

    // Stop and per-worker abort, settable from any thread.
    void SetStopping(bool on) { stopping_ = on; }
    void AbortConnection(int worker);

    // Recorded log entries and rows (copies, under a lock).
    std::vector<std::string> LogLines();
    std::vector<QXDownloadStatus> Rows();
    void ClearRecords();
    // Keep at most this many rows (0: none).
    size_t maxRows = 1000;

private:
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> aborts_{0};
    std::mutex lock_;
    std::vector<std::string> log_;
    std::vector<QXDownloadStatus> rows_;
};
