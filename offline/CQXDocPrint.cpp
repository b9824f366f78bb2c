// Printing a site or folder: one HTML document holding every saved page of
// a subtree as a table row, its links turned into absolute file:// links.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "offline/ConvertLinksUi.h"
#include "offline/ExportJob.h"
#include "offline/OfflineRewriter.h"
#include "offline/PrintDocument.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// unique_ptr calls its deleter for a non-null pointer only, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The document is a CR LF text file.
bool WriteText(std::FILE* f, std::string_view text) {
    // Each '\n' gets a '\r' in front, so callers pass plain "\n"; text that already held "\r\n"
    // would come out as "\r\r\n". Rendered pages and their page-break markup therefore go out
    // through fwrite in AppendPageForPrint.
    for (char c : text) {
        if (c == '\n' && std::fputc('\r', f) == EOF) return false;
        if (std::fputc(c, f) == EOF) return false;
    }
    return true;
}

void WritePageBreakStyle(std::string& out) { out += "<STYLE>\r\nP.page { page-break-before: always }\r\n</STYLE>\r\n"; }

void WritePageBreakParagraph(std::string& out) { out += "<P CLASS=page>\r\n"; }

// ext has to be given in lower case and without its dot; only the path's side is folded. A dot
// counts only after the last slash: "/a/x.CSS" matches "css", while "/a.css/page" has no
// extension.
bool HasExtension(std::string_view path, std::string_view ext) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
    const std::string_view e = path.substr(dot + 1);
    if (e.size() != ext.size()) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(e[i])) != ext[i]) return false;
    return true;
}

// The page-break markup and the page with absolute links; false for a page
// with frames or one that cannot be read.
bool RenderPageForPrint(const std::string& localPath, CQXDocNode* node, CQXDoc* doc, int pageIndex,
                        std::string& part) {
    if (localPath.empty()) return false;
    FilePtr in(std::fopen(localPath.c_str(), "rb"));
    if (!in) return false;
    if (doc->GetPageBreak()) {
        if (pageIndex == 0)
            WritePageBreakStyle(part);
        else
            WritePageBreakParagraph(part);
    }
    std::string base = CQXDoc::GetUrlFolder(node->GetUrl());
    std::string page;
    OfflineRewriter rewriter;
    // On failure part may already hold the page-break markup. AppendPageForPrint then drops the
    // whole string, so no half row reaches the file.
    if (!rewriter.RewriteHtmlStream(in.get(), page, base, node, doc, QX_REWRITE_ABSOLUTE)) return false;
    part += page;
    return true;
}

// One row; a page that cannot be rendered is left out.
bool AppendPageForPrint(std::FILE* out, CQXDocNode* node, CQXDoc* doc, int pageIndex) {
    std::string part;
    if (!RenderPageForPrint(node->GetLocalPath(), node, doc, pageIndex, part)) return true;
    return WriteText(out, "\n<TR>\n<TD>\n\n") && std::fwrite(part.data(), 1, part.size(), out) == part.size() &&
           WriteText(out, "\n</TD>\n</TR>\n\n");
}

// Walks the subtree of start in pre-order and passes over nodes outside the HTML group. A null
// start gives false.
bool AppendPagesForPrint(std::FILE* out, CQXDocNode* start, CQXDoc* doc, QXFrameChannel* dialog, int& pageIndex) {
    if (!start) return false;
    for (CQXDocNode* n = start; n; n = CQXDocTree::NextPreOrder(n, start)) {
        if (n->typeGroup != QX_FT_HTML) continue;
        if (!HasExtension(n->LocalPathView(), "css")) AppendPageForPrint(out, n, doc, pageIndex);
        // A reply of 0 to the progress step ends the walk. BuildPrintDocument still closes the
        // HTML but returns false, and PrintPages then removes the file. Without a dialog nothing
        // stops the walk early.
        if (dialog && dialog->Send(WM_QX_PROGRESS_STEP, 0, 0) == 0) return false;
        ++pageIndex;
    }
    return true;
}

// A new empty file in the private temporary folder, made by mkstemps.
bool MakePrintFile(std::string& path) {
    const std::string folder = GetPrivateTempFolder();
    if (folder.empty()) return false;
    std::string name = folder + "qxXXXXXX.htm";
    // mkstemps fills in the six X in place, so the buffer must be writable, and the 4 keeps ".htm"
    // as the suffix. The created file stays behind empty and reserves the name until
    // BuildPrintDocument appends to it.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    path = name;
    return true;
}

}  // namespace

bool CQXDoc::BuildPrintDocument(CQXDocNode* start, const std::string& path, QXFrameChannel* dialog) {
    FilePtr out(std::fopen(path.c_str(), "ab"));
    if (!out) return false;
    bool ok = WriteText(out.get(), "<HTML>\n");
    if (GetPrintInExternalBrowser()) ok = ok && WriteText(out.get(), "<BODY onload=\"window.print();\">\n</BODY>\n");
    ok = ok && WriteText(out.get(), "<TABLE>\n");
    int pageIndex = 0;
    // A null start, a stop by the user or a failed opening write is remembered here, because ok is
    // reused for the closing tags below.
    const bool complete = ok && AppendPagesForPrint(out.get(), start, this, dialog, pageIndex);
    ok = WriteText(out.get(), "</TABLE>\n</HTML>");
    // release() takes the file away from the deleter, so it is closed once and a failure to flush
    // the last buffer still counts.
    ok = std::fclose(out.release()) == 0 && ok;
    return complete && ok;
}

// Claims m_printActive, so a second call during a running print returns false at once. True means
// only that the thread has started: the file is ready when QX_PRINT_READY_MSG arrives. The thread
// has its own copy of path and shares the dialog, but start is a bare pointer that must stay valid
// until the thread ends.
bool CQXDoc::PrintPages(CQXDocNode* start, std::string& path, std::shared_ptr<QXFrameChannel> dialog) {
    int idle = 0;
    if (!m_printActive.compare_exchange_strong(idle, 1)) return false;
    if (!MakePrintFile(path) || !GetDownloadFolder(true)) {
        if (!path.empty()) ::unlink(path.c_str());
        path.clear();
        m_printActive.store(0);
        return false;
    }
    SetStartUrl(GetUrlFolder(GetCurrentStartUrl()));
    // The earlier thread clears m_printActive as its last step, so this join is short. Without it,
    // assigning to a still joinable std::thread would terminate the program.
    if (m_printThread.joinable()) m_printThread.join();
    m_printThread = std::thread([this, start, path, dialog] {
        QXExportUi& ui = GetExportUi();
        if (dialog) ui.SetMainWindowEnabled(false);
        ui.SetWaitCursor(true);
        const bool ok = BuildPrintDocument(start, path, dialog.get());
        ui.SetWaitCursor(false);
        if (dialog) ui.SetMainWindowEnabled(true);
        if (dialog) dialog->Send(WM_QX_PROGRESS_CLOSE, 0, 0);
        QXFrameChannel* frame = GetMainFrame();
        // Once the message is posted the file is left to its receiver. If the build failed, there
        // is no frame or posting fails, nobody would learn of the file, so it is removed here.
        if (!ok || !frame || !frame->PostWith(QX_PRINT_READY_MSG, 0, 0, path)) ::unlink(path.c_str());
        m_printActive.store(0);
    });
    return true;
}

void CQXDoc::WaitForPrint() {
    // A thread cannot join itself, so a call from the print thread returns without waiting.
    if (m_printThread.joinable() && m_printThread.get_id() != std::this_thread::get_id()) m_printThread.join();
}
