/*
 * Declares the adapter through which download workers reach a project by the abstract
 * QXInetDocument calls, and a free function for size texts. CQXDoc is only named here, so
 * including this header does not pull in its definition; the method bodies that need it are in the
 * source file. What the calls read or change lives in the document, so adapters made on the same
 * document see each other's changes.
 */
#pragma once
// The Internet client's view of an open project: every call forwards to
// the CQXDoc members. One per worker (it holds no state of its own).
#include "engine/QXInetDocument.h"

class CQXDoc;

class QXDocInetDocument final : public QXInetDocument {
public:
    // doc is borrowed and not checked: it must be non-null and outlive this object, because the
    // calls go straight through it.
    explicit QXDocInetDocument(CQXDoc* doc) : m_doc(doc) {}

    bool GetUserAgent(std::string& out) override;
    int GetBrowserVersion() override;
    void GetLogin(std::string& user, std::string& password) override;
    void GetStartUrls(std::vector<std::string>& out) override;
    int GetTimeoutSeconds() override;
    int GetUpdateRule() override;
    bool MayHoldSavedFiles() override;
    bool GetCheckBrowserCache() override;
    int GetDownloadType() override;
    bool IsPreviewMode() override;
    int GetFolderLayout() override;
    bool IsStopping() override;
    bool TakeConnectionAbort(int worker) override;
    int GetSpeedPriority() override;
    void StopDownload() override;
    void WriteLogEntry(const std::string& text) override;
    void SendDownloadStatus(const QXDownloadStatus& status) override;
    bool ShowsConnectionRows() override;
    std::string FormatByteSize(std::uint64_t size, bool withZeroWord) override;
    bool EnsureFileFolder(const std::string& filePath) override;
    std::string GetSaveFolder() override;
    bool MayReadLocalFile(CQXDocNode* node) override;
    int GetFileTypeGroupOf(const std::string& name) override;
    void MoveExtensionAfterQuery(std::string& localPath, std::string_view ext) override;
    void ClaimRenamedLocalName(std::string& localPath, const std::string& url) override;
    // applied is overwritten on each call, so its earlier value does not matter.
    bool CheckSizeLimitsByType(std::uint64_t size, const std::string& path, bool smallest,
                               bool& applied) override;
    bool IsBelowMaxFileSize(std::uint64_t size) override;
    bool IsAboveMinFileSize(std::uint64_t size) override;
    bool IsWithinDiskLimit() override;
    std::string GetUrlFolder(const std::string& url) override;
    std::string MakeAbsoluteUrl(const std::string& link, const std::string& base,
                                const std::string& pageUrl, bool& changed) override;
    bool HasOtherNodeWithUrl(const std::string& url, CQXDocNode* self) override;
    // A null node is ignored here and in SetNodeQueueState.
    void SetNodeUrl(CQXDocNode* node, const std::string& url) override;
    // Tests and sets under one hold of the tree lock; calling HasOtherNodeWithUrl and then
    // SetNodeUrl leaves a gap in which another worker can take the address.
    bool SetNodeUrlUnlessTaken(CQXDocNode* node, const std::string& url) override;
    bool IsWithinRunLimits(std::uint64_t transferBytes) override;
    void SetNodeQueueState(CQXDocNode* node, int state) override;
    // node may be null; url alone is then put through the filter.
    bool AcceptRedirectTarget(const std::string& url, CQXDocNode* node) override;
    bool LocalNameChanges(const std::string& url) override;
    bool SavesPagesAfterScan() override;

private:
    CQXDoc* m_doc;
};

// Size text of the Download Info view ("unknown" for 0 when asked).
std::string FormatRunByteSize(std::uint64_t size, bool withZeroWord);
