/*
 * Serves the download client from plain fields instead of an open project, and holds helpers for
 * file types and addresses. Log lines and status rows gather in memory under one mutex and are
 * handed out as copies. Connection aborts travel apart from them as bits of one word, set by
 * AbortConnection and used up by TakeConnectionAbort.
 */
#include "engine/QXInetDocument.h"

#include "model/BrowserIdentity.h"
#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "platform/NoFollowFiles.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

bool QXInetDocumentBase::GetUserAgent(std::string& out) {
    return BuildUserAgent(browserId, browserVersion, customAgent, out);
}

bool QXInetDocumentBase::TakeConnectionAbort(int worker) {
    if (worker < 0 || worker > 63) return false;
    const std::uint64_t bit = std::uint64_t{1} << worker;
    // fetch_and clears the bit and returns the old word in one step, so an abort is reported once
    // even if two threads ask. Worker 3 has bit 8; numbers outside 0 to 63 have no bit and are
    // turned away above.
    return (aborts_.fetch_and(~bit) & bit) != 0;
}

void QXInetDocumentBase::AbortConnection(int worker) {
    if (worker >= 0 && worker <= 63) aborts_.fetch_or(std::uint64_t{1} << worker);
}

void QXInetDocumentBase::WriteLogEntry(const std::string& text) {
    std::lock_guard<std::mutex> g(lock_);
    log_.push_back(text);
}

void QXInetDocumentBase::SendDownloadStatus(const QXDownloadStatus& status) {
    std::lock_guard<std::mutex> g(lock_);
    // Once maxRows rows are kept, later ones are dropped and the earliest stay.
    if (rows_.size() < maxRows) rows_.push_back(status);
}

std::vector<std::string> QXInetDocumentBase::LogLines() {
    std::lock_guard<std::mutex> g(lock_);
    return log_;
}

std::vector<QXDownloadStatus> QXInetDocumentBase::Rows() {
    std::lock_guard<std::mutex> g(lock_);
    return rows_;
}

void QXInetDocumentBase::ClearRecords() {
    std::lock_guard<std::mutex> g(lock_);
    log_.clear();
    rows_.clear();
}

std::string QXInetDocumentBase::FormatByteSize(std::uint64_t size, bool withZeroWord) {
    if (size == 0 && !withZeroWord) return "0";
    char buf[64];
    if (size < 1024) std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(size));
    else if (size < 1024 * 1024) std::snprintf(buf, sizeof buf, "%.2f KB", size / 1024.0);
    else std::snprintf(buf, sizeof buf, "%.2f MB", size / (1024.0 * 1024.0));
    return buf;
}

bool QXInetDocumentBase::EnsureFileFolder(const std::string& filePath) {
    return NoFollowFiles::MakeFileFolders(saveFolder, filePath);
}

int GetBuiltinTypeGroup(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return 0;
    std::string ext;
    for (char c : name.substr(dot + 1)) {
        // Stops at the first character that is no letter or digit, which leaves a query out:
        // "a.JPG?w=2" gives "jpg".
        if (!std::isalnum(static_cast<unsigned char>(c))) break;
        ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (ext.empty()) return 0;
    if (IsHtmlExtension(ext)) return 1;
    if (IsImageExtension(ext)) return 2;
    if (IsAudioExtension(ext)) return 8;
    if (IsVideoExtension(ext)) return 16;
    if (IsDocumentExtension(ext)) return 128;
    for (const char* a : {"zip", "rar", "gz", "tgz", "bz2", "7z", "tar", "xz"})
        if (ext == a) return 256;
    return 0;
}

int QXInetDocumentBase::GetFileTypeGroupOf(const std::string& name) {
    // A group of 0 from the free function means no match, and the built-in lists then decide.
    const int g = ::GetFileTypeGroupOf(name);
    return g != 0 ? g : GetBuiltinTypeGroup(name);
}

void QXInetDocumentBase::MoveExtensionAfterQuery(std::string& localPath, std::string_view ext) {
    ::MoveExtensionAfterQuery(localPath, ext, IsKnownMediaExtension);
}

std::string QXInetDocumentBase::GetUrlFolder(const std::string& url) {
    std::string u = url.substr(0, url.find_first_of("?^"));
    const int sep = FindLastSeparator(u);
    const size_t scheme = GetUrlSchemeLength(u);
    if (sep < 0 || static_cast<size_t>(sep) < scheme) return u + "/";
    return u.substr(0, static_cast<size_t>(sep)) + "/";
}

std::string QXInetDocumentBase::MakeAbsoluteUrl(const std::string& link, const std::string& base,
                                                const std::string& pageUrl, bool& changed) {
    std::string out;
    ::MakeAbsoluteUrl(link, out, base, pageUrl, changed);
    return out;
}
