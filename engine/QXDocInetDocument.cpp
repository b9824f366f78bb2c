/*
 * Answers the download client by calling the CQXDoc it was built on, and adapts types where the
 * two differ: 64-bit sizes are fitted to 32-bit calls, and integer flags become bool. Several of
 * the node calls hold the document's tree lock for their whole length, and the file type lookup
 * holds the settings lock. Both locks are recursive, so a method here can call another that takes
 * the same one. The size text at the top is a free function and needs no document.
 */
#include "engine/QXDocInetDocument.h"

#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"

#include <cstdio>
#include <mutex>

namespace {

// size / 2^shift with two decimals, rounded as printf's "%.2f" rounds the
// exact quotient (half to even).
std::string FormatHundredths(std::uint64_t size, int shift) {
    // In 64 bits size * 100 would overflow from about 184 PB on, hence the 128-bit type.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(size) * 100;
    const unsigned __int128 unitBytes = static_cast<unsigned __int128>(1) << shift;
    std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled & (unitBytes - 1);
    // With shift 10, 1152 bytes give 112.5 and stay at 1.12 because 112 is even, while 1408 bytes
    // give 137.5 and go up to 1.38.
    if (rest * 2 > unitBytes || (rest * 2 == unitBytes && (q & 1))) ++q;
    std::string text = std::to_string(q / 100);
    text += '.';
    // The two decimals are written one by one so that a zero is kept: q = 105 gives "1.05".
    text += static_cast<char>('0' + q % 100 / 10);
    text += static_cast<char>('0' + q % 10);
    return text;
}

}  // namespace

std::string FormatRunByteSize(std::uint64_t size, bool withZeroWord) {
    if (size == 0 && withZeroWord) return LoadUiString(55494);  // "unknown"
    // The units are texts of the language in use ("bytes", "KB", "MB", "GB").
    const int unit = size < 1024 ? 0 : size < 1024 * 1024 ? 1 : size < 1024ull * 1024 * 1024 ? 2 : 3;
    // unit serves twice, as the shift (10, 20 or 30) and as the offset of the unit's text from
    // 55485. 1536 bytes give unit 1, shift 10 and "1.50"; below 1024 the plain count is printed
    // without decimals.
    std::string text = unit == 0 ? std::to_string(size) : FormatHundredths(size, 10 * unit);
    text += ' ';
    text += LoadUiString(55485 + unit);
    return text;
}

bool QXDocInetDocument::GetUserAgent(std::string& out) {
    char buf[512];
    if (!m_doc->GetUserAgent(buf, sizeof buf)) return false;
    // out is written on success alone; after false it still holds the caller's old text.
    out = buf;
    return true;
}

int QXDocInetDocument::GetBrowserVersion() { return m_doc->m_settings.identityVersion; }

void QXDocInetDocument::GetLogin(std::string& user, std::string& password) {
    user = m_doc->GetUserId();
    password = m_doc->GetPassword();
}

void QXDocInetDocument::GetStartUrls(std::vector<std::string>& out) {
    const auto& s = m_doc->m_settings;
    out.clear();
    // A negative count gives an empty list, and one that is too large stops at kQXMaxStartUrls.
    const int n = std::max(0, std::min(s.startUrlCount, kQXMaxStartUrls));
    for (int i = 0; i < n; ++i) out.push_back(s.startUrls[static_cast<size_t>(i)]);
}

int QXDocInetDocument::GetTimeoutSeconds() { return m_doc->GetTimeout(); }
int QXDocInetDocument::GetUpdateRule() { return m_doc->GetUpdateMethod(); }
bool QXDocInetDocument::GetCheckBrowserCache() { return m_doc->GetCheckCache() != 0; }
int QXDocInetDocument::GetDownloadType() { return m_doc->GetDownloadType(); }
bool QXDocInetDocument::IsPreviewMode() { return m_doc->IsPreviewMode(); }
int QXDocInetDocument::GetFolderLayout() { return m_doc->GetDirStructureMode(); }
bool QXDocInetDocument::IsStopping() { return m_doc->IsStopping(); }
bool QXDocInetDocument::TakeConnectionAbort(int worker) { return m_doc->TakeConnectionAbort(worker); }
int QXDocInetDocument::GetSpeedPriority() { return m_doc->GetSpeedPriority(); }
void QXDocInetDocument::StopDownload() { m_doc->StopDownload(); }

void QXDocInetDocument::WriteLogEntry(const std::string& text) {
    m_doc->WriteLogEntry(4, text);
}

void QXDocInetDocument::SendDownloadStatus(const QXDownloadStatus& s) {
    m_doc->SendDownloadStatus(s.mask, s.url, s.sizeText, s.text, s.doneText, s.bytesText, s.row,
                              s.rowType, s.clearRows, true, s.totalText, s.speedValue,
                              s.filteredText, s.failedText, s.totalSizeText);
}

bool QXDocInetDocument::ShowsConnectionRows() { return m_doc->ShowsConnectionRows(); }

std::string QXDocInetDocument::FormatByteSize(std::uint64_t size, bool withZeroWord) {
    // The :: is needed: without it the name would find this method, which would call itself
    // without end.
    return ::FormatByteSize(size, withZeroWord);
}

bool QXDocInetDocument::EnsureFileFolder(const std::string& filePath) {
    return NoFollowFiles::MakeFileFolders(GetSaveFolder(), filePath);
}

std::string QXDocInetDocument::GetSaveFolder() { return m_doc->GetCurrentFolder(); }

bool QXDocInetDocument::MayHoldSavedFiles() { return m_doc->MayHoldSavedFiles(); }

int QXDocInetDocument::GetFileTypeGroupOf(const std::string& name) {
    // Both lookups run under the settings lock. A group of 0 from the first counts as no match and
    // leaves the answer to the built-in extension lists.
    std::lock_guard<std::recursive_mutex> g(m_doc->m_settingsLock);
    const int group = ::GetFileTypeGroupOf(name);
    return group != 0 ? group : GetBuiltinTypeGroup(name);
}

void QXDocInetDocument::MoveExtensionAfterQuery(std::string& localPath, std::string_view ext) {
    m_doc->MoveExtensionAfterQuery(localPath, ext);
}

void QXDocInetDocument::ClaimRenamedLocalName(std::string& localPath, const std::string& url) {
    m_doc->ClaimRenamedLocalName(localPath, url);
}

bool QXDocInetDocument::CheckSizeLimitsByType(std::uint64_t size, const std::string& path,
                                              bool smallest, bool& applied) {
    int used = 0;
    // The document takes 32-bit sizes. A plain cast would turn 4294967297 bytes into 1, so larger
    // sizes are held at 0xFFFFFFFF.
    const unsigned int s = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
    const bool ok = m_doc->CheckSizeLimitsByType(s, path, smallest, &used);
    applied = used != 0;
    return ok;
}

bool QXDocInetDocument::IsBelowMaxFileSize(std::uint64_t size) {
    // A size past 32 bits is not passed on: it fails whenever largestFileOn is set, whatever the
    // limit's value, and passes otherwise.
    if (size > 0xFFFFFFFFull) return !m_doc->m_settings.largestFileOn;
    return m_doc->IsBelowMaxFileSize(static_cast<unsigned int>(size));
}

bool QXDocInetDocument::IsAboveMinFileSize(std::uint64_t size) {
    // Such a size passes without asking the document, since the cast below would wrap it to a
    // small number.
    if (size > 0xFFFFFFFFull) return true;
    return m_doc->IsAboveMinFileSize(static_cast<unsigned int>(size));
}

bool QXDocInetDocument::IsWithinDiskLimit() { return m_doc->IsWithinDiskLimit(); }

std::string QXDocInetDocument::GetUrlFolder(const std::string& url) { return CQXDoc::GetUrlFolder(url); }

std::string QXDocInetDocument::MakeAbsoluteUrl(const std::string& link, const std::string& base,
                                               const std::string& pageUrl, bool& changed) {
    std::string out;
    // Cleared first, so the caller reads false when the document leaves the flag alone.
    changed = false;
    m_doc->MakeAbsoluteUrl(link, out, base, pageUrl, &changed);
    return out;
}

bool QXDocInetDocument::HasOtherNodeWithUrl(const std::string& url, CQXDocNode* self) {
    // The lock covers the search and the comparison. Finding self is no conflict, so a node may
    // keep the address it already has.
    std::lock_guard<std::recursive_mutex> g(m_doc->m_treeLock);
    CQXDocNode* n = m_doc->FindNodeByUrl(url, true, true, true);
    return n != nullptr && n != self;
}

void QXDocInetDocument::SetNodeUrl(CQXDocNode* node, const std::string& url) {
    if (node) m_doc->SetNodeUrl(node, url);
}

bool QXDocInetDocument::IsWithinRunLimits(std::uint64_t transferBytes) {
    return m_doc->CheckTransferLimits(transferBytes);
}

bool QXDocInetDocument::SetNodeUrlUnlessTaken(CQXDocNode* node, const std::string& url) {
    // One lock spans the test and the change; with a lock for each, two workers could both find
    // url free and give it to two nodes. A null node changes nothing, but the result still tells
    // whether url is free.
    std::lock_guard<std::recursive_mutex> g(m_doc->m_treeLock);
    if (HasOtherNodeWithUrl(url, node)) {
        // Links to this address lead to the other node's file.
        if (node) m_doc->NoteRedirectToTakenAddress(node->GetUrl(), url);
        return false;
    }
    if (node) m_doc->SetNodeUrl(node, url);
    return true;
}

void QXDocInetDocument::SetNodeQueueState(CQXDocNode* node, int state) {
    if (!node) return;
    std::lock_guard<std::recursive_mutex> g(m_doc->m_treeLock);
    node->SetQueueState(state);
}

bool QXDocInetDocument::AcceptRedirectTarget(const std::string& url, CQXDocNode* node) {
    std::lock_guard<std::recursive_mutex> g(m_doc->m_treeLock);
    // With a node the filter judges it as it stands, url being left unread, and the level limit
    // must hold too.
    if (node) return m_doc->FilterNodeByUrl(node) && m_doc->CheckLevelLimit(node);
    // Without a node a temporary one carries url through the filter, with no level test, and is
    // given back by FreeNode whether it passes or not.
    CQXDocNode* temp = m_doc->m_tree.NewNode(QX_NODE_FILE);
    if (!temp) return false;
    temp->SetUrl(url);
    const bool ok = m_doc->FilterNodeByUrl(temp);
    m_doc->m_tree.FreeNode(temp);
    return ok;
}

bool QXDocInetDocument::MayReadLocalFile(CQXDocNode* node) {
    std::lock_guard<std::recursive_mutex> g(m_doc->m_treeLock);
    return CQXDoc::MayReadLocalFile(node);
}

bool QXDocInetDocument::LocalNameChanges(const std::string& url) {
    // The call gets a copy of url and a path that is dropped afterwards; the changed flag is the
    // one result used.
    std::string u = url, path;
    int changed = 0;
    m_doc->MakeLocalFileName(u, path, false, true, &changed);
    return changed != 0;
}

bool QXDocInetDocument::SavesPagesAfterScan() {
    // The document-model parser reads the saved file: it needs it on disk.
    return m_doc->GetSavePagesAfterScan() && m_doc->GetLinkConversion() != 0 &&
           m_doc->GetConvertDuringDownload() != 0 && m_doc->GetUseProfessionalParser() != 1;
}
