/*
 * Runs one update check from start to end: build the address, fetch the information file into a
 * temporary file, parse it, compare versions and let the host offer the result. The first of these
 * steps that fails ends the check with its own outcome. The host supplies the dialog, the timer
 * and the network state, while m_address and m_error keep details of the run for later reading.
 */
#include "engine/QXUpdateCheck.h"

#include "engine/QXHttpsFetch.h"
#include "extract/QXUpdateInfo.h"
#include "platform/AppServices.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <strings.h>

namespace {

// Removes path when the object ends.
struct TempFile {
    std::string path;
    ~TempFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

bool ReadVersionNumber(const std::string& text, float& out) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string s = text.substr(b, e - b);
    const size_t blank = s.find(' ');
    if (blank != std::string::npos) s.erase(blank);
    char* end = nullptr;
    // strtof takes the longest numeric prefix, so "7.0beta" and "7.0.3" both give 7.0. With no
    // number at the start, end stays at the beginning and the result is false.
    out = std::strtof(s.c_str(), &end);
    return end != s.c_str();
}

bool IsWebAddress(const std::string& url) {
    return (url.size() > 7 && strncasecmp(url.c_str(), "http://", 7) == 0) ||
           QXHttpsFetch::IsHttpsUrl(url);
}

} // namespace

std::string QXUpdateCheck::GetUpdateBase() {
    const std::string option = GetProgramOptions().UpdateUrl;
    return option.empty() ? LoadUiString(65469) : option;
}

std::string QXUpdateCheck::BuildUpdateAddress(const std::string& base) {
    std::string url = base;
    // An empty base gets the slash too; testing empty() first keeps back() off an empty string.
    if (url.empty() || url.back() != '/') url += '/';
    return url + kFileName;
}

bool QXUpdateCheck::IsNewerVersion(const std::string& current, const std::string& candidate) {
    float cur = 0, cand = 0;
    if (!ReadVersionNumber(candidate, cand)) return false;
    // An unreadable current version counts as 0, so a positive candidate beats it.
    ReadVersionNumber(current, cur);
    return cand > cur;
}

bool QXUpdateCheck::IsUpdateCheckDue(std::int64_t now, std::int64_t versionUpdated, int interval) {
    // The division drops a part day: 172,799 seconds give 1. A stored time in the future gives
    // zero or less, which is not due.
    const std::int64_t days = (now - versionUpdated) / 86400;
    switch (interval) {
    case 0: return days > 0;
    case 1: return days >= 7;
    case 2: return days >= 30;
    default: return false;
    }
}

bool QXUpdateCheck::IsUpdateCheckDue() {
    return IsUpdateCheckDue(static_cast<std::int64_t>(std::time(nullptr)), GetOptVersionUpdated(),
                            GetOptCheckInterval());
}

QXUpdateCheck::Outcome QXUpdateCheck::CheckForUpdate(QXUpdateCheckHost& host, bool automatic,
                                                     bool* found) {
    if (found) *found = false;
    m_error.clear();
    if (!host.HasDocument()) return Outcome::NoDocument;
    host.StopUpdateCheckTimer();
    m_address = BuildUpdateAddress(GetUpdateBase());
    if (automatic && !host.IsConnected()) return Outcome::Offline;
    QXUpdateInfo info;
    {
        // Leaving this block removes the file, on the early returns too; info is declared outside
        // because the later steps need it.
        TempFile file;
        QXHttpsFetch fetch;
        if (!MakeTempFileNameExt(file.path, "xml") || !fetch.FetchToFile(m_address, file.path)) {
            m_error = fetch.GetError();
            return Outcome::FetchFailed;
        }
        if (!info.ReadFile(file.path)) return Outcome::BadFile;
    }
    if (!info.alternative.empty()) {
        // Its content is not used; like the first fetch, https only.
        TempFile second;
        QXHttpsFetch ping;
        ping.SetUserAgent("Mozilla/5.0");
        if (MakeTempFileNameExt(second.path, "tmp")) ping.FetchToFile(info.alternative, second.path);
    }
    if (!IsNewerVersion(kProgramVersion, info.version)) return Outcome::NotNewer;
    if (found) *found = true;
    if (!host.OfferNewVersion(info.version, info.features)) return Outcome::Declined;
    if (IsWebAddress(info.download)) host.OpenUrlInBrowser(info.download);
    // Only an accepted offer stores the time, so a declined or failed check does not postpone the
    // next one.
    SetOptVersionUpdated(static_cast<std::int64_t>(std::time(nullptr)));
    return Outcome::Accepted;
}
