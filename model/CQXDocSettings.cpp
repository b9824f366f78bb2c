// Settings record of the document: reset, comparison, list set-up.
#include "model/CQXDoc.h"
#include "model/FileTypes.h"

#include "model/StringSearch.h"
#include "platform/AppServices.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Default download folder of a new project: LastFilesDir when set, else the
// user's documents folder.
std::string DefaultProjectFolder()
{
    std::string dir = GetOptLastFilesDir();
    if (dir.empty())
        return GetDefaultDownloadFolder();
    // A remembered folder without a closing slash gets one, so "/home/a/web" becomes
    // "/home/a/web/". back() needs the non-empty string that the test above ensures. The fallback
    // folder is returned as it comes.
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

// Walks an array of words that ends with a null pointer and adds one entry per word. The first
// failed Add returns 0 and leaves the entries added before it in the list; an array with no words
// returns 1. The array pointer itself must not be null.
int AppendEntries(CQXCustomArray& list, const char* const* words)
{
    for (; *words; ++words) {
        QXFileTypeEntry e = QXFileTypeEntry::Make(*words);
        if (!list.Add(&e))
            return 0;
    }
    return 1;
}

} // namespace

void CQXDoc::SetDefaultSettings() { SetDefaultSettings(m_settings); }

void CQXDoc::SetDefaultSettings(QXProjectSettings& s)
{
    ClearSettingsLists(s);

    // Every field to its built-in default, except what the reset keeps.
    const int exportTarget = s.exportTarget;
    // Both kept values are copied out first, because the assignment below overwrites the whole
    // record.
    const auto packingWords = s.packingWords;
    s = QXProjectSettings{};
    s.exportTarget = exportTarget;
    s.packingWords = packingWords;

    s.downloadFolder = DefaultProjectFolder();
    for (int group : kQXFileTypeListGroups)
        SetDefaultFileTypes(*s.GetFileTypeList(group), group);
    // The extras must come after the base lists: SetDefaultFileTypes empties its list before
    // filling it, so extras added earlier would be lost.
    for (int group : {QX_FT_HTML, QX_FT_IMAGE, QX_FT_AUDIO, QX_FT_VIDEO, QX_FT_DOCUMENT, QX_FT_OTHER})
        AddExtraFileTypes(*s.GetFileTypeList(group), group);

    // These three come from the application options, not from the built-in defaults, and so have
    // to be set after the record has been overwritten.
    s.exportFolder = GetOptLastCopyDir();
    s.deviceStorage = GetOptStorageName();
    s.readerDrive = GetOptReaderDriveLetter();
}

// Stops at the first difference and leaves the lists for last. A null record equals nothing, not
// even another null. Start URLs, download folder, own identity and default page are compared
// without regard to case.
bool CQXDoc::AreSettingsEqual(const QXProjectSettings* a, const QXProjectSettings* b)
{
    if (!a || !b)
        return false;
    if (a->singleSite != b->singleSite || a->startUrlCount != b->startUrlCount)
        return false;
    // The count is cut to 0 to kQXMaxStartUrls before it drives the index below. One count serves
    // both records because they were found equal above; two counts of -3 compare no URL at all.
    int count = a->startUrlCount;
    if (count < 0)
        count = 0;
    if (count > kQXMaxStartUrls)
        count = kQXMaxStartUrls;
    for (int i = 0; i < count; ++i)
        if (!EqualsNoCase(a->startUrls[i], b->startUrls[i]))
            return false;
    if (a->userId != b->userId || a->password != b->password)
        return false;
    if (!EqualsNoCase(a->downloadFolder, b->downloadFolder) || a->title != b->title)
        return false;

// A field that is in none of the lists below counts as unchanged, so a new settings field must be
// added here for a change to it to show.
#define QX_SAME(f) (a->f == b->f)
    // Fields 8 to 108 in order; the spare flag (22), the packing words and
    // the effective folder are not compared.
    if (!(QX_SAME(connections) && QX_SAME(fileTypeMask) && QX_SAME(allServers) &&
          QX_SAME(diskLimitOn) && QX_SAME(diskLimit) && QX_SAME(fileCountLimitOn) &&
          QX_SAME(fileCountLimit) && QX_SAME(largestFileOn) && QX_SAME(largestFile) &&
          QX_SAME(smallestFileOn) && QX_SAME(smallestFile) && QX_SAME(timeLimitOn) &&
          QX_SAME(timeLimit) && QX_SAME(treeUpdate) && QX_SAME(treeFileTypes) &&
          QX_SAME(treeInitialise) && QX_SAME(externalViewer) && QX_SAME(treeLimitOn) &&
          QX_SAME(treeLimit) && QX_SAME(siteStructure) && QX_SAME(onlyDownloaded) &&
          QX_SAME(folderLayout) && QX_SAME(updateMethod) && QX_SAME(linkConversion) &&
          QX_SAME(timeout) && QX_SAME(retries) && QX_SAME(levelLimitOn) && QX_SAME(levels) &&
          QX_SAME(offsiteLevelLimitOn) && QX_SAME(offsiteLevels) &&
          QX_SAME(startingFolderOnly) && QX_SAME(protocols) && QX_SAME(detailedPreview) &&
          QX_SAME(keepPreviewPages) && QX_SAME(identity) && QX_SAME(identityVersion) &&
          EqualsNoCase(a->ownIdentity, b->ownIdentity) && QX_SAME(lastRunState)))
        return false;
    if (!(EqualsNoCase(a->defaultPage, b->defaultPage) && QX_SAME(report) &&
          QX_SAME(renamePages) && QX_SAME(pageBreak) && QX_SAME(loginForms) && QX_SAME(forms) &&
          QX_SAME(keepLog) && QX_SAME(protectProject) && QX_SAME(protectDownloads) &&
          QX_SAME(protectionPassword) && QX_SAME(fastParsing) && QX_SAME(keepQuery) &&
          QX_SAME(pause) && QX_SAME(imagesAnywhere) && QX_SAME(referrer) &&
          QX_SAME(deleteOutdated) && QX_SAME(checkCache) && QX_SAME(movedExtensions) &&
          QX_SAME(convertAllFiles) && QX_SAME(othersAnywhere) &&
          QX_SAME(convertWhileDownloading) && QX_SAME(customErrorPage) &&
          QX_SAME(retainNames) && QX_SAME(spareFlag2)))
        return false;
    if (!(QX_SAME(exportTarget) && QX_SAME(exportFolder) && QX_SAME(exportProject) &&
          QX_SAME(exportDownloads) && QX_SAME(deviceOption) && QX_SAME(exportPassword) &&
          QX_SAME(deviceFileTypes) && QX_SAME(deviceStorage) && QX_SAME(readerDrive) &&
          QX_SAME(deviceOptionA) && QX_SAME(deviceOptionB) && QX_SAME(deviceOptionC) &&
          QX_SAME(professionalParser) && QX_SAME(analyseScripts) && QX_SAME(processEvents) &&
          QX_SAME(replaceScriptLinks) && QX_SAME(flashLinks) && QX_SAME(downloadMethod) &&
          QX_SAME(delimiter) && QX_SAME(nodeExportInfo) && QX_SAME(exportAfterDownload) &&
          QX_SAME(externalPrinting) && QX_SAME(deviceText) && QX_SAME(syncId) &&
          QX_SAME(intermediateArchives) && QX_SAME(archiveSize) && QX_SAME(imagesFirst)))
        return false;
#undef QX_SAME

    for (int i = 0; i < kQXFileTypeListCount; ++i)
        if (!AreFileTypeListsEqual(a->fileTypeLists[i], b->fileTypeLists[i]))
            return false;
    return a->urlFilters.IsEqual(b->urlFilters);
}

// Entries are compared by position, so the same extensions in another order make the lists differ.
bool CQXDoc::AreFileTypeListsEqual(const CQXCustomArray& a, const CQXCustomArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i) {
        const QXFileTypeEntry* x = GetFileTypeEntry(a, i);
        const QXFileTypeEntry* y = GetFileTypeEntry(b, i);
        if (!x || !y)
            return false;
        // Stored sizes count even while their limits are off: with minLimitOn 0 on both sides, a
        // minSize of 0 against 10 still makes the lists unequal.
        if (!EqualsNoCase(x->GetExtension(), y->GetExtension()) || x->enabled != y->enabled ||
            x->minLimitOn != y->minLimitOn || x->maxLimitOn != y->maxLimitOn ||
            x->minSize != y->minSize || x->maxSize != y->maxSize)
            return false;
    }
    return true;
}

void CQXDoc::ClearFileTypeList(CQXCustomArray& list) { list.RemoveAll(); }

void CQXDoc::ClearSettingsLists(QXProjectSettings& record)
{
    for (auto& list : record.fileTypeLists)
        ClearFileTypeList(list);
    record.urlFilters.RemoveAll();
}

// Replaces the list's contents with the base types of the group. An unknown group returns 0 and
// leaves the list untouched; a failed addition also returns 0 but leaves the list partly filled.
int CQXDoc::SetDefaultFileTypes(CQXCustomArray& list, int group)
{
    if (QXFileTypeListIndex(group) < 0)
        return 0;
    // The size of one entry is set before anything is added, since AppendEntries hands over only
    // an address.
    list.SetRecordSize(int(sizeof(QXFileTypeEntry)));
    list.RemoveAll();
    return AppendEntries(list, GetBaseFileTypes(group));
}

// Appends behind the existing entries without clearing them or looking for duplicates. The result
// 0 can mean that the group has no extras or that an addition failed.
int CQXDoc::AddExtraFileTypes(CQXCustomArray& list, int group)
{
    const char* const* extras = GetExtraFileTypes(group);
    if (!*extras)
        return 0;
    list.SetRecordSize(int(sizeof(QXFileTypeEntry)));
    return AppendEntries(list, extras);
}

int CQXDoc::ClearFileTypeLimits(QXFileTypeEntry& entry)
{
    entry.maxLimitOn = 0;
    entry.minLimitOn = 0;
    entry.maxSize = 0;
    entry.minSize = 0;
    return 1;
}

// Carries the effects of a settings change into the running document; it does not store the new
// record itself. The result is 1 even when a null record makes it do nothing.
int CQXDoc::ApplySettingsChange(const QXProjectSettings* oldRec, const QXProjectSettings* newRec)
{
    if (!oldRec || !newRec)
        return 1;
    const QXProjectSettings& o = *oldRec;
    const QXProjectSettings& n = *newRec;
    if (o.treeFileTypes != n.treeFileTypes || o.treeLimitOn != n.treeLimitOn ||
        o.treeLimit != n.treeLimit || o.siteStructure != n.siteStructure ||
        o.onlyDownloaded != n.onlyDownloaded)
        NotifyTreeRebuild();
    if (o.title != n.title) {
        UpdateRootTitle(n);
        UpdateTitle(&n);
    }
    // Names and conversions remembered by the workers may read otherwise now.
    ForgetSavedTargets();
    if (IsDownloading()) {
        // Minutes become seconds in 64 bits so that the clamp sees the true product: 40000000
        // minutes give 2400000000, which is stored as INT_MAX, and a negative limit is stored as
        // 0.
        long long seconds = static_cast<long long>(n.timeLimit) * 60;
        m_timeLimitSeconds.store(static_cast<int>(std::clamp<long long>(seconds, 0, INT_MAX)));
        // The URL index is built or freed only when the option flips during a download; otherwise
        // the present state stays.
        if (o.fastParsing != n.fastParsing) {
            if (n.fastParsing)
                BuildUrlIndex(true, true);
            else
                FreeUrlIndex();
        }
    }
    // Set on each call with two records, even if they hold the same values.
    SetModified(1);
    return 1;
}
