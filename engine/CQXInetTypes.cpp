// What the response says about the file: length, time, content type and
// name; the decision before the body; the worker's row; the type probe.
#include "engine/CQXInet.h"
#include "engine/HttpDate.h"
#include "platform/AsciiCase.h"
#include "engine/CQXInetTransfer.h"

#include "model/FileTypes.h"
#include "model/UrlForms.h"
#include "platform/AppServices.h"

#include <cctype>
#include <cstdlib>

namespace {


// Compares without regard to case; an empty list gives false.
bool EqAny(std::string_view a, std::initializer_list<std::string_view> list) {
    for (auto b : list)
        if (EqualsNoCase(a, b)) return true;
    return false;
}

size_t FindNoCase(std::string_view text, std::string_view what) {
    // The sum is compared instead of a difference, because text.size() - what.size() would wrap
    // around when text is the shorter one.
    for (size_t i = 0; i + what.size() <= text.size(); ++i)
        if (EqualsNoCase(text.substr(i, what.size()), what)) return i;
    return std::string_view::npos;
}

// Extension from a server header reduced to safe file-name characters.
std::string SafeExtension(std::string_view ext) {
    std::string out;
    for (char c : ext) {
        // Dots, slashes and quotes are dropped, not replaced: "tar.gz" becomes "targz" and a
        // trailing quote from a header disappears. The result may be empty, which the caller must
        // check.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') out += c;
        if (out.size() >= 16) break;
    }
    return out;
}

// The leading digits of a length, saturated as strtoull does; 0 without any.
std::uint64_t ParseLength(std::string_view v) {
    constexpr std::uint64_t kMax = ~std::uint64_t(0);
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, so n cannot wrap. With n at 1844674407370955161, a digit 5
        // still gives exactly the maximum, while a 6 returns the saturated value.
        if (n > (kMax - d) / 10) return kMax;
        n = n * 10 + d;
    }
    return n;
}

} // namespace

// Returns 1 or 2 for the listed types, for example 1 for "text/xml" and 2 for "model/vrml". Other
// types, "text/html" among them, and values with an empty half give 0.
int CQXInet::GetPageKind(const std::string& type, const std::string& subtype, QXInetDocument*) {
    if (type.empty() || subtype.empty()) return 0;
    if (EqualsNoCase(type, "text")) {
        if (EqualsNoCase(subtype, "xml")) return 1;
        if (EqualsNoCase(subtype, "vnd.wap.wml")) return 2;
    } else if (EqualsNoCase(type, "application")) {
        if (EqAny(subtype, {"pdf", "rss+xml", "xml", "x-shockwave-flash"})) return 1;
    } else if (EqualsNoCase(type, "x-world")) {
        if (EqualsNoCase(subtype, "x-vrml")) return 2;
    } else if (EqualsNoCase(type, "model")) {
        if (EqualsNoCase(subtype, "vrml")) return 2;
    } else if (EqualsNoCase(type, "audio")) {
        if (EqualsNoCase(subtype, "x-mpegurl")) return 1;
    } else if (EqualsNoCase(type, "video")) {
        if (EqualsNoCase(subtype, "x-flv")) return 1;
    } else if (EqualsNoCase(type, "image")) {
        if (EqAny(subtype, {"svg+xml", "svg-xml"})) return 1;
    }
    return 0;
}

// Splits a Content-Type into type and subtype and returns the type group. For "text/html;
// charset=utf-8" the halves are "text" and "html". ext is filled where the subtype names a usable
// extension; left empty, it makes CheckBeforeBody keep the local name.
int CQXInet::ClassifyContentType(const std::string& value, std::string& ext, QXInetDocument* doc,
                                 int* pageKind) {
    const size_t slash = value.find('/');
    std::string type = value.substr(0, slash);
    // Without a slash, slash + 1 would wrap to 0 and copy the whole value, so the subtype is set
    // to empty instead.
    std::string sub = slash == std::string::npos ? std::string() : value.substr(slash + 1);
    sub = sub.substr(0, sub.find(';'));
    TrimString(type);
    TrimString(sub);
    if (type.size() > 127) type.resize(127);
    if (sub.size() > 127) sub.resize(127);
    if (pageKind) *pageKind = GetPageKind(type, sub, doc);
    ext.clear();
    // Scripts by their standard types too, as by the old "x-javascript".
    if ((EqualsNoCase(type, "text") || EqualsNoCase(type, "application")) &&
        EqAny(sub, {"javascript", "x-javascript", "ecmascript", "x-ecmascript"})) {
        // This test stands before the text and application branches, which would otherwise take
        // "text/javascript" as a page of group 1.
        ext = "js";
        return 32;
    }
    if (EqualsNoCase(type, "text")) {
        if (IsHtmlExtension(sub)) { ext = sub; return 1; }
        if (EqualsNoCase(sub, "plain")) return 128;
        return 1;
    }
    // An image subtype that is no known extension still gives group 2, but with ext empty. Audio
    // and video below work the same way.
    if (EqualsNoCase(type, "image")) { if (IsImageExtension(sub)) ext = sub; return 2; }
    if (EqualsNoCase(type, "audio")) { if (IsAudioExtension(sub)) ext = sub; return 8; }
    if (EqualsNoCase(type, "video")) { if (IsVideoExtension(sub)) ext = sub; return 16; }
    if (EqualsNoCase(type, "application")) {
        if (EqAny(sub, {"zip", "x-zip-compressed"})) { ext = "zip"; return 256; }
        if (EqAny(sub, {"rss+xml", "xml"})) { if (IsHtmlExtension(sub)) ext = sub; return 1; }
        // XHTML pages are pages, read by the HTML scanner.
        if (EqualsNoCase(sub, "xhtml+xml")) { ext = "xhtml"; return 1; }
        if (IsDocumentExtension(sub)) { ext = sub; return 128; }
        return 64;
    }
    if ((EqualsNoCase(type, "x-world") && EqualsNoCase(sub, "x-vrml")) ||
        (EqualsNoCase(type, "model") && EqualsNoCase(sub, "vrml"))) {
        ext = sub;
        return 128;
    }
    // The subtype is handed out as is, but with group 0 CheckBeforeBody does not rename by it.
    ext = sub;
    return 0;
}

// Takes the group from the file name in the header and returns 0 when there is no "filename" or no
// "=" after it. ext is written only for a known group and is still raw header text, which
// CheckBeforeBody passes through SafeExtension.
int CQXInet::ClassifyDisposition(const std::string& value, std::string& ext, QXInetDocument* doc) {
    const size_t fn = FindNoCase(value, "filename");
    if (fn == std::string::npos) return 0;
    const size_t eq = value.find('=', fn);
    if (eq == std::string::npos) return 0;
    const std::string name = value.substr(eq + 1);
    const int group = doc ? doc->GetFileTypeGroupOf(name) : GetBuiltinTypeGroup(name);
    if (group != 0) {
        const size_t dot = name.find('.');
        ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    }
    return group;
}

// Fills m_size, m_lastModified and m_contentType from an HTTP answer and derives the group, with
// Content-Type taking precedence over Content-Disposition. pageKind is written only when a
// Content-Type is present, so callers set its default first.
bool CQXInet::ReadHeaders(const Transfer* t, bool http, bool& textFlag, int& contentGroup,
                          std::string& ext, QXInetDocument* doc, int* pageKind) {
    textFlag = false;
    contentGroup = 0;
    ext.clear();
    m_contentType.clear();
    if (!http) return true;  // FTP: size and time were read from the server already
    // Cleared before reading, so an answer without these headers does not inherit the size or time
    // of the previous file.
    m_size = 0;
    m_lastModified = QXSystemTime{};
    if (!t) return true;
    m_size = ParseLength(t->HeaderView("Content-Length"));
    const std::string lm = t->Header("Last-Modified");
    if (!lm.empty()) {
        const time_t when = ParseHttpDate(lm);
        // A date that cannot be parsed leaves m_lastModified zeroed, as if the header were absent.
        if (when > 0) {
            const QXSystemTime st = UnixToSystemTime(when);
            if (IsValidSystemTime(st)) m_lastModified = st;
        }
    }
    m_contentType = t->HeaderView("Content-Type");
    if (!m_contentType.empty()) {
        textFlag = FindNoCase(m_contentType, "text/") != std::string::npos;
        contentGroup = ClassifyContentType(m_contentType, ext, doc, pageKind);
        return true;
    }
    const std::string_view disp = t->HeaderView("Content-Disposition");
    if (!disp.empty()) {
        contentGroup = ClassifyDisposition(std::string(disp), ext, doc);
        textFlag = contentGroup == 1;
        return true;
    }
    // Without either header the answer counts as text but keeps group 0, so CheckBeforeBody does
    // not treat it as a page.
    textFlag = true;
    return true;
}

// Tells whether the saved file can stand in for the body. Rule 2 accepts any existing file, rule 0
// also compares size and time with the answer, and other rules download again. It reads m_size and
// m_lastModified, so ReadHeaders must have run before.
bool CQXInet::IsUnchanged(const std::string& localPath, std::uint64_t expectedSize,
                          QXInetDocument* doc) {
    m_missingLocalPath.clear();
    if (m_partialLocal) return false;
    const int rule = doc->GetUpdateRule();
    if (rule == 2 || rule == 0) {
        bool missing = !doc->MayHoldSavedFiles();
        // When the document rules out saved files, missing is already true and the disk is not
        // asked. Otherwise SavedFileExists sets it, so a path occupied by something other than a
        // regular file is not recorded as missing.
        if (missing || !SavedFileExists(doc->GetSaveFolder(), localPath, &missing)) {
            if (missing) m_missingLocalPath = localPath;
            return false;
        }
        if (rule == 2) return true;
    }
    if (rule != 0) return false;
    std::uint64_t len = 0;
    const std::int64_t mtime = GetFileTime(localPath, &len);
    if (mtime < 0) return false;
    // Without an expected size the length on disk is compared. An HTTP answer without
    // Content-Length has m_size 0, so a non-empty file then counts as changed.
    const std::uint64_t expected = expectedSize != 0 ? expectedSize : len;
    const std::int64_t lm = SystemTimeToUnix(m_lastModified);
    // A missing server date does not count against the file. Otherwise one second of difference is
    // accepted: 1000 and 1001 agree, 1000 and 1002 do not.
    const bool timesAgree = lm < 0 || (mtime - lm <= 1 && lm - mtime <= 1);
    return expected == m_size && timesAgree;
}

// Decides from the headers whether the body is wanted. It first corrects the extension of
// localPath, which the caller gets back, because the limits and the comparison with the saved file
// use the final name. A skip for size leaves its cause in m_skipReason.
int CQXInet::CheckBeforeBody(std::string& localPath, const std::string& url, int worker,
                             bool http, std::uint64_t expectedSize, QXInetDocument* doc,
                             bool& isPage, int& contentGroup, int* pageKind, const Transfer* t) {
    m_missingLocalPath.clear();
    const int nameGroup = doc->GetFileTypeGroupOf(localPath);
    bool textFlag = false;
    int group = 0;
    std::string ext;
    ReadHeaders(t, http, textFlag, group, ext, doc, pageKind);
    isPage = textFlag && group == 1;
    contentGroup = group;
    // A style sheet whose name ends otherwise (".php", ".htm" after a
    // query) is renamed too: a browser takes a sheet from disk by ".css".
    const bool sheetName = group == QX_FT_HTML && EqualsNoCase(ext, "css") && !IsCssFileName(localPath);
    // Renames when the server's group differs from the one the name suggests, as when an image
    // arrives under a page's name. Group 0 or an empty ext gives nothing to rename by.
    if (group != 0 && (group != nameGroup || sheetName) && !ext.empty()) {
        const std::string safe = SafeExtension(ext);
        if (!safe.empty()) {
            doc->MoveExtensionAfterQuery(localPath, safe);
            // Claimed after the extension changes, since the new name is the one that has to
            // belong to this URL.
            doc->ClaimRenamedLocalName(localPath, url);
        }
    }
    // These cases take the body at once, without the size limits, the disk limit or the comparison
    // with a saved file.
    if (doc->GetDownloadType() == 4 || (isPage && doc->GetFolderLayout() == 2)) {
        SendRowStatus(0, localPath, url, worker, doc);
        return QX_RESULT_BODY;
    }
    const bool preview = doc->IsPreviewMode();
    if (preview && group != 1) return QX_RESULT_UNCHANGED;
    if (!preview && group != 1) {
        // Set when a limit for the file's type was applied; the general limits below are then
        // passed over. Pages, group 1, are subject to neither.
        bool applied = false;
        if (!doc->CheckSizeLimitsByType(m_size, localPath, false, applied)) {
            LogTooBig(url, m_size, doc);
            m_skipReason = QX_SKIP_TOO_BIG;
            return QX_RESULT_SKIPPED;
        }
        if (!doc->CheckSizeLimitsByType(m_size, localPath, true, applied)) {
            LogTooSmall(url, m_size, doc);
            m_skipReason = QX_SKIP_TOO_SMALL;
            return QX_RESULT_SKIPPED;
        }
        if (!applied) {
            if (!doc->IsBelowMaxFileSize(m_size)) {
                LogTooBig(url, m_size, doc);
                m_skipReason = QX_SKIP_TOO_BIG;
                return QX_RESULT_SKIPPED;
            }
            if (!doc->IsAboveMinFileSize(m_size)) {
                LogTooSmall(url, m_size, doc);
                m_skipReason = QX_SKIP_TOO_SMALL;
                return QX_RESULT_SKIPPED;
            }
        }
    }
    // Unlike the size checks, this skip sets no m_skipReason and logs nothing here.
    if (!doc->IsWithinDiskLimit()) return QX_RESULT_SKIPPED;
    if (IsUnchanged(localPath, expectedSize, doc)) {
        SendRowStatus(2, localPath, url, worker, doc);
        return QX_RESULT_UNCHANGED;
    }
    if (doc->GetCheckBrowserCache()) {
        std::string cached;
        if (FindInIECache(url, &m_lastModified, m_size, nullptr, cached)) {
            // No browser cache on this platform; a hit cannot happen.
            SendRowStatus(8, localPath, url, worker, doc);
            return QX_RESULT_FROM_CACHE;
        }
    }
    SendRowStatus(0, localPath, url, worker, doc);
    return QX_RESULT_BODY;
}

// Reports the row's state with m_size as its size, so it must run after m_size is set. A kind not
// listed below sends an empty text; a null document or hidden rows send nothing.
void CQXInet::SendRowStatus(int kind, const std::string& localPath, const std::string& url,
                            int worker, QXInetDocument* doc) {
    if (!doc || !doc->ShowsConnectionRows()) return;
    QXDownloadStatus st;
    st.mask = QXDS_MASK_ROW;
    st.url = url;
    st.sizeText = doc->FormatByteSize(m_size, true);
    switch (kind) {
    case 0: st.text = LoadUiString(55478); break;
    case 2: st.text = LoadUiString(55512); break;
    case 4: st.text = LoadUiString(55518); break;
    case 8: st.text = LoadUiString(65244); break;
    default: break;
    }
    st.row = worker;
    st.rowType = static_cast<std::uint32_t>(doc->GetFileTypeGroupOf(localPath));
    doc->SendDownloadStatus(st);
}

void CQXInet::SendProgress(const std::string& localPath, std::uint64_t received, int worker,
                           size_t n, QXInetDocument* doc) {
    QXDownloadStatus st;
    if (m_size > 0) {
        // Integer division rounds down: 300 of 700 bytes gives 42. The cap covers a body that
        // turns out longer than announced.
        std::uint64_t pct = received * 100 / m_size;
        if (pct > 100) pct = 100;
        st.text = std::to_string(pct) + " %";
        st.mask = QXDS_MASK_ROW_PROGRESS;
    } else {
        // Without a known size there is no percentage, so the update carries the speed alone.
        st.mask = QXDS_SPEED;
    }
    st.row = worker;
    st.rowType = static_cast<std::uint32_t>(doc->GetFileTypeGroupOf(localPath));
    // The size of this block, not the running total in received.
    st.speedValue = static_cast<std::int32_t>(n);
    doc->SendDownloadStatus(st);
}
