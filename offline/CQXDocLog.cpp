// The download log: a text file beside the project file with one entry per
// event, mirrored in the Log File pane.
#include "model/FormEncoding.h"
#include "model/CQXDoc.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Keeps a log on disk and shows the same text in a pane. OpenLogFile starts or continues the file,
// then WriteLogEntry appends each event and passes it to the pane; the shorter Log methods go
// through it with kind 4. Both hold m_logFileLock, so file and pane receive entries in the same
// order. LoadLogIntoPane refills the pane from the file, within kPaneLimit bytes.
constexpr size_t kPaneLimit = 30720;

std::string Now(bool withSeconds) { return CQXDoc::FormatDateTime(std::time(nullptr), withSeconds); }

} // namespace

bool CQXDoc::OpenLogFile() {
    std::lock_guard<std::recursive_mutex> lock(m_logFileLock);
    if (m_logPath.empty())
        return false;
    std::FILE* f = nullptr;
    if (GetKeepLogFile()) {
        // Asked before fopen, because "ab" creates a missing file and a new log would then begin
        // with the divider.
        const bool existed = FileExists(m_logPath);
        f = std::fopen(m_logPath.c_str(), "ab");
        if (f && existed)
            std::fputs("\r\n**********\r\n", f);
    } else {
        f = std::fopen(m_logPath.c_str(), "wb");
    }
    if (!f)
        return false;
    // Nothing stays open between entries; WriteLogEntry opens the file again for each one.
    std::fclose(f);
    ClearLogView();
    return true;
}

// text is used by kind 4 alone. An unknown kind writes an empty entry and still returns true.
bool CQXDoc::WriteLogEntry(int kind, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(m_logFileLock);
    if (m_logPath.empty())
        return false;
    std::FILE* f = std::fopen(m_logPath.c_str(), "ab");
    if (!f)
        return false;
    const bool preview = IsPreviewMode();
    std::string entry;
    switch (kind) {
    case 0:
        entry = FillUiFormat(LoadUiString(preview ? 65085 : 55499), {Now(true)}) + "\r\n\r\n";
        break;
    case 1:
        entry = "\r\n" + FillUiFormat(LoadUiString(preview ? 65086 : 55500), {Now(true)}) + "\r\n";
        break;
    case 2: {
        entry = "\r\n" + FillUiFormat(LoadUiString(preview ? 65087 : 55502), {Now(true)});
        switch (GetStopReason()) {
        case 1: entry += LoadUiString(55509); break;
        case 2: entry += LoadUiString(55510); break;
        case 3: entry += LoadUiString(55520); break;
        default: break;
        }
        entry += "\r\n";
        break;
    }
    case 3:
        // A negative byte count is raised to 0 before the cast, since -1 would turn into
        // 18446744073709551615.
        entry = "\r\n" +
                FillUiFormat(LoadUiString(55508), {std::to_string(GetDownloadedCount()),
                                                   FormatByteSize(std::uint64_t(std::max<std::int64_t>(
                                                       GetDownloadedBytes(), 0)))}) +
                "\r\n";
        break;
    case 4:
        // A login address never reaches the log with its password.
        entry = MaskLoginPasswordsInText(text, GetPassword()) + "\r\n";
        break;
    default:
        break;
    }
    // Cut before writing, so that file and pane get the same text.
    const size_t nul = entry.find('\0');
    if (nul != std::string::npos)
        entry.resize(nul);
    std::fwrite(entry.data(), 1, entry.size(), f);
    std::fclose(f);
    AppendLogText(entry);
    return true;
}

void CQXDoc::LogMessage(int stringId) { WriteLogEntry(4, LoadUiString(stringId)); }

void CQXDoc::LogMessageWithText(int stringId, const std::string& text) {
    WriteLogEntry(4, FillUiFormat(LoadUiString(stringId), {text}));
}

void CQXDoc::LogErrorCode(int code) { WriteLogEntry(4, FillUiFormat(LoadUiString(55511), {std::to_string(code)})); }

void CQXDoc::LogInternalError(int code) {
    WriteLogEntry(4, FillUiFormat(LoadUiString(65179), {std::to_string(code)}));
}

// The pane is cleared first and so stays empty when there is no log to read.
bool CQXDoc::LoadLogIntoPane() {
    ClearLogView();
    UpdateLogFilePath();
    if (m_logPath.empty())
        return false;
    std::FILE* f = std::fopen(m_logPath.c_str(), "rb");
    if (!f)
        return false;
    const std::string note = LoadUiString(55503);
    // The note and its line break are paid for out of the limit: a note of 40 bytes leaves 30678
    // for the log. A note too long for the limit gives 0 instead of wrapping around.
    const size_t room = kPaneLimit > note.size() + 2 ? kPaneLimit - note.size() - 2 : 0;
    std::string text(room + 1, '\0');
    // One byte more than fits is asked for, and getting it shows that the file is longer, without
    // a query of its size.
    const size_t got = std::fread(text.data(), 1, room + 1, f);
    std::fclose(f);
    const bool tooBig = got > room;
    text.resize(std::min(got, room));
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    if (tooBig)
        text += "\r\n" + note;
    AppendLogText(text);
    return true;
}
