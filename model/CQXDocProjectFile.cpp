// The project file: identification, the three settings blocks, the string
// block and, through the tree, the node blocks.
#include "model/CQXDoc.h"
#include "platform/AsciiCase.h"
#include "model/CQXDocTree.h"
#include "model/FileTypes.h"
#include "platform/AppServices.h"
#include "platform/CQXArchive.h"
#include "platform/UiPrompts.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// Loading compares this for an exact match, so changing one character makes files already saved be
// refused as not being projects.
constexpr const char* kProjectFileId = "Quarrydex Project File v1.0";
// Lists and rules are typed by users; a damaged file cannot grow them
// beyond this (the membership tests are linear).
constexpr int kMaxListEntries = 4096;
constexpr int kMaxUrlRules = 4096;

// Puts two 16-bit halves into one word: Pack(3, 1) gives 0x00030001. The masks keep a negative or
// large half from spilling into the other, so -1 is stored as 0xFFFF.
uint32_t Pack(int high, int low) {
    return (static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF);
}

// The separator stays on: "/work/site.dat" gives "/work/". A bare file name gives an empty folder.
std::string FolderOfPath(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// A count read from the file; a negative one means the block is damaged
// (reading on would take the next bytes for the fields that follow).
int ReadCount(CQXArchive& ar) {
    const int n = ar.ReadInt32();
    if (n < 0) throw CQXArchiveException(CQXArchiveException::badFormat, "negative count");
    return n;
}

// Whole megabytes for block 1's integer field: 5000000 bytes become 4. The range is checked before
// the cast because converting an out-of-range double to int is undefined; the negated comparison
// is what catches NaN. Block 2 stores the exact byte value.
int DiskLimitMegabytes(double bytes) {
    double mb = std::trunc(bytes / 1048576.0);
    if (!(mb >= -2147483648.0)) return 0;  // NaN too
    return mb > 2147483647.0 ? 2147483647 : static_cast<int>(mb);
}


}  // namespace

// Both directions run through Serialize, which asks the archive whether it is storing. The
// direction therefore comes from how the caller opened the archive, not from which of these two is
// called.
void CQXDoc::ReadProjectStream(CQXArchive& ar) { Serialize(ar); }
void CQXDoc::WriteProjectStream(CQXArchive& ar) { Serialize(ar); }

// The tree block is written and read relative to this base, so it must be set before
// m_tree.Serialize. On load it has to follow block 1, which brings startUrls[0]. The index is
// clamped because it is used directly on the array.
void CQXDoc::SetStoredUrlBase() {
    int i = std::clamp(m_startUrlIndex.load(), 0, kQXMaxStartUrls - 1);
    const std::string& start = m_settings.startUrls[static_cast<size_t>(i)];
    m_storedUrlBase = start.empty() ? std::string() : GetUrlFolder(start);
}

// The blocks carry no tags or lengths, so reading must repeat the writing order exactly: id, block
// 1, nodes, block 2, levels, strings, states, block 3. Reading reports trouble through
// m_invalidFile (not a project) or m_projectReadError (damaged), not by a return value. The folder
// comes from the archive's own path, with m_projectPath as the fallback.
void CQXDoc::Serialize(CQXArchive& ar) {
    const std::string folder = FolderOfPath(ar.GetFilePath().empty() ? m_projectPath : ar.GetFilePath());
    if (ar.IsStoring()) {
        ar.WriteString(kProjectFileId);
        WriteSettingsBlock1(ar);
        SetStoredUrlBase();
        m_tree.NumberForSave();
        m_tree.Serialize(ar, m_storedUrlBase, folder);
        WriteSettingsBlock2(ar);
        m_tree.SerializeLevels(ar);
        WriteStringBlock(ar);
        m_tree.SerializeStates(ar);
        WriteSettingsBlock3(ar);
        return;
    }

    m_invalidFile = 0;
    m_projectReadError.clear();
    std::string id;
    // A file too short or too foreign to yield a string is treated like one with a wrong id: the
    // cleared id fails the comparison below.
    try {
        id = ar.ReadString();
    } catch (const std::exception&) {
        id.clear();
    }
    if (id != kProjectFileId) {
        std::string text = LoadUiString(65071);
        // The path is put in by plain replacement, so percent signs inside it have no effect, and
        // a translated text without %s is shown as it is.
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, ar.GetFilePath());
        GetUiPrompts().ShowError(text);
        m_invalidFile = 1;
        return;
    }
    // A failure here stops the load before any node is read. Fields read up to that point stay in
    // m_settings.
    try {
        ReadSettingsBlock1(ar);
        SetStoredUrlBase();
    } catch (const std::exception& e) {
        m_projectReadError = e.what();
        return;
    }
    // A file may end between two blocks; one that ends inside a block is
    // damaged (GetProjectReadError).
    if (ar.AtEnd()) return;
    try {
        m_tree.Serialize(ar, m_storedUrlBase, folder);
    } catch (const std::exception& e) {
        // This exit returns before the FreeLoadArray at the end, so the load array has to be
        // released here.
        m_tree.FreeLoadArray(true);
        m_projectReadError = e.what();
        return;
    }
    // The end is tested before each block, so a file that stops at a block boundary loads without
    // an error and the later settings keep their present values. An exception skips the remaining
    // blocks but does not return: the clamp and FreeLoadArray below must still run.
    try {
        if (!ar.AtEnd()) ReadSettingsBlock2(ar);
        if (!ar.AtEnd()) m_tree.SerializeLevels(ar);
        if (!ar.AtEnd()) ReadStringBlock(ar);
        if (!ar.AtEnd()) m_tree.SerializeStates(ar);
        if (!ar.AtEnd()) ReadSettingsBlock3(ar);
    } catch (const std::exception& e) {
        m_projectReadError = e.what();
    }
    // Also when the block ended right after the field.
    m_settings.pause = std::clamp(m_settings.pause, 0, 3600);
    m_tree.FreeLoadArray();
}

// ---- block 1 ----

int CQXDoc::WriteSettingsBlock1(CQXArchive& ar) {
    // Fields are identified by position alone. ReadSettingsBlock1 must take the same types in the
    // same order; a field added on one side only shifts everything after it.
    QXProjectSettings& s = m_settings;
    ar.WriteString(s.startUrls[0]);
    ar.WriteString(s.userId);
    ar.WriteString(s.password);
    ar.WriteString(s.downloadFolder);
    ar.WriteString(s.title);
    for (int v : {s.connections, s.fileTypeMask, s.allServers, s.diskLimitOn}) ar.WriteInt32(v);
    ar.WriteInt32(DiskLimitMegabytes(s.diskLimit));
    for (int v : {s.fileCountLimitOn, s.fileCountLimit, s.largestFileOn}) ar.WriteInt32(v);
    ar.WriteDouble(s.largestFile);
    for (int v : {s.timeLimitOn, s.timeLimit, s.treeUpdate, s.spareFlag, s.treeFileTypes, s.treeInitialise,
                  s.downloadMethod, s.folderLayout, s.updateMethod, s.linkConversion})
        ar.WriteInt32(v);

    // w refers to the settings' own array, so saving also refreshes packingWords in memory. Each
    // word from w[3] on packs two values.
    auto& w = s.packingWords;
    w[0] = s.timeout;
    w[1] = s.retries;
    w[2] = s.externalViewer ? 1 : 0;
    // ReadSettingsBlock1 takes a zero word as "nothing stored". Writing 0 levels as 0xFFFF keeps
    // the word nonzero: no levels with the limit off gives 0xFFFF0000, while 3 levels with it on
    // gives 0x00030001.
    w[3] = static_cast<int>(Pack(s.levels == 0 ? 0xFFFF : s.levels, s.levelLimitOn));
    w[4] = static_cast<int>(Pack(s.offsiteLevels == 0 ? 0xFFFF : s.offsiteLevels, s.offsiteLevelLimitOn));
    w[5] = static_cast<int>(Pack(s.protocols, s.startingFolderOnly ? 1 : 0));
    w[6] = static_cast<int>(Pack(0, s.lastRunState));
    w[7] = static_cast<int>(Pack(s.keepPreviewPages, s.detailedPreview));
    w[8] = static_cast<int>(Pack(s.identityVersion, s.identity));
    w[9] = static_cast<int>(Pack(s.treeLimit, s.treeLimitOn));
    for (int v : w) ar.WriteInt32(v);
    return 1;
}

// Fills m_settings in place. Several values are checked as they arrive; a packed half that fails
// its range check mostly leaves the setting as it was instead of failing the load.
int CQXDoc::ReadSettingsBlock1(CQXArchive& ar) {
    QXProjectSettings& s = m_settings;
    // Holds for a file that ends before block 3, where the stored value replaces it.
    s.singleSite = 1;
    s.startUrls[0] = ar.ReadString();
    s.userId = ar.ReadString();
    s.password = ar.ReadString();
    s.downloadFolder = ar.ReadString();
    s.title = ar.ReadString();
    // Keeps a damaged count from asking for no workers or for more than kMaxWorkers.
    s.connections = std::clamp(ar.ReadInt32(), 1, kMaxWorkers);
    s.fileTypeMask = ar.ReadInt32();
    s.allServers = ar.ReadInt32();
    s.diskLimitOn = ar.ReadInt32();
    const int mb = ar.ReadInt32();
    // A stored 0 or 1 leaves the present limit alone; 5 gives 5242880 bytes. Block 2, when
    // present, replaces this rounded figure with the exact one.
    if (mb != 0 && mb != 1) s.diskLimit = static_cast<double>(mb) * 1048576.0;
    s.fileCountLimitOn = ar.ReadInt32();
    s.fileCountLimit = ar.ReadInt32();
    s.largestFileOn = ar.ReadInt32();
    s.largestFile = ar.ReadDouble();
    s.timeLimitOn = ar.ReadInt32();
    s.timeLimit = ar.ReadInt32();
    s.treeUpdate = ar.ReadInt32();
    // Mode 3 is folded into mode 2, so the rest of the program meets one value for both.
    if (s.treeUpdate == 3) s.treeUpdate = 2;
    s.spareFlag = ar.ReadInt32();
    s.treeFileTypes = ar.ReadInt32();
    s.treeInitialise = ar.ReadInt32();
    s.downloadMethod = ar.ReadInt32();
    s.folderLayout = ar.ReadInt32();
    s.updateMethod = ar.ReadInt32();
    s.linkConversion = ar.ReadInt32();

    auto& w = s.packingWords;
    for (int& v : w) v = ar.ReadInt32();
    // The cast to unsigned matters: a signed shift of 0xFFFF0000 would give -1, and the
    // comparisons with 0xFFFF below would fail.
    auto high = [&w](int i) { return static_cast<int>(static_cast<uint32_t>(w[i]) >> 16); };
    auto low = [&w](int i) { return static_cast<int>(static_cast<uint32_t>(w[i]) & 0xFFFF); };
    // A stored time-out out of range is brought into it, as a template's is.
    if (w[0] > 0) s.timeout = std::clamp(w[0], 10, 600);
    // As unsigned, a negative count turns into a huge number, so this one test accepts just
    // 0..100.
    if (static_cast<uint32_t>(w[1]) <= 100) s.retries = w[1];
    if (w[2] == 0 || w[2] == 1) s.externalViewer = w[2];
    // Undoes the writer's coding: a zero word leaves both settings alone, and 0xFFFF in the high
    // half means 0 levels.
    if (w[3] != 0) {
        s.levelLimitOn = low(3);
        s.levels = high(3) == 0xFFFF ? 0 : high(3);
    }
    if (w[4] != 0) {
        s.offsiteLevelLimitOn = low(4);
        s.offsiteLevels = high(4) == 0xFFFF ? 0 : high(4);
    }
    if (low(5) == 0 || low(5) == 1) s.startingFolderOnly = low(5);
    // No protocol bits, or a value beyond the four low bits, selects all four (15), so a load
    // cannot leave the project without a protocol.
    s.protocols = (high(5) == 0 || high(5) > 15) ? 15 : high(5);
    if (low(6) <= 4) s.lastRunState = low(6);
    if (high(7) <= 1) s.keepPreviewPages = high(7);
    if (low(7) <= 1) s.detailedPreview = low(7);
    if (low(8) <= 11) s.identity = low(8);
    // Only these identities take a version from the file; for the others the present
    // identityVersion stays.
    if (s.identity == 2 || s.identity == 3 || s.identity == 4 || s.identity == 9 || s.identity == 10)
        s.identityVersion = high(8);
    if (w[9] != 0) {
        if (low(9) <= 1) s.treeLimitOn = low(9);
        s.treeLimit = high(9);
    }
    // A provisional value for files that end early; ReadStringBlock overwrites it when the string
    // block is there.
    s.effectiveFolder = s.downloadFolder;
    return 1;
}

// ---- block 2 ----

int CQXDoc::WriteFileTypeDiffs(CQXArchive& ar, const CQXCustomArray& list, int group) {
    // Stores only how the list differs from the built-in types of its group. With base types gif
    // and jpg and a list of gif and png, both enabled, two records go out: png with flag 1 and jpg
    // with flag 2 (removed). A base type that was switched off goes out with flag 0.
    const char* const* base = GetBaseFileTypes(group);
    // The count precedes the records, so both sets are collected first. They hold pointers into
    // the list and the base table, so the list must not change until the records are written.
    std::vector<const QXFileTypeEntry*> changed;
    std::vector<const char*> removed;
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* e = static_cast<const QXFileTypeEntry*>(list.GetAt(i));
        bool inBase = false;
        for (const char* const* b = base; b && *b; ++b)
            if (e->enabled == 1 && EqualsNoCase(e->GetExtension(), *b)) inBase = true;
        if (!inBase) changed.push_back(e);
    }
    for (const char* const* b = base; b && *b; ++b)
        if (!FindListEntry(list, QXFileTypeEntry::Make(*b), false)) removed.push_back(*b);
    ar.WriteInt32(static_cast<int>(changed.size() + removed.size()));
    for (const auto* e : changed) {
        ar.WriteInt32(group);
        ar.WriteByte(e->enabled ? 1 : 0);
        ar.WriteString(e->GetExtension());
    }
    for (const char* b : removed) {
        ar.WriteInt32(group);
        ar.WriteByte(2);
        ar.WriteString(b);
    }
    return 1;
}

// Applies the differences to the list as it stands. The list must already hold the group's base
// types, since unchanged ones are not in the file.
int CQXDoc::ReadFileTypeDiffs(CQXArchive& ar, CQXCustomArray& list, int group) {
    const int n = ReadCount(ar);
    for (int i = 0; i < n; ++i) {
        const int entryGroup = ar.ReadInt32();
        const uint8_t flag = ar.ReadByte();
        const std::string ext = ar.ReadString();
        // Checked only after the whole record is read, so an entry of another group is passed over
        // without losing the place in the file.
        if (entryGroup != group) continue;
        if (flag == 2) {
            RemoveExtension(list, ext);
            continue;
        }
        QXFileTypeEntry probe = QXFileTypeEntry::Make(ext);
        if (QXFileTypeEntry* e = FindListEntry(list, probe, false)) {
            e->enabled = flag;
        } else if (list.GetSize() < kMaxListEntries) {
            // The list stores untyped records, so its record size must match QXFileTypeEntry
            // before one is added. Once the list is full, new extensions are dropped while the
            // loop keeps reading.
            if (list.GetRecordSize() != static_cast<int>(sizeof(QXFileTypeEntry)))
                list.SetRecordSize(sizeof(QXFileTypeEntry));
            probe.enabled = flag;
            list.Add(&probe);
        }
    }
    return 1;
}

int CQXDoc::WriteUrlRules(CQXArchive& ar, const CQXUrlArray& rules) {
    // Empty slots are left out of the count as well as the records; the reader takes exactly this
    // many rules.
    int count = 0;
    for (int i = 0; i < rules.GetSize(); ++i) count += rules.GetAt(i) != nullptr;
    ar.WriteInt32(count);
    for (int i = 0; i < rules.GetSize(); ++i) {
        const CQXUrl* r = rules.GetAt(i);
        if (!r) continue;
        ar.WriteInt32(r->action);
        ar.WriteInt32(r->protocols);
        ar.WriteString(r->serverPattern);
        ar.WriteString(r->directoryPattern);
        ar.WriteString(r->filePattern);
    }
    return 1;
}

// All five fields of a rule are read before it is accepted, so a duplicate or one beyond
// kMaxUrlRules can be dropped without shifting what follows. An accepted rule passes into the
// array's ownership.
int CQXDoc::ReadUrlRules(CQXArchive& ar, CQXUrlArray& rules) {
    const int n = ReadCount(ar);
    for (int i = 0; i < n; ++i) {
        auto rule = std::make_unique<CQXUrl>();
        rule->action = ar.ReadInt32();
        rule->protocols = ar.ReadInt32();
        rule->serverPattern = ar.ReadString();
        rule->directoryPattern = ar.ReadString();
        rule->filePattern = ar.ReadString();
        if (rules.GetSize() < kMaxUrlRules && !rules.Contains(rule.get())) rules.Add(std::move(rule));
    }
    return 1;
}

int CQXDoc::WriteSettingsBlock2(CQXArchive& ar) {
    ar.WriteDouble(m_settings.diskLimit);
    ar.WriteInt32(m_settings.smallestFileOn);
    ar.WriteDouble(m_settings.smallestFile);
    // Ten 4-byte zeros hold the place of the 40 bytes that ReadSettingsBlock2 skips; the two
    // numbers must change together.
    for (int i = 0; i < 10; ++i) ar.WriteInt32(0);
    for (int i = 0; i < kQXFileTypeListCount; ++i)
        WriteFileTypeDiffs(ar, m_settings.fileTypeLists[i], kQXFileTypeListGroups[i]);
    WriteUrlRules(ar, m_settings.urlFilters);
    return 1;
}

int CQXDoc::ReadSettingsBlock2(CQXArchive& ar) {
    // Replaces the megabyte figure from block 1, which had lost its fraction.
    m_settings.diskLimit = ar.ReadDouble();
    m_settings.smallestFileOn = ar.ReadInt32();
    m_settings.smallestFile = ar.ReadDouble();
    ar.Skip(40);
    // Has to come before block 3, whose size limits are matched to the entries of the lists built
    // here.
    for (int i = 0; i < kQXFileTypeListCount; ++i)
        ReadFileTypeDiffs(ar, m_settings.fileTypeLists[i], kQXFileTypeListGroups[i]);
    ReadUrlRules(ar, m_settings.urlFilters);
    return 1;
}

// ---- string block ----

int CQXDoc::WriteStringBlock(CQXArchive& ar) {
    ar.WriteString(m_settings.ownIdentity);
    ar.WriteString(m_settings.effectiveFolder);
    return 1;
}

int CQXDoc::ReadStringBlock(CQXArchive& ar) {
    // Same order as WriteStringBlock; the folder read next overrides the one block 1 derived from
    // downloadFolder.
    m_settings.ownIdentity = ar.ReadString();
    m_settings.effectiveFolder = ar.ReadString();
    return 1;
}

// ---- block 3 ----

int CQXDoc::WriteSizeLimits(CQXArchive& ar, const CQXCustomArray& list) {
    // Records carry no extension: ReadSizeLimits pairs them with list entries by position, so the
    // order of the list is part of the format.
    ar.WriteInt32(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* e = static_cast<const QXFileTypeEntry*>(list.GetAt(i));
        ar.WriteByte(e->minLimitOn);
        ar.WriteDouble(e->minSize);
        ar.WriteByte(e->maxLimitOn);
        ar.WriteDouble(e->maxSize);
    }
    return 1;
}

// Applies the records to the entries present. With 5 records and 3 entries, three are used and the
// last two are skipped as 2 * 18 = 36 bytes, a record being 1 + 8 + 1 + 8 bytes. With fewer
// records than entries, the remaining entries keep their limits. The product is formed in 64 bits
// so that a huge count cannot overflow it.
int CQXDoc::ReadSizeLimits(CQXArchive& ar, CQXCustomArray& list) {
    const int n = ReadCount(ar);
    int i = 0;
    for (; i < n && i < list.GetSize(); ++i) {
        auto* e = static_cast<QXFileTypeEntry*>(list.GetAt(i));
        e->minLimitOn = ar.ReadByte();
        e->minSize = ar.ReadDouble();
        e->maxLimitOn = ar.ReadByte();
        e->maxSize = ar.ReadDouble();
    }
    // Records beyond the list's end belong to this list, not to the fields
    // that follow: skip them.
    if (i < n) ar.Skip(static_cast<uint64_t>(n - i) * 18u);
    return 1;
}

// Positional like block 1, and mirrored by ReadSettingsBlock3. The one-byte fields and the fixed
// numbers among the integers belong to the layout as well.
int CQXDoc::WriteSettingsBlock3(CQXArchive& ar) {
    QXProjectSettings& s = m_settings;
    ar.WriteString(s.defaultPage);
    for (const auto& list : s.fileTypeLists) WriteSizeLimits(ar, list);
    ar.WriteInt32(s.singleSite);
    // The same clamped count is written and used for the loop, so the file's count matches its
    // addresses and the array is not overrun.
    const int n = std::clamp(s.startUrlCount, 0, kQXMaxStartUrls);
    ar.WriteInt32(n);
    for (int i = 0; i < n; ++i) ar.WriteString(s.startUrls[static_cast<size_t>(i)]);
    for (int v : {s.report, s.renamePages, s.pageBreak, s.loginForms, s.forms, s.protectProject,
                  s.protectDownloads, s.fastParsing, s.keepLog, s.keepQuery, s.pause, s.imagesAnywhere})
        ar.WriteInt32(v);
    ar.WriteString(s.referrer);
    ar.WriteInt32(s.deleteOutdated);
    s.spareFlag2 = 0;
    ar.WriteInt32(0);
    ar.WriteInt32(s.exportTarget);
    ar.WriteString(s.exportFolder);
    for (int v : {s.exportProject, s.exportDownloads, s.deviceOption}) ar.WriteInt32(v);
    ar.WriteString(s.exportPassword);
    ar.WriteInt32(s.deviceFileTypes);
    ar.WriteString(s.deviceStorage);
    ar.WriteByte(static_cast<uint8_t>(s.readerDrive));
    // Two entries are constants. The 0 after othersAnywhere fills the 4 bytes the reader skips;
    // the 1 after convertWhileDownloading sits where the reader loads siteStructure.
    for (int v : {s.deviceOptionA, s.deviceOptionB, s.deviceOptionC, s.checkCache, s.movedExtensions,
                  s.othersAnywhere, 0, s.professionalParser, s.analyseScripts, s.processEvents,
                  s.replaceScriptLinks, s.convertWhileDownloading, 1, s.onlyDownloaded, s.customErrorPage,
                  s.retainNames})
        ar.WriteInt32(v);
    ar.WriteByte(static_cast<uint8_t>(s.delimiter));
    for (int v : {s.nodeExportInfo, s.exportAfterDownload, s.flashLinks, s.externalPrinting}) ar.WriteInt32(v);
    ar.WriteString(s.deviceText);
    ar.WriteString(s.syncId);
    for (int v : {s.intermediateArchives, s.archiveSize, s.imagesFirst}) ar.WriteInt32(v);
    return 1;
}

int CQXDoc::ReadSettingsBlock3(CQXArchive& ar) {
    QXProjectSettings& s = m_settings;
    s.defaultPage = ar.ReadString();
    for (auto& list : s.fileTypeLists) ReadSizeLimits(ar, list);
    s.singleSite = ar.ReadInt32();
    const int n = ReadCount(ar);
    // Addresses past the array's end are still read, to stay in step with the file, and then
    // dropped. The first one stored here overwrites the address from block 1.
    for (int i = 0; i < n; ++i) {
        std::string url = ar.ReadString();
        if (i < kQXMaxStartUrls) s.startUrls[static_cast<size_t>(i)] = std::move(url);
    }
    // At least one start address stays in use (a count of 0 would leave
    // none to download).
    s.startUrlCount = std::clamp(n, 1, kQXMaxStartUrls);
    // The order of these pointers is the file's field order and has to match the writer's list,
    // not the order of the struct.
    for (int* f : {&s.report, &s.renamePages, &s.pageBreak, &s.loginForms, &s.forms, &s.protectProject,
                   &s.protectDownloads, &s.fastParsing, &s.keepLog, &s.keepQuery, &s.pause, &s.imagesAnywhere})
        *f = ar.ReadInt32();
    s.referrer = ar.ReadString();
    s.deleteOutdated = ar.ReadInt32();
    s.spareFlag2 = ar.ReadInt32();
    s.exportTarget = ar.ReadInt32();
    s.exportFolder = ar.ReadString();
    for (int* f : {&s.exportProject, &s.exportDownloads, &s.deviceOption}) *f = ar.ReadInt32();
    s.exportPassword = ar.ReadString();
    s.deviceFileTypes = ar.ReadInt32();
    s.deviceStorage = ar.ReadString();
    s.readerDrive = static_cast<char>(ar.ReadByte());
    for (int* f : {&s.deviceOptionA, &s.deviceOptionB, &s.deviceOptionC, &s.checkCache, &s.movedExtensions,
                   &s.othersAnywhere})
        *f = ar.ReadInt32();
    // Steps over the constant 0 that WriteSettingsBlock3 puts between othersAnywhere and
    // professionalParser.
    ar.Skip(4);
    for (int* f : {&s.professionalParser, &s.analyseScripts, &s.processEvents, &s.replaceScriptLinks,
                   &s.convertWhileDownloading, &s.siteStructure, &s.onlyDownloaded, &s.customErrorPage,
                   &s.retainNames})
        *f = ar.ReadInt32();
    s.delimiter = static_cast<char>(ar.ReadByte());
    for (int* f : {&s.nodeExportInfo, &s.exportAfterDownload, &s.flashLinks, &s.externalPrinting})
        *f = ar.ReadInt32();
    s.deviceText = ar.ReadString();
    s.syncId = ar.ReadString();
    // Nothing in this block tests for the end of the file. If it runs out midway and the archive
    // throws, Serialize records the error, and the fields already read keep their new values.
    for (int* f : {&s.intermediateArchives, &s.archiveSize, &s.imagesFirst}) *f = ar.ReadInt32();
    return 1;
}
