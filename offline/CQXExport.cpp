/*
 * Writes a document's saved pages as an MHT message, a CSV list, an XML sitemap or a CHM help
 * file. Each exporter stores its document, total and progress in members, walks the tree with
 * ForEachNode and returns 1 for success or 0. Text goes through OpenOutput, Write and CommitOutput
 * in that order: the data lands in a temporary file that replaces the target only at the commit,
 * and AbandonOutput removes it otherwise. The members hold one output and one run at a time, so an
 * object must not run two exports at once. CHM export writes two source files this way and hands
 * them to CompileChm.
 */
#include "offline/CQXExport.h"

#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/CQXDocTree.h"
#include "model/StoredForms.h"
#include "offline/CQXBase64.h"
#include "offline/ChmCompiler.h"
#include "offline/QXExportProgress.h"
#include "platform/QXFileReadAhead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProduct = "Quarrydex v7.0";
constexpr const char* kSitemapNs = "http://www.sitemaps.org/schemas/sitemap/0.9";
// Files up to one read piece of a part are read ahead whole; larger ones
// are read and encoded piece by piece as they are written.
constexpr size_t kMhtWholeLimit = CQXBase64::kLineBytes * 8192;

// Folds ASCII letters only, so the result does not depend on the locale. "/a/Pic.JPG" gives "jpg";
// a name without a dot after the last slash gives an empty string.
std::string LowerExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Header values never carry a line break or another control character.
std::string HeaderSafe(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}

std::string FileUrlOf(const std::string& localPath) {
    std::string p = HeaderSafe(localPath);
    std::replace(p.begin(), p.end(), '\\', '/');
    return (!p.empty() && p[0] == '/') ? "file://" + p : "file:///" + p;
}

}  // namespace

// An export that was left midway leaves no temporary file behind.
CQXExport::~CQXExport() { AbandonOutput(); }

// ---- output file ----

bool CQXExport::OpenOutput(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    AbandonOutput();
    m_outPath = path;
    m_tempPath = path + ".qxpart" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
    // O_EXCL makes the open fail if the name is already there, so no existing file is truncated or
    // written through a link.
    const int fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    m_out = ::fdopen(fd, "wb");
    if (!m_out) {
        ::close(fd);
        ::unlink(m_tempPath.c_str());
        return false;
    }
    // The 1 MiB buffer must be set before the first write to the stream.
    std::setvbuf(m_out, nullptr, _IOFBF, 1 << 20);
    m_writeFailed = false;
    return true;
}

// The first failed write sets m_writeFailed, and each later call fails too. Callers may therefore
// ignore single results, because CommitOutput refuses a file with a failed write. Empty text
// succeeds on a healthy output.
bool CQXExport::Write(std::string_view text) {
    if (!m_out || m_writeFailed) return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), m_out) != text.size()) m_writeFailed = true;
    return !m_writeFailed;
}

// The stream is closed whatever happened before, and errors of the flush and close count, since a
// full disk may show only there. Clearing m_tempPath at the end makes a following AbandonOutput do
// nothing.
bool CQXExport::CommitOutput() {
    if (!m_out) return false;
    bool ok = !m_writeFailed && std::fflush(m_out) == 0;
    ok = (std::fclose(m_out) == 0) && ok;
    m_out = nullptr;
    if (ok && ::rename(m_tempPath.c_str(), m_outPath.c_str()) != 0) ok = false;
    if (!ok) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return ok;
}

void CQXExport::AbandonOutput() {
    if (m_out) {
        std::fclose(m_out);
        m_out = nullptr;
    }
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

// ---- texts ----

std::string CQXExport::GetContentType(int group, std::string_view localPath) {
    const std::string ext = LowerExtension(localPath);
    switch (group) {
    case 1: return "text/html";
    case 2:
        if (ext == "gif") return "image/gif";
        if (ext == "jpeg" || ext == "jpg") return "image/jpeg";
        if (ext == "tiff") return "image/tiff";
        if (ext == "png") return "image/x-png";
        if (ext == "bmp") return "image/bmp";
        return "image/gif";
    case 8: return ext == "wav" ? "audio/wav" : "audio/basic";
    case 16: return ext == "avi" ? "video/avi" : "video/mpeg";
    case 32: return "application/java";
    case 64: return "application/base64";
    case 128: return ext == "pdf" ? "application/pdf" : "application/x-msdownload";
    case 256:
        if (ext == "zip") return "application/x-zip-compressed";
        if (ext == "gzip") return "application/x-gzip-compressed";
        return "application/x-compressed";
    default: return {};
    }
}

std::string CQXExport::QuoteCsvField(std::string_view value, char delimiter) {
    std::string v(value);
    // A spreadsheet would run a cell that starts like a formula, also after
    // blanks, and may drop a leading TAB or CR before reading it.
    const size_t first = v.find_first_not_of(" \t\r\n");
    const bool formula = first != std::string::npos && std::string_view("=+-@").find(v[first]) != std::string_view::npos;
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: with ',' as
    // delimiter, -5,2 becomes "'-5,2".
    if (formula || (!v.empty() && (v[0] == '\t' || v[0] == '\r'))) v.insert(0, 1, '\'');
    const bool quote = !v.empty() && (v.find(delimiter) != std::string::npos || v[0] == '"' ||
                                      v.find_first_of("\r\n") != std::string::npos);
    if (!quote) return v;
    std::string out = "\"";
    for (char c : v) {
        // Inside a quoted field a quote is written twice, otherwise it would end the field.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Also escapes both kinds of quotes, so the result fits element text and attributes alike. Bytes
// from 0x80 up pass unchanged, so the text has to be in the encoding the file declares.
std::string CQXExport::EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '>': out += "&gt;"; break;
        case '<': out += "&lt;"; break;
        default:
            // Characters XML 1.0 does not allow.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
            out += c;
        }
    }
    return out;
}

// Meant for attribute values in double quotes: the apostrophe is not escaped. CR and LF each
// become a blank, which keeps a title on one line of the contents file.
std::string CQXExport::EscapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r':
        case '\n': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

std::string CQXExport::MhtDateText(std::time_t when) {
    std::tm tm {};
    localtime_r(&when, &tm);
    // The names are fixed in English because the header's format asks for them; strftime would
    // follow the locale.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const long offsetMinutes = tm.tm_gmtoff / 60;  // local = UTC + offset
    // Turns minutes into hours and minutes side by side: 330 gives 5 * 100 + 30 = 530. Division
    // and remainder both round toward zero, so -210 gives -300 - 30 = -330.
    const long zone = offsetMinutes / 60 * 100 + offsetMinutes % 60;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s, %d %s %d %d:%02d:%02d %4.4ld", kDays[tm.tm_wday % 7], tm.tm_mday,
                  kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, zone);
    return buf;
}

// Built from the low 32 bits of a millisecond clock: 0x12345678 gives "12345678.34567800". The '-'
// and '_' in it do not occur in the standard base64 alphabet, so encoded data cannot be mistaken
// for the boundary.
std::string CQXExport::MakeMhtBoundary() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    const std::uint32_t t = static_cast<std::uint32_t>(ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "----=_NextPart_000_0000_%8.8X.%8.8X", t, static_cast<std::uint32_t>(t << 8));
    return buf;
}

// Local modification time in the given strftime format. An empty path, a file that cannot be
// examined and a time of 0 give an empty string, which callers treat as no date.
std::string CQXExport::GetFileDateText(const std::string& path, const char* format) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || st.st_mtime == 0) return {};
    std::tm tm {};
    localtime_r(&st.st_mtime, &tm);
    char buf[64];
    return std::strftime(buf, sizeof buf, format, &tm) ? buf : "";
}

// Keeps the dot and swaps what follows it: "/p/site.x" with "hhc" gives "/p/site.hhc". Without an
// extension one is appended, and a dot in a folder name is ignored.
std::string CQXExport::SourcePathOf(const std::string& projectPath, const char* ext) {
    const size_t slash = projectPath.rfind('/');
    const size_t dot = projectPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return projectPath + "." + ext;
    return projectPath.substr(0, dot + 1) + ext;
}

// ---- MHT ----

int CQXExport::ExportMht(const std::string& path, CQXDoc* doc, int total, QXExportProgress* progress) {
    if (!doc || !OpenOutput(path)) return 0;
    m_doc = doc;
    m_total = total;
    m_progress = progress;
    // Must be set before the header is built, since the header, each part and the closing line
    // have to carry the same boundary.
    m_boundary = MakeMhtBoundary();
    std::string head;
    head += std::string("From: <Saved by ") + kProduct + ">\r\n";
    head += "Subject: Export\r\n";
    head += "Date: " + MhtDateText(std::time(nullptr)) + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    head += "Content-Type: multipart/related;\r\n";
    // The parameters are separated by ';', else readers take the rest of
    // the header for the boundary.
    head += "\tboundary=\"" + m_boundary + "\";\r\n";
    head += "\ttype=\"text/html\"\r\n";
    head += std::string("X-MimeOLE: Produced By ") + kProduct + "\r\n";
    head += "\r\nThis is a multi-part message in MIME format.\r\n";
    Write(head);
    // Files are read and encoded ahead on other threads and written here in
    // the walk's order.
    QXFileReadAhead ahead(kMhtWholeLimit, [] {
        // Each transform made here owns its text buffer. The swap hands the encoded text to the
        // item and keeps the item's old memory for the next file. The line break at the end
        // matches WriteMhtPart, so small and large files come out in the same form.
        return QXFileReadAhead::Transform([text = std::string()](QXFileReadAhead::Item& item) mutable {
            text.clear();
            CQXBase64::AppendLines(reinterpret_cast<const std::uint8_t*>(item.data.data()), item.data.size(), true,
                                   text);
            if (!item.data.empty()) text += "\r\n";
            item.data.swap(text);
        });
    });
    bool done = CQXDocTree::ForEachNode(doc->GetTree()->GetRoot(), true, [&](CQXDocNode* n, int i) {
        if (n->kind == QX_NODE_ROOT) return true;
        // A full queue has its oldest part written before the next file is added, which limits
        // what is held in memory. The index travels along as the tag, because progress is reported
        // when a part is written, not when it is queued.
        if (ahead.Full() && !WriteNextMhtPart(ahead)) return false;
        ahead.Add(n->GetLocalPath(), static_cast<std::uint64_t>(i), n);
        return true;
    });
    while (done && !ahead.Empty()) done = WriteNextMhtPart(ahead);
    // The boundary with "--" at its end closes the message. After a failure or a stop the loop
    // above does not write the remaining parts, and the partial file is removed.
    if (!done || !Write("\r\n--" + m_boundary + "--\r\n") || !CommitOutput()) {
        AbandonOutput();
        return 0;
    }
    return 1;
}

// The line break before the boundary belongs to the boundary itself, and the empty line at the end
// separates the part's headers from its data.
std::string CQXExport::MhtPartHead(const CQXDocNode* node, const std::string& local) const {
    std::string head = "\r\n--" + m_boundary + "\r\n";
    head += "Content-Type: " + GetContentType(node->typeGroup, local) + ";\r\n";
    head += "Content-Transfer-Encoding: base64\r\n";
    head += "Content-Location: " + FileUrlOf(local) + "\r\n\r\n";
    return head;
}

// Writes the oldest queued file, or passes it over, and reports progress. False ends the export;
// it comes from a read or write error or from Step.
bool CQXExport::WriteNextMhtPart(QXFileReadAhead& ahead) {
    QXFileReadAhead::Item& item = ahead.Take();
    CQXDocNode* node = static_cast<CQXDocNode*>(item.ref);
    const int index = static_cast<int>(item.tag);
    switch (item.state) {
    // The file is over the read-ahead limit, so it is read here piece by piece.
    case QXFileReadAhead::Item::kDeferred: return WriteMhtPart(node, index);
    case QXFileReadAhead::Item::kError: return false;
    case QXFileReadAhead::Item::kMissing:
        // A file that exists but cannot be opened fails the export.
        if (item.error != 0 && item.error != ENOENT && item.error != ENOTDIR) return false;
        break;
    case QXFileReadAhead::Item::kRead:
        Write(MhtPartHead(node, item.path));
        // item.data was already encoded by the transform given to the queue.
        if (!Write(item.data)) return false;
        break;
    }
    return !m_progress || m_progress->Step(index, m_total);
}

bool CQXExport::WriteMhtPart(CQXDocNode* node, int index) {
    const std::string local = node->GetLocalPath();
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer. The type is then
    // checked on the open descriptor, so the file examined is the one that is read.
    const int fd = local.empty() ? -1 : ::open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Saved at once because close may change errno. A folder or device that opens well is
        // passed over and only counted.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        // A file that exists but cannot be read fails the export.
        if (fd < 0 && !local.empty() && error != ENOENT && error != ENOTDIR) return false;
        return !m_progress || m_progress->Step(index, m_total);
    }
    Write(MhtPartHead(node, local));
    // Read in whole lines' worth so that the pieces join into one text.
    std::vector<std::uint8_t>& buf = m_readBuffer;
    // The buffer holds a whole number of encoded lines and is filled completely before encoding,
    // so only the last piece can end in a short line. It is allocated once and reused for later
    // files.
    if (buf.empty()) buf.resize(kMhtWholeLimit);
    std::string& text = m_textBuffer;
    const std::uint64_t expected = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t total = 0;
    bool first = true, ok = true, any = false, atEnd = false;
    while (ok && !atEnd) {
        size_t have = 0;
        while (have < buf.size()) {
            const ssize_t r = ::read(fd, buf.data() + have, buf.size() - have);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) ok = false;
            if (r <= 0) {
                atEnd = true;
                break;
            }
            have += static_cast<size_t>(r);
            total += static_cast<std::uint64_t>(r);
            // The whole file is in: no read only to meet its end.
            if (total >= expected && have < buf.size()) {
                atEnd = true;
                break;
            }
        }
        if (!ok || have == 0) break;
        text.clear();
        CQXBase64::AppendLines(buf.data(), have, first, text);
        first = false;
        any = true;
        if (!Write(text)) ok = false;
    }
    ::close(fd);
    // The part is already half written, so a read error fails the export and the temporary file is
    // dropped with it.
    if (!ok) return false;
    if (any && !Write("\r\n")) return false;
    return !m_progress || m_progress->Step(index, m_total);
}

// ---- CSV ----

namespace {
// One table drives CsvHeader and CsvRow, so headings and values stay in step. The columns come out
// in table order, not in order of their bits; a new entry also needs a case in CsvRow.
struct CsvColumn {
    int bit;
    const char* header;
};
constexpr CsvColumn kCsvColumns[] = {
    {0x01, "URL"}, {0x10, "File Name"}, {0x20, "File Size (bytes)"}, {0x40, "File Date (MM/DD/YYYY)"},
    {0x80, "File Date (H:M:S)"}, {0x02, "Title"}, {0x04, "Level"}, {0x08, "Status"},
};
}  // namespace

// Writes the headings whose bit is set: mask 0x05 with ',' gives "URL,Level". first, not an empty
// row, decides about the delimiter.
std::string CQXExport::CsvHeader() const {
    std::string row;
    bool first = true;
    for (const CsvColumn& c : kCsvColumns) {
        if (!(m_columnMask & c.bit)) continue;
        if (!first) row += m_delimiter;
        first = false;
        row += QuoteCsvField(c.header, m_delimiter);
    }
    return row + "\r\n";
}

// Each selected column adds a field even if its value is empty, or later values would slide under
// the wrong heading. A node without a local file leaves size, date and time empty, and a level
// that is not set is shown as 0.
std::string CQXExport::CsvRow(CQXDocNode* node) const {
    std::string row;
    bool first = true;
    const std::string local = node->GetLocalPath();
    for (const CsvColumn& c : kCsvColumns) {
        if (!(m_columnMask & c.bit)) continue;
        std::string v;
        switch (c.bit) {
        case 0x01: v = node->GetUrl(); break;
        case 0x10: v = local; break;
        case 0x20: if (!local.empty()) v = std::to_string(static_cast<std::uint32_t>(node->size)); break;
        case 0x40: v = GetFileDateText(local, "%m/%d/%Y"); break;
        case 0x80: v = GetFileDateText(local, "%H:%M:%S"); break;
        case 0x02: v = node->GetTitle(); break;
        case 0x04: v = std::to_string(node->level == QX_NOT_SET ? 0 : node->level); break;
        case 0x08: v = node->GetStatusText(); break;
        }
        if (!first) row += m_delimiter;
        first = false;
        row += QuoteCsvField(v, m_delimiter);
    }
    return row + "\r\n";
}

int CQXExport::ExportCsv(const std::string& path, CQXDoc* doc, int total, char delimiter, int columnMask,
                         QXExportProgress* progress) {
    // A zero delimiter is refused before the output is opened, so a bad call leaves no temporary
    // file.
    if (delimiter == 0 || !doc || !OpenOutput(path)) return 0;
    m_doc = doc;
    m_total = total;
    m_progress = progress;
    m_delimiter = delimiter;
    m_columnMask = columnMask & 0xFF;
    Write(CsvHeader());
    const bool done = CQXDocTree::ForEachNode(doc->GetTree()->GetRoot(), true, [this](CQXDocNode* n, int i) {
        // The root is no page and gets no row, but it still counts as a progress step.
        if (n->kind != QX_NODE_ROOT && !Write(CsvRow(n))) return false;
        return !m_progress || m_progress->Step(i, m_total);
    });
    if (!done || !CommitOutput()) {
        AbandonOutput();
        return 0;
    }
    return 1;
}

// ---- sitemap ----

int CQXExport::ExportSitemap(const std::string& path, CQXDoc* doc, int total, QXExportProgress* progress) {
    if (!doc || !OpenOutput(path)) return 0;
    m_doc = doc;
    m_total = total;
    m_progress = progress;
    Write(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<urlset xmlns=\"") + kSitemapNs + "\">\r\n");
    const bool done = CQXDocTree::ForEachNode(doc->GetTree()->GetRoot(), true, [this](CQXDocNode* n, int i) {
        // The root and nodes without a URL get no entry, because each url element needs a loc;
        // they still count for progress.
        const std::string url = n->kind == QX_NODE_ROOT ? std::string() : n->GetUrl();
        if (!url.empty()) {
            std::string e = "<url>\r\n<loc>" + EscapeXml(url) + "</loc>\r\n";
            // The schema wants a date in lastmod: a node without a file has none.
            const std::string date = GetFileDateText(n->GetLocalPath(), "%Y-%m-%d");
            if (!date.empty()) e += "<lastmod>" + EscapeXml(date) + "</lastmod>\r\n";
            e += "</url>\r\n";
            if (!Write(e)) return false;
        }
        return !m_progress || m_progress->Step(i, m_total);
    });
    if (!done || !Write("</urlset>") || !CommitOutput()) {
        AbandonOutput();
        return 0;
    }
    return 1;
}

// ---- CHM ----

std::string CQXExport::RelativeToBase(const std::string& localPath) const {
    std::string r = MakeRelativePath(localPath, m_baseFolder);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

// Writes the contents tree as nested lists. The walk must reach a parent before its children and
// siblings in order, because list tags are placed by looking at each node's neighbours.
int CQXExport::WriteHhcFile(const std::string& hhcPath) {
    if (!OpenOutput(hhcPath)) return 0;
    Write("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
          "<meta name=\"GENERATOR\" content=\"Quarrydex\">\r\n<!-- Sitemap 1.0 -->\r\n</HEAD>\r\n<BODY>\r\n<UL>\r\n");
    auto nameLine = [](CQXDocNode* n) {
        return "<param name=\"Name\" value=\"" + EscapeHtml(n->GetTitle()) + "\">\r\n";
    };
    const bool done = CQXDocTree::ForEachNode(m_doc->GetTree()->GetRoot(), false, [&](CQXDocNode* n, int i) {
        std::string t;
        if (n->kind == QX_NODE_ROOT) {
            t = "<LI> <OBJECT type=\"text/sitemap\">\r\n" + nameLine(n) + "</OBJECT>\r\n";
        } else {
            // A first child opens the list for its level, even if it gets no entry itself, so that
            // the closing tags below always find their match.
            if (n->GetParent() && !n->GetPrev()) t += "<UL>\r\n";
            const std::string local = n->GetLocalPath();
            // A page gets an entry only if it is HTML, is not a style sheet and has a saved file.
            // For the others t may stay empty, which Write accepts.
            if (n->typeGroup == 1 && !CQXDoc::IsCssUrl(local) && IsRegularFile(local)) {
                t += "<LI> <OBJECT type=\"text/sitemap\">\r\n" + nameLine(n);
                t += "<param name=\"Local\" value=\"" + EscapeHtml(RelativeToBase(local)) + "\">\r\n</OBJECT>\r\n";
            }
        }
        // The last leaf of a branch closes its own list and those of its ancestors, up to one that
        // has a next sibling. Take a root with children A and B, and A1 below A: A1 closes one
        // list and stops, as A is followed by B; B then closes the list A opened. Two lists
        // opened, two closed.
        if (!n->GetNext() && !n->GetFirstChild()) {
            for (CQXDocNode* p = n->GetParent(); p; p = p->GetParent()) {
                t += "</UL>\r\n";
                if (p->GetNext()) break;
            }
        }
        if (!Write(t)) return false;
        // Progress is reported on even indexes only, so a stop by the user may take effect one
        // node later.
        return i % 2 != 0 || !m_progress || m_progress->Step(i, m_total);
    });
    if (!done || !Write("\r\n</UL>\r\n</BODY>\r\n</HTML>\r\n") || !CommitOutput()) {
        AbandonOutput();
        return 0;
    }
    return 1;
}

// The contents file is named without its folder because both files lie side by side. Values pass
// through HeaderSafe, since a line break in a title or path would add a line of its own to the
// project.
int CQXExport::WriteHhpFile(const std::string& hhpPath, const std::string& hhcPath, const std::string& chmPath) {
    if (!OpenOutput(hhpPath)) return 0;
    std::string defaultTopic;
    // The first top-level node supplies the start page; without one, or without a local path, the
    // entry stays empty.
    if (CQXDocNode* start = m_doc->GetTree()->GetTopLevelNode(0)) {
        const std::string local = start->GetLocalPath();
        if (!local.empty()) defaultTopic = RelativeToBase(local);
    }
    const size_t slash = hhcPath.rfind('/');
    std::string t = "[OPTIONS]\r\nCompatibility=1.1 or later\r\n";
    t += "Compiled file=" + HeaderSafe(chmPath) + "\r\n";
    t += "Contents file=" + HeaderSafe(slash == std::string::npos ? hhcPath : hhcPath.substr(slash + 1)) + "\r\n";
    t += "Default topic=" + HeaderSafe(defaultTopic) + "\r\n";
    t += "Display compile progress=Yes\r\nFull-text search=No\r\n";
    t += "Title=" + HeaderSafe(m_doc->GetTitle()) + "\r\n\r\n[FILES]\r\n";
    Write(t);
    const bool done = CQXDocTree::ForEachNode(m_doc->GetTree()->GetRoot(), true, [&](CQXDocNode* n, int i) {
        const std::string local = n->kind == QX_NODE_ROOT ? std::string() : n->GetLocalPath();
        if (IsRegularFile(local)) {
            const std::string rel = RelativeToBase(local);
            // chmcmd reads only files below the project's folder.
            if (rel.compare(0, 3, "../") != 0 && rel[0] != '/' && !Write(HeaderSafe(rel) + "\r\n")) return false;
        }
        return i % 2 != 0 || !m_progress || m_progress->Step(i, m_total);
    });
    if (!done || !Write("\r\n[INFOTYPES]\r\n") || !CommitOutput()) {
        AbandonOutput();
        return 0;
    }
    return 1;
}

// Sets the members that the two writers read, then writes the contents file, the project file and
// runs the compiler, in this order, since each step names the result of the one before. Needs a
// project path, because both sources are placed beside the project.
int CQXExport::ExportChm(const std::string& chmPath, CQXDoc* doc, int total, QXExportProgress* progress) {
    if (!doc || !doc->HasProjectPath()) return 0;
    m_doc = doc;
    m_total = total;
    m_progress = progress;
    const std::string& project = doc->GetProjectPathRef();
    const size_t slash = project.rfind('/');
    m_baseFolder = slash == std::string::npos ? std::string() : project.substr(0, slash + 1);
    const std::string hhc = SourcePathOf(project, "hhc"), hhp = SourcePathOf(project, "hhp");
    if (!WriteHhcFile(hhc)) return 0;
    // WriteHhpFile removes its own partial file; the finished contents file has to be removed
    // here.
    if (!WriteHhpFile(hhp, hhc, chmPath)) {
        ::unlink(hhc.c_str());
        return 0;
    }
    std::string error;
    const int result = CompileChm(hhp, chmPath, progress, total / 2, total, &error);
    // Both sources are needed only by the compiler and are deleted whether it succeeded or not;
    // its error text survives in the log.
    if (!result) doc->WriteLogEntry(4, error);
    ::unlink(hhc.c_str());
    ::unlink(hhp.c_str());
    return result;
}
