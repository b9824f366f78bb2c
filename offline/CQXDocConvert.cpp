// Link-conversion runs: the Convert Links command and its thread, the run
// over every start address or one branch, and the pass over a subtree.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "extract/LinkReplace.h"
#include "extract/QXPageCharset.h"
#include "offline/ConvertLinksUi.h"
#include "offline/FileExistenceCache.h"
#include "offline/LexicalPath.h"
#include "offline/LinkMapping.h"
#include "offline/OfflineRewriter.h"
#include "offline/ReportText.h"
#include "platform/AppServices.h"
#include "platform/AsciiCase.h"
#include "platform/BriefLock.h"
#include "platform/QXMappedFile.h"
#include "platform/UsableCpus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int kConvertingText = 55519;

class HeadlessConvertLinksUi final : public QXConvertLinksUi {
public:
    int AskConvertType(int) override { return -1; }
    std::shared_ptr<QXFrameChannel> OpenProgress(const std::string&, int, int) override { return nullptr; }
    void SetMainWindowEnabled(bool) override {}
    void SetWaitCursor(bool) override {}
    void ExitAfterConversion(bool) override {}
};

HeadlessConvertLinksUi g_headless;
std::atomic<QXConvertLinksUi*> g_ui{nullptr};

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QXConvertLinksUi& GetConvertLinksUi() {
    QXConvertLinksUi* ui = g_ui.load();
    return ui ? *ui : g_headless;
}

void SetConvertLinksUi(QXConvertLinksUi* ui) { g_ui.store(ui); }

void CQXDoc::WaitForConvertLinks() {
    if (m_convertThread.thread.joinable())
        m_convertThread.thread.join();
}

bool CQXDoc::StartConvertLinks(CQXDocNode* branch) {
    CQXDocNode* root = m_tree.GetRoot();
    CQXDocNode* start = branch ? branch : root;
    if (!start)
        return false;
    int count = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        CQXDocTree::NumberNodes(start, count);
    }
    if (count == 0)
        return false;
    QXConvertLinksUi& ui = GetConvertLinksUi();
    const int choice = ui.AskConvertType(GetConvertNewFilesOnly());
    if (choice < 0)
        return false;
    SetConvertNewFilesOnly(choice ? 1 : 0);
    std::shared_ptr<QXFrameChannel> progress = ui.OpenProgress(LoadUiString(kConvertingText), 0, count);
    // Nodes travel to the thread by id; it looks the branch up again.
    const std::uint64_t branchId = (branch && branch != root) ? branch->GetId() : 0;
    WaitForConvertLinks();
    m_convertThread.thread = std::thread([this, progress, branchId] {
        QXConvertLinksUi& tui = GetConvertLinksUi();
        tui.SetMainWindowEnabled(false);
        tui.SetWaitCursor(true);
        const int mode = GetLinkConversion();
        if (mode == 0)
            SetLinkConversionMode(1);
        CQXDocNode* node = branchId ? FindNodeById(branchId) : nullptr;
        if (!branchId || node)
            ConvertLinks(false, progress.get(), node);
        SetLinkConversionMode(mode);
        SetModified(1);
        tui.SetWaitCursor(false);
        tui.SetMainWindowEnabled(true);
        if (progress)
            progress->Send(WM_QX_PROGRESS_CLOSE, 0, 0);
        if (HasCmdLineProject() && GetCmdLineConvert() && (GetCmdLineExit() || GetCmdLineShutdown()))
            tui.ExitAfterConversion(GetCmdLineShutdown());
        tui.ConversionEnded();
    });
    return true;
}

bool CQXDoc::ConvertLinks(bool statusLine, QXFrameChannel* progress, CQXDocNode* branch) {
    CQXDocNode* root = m_tree.GetRoot();
    if (!root || !GetDownloadFolder(false))
        return false;
    m_convertingLinks.store(1);
    QXFileExistenceCache existing;
    m_existenceCache.store(&existing);
    OfflineRewriter rewriter;
    int counter = 0;
    const QXProjectSettings& s = m_settings;
    const int startCount = std::clamp(s.startUrlCount, 0, int(s.startUrls.size()));
    auto setStart = [&](int index) {
        m_startUrlIndex.store(index);
        const std::string url = index < int(s.startUrls.size()) ? s.startUrls[size_t(index)] : std::string();
        SetStartUrl(GetUrlFolder(url));
    };
    if (branch && branch != root) {
        int total = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_treeLock);
            CQXDocTree::NumberNodes(branch, total);
        }
        setStart(m_tree.GetTopLevelIndex(branch, startCount));
        ConvertLinksInTree(branch, counter, total, statusLine, progress, rewriter);
    } else {
        const int total = m_tree.GetCount();
        const int passes = startCount < 1 ? 0 : (s.singleSite ? 1 : startCount);
        for (int i = 0; i < passes; ++i) {
            CQXDocNode* start = m_tree.GetTopLevelNode(i);
            if (!start)
                continue;
            setStart(i);
            // Stop ends the whole run, not only the pass in hand.
            if (!ConvertLinksInTree(start, counter, total, statusLine, progress, rewriter))
                break;
        }
    }
    m_startUrlIndex.store(0);
    m_existenceCache.store(nullptr);
    m_convertingLinks.store(0);
    return true;
}

bool CQXDoc::ConvertNodeFile(CQXDocNode* node, OfflineRewriter& rewriter) {
    std::string path;
    int group = 0, index = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        path = node->GetLocalPath();
        group = node->typeGroup;
        index = node->parseHint;
    }
    // Only saved files inside the download folder are ever rewritten (the
    // rename replaces a link itself, so the file's folder decides).
    if (path.empty() || !IsRegularFile(path))
        return true;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    QXFileExistenceCache* cache = m_existenceCache.load();
    const bool inside = cache ? cache->CheckFolderOnce(folder, [&](const std::string&) {
        return IsInsideDownloadFolder(path);
    })
                              : IsInsideDownloadFolder(path);
    if (!inside)
        return true;
    const std::string ext = LowerExtension(path);
    bool ok = true;
    if (group == 1) {
        if (index == 0)
            ok = ext == "css" ? rewriter.ConvertTextFile(path, node, false, this)
                              : rewriter.ConvertHtmlFile(path, node, this);
        else if (index == 2)
            ok = rewriter.ConvertWmlFile(node, this);
    } else if (group == 32) {
        if (ext == "js")
            ok = rewriter.ConvertTextFile(path, node, true, this);
    } else if ((group == 64 && index == 1) || ext == "swf") {
        // Off by the project's Flash setting: nothing to do, not a failure.
        ok = !GetConvertFlashLinks() || rewriter.ConvertSwfFile(node, this);
    }
    if (!ok)
        LogMessageWithText(65073, path);
    return ok;
}

bool CQXDoc::ConvertLinksInTree(CQXDocNode* start, int& counter, int total, bool statusLine,
                                QXFrameChannel* progress, OfflineRewriter& rewriter) {
    const bool newOnly = GetConvertNewFilesOnly() != 0;
    std::string text;
    for (CQXDocNode* n = start; n; n = CQXDocTree::NextPreOrder(n, start)) {
        if (n->GetStatus() == QX_STATUS_DOWNLOADED && (!newOnly || n->GetQueueState() == QX_QUEUE_NEEDS_CONVERSION))
            ConvertNodeFile(n, rewriter);
        n->SetQueueState(QX_QUEUE_CONVERTED);
        ++counter;
        if (statusLine) {
            if (!IsConvertingLinks())
                return false;
            if (total != 0) {
                const long long pct = std::min<long long>((long long)counter * 100 / total, 100);
                text = LoadUiString(kConvertingText) + " (" + std::to_string(pct) + "%)";
            }
            SendDownloadStatus(QXDS_STATUS_TEXT, std::string(), std::string(), text, std::string(), std::string(),
                               -1, 0, 0, false);
        } else if (progress && progress->Send(WM_QX_PROGRESS_STEP, 0, 0) == 0) {
            return false;
        }
    }
    return true;
}

void CQXDoc::RecordLinkAhead(std::uint64_t holderId, std::string_view pageText, std::string_view localText,
                             std::string_view url, CQXDocNode* holder, bool scriptText, bool targetUnsaved) {
    if (holder) {
        // Taken by every worker for every link ahead.
        BriefLockGuard<std::recursive_mutex> lock(m_treeLock);
        holder->SetQueueState(QX_QUEUE_LINKS_AHEAD);
    }
    // Out of memory, the link is lost: its page keeps its mark and the
    // conversion at the end of the run leaves the link as it was written.
    m_linksAhead.Append(holderId, pageText, localText, url, scriptText, targetUnsaved);
}

namespace {

// The address of a link's node: without its fragment.
std::string_view NodeAddress(std::string_view url) { return url.substr(0, url.find('#')); }

// The file a link written ahead leads to, read from the holder's folder.
std::string PredictedLinkFile(std::string_view holderPath, std::string_view localText) {
    const std::string_view named = localText.substr(0, localText.find('#'));
    if (named.empty())
        return {};
    const std::string_view folder = holderPath.substr(0, holderPath.rfind('/') + 1);
    return NormalizePathLexically(JoinPathLexically(folder, named));
}

// A link that leads online: a page in a legacy set has its links written
// with their bytes above 0x7F escaped, and the new text follows it.
std::string OnlineTextOfLink(std::string_view now, std::string_view url, std::string_view localText) {
    std::string text = OnlineLinkText(now, url);
    if (!QxHasHighBytes(localText))
        QxEscapeHighBytes(text);
    return text;
}

} // namespace

bool CQXDoc::FailedLinkText(std::string_view url, std::string_view holderPath, std::string_view now,
                            std::string_view localText, std::string& out) {
    if (!IsOnlineAddress(url))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_linksAheadLock);
        if (m_redirectedToTaken.count(std::string(NodeAddress(url))))
            return false;
    }
    const std::string predicted = PredictedLinkFile(holderPath, localText);
    if (!predicted.empty() && IsRegularFile(predicted))
        return false;
    out = OnlineTextOfLink(now, url, localText);
    return true;
}

void CQXDoc::NoteRedirectToTakenAddress(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(m_linksAheadLock);
    m_redirectedToTaken[std::string(NodeAddress(from))] = to;
}

std::string CQXDoc::SavedFileOfAddress(std::string_view url, QXFileExistenceCache& existing) {
    std::string address(NodeAddress(url));
    // One redirect at most: its target is a node of its own.
    for (int hop = 0; hop < 2; ++hop) {
        std::string path;
        {
            // The settling threads take it too.
            BriefLockGuard<std::recursive_mutex> lock(m_treeLock);
            CQXDocNode* n = FindNodeByUrl(address, true, false, false);
            if (n && n->GetStatus() == QX_STATUS_DOWNLOADED)
                path = n->GetLocalPath();
        }
        if (!path.empty() && existing.IsRegularFile(path))
            return path;
        std::lock_guard<std::mutex> lock(m_linksAheadLock);
        const auto to = m_redirectedToTaken.find(address);
        if (to == m_redirectedToTaken.end() || to->second == address)
            break;
        address = NodeAddress(to->second);
    }
    return {};
}

namespace {

constexpr size_t kSettledAddressesKept = 16384;

bool ReadWholeFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = QxReadToEnd(fd, text);
    ::close(fd);
    return ok;
}

// Threads that settle a log of this many links: one for a small log.
unsigned SettleThreads(size_t links) {
    constexpr size_t kLinksPerThread = 1024;
    return unsigned(std::clamp<size_t>(links / kLinksPerThread, 1, std::min(UsableCpuCount(), 4u)));
}

// Looked up by a part of a link's text, without a copy.
struct AddressHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace

// What one settling thread keeps over its holders.
struct QXSettleBuffers {
    std::string text;
    std::vector<std::string> texts;
    std::string predicted;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::vector<std::uint64_t> settled;
    // An address gives the same file for every page that links it, to any
    // of its fragments (kept for a bounded number of addresses).
    std::unordered_map<std::string, std::string, AddressHash, std::equal_to<>> savedFiles;
    size_t savedFilesKept = 0;
    // Per holder of a chunk its saved file; per link its remembered file,
    // else the file of its node.
    std::vector<std::string> paths;
    std::vector<const std::string*> known;
    std::vector<std::string> nodeFiles;
    // The node was saved with bytes after its link was written: by this
    // run's workers.
    std::vector<char> savedSince;
    std::vector<std::uint64_t> keyHashes;
};

void CQXDoc::SettleLinksAhead() {
    LinkAheadLog links;
    m_linksAhead.MoveTo(links);
    const unsigned threads = SettleThreads(links.Size());
    // Each thread keeps its own addresses' files within its share of one
    // bound; the folder listings, which answer for the links' files now
    // that the run has ended, are the threads' together.
    QXFileExistenceCache existing;
    std::vector<QXSettleBuffers> buffers(threads);
    for (QXSettleBuffers& b : buffers)
        b.savedFilesKept = kSettledAddressesKept / threads;
    links.ForEachChunkOn(threads, [&](unsigned worker, const std::vector<LinkAheadLog::Holder>& chunk) {
        SettleHolders(chunk, buffers[worker], existing);
    });
    links.Clear();
    std::vector<std::uint64_t> settled;
    for (QXSettleBuffers& b : buffers)
        settled.insert(settled.end(), b.settled.begin(), b.settled.end());
    SettleMarkedPages(settled, existing);
}

void CQXDoc::SettleHolders(const std::vector<LinkAheadLog::Holder>& chunk, QXSettleBuffers& b,
                           QXFileExistenceCache& existing) {
    size_t count = 0;
    for (const LinkAheadLog::Holder& h : chunk)
        count += h.links.size();
    if (b.savedFiles.size() + count > b.savedFilesKept)
        b.savedFiles.clear();
    b.paths.resize(chunk.size());
    b.known.assign(count, nullptr);
    b.nodeFiles.resize(count);
    b.savedSince.assign(count, 0);
    b.keyHashes.resize(count);
    // What needs no lock: the files remembered, the other addresses' keys.
    size_t k = 0;
    for (const LinkAheadLog::Holder& h : chunk)
        for (const LinkAheadLog::Link& l : h.links) {
            b.nodeFiles[k].clear();
            if (const auto it = b.savedFiles.find(NodeAddress(l.url)); it != b.savedFiles.end())
                b.known[k] = &it->second;
            else
                b.keyHashes[k] = HashUrlIndexKey(NodeAddress(l.url), false);
            ++k;
        }
    {
        // One hold of the tree lock for the chunk's holders and their links'
        // nodes: the settling threads take it in turn.
        BriefLockGuard<std::recursive_mutex> lock(m_treeLock);
        k = 0;
        for (size_t h = 0; h < chunk.size(); ++h) {
            std::string& path = b.paths[h];
            path.clear();
            if (CQXDocNode* holder = FindNodeById(chunk[h].id)) {
                path = holder->GetLocalPath();
                if (holder->GetQueueState() == QX_QUEUE_LINKS_AHEAD)
                    holder->SetQueueState(QX_QUEUE_CONVERTED);
            }
            for (const LinkAheadLog::Link& l : chunk[h].links) {
                if (!path.empty() && !b.known[k]) {
                    const CQXDocNode* n = FindNodeByUrlKey(NodeAddress(l.url), b.keyHashes[k], false);
                    if (n && n->GetStatus() == QX_STATUS_DOWNLOADED) {
                        b.nodeFiles[k] = n->GetLocalPath();
                        b.savedSince[k] = l.targetUnsaved && n->size > 0;
                    }
                }
                ++k;
            }
        }
    }
    size_t first = 0;
    for (size_t h = 0; h < chunk.size(); ++h) {
        b.settled.push_back(chunk[h].id);
        if (!b.paths[h].empty())
            SettleHolder(chunk[h].links, b.paths[h], first, b, existing);
        first += chunk[h].links.size();
    }
}

void CQXDoc::SettleHolder(const std::vector<LinkAheadLog::Link>& held, const std::string& path, size_t first,
                          QXSettleBuffers& b, QXFileExistenceCache& existing) {
    // The file an address was saved under, as SavedFileOfAddress finds it.
    const auto savedFileOf = [&](size_t i) -> const std::string& {
        const std::string*& known = b.known[first + i];
        if (!known) {
            std::string& nodeFile = b.nodeFiles[first + i];
            // Taken as saved, as the links handed back during the run take
            // their targets, without a look at the disk.
            const bool saved = !nodeFile.empty() && (b.savedSince[first + i] || existing.IsRegularFile(nodeFile));
            known = &b.savedFiles
                         .try_emplace(std::string(NodeAddress(held[i].url)),
                                      saved ? std::move(nodeFile) : SavedFileOfAddress(held[i].url, existing))
                         .first->second;
        }
        return *known;
    };
    // Each link's text now: the file its address was saved under (which
    // may differ from the name the link was given), else its address.
    // The texts' room is kept from holder to holder.
    std::vector<std::string>& texts = b.texts;
    if (texts.size() < held.size())
        texts.resize(held.size());
    bool mayChange = false;
    for (size_t i = 0; i < held.size(); ++i) {
        const LinkAheadLog::Link& l = held[i];
        const std::string* file = &savedFileOf(i);
        if (file->empty()) {
            b.predicted = PredictedLinkFile(path, l.localText);
            if (!b.predicted.empty() && existing.IsRegularFile(b.predicted))
                file = &b.predicted;
        }
        const std::string& now = l.pageText.empty() ? l.localText : l.pageText;
        std::string& made = texts[i];
        if (!file->empty()) {
            LocalLinkText(*file, path, l.url, made);
            // A new text follows the one written ahead, as OnlineTextOfLink does.
            if (!QxHasHighBytes(l.localText))
                QxEscapeHighBytes(made);
        } else if (!l.scriptText && IsOnlineAddress(l.url)) {
            // (A script's text leads online nowhere: it may not be a link at all.)
            made = OnlineTextOfLink(now, l.url, l.localText);
        } else {
            made.assign(now);
        }
        mayChange = mayChange || made != now;
    }
    // A page whose links already lead where they should is not read.
    std::string& text = b.text;
    if (!mayChange || !IsRegularFile(path) || !IsInsideDownloadFolder(path) || !ReadWholeFile(path, text))
        return;
    b.pairs.clear();
    for (size_t i = 0; i < held.size(); ++i) {
        const LinkAheadLog::Link& l = held[i];
        const std::string& now = l.pageText.empty() ? l.localText : l.pageText;
        if (texts[i] != now)
            b.pairs.emplace_back(now, texts[i]);
    }
    const bool changed = ReplaceLinksInText(text, b.pairs);
    if (changed && !ReplaceFileAtomically(path, [&](std::FILE* f) {
            return std::fwrite(text.data(), 1, text.size(), f) == text.size();
        }))
        LogMessageWithText(65073, path);
}

void CQXDoc::SettleMarkedPages(std::vector<std::uint64_t>& settled, QXFileExistenceCache& existing) {
    std::sort(settled.begin(), settled.end());
    std::vector<std::pair<int, std::uint64_t>> pages; // start address, node
    const QXProjectSettings& s = m_settings;
    const int startCount = std::clamp(s.startUrlCount, 0, int(s.startUrls.size()));
    {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        CQXDocNode* root = m_tree.GetRoot();
        for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root))
            if (n->GetQueueState() == QX_QUEUE_LINKS_AHEAD && n->GetStatus() == QX_STATUS_DOWNLOADED &&
                !std::binary_search(settled.begin(), settled.end(), n->GetId()))
                pages.emplace_back(m_tree.GetTopLevelIndex(n, startCount), n->GetId());
    }
    if (pages.empty())
        return;
    std::stable_sort(pages.begin(), pages.end());
    // Their links were converted while downloading: each is read back as
    // its address, then leads to its file or online.
    OfflineRewriter rewriter;
    rewriter.SetRelativeMode(QX_REWRITE_SETTLE);
    m_existenceCache.store(&existing);
    const bool earlier = m_treeFromEarlierRuns.exchange(true);
    int start = -1;
    for (const auto& [index, id] : pages) {
        if (index != start) {
            start = index;
            const std::string url = index >= 0 && index < int(s.startUrls.size()) ? s.startUrls[size_t(index)] : "";
            SetStartUrl(GetUrlFolder(url));
        }
        CQXDocNode* node = FindNodeById(id);
        if (!node)
            continue;
        ConvertNodeFile(node, rewriter);
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        node->SetQueueState(QX_QUEUE_CONVERTED);
    }
    m_treeFromEarlierRuns.store(earlier);
    m_existenceCache.store(nullptr);
}
