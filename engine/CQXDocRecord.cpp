// Recording of pages browsed in the Browser tab into the open project.
#include "engine/CQXInet.h"
#include "engine/QXDocInetDocument.h"
#include "extract/CQXParser.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "platform/AppServices.h"
#include "platform/AsciiCase.h"
#include "platform/UiPrompts.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// A file fetched for recording; a temporary download goes when done.
struct Fetched {
    std::string path;
    std::uint64_t bytes = 0;
    ~Fetched()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

// Each call makes its own client and Internet document. The temporary file's path and size land in
// out, whose destructor deletes the file, so a caller must copy it before out goes out of scope.
bool Fetch(CQXDoc* doc, const std::string& url, Fetched& out)
{
    CQXInet inet;
    QXDocInetDocument idoc(doc);
    return inet.DownloadToFile(url, &idoc, out.path, out.bytes);
}

// Copies the fetched file to the node's place in the copy; the local path on success.
bool PlaceFile(CQXDoc* doc, const std::string& address, bool isPage, const Fetched& file, std::string& local)
{
    std::string url = address;
    if (!doc->MakeLocalFileName(url, local, false, isPage) || local.empty())
        return false;
    if (!CQXDoc::EnsureFileFolder(local))
        return false;
    std::error_code ec;
    // The file is copied, not moved, because Fetched still deletes its own path afterwards.
    // Recording a page again replaces the older copy, and the error_code form turns a failed copy
    // into false instead of an exception.
    std::filesystem::copy_file(file.path, local, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

} // namespace

// With a project open this is a single yes or no. Without one, a further box asks for a project:
// yes opens one, no creates one, cancel gives up. The result is then IsProjectOpen(), so a step
// that leaves no project open counts as a refusal.
bool CQXDoc::ConfirmRecordPage(const std::string&)
{
    const std::string ask = LoadUiString(65247);
    QXUiPrompts& ui = GetUiPrompts();
    if (IsProjectOpen())
        return ui.MessageBox(ask, QX_MB_YESNO | QX_MB_ICONINFORMATION) == QX_IDYES;
    if (ui.MessageBox(ask + "\n\n" + LoadUiString(65248), QX_MB_YESNO | QX_MB_ICONINFORMATION) != QX_IDYES)
        return false;
    switch (ui.MessageBox(LoadUiString(65249), QX_MB_YESNOCANCEL | QX_MB_ICONINFORMATION)) {
    case QX_IDYES: OnFileOpen(); return IsProjectOpen();
    case QX_IDNO: NewProject(false); return IsProjectOpen();
    default: return false;
    }
}

bool CQXDoc::RecordBrowsedPage(const std::string& address)
{
    CQXParser parser;
    if (!IsProjectOpen() && (!ConfirmRecordPage(address) || !IsProjectOpen()))
        return false;
    // Without a colon, find gives npos and the whole address becomes the scheme, which then
    // matches neither name. "about:blank" gives "about" and is refused.
    const std::string scheme = address.substr(0, address.find(':'));
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        return false;
    QXUiPrompts& ui = GetUiPrompts();
    Fetched file;
    if (!Fetch(this, address, file))
        return false;
    if (!GetDownloadFolder(true))
        return false;
    if (GetBaseUrl().empty())
        SetStartUrl(GetUrlFolder(GetCurrentStartUrl()));
    // -1 stands for no box, which is why CloseWait tests for id >= 0. Its destructor closes the
    // box on each return below.
    const int wait = GetUseProfessionalParser() ? ui.ShowWaitBox(LoadUiString(65289)) : -1;
    struct CloseWait {
        QXUiPrompts& ui;
        int id;
        ~CloseWait()
        {
            if (id >= 0)
                ui.CloseWaitBox(id);
        }
    } closeWait{ui, wait};

    std::string local;
    if (!PlaceFile(this, address, true, file, local))
        return false;
    if (!EnsureRootNode())
        return false;
    CQXDocNode* node = FindNodeByUrl(address, true, true, false);
    if (!node) {
        node = parser.AddUrlNode(address, local, this);
        if (node && m_settings.startUrls[0].empty())
            m_settings.startUrls[0] = address;
    }
    if (!node)
        return false;
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        if (node->GetStatus() != QX_STATUS_DOWNLOADED) {
            node->SetStatus(QX_STATUS_DOWNLOADED);
            changed = true;
        }
        if (!EqualsNoCase(node->GetLocalPath(), local)) {
            node->SetLocalPath(local);
            changed = true;
        }
        // Both sizes are compared as 32-bit values, the form in which the node gets them. A file
        // of 3,000,000,000 bytes is stored as -1,294,967,296 and still compares equal next time,
        // so it does not count as changed.
        if (static_cast<std::uint32_t>(node->size) != static_cast<std::uint32_t>(file.bytes)) {
            node->size = static_cast<std::int32_t>(file.bytes);
            changed = true;
        }
        // A childless node of group 1 counts as changed even when status, path and size all match,
        // so its links are extracted now.
        if (!changed && node->typeGroup == 1 && !node->firstChild)
            changed = true;
    }
    NotifyNodeChanged(0, node);
    if (changed) {
        ExtractLinks(address, local, 0, &parser, node);
        int count = 0;
        RecordPageResources(node, &parser, count);
    }
    return true;
}

void CQXDoc::RecordPageResources(CQXDocNode* page, CQXParser* parser, int& count)
{
    // The lock covers one step of the walk and is free during downloads. The next node is looked
    // up only when the current one is finished, so nodes added below it meanwhile are visited too.
    const auto next = [&](CQXDocNode* x) {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        return CQXDocTree::NextPreOrder(x, page);
    };
    for (CQXDocNode* n = next(page); n; n = next(n)) {
        std::string url;
        int group = 0;
        bool frame = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_treeLock);
            url = n->GetUrl();
            group = n->typeGroup;
            frame = group == 1 && n->level == page->level && !n->firstChild;
        }
        const bool styleOrScript = IsCssFileName(url) || IsScriptFileName(url);
        if (!(frame || group == 2 || styleOrScript))
            continue;
        Fetched file;
        if (!Fetch(this, url, file))
            continue;
        std::string local;
        if (!PlaceFile(this, url, frame, file, local))
            continue;
        {
            std::lock_guard<std::recursive_mutex> lock(m_treeLock);
            n->SetStatus(QX_STATUS_DOWNLOADED);
            n->SetLocalPath(local);
            n->size = static_cast<std::int32_t>(file.bytes);
        }
        NotifyNodeChanged(0, n);
        // count grows only after an extraction, so at most ten files have their links extracted.
        // The next file fetched after that is still saved and announced, then the walk ends here.
        if (count > 9)
            return;
        if (frame || styleOrScript) {
            ExtractLinks(url, local, 0, parser, n);
            ++count;
        }
    }
}
