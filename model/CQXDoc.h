#pragma once
// The open project: settings, contents tree, URL index, run state and locks.
// Members are grouped by concern; each group's functions live in the source
// file named in its heading.
#include "model/QXProjectSettings.h"
#include "model/CQXDocTree.h"
#include "model/UrlIndex.h"
#include "model/QXFileTypeEntry.h"

#include <atomic>
#include "model/QXDeferredLink.h"
#include "model/LinkAheadLog.h"
#include "model/QXDownloadStatus.h"
#include "model/QXStatusCoalescer.h"
#include "model/QXNodeChangeCoalescer.h"

#include <array>
#include <condition_variable>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>
#include <string>
#include <string_view>

class CQXDocNode;

// The rewritten text of a received page that its caller writes itself.
struct QXPageRewrite {
    bool changed = false;
    std::string text;
};

class CQXArchive;
class QXFrameChannel;
class QXXparser;
struct QXVideoInfo;

class CQXDoc {
public:
    CQXDoc();
    ~CQXDoc();
    CQXDoc(const CQXDoc&) = delete;
    CQXDoc& operator=(const CQXDoc&) = delete;

    // ---- Settings record and file-type lists (model/CQXDocSettings.cpp) ----
    // File-type classification members: model/CQXDocFileTypes.cpp.
    QXProjectSettings m_settings;

    // Resets the document's record (the export target keeps its value).
    void SetDefaultSettings();
    static void SetDefaultSettings(QXProjectSettings& record);
    // False when either record is missing or they differ.
    static bool AreSettingsEqual(const QXProjectSettings* a, const QXProjectSettings* b);
    static bool AreFileTypeListsEqual(const CQXCustomArray& a, const CQXCustomArray& b);
    // Acts on what changed from oldRec to newRec (already in m_settings); 1.
    int ApplySettingsChange(const QXProjectSettings* oldRec, const QXProjectSettings* newRec);
    static void ClearFileTypeList(CQXCustomArray& list);
    static void ClearSettingsLists(QXProjectSettings& record);
    // Record size 64, emptied, base list of the group; 0 for a group
    // without a list or a failed append.
    static int SetDefaultFileTypes(CQXCustomArray& list, int group);
    // Appends the extras of groups 1, 2, 8, 16, 128; 0 for other groups.
    static int AddExtraFileTypes(CQXCustomArray& list, int group);
    static int ClearFileTypeLimits(QXFileTypeEntry& entry);

    // First entry whose extension matches ext; enabled gets its enabled byte.
    static bool FindExtension(const CQXCustomArray& list, std::string_view ext, int* enabled);
    // First entry matching entry's extension (and enabled byte with
    // sameEnabled), or null.
    static QXFileTypeEntry* FindListEntry(const CQXCustomArray& list, const QXFileTypeEntry& entry,
                                          bool sameEnabled);
    static bool RemoveExtension(CQXCustomArray& list, std::string_view ext);
    // Extension of the i-th enabled entry (from 0).
    static bool GetEnabledExtension(const CQXCustomArray& list, int i, std::string& out);
    static bool IsCssUrl(std::string_view url);
    static bool IsScriptFileName(std::string_view text);
    static bool IsScriptUrl(std::string_view url);
    // A node saved at localPath is a script: by its type group or its name.
    static bool IsScriptNode(const CQXDocNode& node, std::string_view localPath);
    static bool IsFlashUrl(std::string_view url);
    // Kind 2 (links read) or 3 for the group; false without a node.
    static bool SetNodeKindForType(int group, CQXDocNode* node);
    bool IsBelowMaxFileSize(unsigned int size) const;
    bool IsAboveMinFileSize(unsigned int size) const;
    // Per-type size limits of the URL's extension (smallest or largest).
    bool CheckSizeLimitsByType(unsigned int size, std::string_view url, bool smallest,
                               int* applied) const;
    static bool CheckTypeSizeLimit(const CQXCustomArray& list, std::string_view ext,
                                   unsigned int size, bool smallest, int* applied);

    // ---- Document state, lifecycle and locks (model/CQXDoc.cpp) ----
    // Lifecycle functions are in model/CQXDocLifecycle.cpp.
    static constexpr int kMaxWorkers = 100;
    static constexpr size_t kMaxPath = 259;        // stored paths are cut to this

    // Locks, in declared order. Lock order: the tree lock before the
    // settings lock, never the other way round.
    std::recursive_mutex m_settingsLock;       //  1 file-type lists, periodic save
    std::recursive_mutex m_treeLock;           //  2 adding and finding nodes
    std::recursive_mutex m_downloadedCountLock; // 3
    std::recursive_mutex m_filteredCountLock;  //  4
    std::recursive_mutex m_startedCountLock;   //  5
    std::recursive_mutex m_projectBytesLock;   //  6
    std::recursive_mutex m_failedCountLock;    //  7
    std::recursive_mutex m_totalSizeLock;      //  8
    std::recursive_mutex m_treeNotifyLock;     //  9 tree-structure notifications
    std::recursive_mutex m_nodeNotifyLock;     // 10 node notifications
    std::recursive_mutex m_statusLock;         // 11 download status records
    QXStatusCoalescer m_statusCoalescer;       // paced row, speed and counter updates
    QXNodeChangeCoalescer m_nodeCoalescer;     // paced node changes during a run
    std::recursive_mutex m_logFileLock;        // 12 log entries
    std::recursive_mutex m_logTextLock;        // 13 log pane text
    std::recursive_mutex m_reportLock;         // 14 report file
    std::recursive_mutex m_urlIndexLock;       // 15 URL index
    std::recursive_mutex m_deferredLinkLock;   // 16 m_deferredLinks
    std::recursive_mutex m_linkBatchLock;      // 17 batch of found links
    std::recursive_mutex m_currentFolderLock;  // 18 m_currentFolder
    std::recursive_mutex m_startAddressLock;   // 19 m_currentStartUrl

    int m_projectOpen = 0;
    int m_treeReady = 0;                       // the tree has its root node
    std::atomic<int> m_modified{0};
    std::string m_projectPath;                 // empty: never saved
    std::string m_logPath;
    std::string m_reportPath;
    int m_invalidFile = 0;                     // set when the file's first string is wrong
    int m_branchOnly = 0;
    CQXDocNode* m_branchNode = nullptr;
    CQXDocNode* m_nextNodeCursor = nullptr;
    bool m_claimWantsRescan = false;  // of the last claim (tree lock)
    std::intptr_t m_currentProjectItem = 0;    // Projects-pane entry of the running project
    std::string m_currentFolder;               // under m_currentFolderLock
    std::string m_currentStartUrl;             // under m_startAddressLock
    // Changes with either of the two (unique across documents): local names
    // keep their copies while it stays.
    std::atomic<std::uint64_t> m_namingVersion{NewNamingVersion()};
    // Changes whenever a saved file may be gone or be named otherwise (the
    // settings edited); workers that remember saved targets start over
    // (unique over all documents).
    std::atomic<std::uint64_t> m_savedTargetsEpoch{NewNamingVersion()};
    static std::uint64_t NewNamingVersion();

    // Run state (read by workers without a lock; counters change under
    // their locks).
    std::atomic<int> m_startUrlIndex{0};
    std::thread m_controllerThread;
    std::atomic<int> m_running{0};
    std::atomic<int> m_preview{0};
    std::atomic<int> m_convertingLinks{0};
    std::atomic<int> m_exporting{0};
    std::atomic<int> m_stopPressed{0};
    std::atomic<int> m_stoppedByUser{0};
    std::atomic<int> m_paused{0};
    std::atomic<int> m_closing{0};
    std::atomic<int> m_workRemains{0};
    std::mutex m_idleLock;
    std::condition_variable m_idleWake;
    // Suspended workers wait apart: a node noted due does not wake them.
    std::condition_variable m_releaseWake;
    std::atomic<int> m_idleWaiters{0};   // workers in WaitForDueNode
    std::atomic<int> m_firstWaiting{0};  // the first worker waits for the others
    std::atomic<int> m_downloadedCount{0};
    std::atomic<int> m_filteredCount{0};
    std::atomic<int> m_startedCount{0};
    std::atomic<int> m_failedCount{0};
    std::atomic<int> m_linkTotal{0};
    std::atomic<std::int64_t> m_projectBytes{0};
    std::atomic<std::int64_t> m_totalSize{0};
    std::atomic<std::int64_t> m_startTime{0};
    std::atomic<int> m_timeLimitSeconds{0};
    std::atomic<int> m_stopReason{0};          // 0 none, 1 files, 2 time, 3 disk
    int m_unattendedExit = 0;
    std::atomic<int> m_downloadType{1};        // 1 new, 2 continue, 4 selected, 8 failed, 16 incomplete
    std::atomic<int> m_speedPriority{10};      // 1..10
    std::array<std::thread, kMaxWorkers> m_workerThreads;
    std::array<std::atomic<std::uint8_t>, kMaxWorkers> m_workerActive{};
    std::array<std::atomic<std::uint8_t>, kMaxWorkers> m_workerAbort{};
    std::array<std::atomic<QXXparser*>, kMaxWorkers> m_domParsers{};
    std::deque<QXDeferredLink> m_deferredLinks; // under m_deferredLinkLock
    std::thread m_exportThread;

    bool IsProjectOpen() const { return m_projectOpen != 0; }
    int SetProjectOpen(int open) { m_projectOpen = open; return 1; }
    bool IsProjectModified() const { return m_modified.load() != 0; }
    int SetModified(int modified) { m_modified.store(modified); return 1; }
    bool HasProjectPath() const { return !m_projectPath.empty(); }
    const std::string& GetProjectPathRef() const { return m_projectPath; }
    bool IsDownloading() const { return m_running.load() != 0; }
    std::uint64_t SavedTargetsEpoch() const { return m_savedTargetsEpoch.load(std::memory_order_acquire); }
    void ForgetSavedTargets() { m_savedTargetsEpoch.store(NewNamingVersion(), std::memory_order_release); }
    bool IsPreviewMode() const { return m_preview.load() != 0; }
    bool IsConvertingLinks() const { return m_convertingLinks.load() != 0; }
    bool IsExporting() const { return m_exporting.load() != 0; }
    bool IsStopping() const { return m_stopPressed.load() != 0; }
    bool IsPaused() const { return m_paused.load() != 0; }
    bool IsClosing() const { return m_closing.load() != 0; }
    bool IsBranchDownload() const { return m_branchOnly != 0; }
    int GetDownloadType() const { return m_downloadType.load(); }
    void SetDownloadType(int type) { m_downloadType.store(type); }
    int GetSpeedPriority() const { return m_speedPriority.load(); }
    void SetSpeedPriority(int speed) { m_speedPriority.store(speed); }
    int GetErrorCount() const { return m_failedCount.load(); }
    std::int64_t GetTotalBytes() const { return m_projectBytes.load(); }
    int GetLastDownloadState() const { return m_settings.lastRunState; }
    void SetLastDownloadState(int state) { m_settings.lastRunState = state; }
    int GetDeleteOutdated() const { return m_settings.deleteOutdated; }
    int GetDirStructureMode() const { return m_settings.folderLayout; }
    int GetDownloadPause() const { return m_settings.pause; }
    int GetNonHtmlAlways() const { return m_settings.othersAnywhere; }
    int GetOffsite() const { return m_settings.allServers; }
    int GetPageBreak() const { return m_settings.pageBreak; }
    int GetDetailedPreview() const { return m_settings.detailedPreview; }
    int GetStartingFolderOnly() const { return m_settings.startingFolderOnly; }
    int GetImagesFirst() const { return m_settings.imagesFirst; }
    int GetProtectProject() const { return m_settings.protectProject; }
    int GetProtectDownloads() const { return m_settings.protectDownloads; }
    void SetLinkConversionMode(int v) { m_settings.linkConversion = v; }
    void SetConvertAllFiles(int v) { m_settings.convertAllFiles = v; }
    void SetCopyTarget(int v) { m_settings.exportTarget = v; }
    void SetTimeout(int v) { m_settings.timeout = v; }
    void SetImagesFirst(int v) { m_settings.imagesFirst = v; }
    void SetIntermediateArchiveSize(int v) { m_settings.archiveSize = v; }
    void SetKeepQuery(int v) { m_settings.keepQuery = v; }
    void SetProtectDownloads(int v) { m_settings.protectDownloads = v; }
    void SetShowStructure(int v) { m_settings.siteStructure = v; SetModified(1); }
    void SetStartUrl(const std::string& url);
    QXXparser* GetDomParser(int slot) const;
    int SetDomParser(int slot, QXXparser* parser);
    static bool IsTitleChanged(const QXProjectSettings& a, const QXProjectSettings& b) {
        return a.title != b.title;
    }
    bool PopDeferredLink(std::string& url, std::string& localPath, CQXDocNode*& node);
    void PushDeferredLink(QXDeferredLink link);
    static int ReplacePathSeparators(std::string& text, char ch);

    // Lifecycle (model/CQXDocLifecycle.cpp).
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    void OnCloseDocument();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    bool OpenProjectFile();
    bool OpenProjectByPath(const std::string& path, bool showError);
    bool OpenProjectIfIdle(const std::string& path, bool showError);
    bool LoadProjectFile(const std::string& path, bool interactive);
    bool LoadBackupCopy(const std::string& path, bool withoutAsking);
    int GetProjectFileKind(const std::string& path);
    static bool IsZipFile(const std::string& path);
    // False when the save failed or the save dialog was cancelled.
    bool SaveProject(bool onlyWhenModified);
    // why, when given, gets the system's reason of a failure.
    bool SaveProjectFile(const std::string& path, std::string* why = nullptr);
    // "Error writing file '<path>': <why>".
    static std::string SaveErrorText(const std::string& path, const std::string& why);
    int SaveProjectLocked();
    int CloseProject();
    int CloseCurrentProject();
    int CloseProjectAndReset();
    bool AskSaveChanges();
    bool PromptProjectFileName(std::string& path, bool save, int& kinds,
                               const std::string& initialName);
    bool BrowseProjectFile(std::string& path, bool save);
    std::string GetDefaultProjectFileName() const;
    static int GetBackupFileName(const std::string& path, std::string& out);
    static int MakeLegalFileName(std::string& name);
    int MoveLogFileWithProject(const std::string& newProjectPath);
    // Log path of a project file: its extension replaced by "log".
    static std::string BuildLogFilePath(const std::string& projectPath);
    void UpdateLogFilePath();
    // Whole project file through the project file format; the lifecycle
    // opens the file and the archive. Throw on a read or write error.
    void ReadProjectStream(CQXArchive& ar);
    void WriteProjectStream(CQXArchive& ar);

    // ---- New projects and templates (model/CQXDocNewProject.cpp) ----
    // Applies the default template when the options ask for it; false (with
    // message 55495) when it cannot be read.
    bool LoadDefaultTemplate();
    // Writes "default.qxt" (from the given record, else the document's) and
    // makes it the template of new projects.
    bool SaveAsDefaultTemplate(const QXProjectSettings* from = nullptr);
    bool ReadTemplate(const std::string& path);
    bool WriteTemplate(const std::string& path);
    // Copies the fields of edited that differ from before into the live
    // record under the tree and settings locks, then acts on the change.
    // False when nothing changed.
    bool ApplyEditedSettings(const QXProjectSettings& before, const QXProjectSettings& edited);
    // Closes the open project and opens a new one on the defaults and the
    // default template.
    void ResetToNewProject();
    // The New command: a new project, then the wizard or the settings dialog
    // (WM_QX_NEW_PROJECT_WIZARD / WM_QX_NEW_PROJECT_SETTINGS, posted or sent).
    int NewProject(bool post);
    // After Finish on the website road: applies the wizard's copy, keeps the
    // wizard on or off for next time and saves (asking for a name). False
    // when the project was not saved.
    bool FinishNewProjectWizard(const QXProjectSettings& copy, bool hideWizard);
    bool PasteProject(const std::string& path);
    // One address per non-empty line, "http://" put before lines without a scheme.
    static std::vector<std::string> SplitUrlList(std::string_view text);
    bool CreateProjectFromText(std::string_view text);

    // ---- Frame notifications (model/CQXDocNotify.cpp) ----
    // Each returns 1 (true) unless stated, also when there is no main frame.
    int NotifyTreeRebuild();
    int NotifyTreeSuspend(int suspend);
    int NotifyTreeCleared();
    // 0 for a null node, or while a download runs with tree updates off.
    int NotifyNodeChanged(int withChildren, CQXDocNode* node);
    int NotifyNodeDeleted(CQXDocNode* node);
    // 0 when no node has the URL.
    int ShowNode(const std::string& url);
    // 0 without a main frame or when the send failed.
    int SendDownloadStatus(std::uint32_t mask, const std::string& url,
                           const std::string& sizeText, const std::string& text,
                           const std::string& doneText, const std::string& bytesText,
                           int row, std::uint32_t rowType, std::uint32_t clearRows,
                           bool takeLock, const std::string& totalText = std::string(),
                           std::int32_t speedValue = 0,
                           const std::string& filteredText = std::string(),
                           const std::string& failedText = std::string(),
                           const std::string& totalSizeText = std::string());
    int AppendLogText(const std::string& text);
    int ClearLogView();
    int RefreshTexts();
    // 0 without a main frame.
    int NotifyRunState(int running);
    int NotifyProjectCurrent();
    int NotifyProjectFile(const std::string& path);
    int NotifyProjectState(std::intptr_t item, int state);
    int NotifyProjectOpened(const std::string& path);
    int NotifyRibbonRefresh();
    // Caption "Quarrydex" or "Quarrydex - <title>"; false without a frame.
    bool UpdateTitle(const QXProjectSettings* settings = nullptr);
    int UpdateRootTitle(const QXProjectSettings& settings);
    bool UseExternalBrowser() const;
    // The Internet client's offline state, for the whole program.
    static bool IsWorkOffline();
    static void ToggleWorkOffline();

    // ---- Contents tree, tree operations, URL index (model/CQXDocTree*.cpp) ----
    // Tree operations: model/CQXDocTreeOps.cpp; URL index: model/CQXDocTreeIndex.cpp.
    static constexpr int kMaxTreeNodes = 100000000;
    CQXDocTree m_tree;
    std::atomic<int> m_nodeCap{kMaxTreeNodes};  // tests lower it
    CQXDocTree* GetTree() { return &m_tree; }
    void SetNodeCapForTesting(int cap) { m_nodeCap.store(cap); }

    // Adding nodes: under the tree lock; null at the node cap, when ref is
    // null or memory runs out. The caller then sets the URL & co. and calls
    // IndexNodeUrl, or uses AddNodeWithUrl, which does both under the lock.
    CQXDocNode* AddFolderNode(CQXDocNode* ref, bool asChild);
    CQXDocNode* AddFileNode(CQXDocNode* ref, bool asChild);
    CQXDocNode* AddFileNodeWithPath(CQXDocNode* ref, bool asChild, std::string_view path);
    CQXDocNode* AddNodeWithUrl(CQXDocNode* ref, bool asChild, int kind, std::string_view url);
    // Changes a node's URL under the tree lock and keeps the index in step.
    bool SetNodeUrl(CQXDocNode* node, std::string_view url);
    // The live node with this id (ids travel between threads), or null.
    CQXDocNode* FindNodeById(std::uint64_t id);

    bool EnsureRootNode();
    bool DeleteContents();
    bool IsTreeReady() const { return m_treeReady != 0; }
    // A window shows the Download Info view's connection rows.
    bool ShowsConnectionRows() const;

    // Contents pane operations. False for missing, dead or foreign nodes and
    // for a node that another thread is downloading (status 1).
    bool DeleteNode(CQXDocNode* node, bool deleteFiles);
    bool MoveNodeAfter(CQXDocNode* node, CQXDocNode* after);
    void ClearTreeMarks();

    // Lookups (no tree lock).
    static CQXDocNode* GetParentNode(const CQXDocNode* node) { return node ? node->GetParent() : nullptr; }
    static CQXDocNode* GetNextSibling(const CQXDocNode* node) { return node ? node->GetNext() : nullptr; }
    static int GetNodeDepth(CQXDocNode* node) { return CQXDocTree::GetDepth(node); }
    static CQXDocNode* NextNodeLevelOrder(CQXDocNode* node, CQXDocNode* bound) {
        return CQXDocTree::NextLevelOrder(node, bound);
    }
    CQXDocNode* FindNodeByMark(int mark);
    CQXDocNode* SearchNodeByUrl(std::string_view url);
    CQXDocNode* FindNodeByUrlOrPath(std::string_view path, std::string_view url);
    CQXDocNode* FindNodeText(std::string_view text, int flags, bool forward, CQXDocNode* current);
    CQXDocNode* FindFirstLeafNode();
    bool GetTreeStatistics(int* selected, int* failed, int* workRemains, std::int64_t* bytes,
                           int* downloaded, int* incomplete);

    // URL index (exists while a run goes on with fast parsing on).
    bool IsFastParsing() const;
    void SetFastParsing(int value);
    void StartUrlIndexThread();
    // Joins a running index thread (it is asked to give up first).
    void StopUrlIndexThread();
    bool BuildUrlIndex(bool takeLock, bool setReady);
    bool MergePendingUrlIndex(CQXUrlIndex* main, CQXUrlIndex* pending, bool takeLock);
    void FreePendingUrlIndex();
    void FreeUrlIndex();
    bool IndexNodeUrl(CQXDocNode* node);
    bool RemoveUrlFromIndex(CQXDocNode* node);
    CQXDocNode* FindNodeByUrl(std::string_view url, bool useIndex, bool takeTreeLock, bool exact);
    // FindNodeByUrl(url, true, takeTreeLock, false) with the index key's hash
    // made beforehand (HashUrlIndexKey(url, false)), e.g. outside a lock.
    CQXDocNode* FindNodeByUrlKey(std::string_view url, std::uint64_t keyHash, bool takeTreeLock);
    CQXDocNode* IndexLookup(std::string_view url, bool exact);
    CQXDocNode* FindNodeByUrlLinear(std::string_view url, bool exact);
    bool HasUrlIndex();
    bool IsUrlIndexReady() const { return m_urlIndexReady.load(std::memory_order_acquire); }

    std::unique_ptr<CQXUrlIndex> m_urlIndex;         // main map, under m_urlIndexLock
    std::unique_ptr<CQXUrlIndex> m_pendingUrlIndex;  // nodes added while it builds
    std::atomic<bool> m_urlIndexReady{false};
    // Last in this section: joined before the tree goes.
    struct UrlIndexThread {
        std::thread thread;
        std::atomic<bool> stop{false};
        std::atomic<bool> building{false};
        ~UrlIndexThread() {
            stop.store(true);
            if (thread.joinable()) thread.join();
        }
    } m_urlIndexThread;

    // ---- URL forms (model/UrlForms.cpp) ----
    // Free forms in model/UrlForms.h; members in model/CQXDocUrlForms.cpp.
    static bool ContainsUrlScheme(std::string_view text);
    // "c:\a.htm" -> "file://c|\a.htm", anything else gets "http://" in front.
    static void AddDefaultScheme(std::string& text);
    static void GetUrlFileNameStr(std::string& out, std::string_view url, size_t size);
    static void GetUrlFileNameBuf(char* out, std::string_view url, size_t size);
    static std::string GetFileExtension(std::string_view name);
    // Absolute URL of a link found in pageUrl, base being its folder URL.
    // With no rootRelative flag a root-relative link sets SetLocalNameChanged.
    void MakeAbsoluteUrl(std::string_view link, std::string& out, std::string_view base,
                         std::string_view pageUrl, bool* rootRelative = nullptr);
    // Gives a local file name the reported extension; sets the settings'
    // moved-extensions flag.
    void MoveExtensionAfterQuery(std::string& name, std::string_view ext);
    std::string GetRefererUrl() const;

    // ---- Filters, next node, project file, download folder (model/CQXDoc*.cpp) ----
    // Filters: model/CQXDocFilters.cpp. Download folder and project files on
    // disk: model/CQXDocFolders.cpp. Project file: model/CQXDocProjectFile.cpp.
    // Next node: model/CQXDocNextNode.cpp.
    bool MatchUrlFilters(const std::string& url, int& include) const;
    // The filter decision; records the reason (or queue state 2) on the node.
    bool FilterNodeByUrl(CQXDocNode* node);
    // A file:// node is read only as a start address or as a link of a
    // page that is itself a local file (under the tree lock).
    static bool MayReadLocalFile(const CQXDocNode* node);
    bool CheckLevelLimit(CQXDocNode* node);
    bool IsAlwaysAllowedType(const CQXDocNode* node) const;
    int GetChildLevel(const CQXDocNode* parent, const CQXDocNode* child, bool counts) const;
    // Copy of the start address in use (under the start-address lock).
    std::string GetBaseUrl();

    // Works out the download folder (macros expanded when asked), makes it
    // the current folder and creates it. False only without any folder.
    bool GetDownloadFolder(bool expandMacros);
    std::string GetCurrentFolder();
    void SetCurrentFolder(const std::string& folder);
    static bool CreateDirectoryPath(const std::string& path);
    static bool EnsureFileFolder(const std::string& filePath);
    static bool RemoveFolderIfEmpty(const std::string& folder);
    static bool RemoveEmptyFolders(const std::string& folder);
    bool CreateReportFile();
    int DeleteProject(bool withDownloadedFiles);
    void DeleteDownloadedFiles();
    void DeleteProjectFiles();
    void DeleteReportAndFolders();
    // True when path lies inside the project's download folder (effective
    // folder, folder setting or current folder); symbolic links resolved.
    bool IsInsideDownloadFolder(const std::string& path);
    // The download folder that path lies below (current folder, effective
    // folder or folder setting); empty when none.
    std::string GetSaveRootOf(const std::string& path);
    // Deletes one saved file and its folder when that became empty, never
    // through a symbolic link below the download folder, never outside a
    // folder that may hold downloads (IsDeletableFolder).
    bool DeleteSavedFile(const std::string& path);
    // False for "/", a folder right below it and the home folder or one
    // that holds it: a damaged or hostile project may name them.
    static bool IsDeletableFolder(const std::string& folder);

    // Project file. Serialize writes or reads the whole file by the
    // archive's direction (ReadProjectStream / WriteProjectStream call it);
    // reading never throws (what was read stays, and GetProjectReadError
    // says why it stopped). Writing throws CQXArchiveException on a write
    // error.
    void Serialize(class CQXArchive& ar);
    const std::string& GetProjectReadError() const { return m_projectReadError; }
    bool IsInvalidProjectFile() const { return m_invalidFile != 0; }
    // Copies a file that read as damaged to path + ".bad" and says so.
    void KeepDamagedProjectFile(const std::string& path);
    int WriteSettingsBlock1(class CQXArchive& ar);
    int ReadSettingsBlock1(class CQXArchive& ar);
    int WriteSettingsBlock2(class CQXArchive& ar);
    int ReadSettingsBlock2(class CQXArchive& ar);
    int WriteStringBlock(class CQXArchive& ar);
    int ReadStringBlock(class CQXArchive& ar);
    int WriteSettingsBlock3(class CQXArchive& ar);
    int ReadSettingsBlock3(class CQXArchive& ar);
    static int WriteFileTypeDiffs(class CQXArchive& ar, const CQXCustomArray& list, int group);
    static int ReadFileTypeDiffs(class CQXArchive& ar, CQXCustomArray& list, int group);
    static int WriteSizeLimits(class CQXArchive& ar, const CQXCustomArray& list);
    static int ReadSizeLimits(class CQXArchive& ar, CQXCustomArray& list);
    static int WriteUrlRules(class CQXArchive& ar, const CQXUrlArray& rules);
    static int ReadUrlRules(class CQXArchive& ar, CQXUrlArray& rules);
    // Next node to download. The search and the claim are one step under
    // the tree lock, so no two workers take the same node.
    CQXDocNode* GetNextNodeToDownload();
    bool IsPreferredNode(const CQXDocNode* node) const;
    bool IsNodeForDownloadType(const CQXDocNode* node) const;
    // Status 1 when the node is still due; false otherwise.
    bool ClaimNodeForDownload(CQXDocNode* node);
    // Status 5, the node's update and one more filtered file.
    void MarkFiltered(CQXDocNode* node);
    CQXDocNode* GetBranchNode() const { return m_branchOnly ? m_branchNode : nullptr; }
    // Gives other threads time by the speed setting: no pause at 10,
    // 1025 ms at 1; engine/CQXDocRunLimits.cpp. Tree walks run under
    // the tree lock and call ThrottleWalkBySpeed instead, which only adds
    // the pause to the calling thread's pending pause; ServeThrottlePause
    // serves it once the lock is free.
    int ThrottleBySpeed();
    int ThrottleWalkBySpeed();
    void ServeThrottlePause();
    static int PendingThrottlePauseMs();
    std::atomic<int> m_throttleCalls{0};

    // Base URL of the stored node URLs: folder of the start address in use.
    void SetStoredUrlBase();
    std::string m_storedUrlBase;
    std::string m_projectReadError;

    // ---- Local file naming and link mapping (offline/CQXDocLocalNames.cpp) ----
    // Naming rule and helpers in offline/LocalNames.h, mapping in
    // offline/LinkMapping.h; members in offline/CQXDocLocalNames.cpp and
    // offline/CQXDocLinkMapping.cpp.

    // Set when saved files need link conversion (a local name departs from
    // its URL, or a root-relative link was met).
    void SetLocalNameChanged(int value) { m_localNameChanged.store(value, std::memory_order_relaxed); }
    int GetLocalNameChanged() const { return m_localNameChanged.load(std::memory_order_relaxed); }

    // Local path of an absolute URL below the current download folder. The
    // result always lies below that folder. url may gain a trailing '/'
    // (mayAppendSlash). changed (optional) is set to 1, never cleared, when
    // the name departs from the URL's path. Always true.
    bool MakeLocalFileName(std::string& url, std::string& out, bool mayAppendSlash, bool isPage,
                           int* changed = nullptr);
    // The download folder (ending with '/') and the start address the
    // local names are made with.
    void ReadNamingFolders(std::string& folder, std::string& base);
    // Steps of the finishing pipeline (path in local form).
    void AppendDefaultPageName(std::string& path, bool isPage, int* changed);
    void AppendHtmToDynamicPage(std::string& path, bool isPage, int* changed);
    void ShortenLongFileName(std::string& path, std::string_view url);
    static void ReplaceInvalidFileNameChars(char* buffer);
    static void ReplaceInvalidFileNameChars(std::string& text);
    // Keeps a file renamed for its content type (localPath) off the file of
    // another URL: the one whose own name it is, or an earlier renamed one.
    // It takes the first free numbered name then; the same URL gets the
    // same name again.
    void ClaimRenamedLocalName(std::string& localPath, const std::string& url);

    // Link and path mapping.
    static std::string GetUrlFolder(std::string_view url);
    static std::string GetBaseFolder(std::string_view base, std::string_view pageUrl);
    // The base after a page's BASE tag: a relative HREF ("/docs/", "../")
    // is taken against the current base first, as a browser does.
    static std::string GetBaseFolderOfTag(std::string_view link, std::string_view base, std::string_view pageUrl);
    bool MapLinkToLocalPath(std::string_view link, std::string_view base, std::string_view hashTarget,
                            std::string& out, bool isPage);
    std::string GetLocalPathOfLink(std::string_view link, std::string_view base);
    bool ConvertLinkToLocal(std::string_view link, std::string_view base, std::string_view holderPath,
                            std::string& out, class CQXDocNode* node, bool isPage, bool requireFile,
                            int offsiteLevel);
    std::string MakeRelativeLink(std::string_view link, std::string_view base);
    // The parts of a link's conversion without its tests: the absolute
    // address (with its fragment), the local file and the relative link to it.
    void MapLinkParts(std::string_view link, std::string_view base, std::string_view holderPath, bool isPage,
                      std::string& absolute, std::string& target, std::string& local);
    // MapLinkParts of a link whose absolute address is made (the local name
    // may end it with '/'), seen from the folder of its holder's file.
    void MapAbsoluteLinkParts(std::string& absolute, std::string_view holderFolder, bool isPage,
                              std::string& target, std::string& local);
    // The last step of MapAbsoluteLinkParts: the relative link to a named
    // target, with the fragment of absolute.
    static void MapNamedLinkText(const std::string& target, std::string_view holderFolder,
                                 std::string_view absolute, std::string& local);
    // The absolute address that a link refused in "Convert only DOWNLOADED
    // links" takes instead; false when it stays as it is.
    bool OnlineLinkOf(std::string_view link, std::string_view base, std::string_view holderPath,
                      std::string& out);
    // What a link read back from a saved copy names. A converted link is a
    // path relative to the copy (holderPath): Mapped gives back the address
    // whose local name it is (with the link's fragment); Unknown is a file
    // of the copy whose address the naming rule cannot give back; Online is
    // no local name (an address, or a link the page kept as it was), to be
    // resolved against base and pageUrl as usual.
    enum class QXSavedLink { Online, Mapped, Unknown };
    // Set when a run begins with the nodes of earlier runs: each file of
    // the copy then has its node in the tree.
    std::atomic<bool> m_treeFromEarlierRuns{false};
    QXSavedLink MapSavedLinkBack(std::string_view link, std::string_view holderPath, std::string_view base,
                                 std::string_view pageUrl, std::string& url);
    static int CountFolderLevels(std::string_view url, std::string_view base);
    int GetLevelFromBase(std::string_view url);

    // Settings accessors: plain reads of the settings record.
    QXProjectSettings& GetSettings() { return m_settings; }
    const QXProjectSettings& GetSettings() const { return m_settings; }
    const std::string& GetTitle() const { return m_settings.title; }
    const std::string& GetUserId() const { return m_settings.userId; }
    const std::string& GetPassword() const { return m_settings.password; }
    int GetConnectionCount() const { return m_settings.connections; }
    int GetTimeout() const { return m_settings.timeout; }
    int GetRetryCount() const { return m_settings.retries; }
    int GetUpdateMethod() const { return m_settings.updateMethod; }
    int GetMaxLevel() const { return m_settings.levels; }
    int GetMaxOffsiteLevel() const { return m_settings.offsiteLevels; }
    int GetImagesFromAnyLocation() const { return m_settings.imagesAnywhere; }
    int GetCheckCache() const { return m_settings.checkCache; }
    int GetProcessHtmlForms() const { return m_settings.forms; }
    int GetSubmitLoginForms() const { return m_settings.loginForms; }
    int GetKeepHtmlFiles() const { return m_settings.keepPreviewPages; }
    int GetUseProfessionalParser() const { return m_settings.professionalParser; }
    int GetAnalyzeJavaScript() const { return m_settings.analyseScripts; }
    int GetProcessDhtmlEvents() const { return m_settings.processEvents; }
    int GetReplaceScriptedLinks() const { return m_settings.replaceScriptLinks; }
    const std::string& GetDefaultFileName() const { return m_settings.defaultPage; }
    int GetRenameHtml() const { return m_settings.renamePages; }
    int GetKeepQueryText() const { return m_settings.keepQuery; }
    int GetRetainFileNames() const { return m_settings.retainNames; }
    int GetLinkConversion() const { return m_settings.linkConversion; }
    int GetConvertDuringDownload() const { return m_settings.convertWhileDownloading; }
    // Pages converted while downloading are held in memory and written once,
    // after their scan; off, they are written as they arrive and rewritten
    // after it (as pages too large to hold always are).
    bool GetSavePagesAfterScan() const { return m_savePagesAfterScan.load(std::memory_order_relaxed); }
    void SetSavePagesAfterScan(bool on) { m_savePagesAfterScan.store(on); }
    int GetConvertFlashLinks() const { return m_settings.flashLinks; }
    // The stored choice of the last link conversion (settings field 76).
    int GetConvertNewFilesOnly() const { return m_settings.convertAllFiles; }
    int GetShowCustomErrorPage() const { return m_settings.customErrorPage; }
    int GetGenerateReport() const { return m_settings.report; }
    int GetKeepLogFile() const { return m_settings.keepLog; }
    int GetAutoExport() const { return m_settings.exportAfterDownload; }
    int GetCopyProjectTo() const { return m_settings.exportTarget; }
    int GetPrintInExternalBrowser() const { return m_settings.externalPrinting; }
    int GetTreeUpdateMode() const { return m_settings.treeUpdate; }
    int GetTreeFileTypes() const { return m_settings.treeFileTypes; }
    int GetInitTreeBeforeDownload() const { return m_settings.treeInitialise; }
    int GetTreeMaxFiles() const { return m_settings.treeLimit; }
    int GetShowSiteStructure() const { return m_settings.siteStructure; }
    int GetShowOnlyDownloaded() const { return m_settings.onlyDownloaded; }
    int GetUploadUseZip() const { return m_settings.intermediateArchives; }
    int GetUploadZipLimit() const { return m_settings.archiveSize; }
    // The sync id; set once from the tick count when empty.
    std::string GetSyncId();

private:
    bool IsLocalNameOfOtherUrl(const std::string& path, const std::string& url);  // under m_renamedLock
    CQXDocNode* FindNodeByUrlHashed(std::string_view url, bool useIndex, bool takeTreeLock, bool exact,
                                    const std::uint64_t* keyHash);
    std::atomic<int> m_localNameChanged{0};
    std::mutex m_renamedLock;
    std::unordered_map<std::string, std::string> m_renamedFiles;  // local path -> URL
    std::atomic<bool> m_savePagesAfterScan{true};
public:

    // ---- Link extraction (extract/CQXParserDispatch.cpp, extract/CQXParserRanges.cpp) ----
    // Hands a saved file to the extractor for its type: 1 done (also at the
    // node cap), 0 when no extractor applies, an input is missing or it failed.
    // received, when given, holds the saved file's bytes as they were written.
    // With rewrite, received is a page not written yet: a page scanned as
    // HTML is not rewritten on disk, its new text is left in rewrite.
    int ExtractLinks(const std::string& pageUrl, const std::string& savedFile, int row,
                     class CQXParser* parser, CQXDocNode* node, const std::string* received = nullptr,
                     struct QXPageRewrite* rewrite = nullptr);
    // The addresses a URL range stands for; false when it holds no range.
    bool ExpandUrlRange(std::string& url, std::vector<std::string>& list);

    // ---- Browser identity (engine/CQXDocInet.cpp) ----
    // User-Agent of the project's identity into buffer (cut, terminated);
    // false, buffer untouched, for an identity outside 0..10.
    bool GetUserAgent(char* buffer, size_t size);
    // Identity and version (or the custom text) from a User-Agent text. True.
    bool SetUserAgentFromString(const std::string& text);

    // ---- Printing a site or folder (offline/CQXDocPrint.cpp) ----
    // Makes the print document (a new private ".htm" file; its path in
    // path) and builds it on the print thread, stepping dialog per page.
    // Complete: WM_QX_PRINT_READY goes to the main frame with the path.
    // False when no file can be made, the download folder cannot be set up
    // or a print runs already.
    bool PrintPages(CQXDocNode* start, std::string& path, std::shared_ptr<class QXFrameChannel> dialog);
    // Writes the whole document; false when stopped or without a start node.
    bool BuildPrintDocument(CQXDocNode* start, const std::string& path, class QXFrameChannel* dialog);
    bool IsPrinting() const { return m_printActive.load() != 0; }
    void WaitForPrint();
    std::thread m_printThread;
    std::atomic<int> m_printActive{0};

    // ---- Export (offline/CQXDocExport.cpp, offline/CQXExport.cpp) ----
    // The export choices stored in the settings.
    struct QXExportJob GetExportChoices() const;
    void SetExportChoices(const struct QXExportJob& job);
    // Export Project: the wizard, its choices stored, and with startNow the
    // export started; 1 when the choices were stored.
    int OnExportProject(int startNow);
    // Runs the export on its thread (with wait, blocks until it ended).
    // 0 without a root node or while another export runs.
    int StartExportThread(const struct QXExportJob& job, bool wait);
    void WaitForExport();
    bool IsExportRunning() const { return m_exportActive.load() != 0; }
    // Result of the last export thread: 1 done, 0 failed, -1 none yet.
    int GetLastExportResult() const { return m_lastExportResult.load(); }
    // The stored export has somewhere to go.
    bool HasExportTarget() const;
    // The stored export after a download (the caller counted down).
    int RunExportAfterDownload();
    // Project name with the type's extension; with keepFolder its folder too.
    std::string GetExportFileName(int type, bool keepFolder) const;
    // Nodes whose local file exists, at least 1.
    int CountExportTotal();
    // One export of job's type on the calling thread.
    int RunExport(const struct QXExportJob& job, class QXExportProgress* progress, int total);
    int CopyProjectTo(const std::string& folder, int withProject, int withDownloads, int total,
                      class QXExportProgress* progress);
    int ExportZip(const std::string& archive, const std::string& password, int withProject, int withDownloads,
                  int total, class QXExportProgress* progress);
    int ExportFileOfType(int type, const std::string& folder, const struct QXExportJob& job, int total,
                         class QXExportProgress* progress);
    // The expanded download folder, absolute, ending in '/'.
    std::string GetExportBaseFolder() const;
    // A saved file's name inside an export: relative to the project's
    // folder, else to the download folder, with '/'; never with "..".
    std::string ExportNameOf(const std::string& localPath) const;
    // Protected projects (offline/CQXDocProtect.cpp): the project file and
    // its log packed into an encrypted archive in place of the project
    // file, the downloaded files and the report into "<project>.qxz".
    // Nothing is deleted or replaced before its archive or its extracted
    // copy is complete.
    const std::string& GetProtectionPassword() const { return m_settings.protectionPassword; }
    void SetProtectionPassword(const std::string& text) { m_settings.protectionPassword = text; }
    std::string GetDownloadedFilesArchivePath() const;
    static bool IsArchiveEncrypted(const std::string& archivePath);
    bool PackProjectFile();
    bool UnpackProjectFile(const std::string& projectPath);
    bool PackDownloadedFiles(const std::string& archivePath, bool deleteOriginals, bool quiet);
    bool UnpackDownloadedFiles(const std::string& archivePath);
    // The downloaded files' archive that could not be unpacked: packing
    // must not replace it with the files that are there.
    std::string m_archiveNotUnpacked;
    // Upload to the phone app's HTTP address (engine/CQXDocUpload.cpp).
    int UploadProjectToDevice(const struct QXExportJob& job, int total, class QXExportProgress* progress);
    std::atomic<int> m_exportActive{0};
    std::atomic<int> m_lastExportResult{-1};

    // ---- Log, report and link conversion (offline/CQXDocLog.cpp, offline/CQXDocReport.cpp, offline/CQXDocConvert.cpp) ----
    // Log file beside the project file, one entry per event.
    // Prepares the log at the start of a run (kept with a separator, or
    // emptied) and clears the Log File pane. False without a path.
    bool OpenLogFile();
    // Appends one entry: 0 started, 1 completed, 2 stopped (with the stop
    // reason), 3 summary, 4 the text. False without a path or file.
    bool WriteLogEntry(int kind, const std::string& text = std::string());
    void LogMessage(int stringId);
    void LogMessageWithText(int stringId, const std::string& text);
    void LogErrorCode(int code);
    void LogInternalError(int code);
    // Shows the start of the log file in the Log File pane.
    bool LoadLogIntoPane();

    // Download report in "_QXReport" of the download folder.
    std::string BuildReportPath() const;
    void UpdateReportPath();
    const std::string& GetReportPath() const { return m_reportPath; }
    bool ReportFileExists() const;
    // "qxlogo.gif" in the folder of besidePath.
    static std::string GetReportLogoPath(const std::string& besidePath);
    // True with the file open at its end and the report lock held (or true
    // with file null when reports are off); false when it does not open.
    bool OpenReportFile(std::FILE*& file);
    bool CloseReportFile(std::FILE*& file);
    bool WriteReportHeader();
    // kind: 0 downloaded, 1 skipped, 2 unchanged, 8 from cache.
    bool WriteReportRow(CQXDocNode* node, const std::string& url, bool failed, int errorCode, int kind,
                        const struct QXSystemTime& modified, std::uint32_t size);
    bool WriteReportFooter();
    // "3:05:09 PM, June 7, 2024" (12- or 24-hour by the user's locale).
    static std::string FormatDateTime(std::time_t when, bool withSeconds);
    static std::string FormatDateTime(const struct QXSystemTime& when, bool withSeconds);

    // Link conversion of saved files.
    void SetConvertNewFilesOnly(int v) { m_settings.convertAllFiles = v; }
    // The Convert Links command (branch null: the whole project): asks
    // which files, then converts on a thread of its own. False when nothing
    // was started (no tree, Cancel).
    bool StartConvertLinks(CQXDocNode* branch);
    // One run over every start address (or the branch); false only without
    // a root or a download folder.
    bool ConvertLinks(bool statusLine, QXFrameChannel* progress, CQXDocNode* branch);
    // One pass over a subtree; false when stopped.
    bool ConvertLinksInTree(CQXDocNode* start, int& counter, int total, bool statusLine,
                            QXFrameChannel* progress, class OfflineRewriter& rewriter);
    // Converts one saved file by its kind; false when it failed.
    bool ConvertNodeFile(CQXDocNode* node, class OfflineRewriter& rewriter);
    // Waits for the conversion thread of the last command.
    void WaitForConvertLinks();
    // A link of a saved page converted (or left as it was) while downloading
    // before its target was saved: pageText as the page holds it (empty:
    // localText), localText the link to the local file, url the absolute
    // address; a script's string (scriptText) never leads online;
    // targetUnsaved: the target was not saved when the link was written.
    // The end of the run points it at its local file when there is one,
    // else at its online address. Also marks the holder
    // (QX_QUEUE_LINKS_AHEAD) when one is given.
    void RecordLinkAhead(std::uint64_t holderId, std::string_view pageText, std::string_view localText,
                         std::string_view url, CQXDocNode* holder, bool scriptText = false,
                         bool targetUnsaved = false);
    // Rewrites the pages of the recorded links and forgets them; then
    // settles from disk the pages marked by runs whose records are gone (a
    // stop, a close). A link leads to the file its address was saved under,
    // else online.
    void SettleLinksAhead();
    // A few pages' links of the log, on any of the settling threads: their
    // nodes looked up in one hold of the tree lock, then each page settled.
    // existing: the folder listings all settling threads share.
    void SettleHolders(const std::vector<LinkAheadLog::Holder>& chunk, struct QXSettleBuffers& buffers,
                       class QXFileExistenceCache& existing);
    // One page (or script) saved at path; its links' files from buffers
    // from first on.
    void SettleHolder(const std::vector<LinkAheadLog::Link>& held, const std::string& path, size_t first,
                      struct QXSettleBuffers& buffers, class QXFileExistenceCache& existing);
    // The pages marked QX_QUEUE_LINKS_AHEAD but not among settled (sorted
    // here): each is rewritten from disk.
    void SettleMarkedPages(std::vector<std::uint64_t>& settled, class QXFileExistenceCache& existing);
    // The saved file of an address (through a redirect that found its target
    // taken by another node); empty when none is in the copy.
    std::string SavedFileOfAddress(std::string_view url, class QXFileExistenceCache& existing);
    // The text a link to a target that failed for good in this run takes at
    // once, as the end of the run would give it: its online address. False
    // when the end may still find it a file (a redirect to a taken address,
    // a file where its local text leads). now: the link as the page holds it.
    bool FailedLinkText(std::string_view url, std::string_view holderPath, std::string_view now,
                        std::string_view localText, std::string& out);
    // An address whose redirect led to one that another node holds.
    void NoteRedirectToTakenAddress(const std::string& from, const std::string& to);
    // The link from the holder's file to file, with the address's fragment.
    static std::string LocalLinkText(const std::string& file, std::string_view holderPath, std::string_view url);
    static void LocalLinkText(const std::string& file, std::string_view holderPath, std::string_view url,
                              std::string& out);
    std::mutex m_linksAheadLock;  // m_redirectedToTaken
    LinkAheadLog m_linksAhead;
    std::unordered_map<std::string, std::string> m_redirectedToTaken;
    // Set while a conversion run answers "was it downloaded" from folder listings.
    std::atomic<class QXFileExistenceCache*> m_existenceCache{nullptr};
    struct ConvertThread {
        std::thread thread;
        ~ConvertThread() {
            if (thread.joinable()) thread.join();
        }
    } m_convertThread;

    // ---- Download runs, controller, workers, limits (engine/CQXDoc*.cpp) ----
    // Runs: engine/CQXDocRuns.cpp; controller: engine/CQXDocController.cpp;
    // worker loop: engine/CQXDocWorker.cpp; limits and control:
    // engine/CQXDocRunLimits.cpp. Thread entries and records: engine/DownloadRun.h.
    // Start operations: false when the thread could not be made.
    bool StartProjectsDownload(const std::vector<std::string>& paths,
                               const std::vector<std::intptr_t>& itemIds);
    bool StartUrlListDownload(const std::vector<std::string>& urls, int count, CQXDocNode* branchNode);
    bool StartPreview(const std::vector<std::string>& urls, int count);
    int DownloadSingleFile(const std::string& url, const std::string& path);
    // Video streams of a page (model/CQXDocVideo.cpp): one line per stream,
    // its size, type and codec when any stream has a size, else its title.
    static void GetVideoFormatList(const std::vector<QXVideoInfo>& list, std::vector<std::string>& lines);
    // "All Files" open or save dialog; path is the proposed name in and the
    // chosen path out (unchanged on Cancel). The chosen folder becomes LastDir.
    bool PromptForFilePath(std::string& path, bool save);
    // A chosen video stream: its title (made a safe file name) is proposed in
    // the save dialog, then the stream is downloaded as one file. 1 when the
    // download started; 0 on Cancel or an address other than http(s).
    int DownloadVideoStream(const std::string& url, const std::string& title);
    // Page recording (engine/CQXDocRecord.cpp): asks whether to record the
    // shown page (opening or making a project when none is open); copies a
    // browsed page into the project as a downloaded node with the frames,
    // images, style sheets and scripts it needs (at most ten extractions).
    bool ConfirmRecordPage(const std::string& address);
    bool RecordBrowsedPage(const std::string& address);
    void RecordPageResources(CQXDocNode* page, class CQXParser* parser, int& count);
    // Joins the controller thread once the run has ended (timeoutMs < 0:
    // no limit). True when no run thread is left; the outcome is then
    // GetLastDownloadState() (1 stopped, 2 completed, 3 preview completed).
    bool WaitForDownloadEnd(int timeoutMs = -1);
    bool IsRunThreadActive() const { return m_controllerActive.load() != 0; }
    bool ChooseDownloadType(bool noDialog);
    int GetAvailableDownloadTypes(int* defaultType);
    // One pre-order count of the tree under the tree lock (separate fields,
    // so a count during a run leaves the run's counters alone).
    void CountTreeForDownloadTypes();

    bool PrepareDownload(const std::string& startUrl);
    void BeginStartUrl(const std::string& url);
    bool WaitForWorkers();
    void EndDownload();
    bool NeedsLinkConversion() const;
    void MarkNodesForDownloadType(int newStatus, int which);
    void SetQueueStateForStatus(int status, int queueState);
    void ResetIncompleteNodes(int newStatus, int queueState);
    bool IsLinkToConvert(const std::string& url, int offsiteLevel, CQXDocNode* node);
    std::string GetCurrentStartUrl();
    CQXDocNode* GetStartUrlNode();
    void ClearWorkerSlots();

    // Worker side.
    bool StartMissingWorkers();
    bool HasRunningWorker(bool includeFirst) const;
    void ClearWorkRemains() {
        m_workRemains.store(0);
        WakeIdleWorkers();
    }
    // Idle workers wait here until a node is noted due, the pool's work
    // ends or Stop is pressed (engine/CQXDocWorker.cpp), at most ms.
    // The first worker (first) also waits until no other worker is busy.
    void WaitForDueNode(std::uint64_t seenNotes, int ms, bool first = false);
    // Another worker went idle or left: the first worker looks again.
    void WakeFirstWorker();
    void WakeIdleWorkers();
    // Wakes the idle workers only (a node was noted due).
    void WakeWorkersWaitingForWork();
    // A suspended worker waits for its release, Stop, or (unless first) the
    // end of the pool's work.
    void WaitForRelease(size_t slot, bool first);
    bool IsWorkRemaining() const { return m_workRemains.load() != 0; }
    void WaitRequestDelay(std::int64_t& lastTime, bool& firstDelay);
    int ExtractLinksOrDefer(const std::string& url, const std::string& localPath, int index,
                            class CQXParser* parser, CQXDocNode* node, const std::string* received = nullptr,
                            struct QXPageRewrite* rewrite = nullptr);
    void ClearDeferredLinks();
    void ReturnUnscannedPage(CQXDocNode* node);
    bool KeepOrDeletePage(CQXDocNode* node, std::uint64_t size);
    bool KeepOrDeletePreviewPage(CQXDocNode* node);
    bool RetryWithoutTrailingSlash(CQXDocNode* node);
    // Search and claim under the tree lock; a search from the cursor that
    // finds nothing is repeated once from the root. url gets the node's URL.
    CQXDocNode* TakeNextNode(int slot, std::string& url, bool* rescan = nullptr);
    // Sleeps in short slices; false when Stop cut it short.
    bool SleepUnlessStopping(int ms) const;

    // Limits, counters and control.
    bool CheckDownloadLimits();
    // The time and disk-space limits during a transfer of transferBytes so
    // far; false (with the stop reason set) ends the transfer and the run.
    bool CheckTransferLimits(std::uint64_t transferBytes);
    bool IsWithinDiskLimit() const;
    void ResetRunCounters();
    int IncrementDoneCount();
    int IncrementFilteredCount();
    int IncrementStartedCount();
    int DecrementFileCounter();
    int AddNewBytes(std::int64_t change);
    int IncrementFailedCount();
    int AddTotalSize(std::uint64_t size);
    int GetDownloadedCount() const { return m_downloadedCount.load(); }
    int GetFilteredCount() const { return m_filteredCount.load(); }
    int GetStartedCount() const { return m_startedCount.load(); }
    std::int64_t GetDownloadedBytes() const { return m_projectBytes.load(); }
    std::int64_t GetRunTotalSize() const { return m_totalSize.load(); }
    int GetTotalLinkCount();
    int GetStopReason() const { return m_stopReason.load(); }
    int StopDownload();
    int SetPaused(bool paused);
    bool AbortConnection(int slot);
    bool TakeConnectionAbort(int slot);
    int StopDownloadForClose();
    // Waits up to the close bound for the run's threads; false when they
    // had not ended by then (they still end on their own and are joined
    // later: no thread is ever killed).
    bool AbortDownload();
    void ReleaseDomParsers();
    bool WasStoppedByUser() const { return m_stoppedByUser.load() != 0; }
    bool GetLevelLimitOn() const { return m_settings.levelLimitOn != 0; }
    bool GetOffsiteLevelLimitOn() const { return m_settings.offsiteLevelLimitOn != 0; }
    bool GetTreeFileLimitOn() const { return m_settings.treeLimitOn != 0; }
    // Delay between the start of pool workers (ms); tests shorten it.
    void SetWorkerStartDelay(int ms) { m_workerStartDelayMs.store(ms); }
    // Close bound of AbortDownload (ms) and what the waiting thread runs
    // between its polls (the GUI serves the workers' sends there).
    void SetCloseWait(int ms) { m_closeWaitMs.store(ms); }
    std::function<void()> m_pumpWhileWaiting;

    // False while a run saves into a folder that was empty when it started.
    bool MayHoldSavedFiles() const { return m_savedFilesPossible.load(std::memory_order_relaxed); }
    std::atomic<bool> m_savedFilesPossible{true};

    std::atomic<int> m_workerStartDelayMs{500};
    std::atomic<int> m_closeWaitMs{10000};
    std::array<std::atomic<std::uint8_t>, kMaxWorkers> m_workerIdle{};
    std::array<std::atomic<std::uint8_t>, kMaxWorkers> m_workerReleased{};
    std::atomic<int> m_controllerActive{0};
    std::atomic<int> m_convertAll{0};
    std::atomic<int> m_countSelected{0};
    std::atomic<int> m_countFailed{0};
    std::atomic<int> m_countIncomplete{0};
    std::atomic<int> m_countDownloaded{0};
    std::atomic<std::int64_t> m_countBytes{0};
    std::atomic<int> m_countContinuable{0};
    std::thread m_singleFileThread;
    std::atomic<bool> m_singleFileRunning{false};
};
