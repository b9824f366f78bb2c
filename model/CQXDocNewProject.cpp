// New projects: the New command, the end of the new-project wizard, pasted
// projects, projects from a list of addresses; the default template; edited
// settings applied to the live record.
#include "model/CQXDoc.h"
#include "model/CQXTempl.h"
#include "model/DownloadFolder.h"
#include "model/QXMessages.h"
#include "model/UrlForms.h"
#include "platform/AppServices.h"
#include "platform/FrameChannel.h"
#include "platform/UiPrompts.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Only the first %s is replaced, and a string without one comes back unchanged, so the argument is
// then simply not shown.
std::string FormatText(int stringId, const std::string& arg) {
    std::string text = LoadUiString(stringId);
    auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, arg);
    return text;
}

// Whether the text holds a scheme of ours anywhere (a line that names an
// address in its middle is taken as it is).
bool HoldsUrlScheme(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (const char* scheme : {"http://", "https://", "ftp://", "file://"})
        if (lower.find(scheme) != std::string::npos) return true;
    return false;
}

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as a taken
// name.
bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Every field of the record, for the copy of changed fields only.
#define QX_SETTINGS_FIELDS(X)                                                              \
    X(startUrlCount) X(singleSite) X(userId) X(password) X(downloadFolder) X(title)          \
    X(connections) X(fileTypeMask) X(allServers) X(diskLimitOn) X(diskLimit)                 \
    X(fileCountLimitOn) X(fileCountLimit) X(largestFileOn) X(largestFile) X(smallestFileOn)  \
    X(smallestFile) X(timeLimitOn) X(timeLimit) X(treeUpdate) X(spareFlag) X(treeFileTypes)  \
    X(treeInitialise) X(externalViewer) X(treeLimitOn) X(treeLimit) X(siteStructure)        \
    X(onlyDownloaded) X(folderLayout) X(updateMethod) X(linkConversion) X(timeout)          \
    X(retries) X(levelLimitOn) X(levels) X(offsiteLevelLimitOn) X(offsiteLevels)            \
    X(startingFolderOnly) X(protocols) X(detailedPreview) X(keepPreviewPages) X(identity)    \
    X(identityVersion) X(ownIdentity)                                                        \
    X(defaultPage) X(report) X(renamePages) X(pageBreak) X(loginForms) X(forms) X(keepLog)   \
    X(protectProject) X(protectDownloads) X(protectionPassword) X(fastParsing) X(keepQuery)  \
    X(pause) X(imagesAnywhere) X(referrer) X(deleteOutdated) X(checkCache)                  \
    X(movedExtensions) X(convertAllFiles) X(othersAnywhere) X(convertWhileDownloading)      \
    X(customErrorPage) X(retainNames) X(spareFlag2) X(exportTarget) X(exportFolder)         \
    X(exportProject) X(exportDownloads) X(deviceOption) X(exportPassword)                   \
    X(deviceFileTypes) X(deviceStorage) X(readerDrive) X(deviceOptionA) X(deviceOptionB)    \
    X(deviceOptionC) X(professionalParser) X(analyseScripts) X(processEvents)              \
    X(replaceScriptLinks) X(flashLinks) X(downloadMethod) X(delimiter) X(nodeExportInfo)    \
    X(exportAfterDownload) X(externalPrinting) X(deviceText) X(syncId)                      \
    X(intermediateArchives) X(archiveSize) X(imagesFirst)

// Writes only the fields the user changed (edited differs from before), so
// a field a worker reads is touched only then, and what the run itself
// keeps in the record (last run state, effective folder) is never put back.
void CopyChangedFields(QXProjectSettings& dst, const QXProjectSettings& before,
                       const QXProjectSettings& edited) {
// A merge of three records: before and edited decide whether a field changed, and dst alone is
// written. If before and edited both hold 3 retries while dst holds 5, dst keeps 5. A plain field
// missing from the list above would have its edits dropped here without any error.
#define QX_COPY_IF_CHANGED(f) \
    if (!(before.f == edited.f)) dst.f = edited.f;
    QX_SETTINGS_FIELDS(QX_COPY_IF_CHANGED)
#undef QX_COPY_IF_CHANGED
    for (std::size_t i = 0; i < dst.startUrls.size(); ++i)
        if (before.startUrls[i] != edited.startUrls[i]) dst.startUrls[i] = edited.startUrls[i];
    // A differing size already marks a list as changed; lists of equal size go on to
    // AreFileTypeListsEqual. Each list is replaced as a whole, and the others stay untouched.
    for (std::size_t i = 0; i < dst.fileTypeLists.size(); ++i)
        if (before.fileTypeLists[i].GetSize() != edited.fileTypeLists[i].GetSize() ||
            !CQXDoc::AreFileTypeListsEqual(before.fileTypeLists[i], edited.fileTypeLists[i]))
            dst.fileTypeLists[i] = edited.fileTypeLists[i];
    if (!before.urlFilters.IsEqual(edited.urlFilters)) dst.urlFilters = edited.urlFilters;
}

// The project file name of a title: separators, ".." and other characters
// that are no part of a file name replaced.
std::string SafeProjectFileName(const std::string& title) {
    // The result ends in ".qxp" whatever the title, and CreateProjectFromText relies on that when
    // it cuts four characters off the end to shorten a name.
    std::string name = title;
    CQXDoc::MakeLegalFileName(name);
    // Each pass removes two dots and adds none, so the loop ends. "a..b" becomes "a__b", and "..."
    // becomes "__.".
    for (std::size_t p; (p = name.find("..")) != std::string::npos;) name.replace(p, 2, "__");
    // Besides supplying a name, this keeps the string from being empty, which back() on the next
    // line requires.
    if (name.empty() || name == ".") name = "project";
    // A dot already at the end serves as the separator: "site." gives "site.qxp", not "site..qxp".
    if (name.back() != '.') name += '.';
    return name + "qxp";
}

} // namespace

// ---------------------------------------------------------------------------
// Default template
// ---------------------------------------------------------------------------

bool CQXDoc::LoadDefaultTemplate() {
    // With the option off there is nothing to load, and that counts as success. False means the
    // option is on but no path is set or the read failed.
    if (!GetOptUseTemplFile()) return true;
    const std::string path = GetOptTemplFile();
    if (path.empty()) return false;
    // The template is read into a copy, so a read that fails halfway leaves the live record as it
    // was.
    QXProjectSettings s = m_settings;
    if (!CQXTempl::Read(path, s)) {
        GetUiPrompts().ShowError(FormatText(55495, path));
        return false;
    }
    m_settings = s;
    return true;
}

bool CQXDoc::SaveAsDefaultTemplate(const QXProjectSettings* from) {
    std::string folder = GetOptLastDir();
    if (folder.empty()) {
        // The lock covers just the copy of the folder name; the file is written later without it.
        std::lock_guard<std::recursive_mutex> lock(m_currentFolderLock);
        folder = m_currentFolder;
    }
    if (folder.empty()) folder = GetProgramDir();
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string path = folder + "default.qxt";
    bool ok;
    {
        std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
        ok = CQXTempl::Write(path, from ? *from : m_settings);
    }
    if (!ok) return false;
    // The options are changed only after a successful write, so a failed one leaves the earlier
    // default template in force.
    SetOptUseTemplFile(1);
    SetOptTemplFile(path);
    return true;
}

bool CQXDoc::ReadTemplate(const std::string& path) {
    QXProjectSettings before = m_settings;
    // Reading starts from the current settings, so a field the template leaves alone compares
    // equal to before and is not written. The result is true even when the template changes
    // nothing.
    QXProjectSettings s = m_settings;
    if (!CQXTempl::Read(path, s)) return false;
    ApplyEditedSettings(before, s);
    return true;
}

bool CQXDoc::WriteTemplate(const std::string& path) {
    // ApplyEditedSettings changes the record under this same lock, so the template cannot be
    // written from a half-applied edit.
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    return CQXTempl::Write(path, m_settings);
}

// ---------------------------------------------------------------------------
// Edited settings
// ---------------------------------------------------------------------------

bool CQXDoc::ApplyEditedSettings(const QXProjectSettings& before, const QXProjectSettings& edited) {
    // False means that nothing differed, not that something failed; no lock is taken and no change
    // is announced.
    if (AreSettingsEqual(&before, &edited)) return false;
    {
        // The tree lock is taken before the settings lock. Code that needs both must keep this
        // order, or two threads could each wait for the other. Both are released before
        // ApplySettingsChange runs.
        std::lock_guard<std::recursive_mutex> tree(m_treeLock);
        std::lock_guard<std::recursive_mutex> settings(m_settingsLock);
        CopyChangedFields(m_settings, before, edited);
    }
    ApplySettingsChange(&before, &m_settings);
    return true;
}

// ---------------------------------------------------------------------------
// New project
// ---------------------------------------------------------------------------

void CQXDoc::ResetToNewProject() {
    CloseProject();
    m_projectPath.clear();
    // Defaults go in before the template is read, so the template is laid over them and not over
    // the settings of the project just closed.
    SetDefaultSettings();
    NotifyTreeCleared();
    DeleteContents();
    EnsureRootNode();
    NotifyTreeRebuild();
    ClearLogView();
    m_projectOpen = 1;
    // Taken after the defaults, so the comparison below finds only what the template changed. If
    // the template can't be loaded, the new project goes on with the plain defaults.
    QXProjectSettings before = m_settings;
    LoadDefaultTemplate();
    if (!AreSettingsEqual(&before, &m_settings)) ApplySettingsChange(&before, &m_settings);
    ClearSettingsLists(before);
    UpdateTitle();
}

int CQXDoc::NewProject(bool post) {
    ResetToNewProject();
    // Bit 1 of the wizards option picks the wizard over the settings dialog;
    // FinishNewProjectWizard writes the same bit.
    const unsigned msg = (GetOptWizards() & 1) ? WM_QX_NEW_PROJECT_WIZARD : WM_QX_NEW_PROJECT_SETTINGS;
    if (QXFrameChannel* frame = GetMainFrame()) {
        if (post) frame->Post(msg);
        else frame->Send(msg);
    }
    return 1;
}

bool CQXDoc::FinishNewProjectWizard(const QXProjectSettings& copy, bool hideWizard) {
    QXProjectSettings before = m_settings;
    // The result is ignored on purpose of the flow: a wizard finished without any change still has
    // to save the project.
    ApplyEditedSettings(before, copy);
    ClearSettingsLists(before);
    // Hiding the wizard clears the bit, so the next NewProject sends the settings message instead.
    SetOptWizardsBits(1, !hideWizard);
    NotifyProjectCurrent();
    const bool saved = SaveProject(false);
    NotifyRibbonRefresh();
    UpdateTitle();
    return saved;
}

// ---------------------------------------------------------------------------
// Pasted projects and projects from text
// ---------------------------------------------------------------------------

bool CQXDoc::PasteProject(const std::string& path) {
    auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    auto dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);

    std::string candidate;
    int n = 2;
    // Tries the suffixes 2 to 1001 and stops at the first free name: with "site_2.qxp" taken,
    // "site.qxp" is copied to "site_3.qxp". n keeps the number for the title, and 1002 after the
    // loop means none was free.
    for (; n < 1002; ++n) {
        candidate = (folder.empty() ? std::string() : folder + "/") + base + "_" + std::to_string(n) + ext;
        if (!PathExists(candidate)) break;
    }
    if (n == 1002) return false;

    // Closing waits until a free name is found, so running out of names leaves the open project
    // alone.
    CloseCurrentProject();
    std::error_code ec;
    // Without an overwrite option the copy fails if the target has appeared since the check, so an
    // existing file is not replaced.
    if (!fs::copy_file(path, candidate, fs::copy_options::none, ec) || ec) {
        GetUiPrompts().ShowError(FormatText(55507, candidate));
        return false;
    }
    if (!OnOpenDocument(candidate)) return false;
    QXProjectSettings before = m_settings;
    // The title gets the same number as the file. The old record is taken after the open, so this
    // is the only difference passed on.
    m_settings.title += "_" + std::to_string(n);
    if (!AreSettingsEqual(&before, &m_settings)) ApplySettingsChange(&before, &m_settings);
    ClearSettingsLists(before);
    UpdateTitle();
    NotifyProjectCurrent();
    NotifyProjectOpened(candidate);
    return true;
}

std::vector<std::string> CQXDoc::SplitUrlList(std::string_view text) {
    std::vector<std::string> urls;
    while (!text.empty()) {
        auto end = text.find('\n');
        // On a last line without a newline, end is npos and substr takes the rest. The view stays
        // valid after remove_prefix, which moves only the start of text.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::string url(line);
        if (!HoldsUrlScheme(url)) url = "http://" + url;
        urls.push_back(std::move(url));
    }
    return urls;
}

bool CQXDoc::CreateProjectFromText(std::string_view text) {
    const std::vector<std::string> urls = SplitUrlList(text);
    // Tested before the reset, so text without addresses leaves the current project open.
    if (urls.empty()) return false;
    ResetToNewProject();
    QXProjectSettings before = m_settings;

    // Addresses beyond kQXMaxStartUrls are dropped, since startUrls has a fixed number of places.
    const int count = static_cast<int>(std::min<std::size_t>(urls.size(), kQXMaxStartUrls));
    for (int i = 0; i < count; ++i) m_settings.startUrls[static_cast<std::size_t>(i)] = urls[static_cast<std::size_t>(i)];
    m_settings.startUrlCount = count;
    m_settings.singleSite = urls.size() == 1 ? 1 : 0;

    std::string title;
    // The address without its scheme serves for the file name only; the project title further down
    // keeps the full first address.
    StripUrlScheme(urls[0], title);
    std::string path;
    if (!m_settings.downloadFolder.empty()) {
        std::string folder = ExpandPathMacros(m_settings.downloadFolder);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        CreateDirectoryPath(folder);
        path = folder + "/";
    }
    std::string file = SafeProjectFileName(title);
    if (path.size() + file.size() > kMaxPath) {
        // Room is what the limit leaves for the stem after the folder and ".qxp". The test comes
        // before the subtraction because unsigned values would wrap to a huge number; at least one
        // character is kept.
        const std::size_t room = kMaxPath > path.size() + 4 ? kMaxPath - path.size() - 4 : 1;
        file = file.substr(0, std::min(room, file.size() - 4)) + ".qxp";
    }
    m_projectPath = path + file;
    m_settings.title = urls[0];

    if (!AreSettingsEqual(&before, &m_settings)) ApplySettingsChange(&before, &m_settings);
    ClearSettingsLists(before);
    UpdateTitle();
    NotifyProjectCurrent();
    NotifyProjectOpened(m_projectPath);
    // The result tells only whether the save worked; the earlier project has been replaced by then
    // either way.
    return SaveProject(false);
}
