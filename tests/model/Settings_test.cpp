/*
 * Checks the project settings record by itself, with no download running: its default values,
 * comparison, copying and file-type lists. Reset() builds a default record, a test changes
 * something in it or in a copy, and CQXDoc::AreSettingsEqual() is asked whether that counts. The
 * comparison is therefore both tested and used as a tool, which is why tests first check that
 * unchanged records are equal. Defaults are partly taken from the installed program options, so
 * options must be installed before the reset that is to use them.
 */
#include "model/CQXDoc.h"
#include "model/FileTypes.h"
#include "model/QXProjectSettings.h"
#include "platform/AppServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each call gives a separate record, so a test can change one and compare it with another.
QXProjectSettings Reset()
{
    QXProjectSettings s;
    CQXDoc::SetDefaultSettings(s);
    return s;
}

// Keeps the order of the list, so comparing the result also checks the order of entries.
std::vector<std::string> Extensions(const CQXCustomArray& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetSize(); ++i)
        out.emplace_back(GetFileTypeEntry(list, i)->GetExtension());
    return out;
}

std::vector<std::string> Words(const char* const* w)
{
    std::vector<std::string> out;
    // The table has no length; a null pointer marks its end.
    for (; *w; ++w)
        out.emplace_back(*w);
    return out;
}

} // namespace

TEST(Settings, ResetRecordsCompareEqualAndHoldTheBuiltInLists)
{
    QXProjectSettings a = Reset();
    QXProjectSettings b = Reset();
    EXPECT_TRUE(CQXDoc::AreSettingsEqual(&a, &b));
    // A null record on either side makes the comparison false.
    EXPECT_FALSE(CQXDoc::AreSettingsEqual(&a, nullptr));
    EXPECT_FALSE(CQXDoc::AreSettingsEqual(nullptr, &a));

    using V = std::vector<std::string>;
    const V html = {"htm", "html", "shtm", "shtml", "htms", "htmlx", "asp", "pl", "stm", "stml",
                    "idc", "htx", "xsp", "css", "xml", "rxml", "cfm", "cgi", "htmp", "php",
                    "php3", "nsf", "jsp"};
    // The default list is the base table followed by the extra types. The base table must stay
    // without them: 23 entries there, 28 in the list.
    V htmlAll = html;
    for (const char* e : {"aspx", "wml", "rss", "htc", "xhtml"})
        htmlAll.push_back(e);
    EXPECT_EQ(Words(GetBaseFileTypes(QX_FT_HTML)), html);
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_HTML)), htmlAll);
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_IMAGE)),
              (V{"gif", "jpg", "jpeg", "png", "bmp", "tif", "tiff", "xbm", "fif", "wbmp", "svg",
                 "svgz", "webp", "avif", "ico"}));
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_AUDIO)),
              (V{"au", "wav", "mid", "midi", "mp3", "m3u", "riff", "mp2", "pls", "ogg", "oga", "opus", "m4a", "aac",
                 "flac", "weba"}));
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_VIDEO)),
              (V{"mpg", "mpeg", "avi", "ani", "mov", "fli", "flc", "flv", "m4v", "mp4", "wmv", "webm", "ogv"}));
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_SCRIPT)), (V{"js", "class"}));
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_DOCUMENT)),
              (V{"doc", "pdf", "txt", "text", "wrl", "xls", "xlw", "wrz", "vtt", "srt"}));
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_ARCHIVE)),
              (V{"zip", "arc", "gz", "z", "arj", "lha", "lay", "lei", "rar", "cab", "tar"}));
    EXPECT_EQ(Extensions(*a.GetFileTypeList(QX_FT_OTHER)), (V{"swf", "exe", "woff", "woff2", "ttf", "otf", "eot", "webmanifest"}));
    // 4 is not one of the groups, so there is no list to return.
    EXPECT_EQ(a.GetFileTypeList(4), nullptr);

    for (const auto& list : a.fileTypeLists) {
        // Entries are stored as raw records of this size, and a list built by hand needs the same
        // size to hold them.
        EXPECT_EQ(list.GetRecordSize(), 64);
        for (int i = 0; i < list.GetSize(); ++i) {
            const QXFileTypeEntry* e = GetFileTypeEntry(list, i);
            // Built-in entries start enabled and without limits, so out of the box no type has a
            // size limit of its own.
            EXPECT_EQ(e->enabled, 1);
            EXPECT_EQ(e->maxLimitOn + e->minLimitOn, 0);
            EXPECT_EQ(e->maxSize + e->minSize, 0.0);
        }
    }
}

TEST(Settings, ResetTakesOptionsAndKeepsExportTargetAndPackingWords)
{
    QXProgramOptions opts;
    opts.LastFilesDir = "/data/sites";
    opts.LastCopyDir = "/data/export";
    opts.StorageName = "Card";
    opts.ReaderDrive = "E:";
    QXScopedProgramOptions scoped(opts);

    // Filled with values that differ from the defaults, so that the checks below can tell what a
    // reset overwrites from what it keeps.
    QXProjectSettings s;
    s.exportTarget = 4;
    s.packingWords[3] = 77;
    s.title = "Old";
    s.startUrls[5] = "http://x/";
    s.urlFilters.Add(new CQXUrl());
    CQXDoc::SetDefaultSettings(s);
    EXPECT_EQ(s.exportTarget, 4);
    EXPECT_EQ(s.packingWords[3], 77);
    // The download folder gets a closing separator; the export folder below is taken as it stands.
    EXPECT_EQ(s.downloadFolder, "/data/sites/");
    EXPECT_EQ(s.exportFolder, "/data/export");
    EXPECT_EQ(s.deviceStorage, "Card");
    // Only the letter of "E:" is stored.
    EXPECT_EQ(s.readerDrive, 'E');
    EXPECT_TRUE(s.title.empty());
    EXPECT_TRUE(s.startUrls[5].empty());
    EXPECT_EQ(s.urlFilters.GetSize(), 0);
    EXPECT_EQ(s.defaultPage, "default.htm");
    EXPECT_EQ(s.timeout, 60);
    EXPECT_EQ(s.delimiter, ',');

    opts.LastFilesDir = "/data/sites/";
    // The changed options have to be installed again before the next reset reads them.
    InstallProgramOptions(opts);
    CQXDoc::SetDefaultSettings(s);
    EXPECT_EQ(s.downloadFolder, "/data/sites/"); // no second separator

    opts.LastFilesDir.clear();
    opts.ReaderDrive.clear();
    InstallProgramOptions(opts);
    CQXDoc::SetDefaultSettings(s);
    // With no folder in the options the reset falls back to the default download folder, and with
    // no drive it stores 0.
    EXPECT_EQ(s.downloadFolder, GetDefaultDownloadFolder());
    EXPECT_EQ(s.readerDrive, 0);
}

TEST(Settings, FieldsThatAreNotCompared)
{
    QXProjectSettings a = Reset();
    QXProjectSettings b = Reset();
    // Addresses are compared only up to startUrlCount, so one stored past it makes no difference.
    b.startUrls[1] = "http://beyond.count/";
    b.spareFlag = 0;
    b.effectiveFolder = "/elsewhere/";
    b.packingWords[0] = 5;
    EXPECT_TRUE(CQXDoc::AreSettingsEqual(&a, &b));

    // The second address now lies inside the count, and the counts differ as well. Either is
    // enough to make the records unequal.
    b.startUrlCount = 2;
    EXPECT_FALSE(CQXDoc::AreSettingsEqual(&a, &b));
}

TEST(Settings, LetterCaseRules)
{
    struct Case {
        const char* what;
        std::function<void(QXProjectSettings&)> change;
        bool equal;
    };
    // The flag says whether a change of letter case alone leaves the records equal. Addresses
    // typed by the user, folders and page names ignore case; the title, the login data and the
    // referrer don't.
    const std::vector<Case> cases = {
        {"start address", [](QXProjectSettings& s) { s.startUrls[0] = "HTTP://A.COM/"; }, true},
        {"download folder", [](QXProjectSettings& s) { s.downloadFolder = "/SITES/A/"; }, true},
        {"own identity", [](QXProjectSettings& s) { s.ownIdentity = "AGENT"; }, true},
        {"default page", [](QXProjectSettings& s) { s.defaultPage = "INDEX.HTML"; }, true},
        {"title", [](QXProjectSettings& s) { s.title = "SITE"; }, false},
        {"user id", [](QXProjectSettings& s) { s.userId = "USER"; }, false},
        {"password", [](QXProjectSettings& s) { s.password = "PASS"; }, false},
        {"referrer", [](QXProjectSettings& s) { s.referrer = "HTTP://R/"; }, false},
    };
    for (const Case& c : cases) {
        // Both records start from the same lower-case texts, and the change touches one of them in
        // one field, so letter case is the only difference left.
        QXProjectSettings a = Reset();
        a.startUrls[0] = "http://a.com/";
        a.downloadFolder = "/sites/a/";
        a.ownIdentity = "agent";
        a.defaultPage = "index.html";
        a.title = "site";
        a.userId = "user";
        a.password = "pass";
        a.referrer = "http://r/";
        QXProjectSettings b;
        b = a;
        c.change(b);
        EXPECT_EQ(CQXDoc::AreSettingsEqual(&a, &b), c.equal) << c.what;
    }
}

TEST(Settings, EveryComparedFieldCounts)
{
    // One change per compared field; a field missed by the comparison shows
    // up here.
    using F = std::function<void(QXProjectSettings&)>;
    std::vector<F> changes;
// Adding 1 makes a field differ from whatever its default is, so the list doesn't depend on the
// default values. A new numeric field that should be compared has to be added here by hand.
#define QX_CHANGE(f) changes.push_back([](QXProjectSettings& s) { s.f += 1; })
    QX_CHANGE(singleSite); QX_CHANGE(connections); QX_CHANGE(fileTypeMask);
    QX_CHANGE(allServers); QX_CHANGE(diskLimitOn); QX_CHANGE(diskLimit);
    QX_CHANGE(fileCountLimitOn); QX_CHANGE(fileCountLimit); QX_CHANGE(largestFileOn);
    QX_CHANGE(largestFile); QX_CHANGE(smallestFileOn); QX_CHANGE(smallestFile);
    QX_CHANGE(timeLimitOn); QX_CHANGE(timeLimit); QX_CHANGE(treeUpdate);
    QX_CHANGE(treeFileTypes); QX_CHANGE(treeInitialise); QX_CHANGE(externalViewer);
    QX_CHANGE(treeLimitOn); QX_CHANGE(treeLimit); QX_CHANGE(siteStructure);
    QX_CHANGE(onlyDownloaded); QX_CHANGE(folderLayout); QX_CHANGE(updateMethod);
    QX_CHANGE(linkConversion); QX_CHANGE(timeout); QX_CHANGE(retries);
    QX_CHANGE(levelLimitOn); QX_CHANGE(levels); QX_CHANGE(offsiteLevelLimitOn);
    QX_CHANGE(offsiteLevels); QX_CHANGE(startingFolderOnly); QX_CHANGE(protocols);
    QX_CHANGE(detailedPreview); QX_CHANGE(keepPreviewPages); QX_CHANGE(identity);
    QX_CHANGE(identityVersion); QX_CHANGE(lastRunState); QX_CHANGE(report);
    QX_CHANGE(renamePages); QX_CHANGE(pageBreak); QX_CHANGE(loginForms); QX_CHANGE(forms);
    QX_CHANGE(keepLog); QX_CHANGE(protectProject); QX_CHANGE(protectDownloads);
    QX_CHANGE(fastParsing); QX_CHANGE(keepQuery); QX_CHANGE(pause);
    QX_CHANGE(imagesAnywhere); QX_CHANGE(deleteOutdated); QX_CHANGE(checkCache);
    QX_CHANGE(movedExtensions); QX_CHANGE(convertAllFiles); QX_CHANGE(othersAnywhere);
    QX_CHANGE(convertWhileDownloading); QX_CHANGE(customErrorPage); QX_CHANGE(retainNames);
    // spareFlag2 counts in the comparison, unlike spareFlag, which FieldsThatAreNotCompared
    // changes without effect.
    QX_CHANGE(spareFlag2); QX_CHANGE(exportTarget); QX_CHANGE(exportProject);
    QX_CHANGE(exportDownloads); QX_CHANGE(deviceOption); QX_CHANGE(deviceFileTypes);
    QX_CHANGE(readerDrive); QX_CHANGE(deviceOptionA); QX_CHANGE(deviceOptionB);
    QX_CHANGE(deviceOptionC); QX_CHANGE(professionalParser); QX_CHANGE(analyseScripts);
    QX_CHANGE(processEvents); QX_CHANGE(replaceScriptLinks); QX_CHANGE(flashLinks);
    QX_CHANGE(downloadMethod); QX_CHANGE(delimiter); QX_CHANGE(nodeExportInfo);
    QX_CHANGE(exportAfterDownload); QX_CHANGE(externalPrinting);
    QX_CHANGE(intermediateArchives); QX_CHANGE(archiveSize); QX_CHANGE(imagesFirst);
#undef QX_CHANGE
// Appending works for empty defaults too, where a change of letter case would do nothing.
#define QX_CHANGE_TEXT(f) changes.push_back([](QXProjectSettings& s) { s.f += "x"; })
    QX_CHANGE_TEXT(protectionPassword); QX_CHANGE_TEXT(exportFolder);
    QX_CHANGE_TEXT(exportPassword); QX_CHANGE_TEXT(deviceStorage);
    QX_CHANGE_TEXT(deviceText); QX_CHANGE_TEXT(syncId);
#undef QX_CHANGE_TEXT
    changes.push_back([](QXProjectSettings& s) {
        // Changes one entry deep inside one list. The list keeps its length, so this is found only
        // if the entries themselves are compared.
        GetFileTypeEntry(s.fileTypeLists[7], 1)->enabled = 0;
    });
    changes.push_back([](QXProjectSettings& s) {
        auto* rule = new CQXUrl();
        rule->serverPattern = "x.com";
        s.urlFilters.Add(rule);
    });

    const QXProjectSettings base = Reset();
    for (size_t i = 0; i < changes.size(); ++i) {
        QXProjectSettings b = base;
        // Shows that the copy is equal before the change, so the inequality below can only come
        // from the change.
        ASSERT_TRUE(CQXDoc::AreSettingsEqual(&base, &b));
        changes[i](b);
        // The number in the message is the position in the order of the pushes above, from 0:
        // change 0 is singleSite and change 3 is allServers.
        EXPECT_FALSE(CQXDoc::AreSettingsEqual(&base, &b)) << "change " << i;
    }
}

TEST(Settings, CopyTakesEveryFieldAndOwnLists)
{
    QXProjectSettings a = Reset();
    a.spareFlag = 0;
    a.lastRunState = 2;
    a.packingWords[9] = 42;
    a.effectiveFolder = "/run1/";
    a.deviceOptionB = 7;
    QXProjectSettings b;
    b = a;
    EXPECT_TRUE(CQXDoc::AreSettingsEqual(&a, &b));
    // The comparison skips spareFlag, packingWords and effectiveFolder, so being equal doesn't
    // prove they were copied. They need checks of their own.
    EXPECT_EQ(b.spareFlag, 0);
    EXPECT_EQ(b.lastRunState, 2);
    EXPECT_EQ(b.packingWords[9], 42);
    EXPECT_EQ(b.effectiveFolder, "/run1/");

    // Emptying the lists of the source must leave the copy alone. If the two shared storage, the
    // copy would lose its 28 HTML entries, 23 base and 5 extra.
    CQXDoc::ClearSettingsLists(a);
    EXPECT_EQ(a.fileTypeLists[0].GetSize(), 0);
    EXPECT_EQ(b.fileTypeLists[0].GetSize(), 28);
}

TEST(Settings, FileTypeListEquality)
{
    CQXCustomArray a, b;
    ASSERT_EQ(CQXDoc::SetDefaultFileTypes(a, QX_FT_SCRIPT), 1);
    ASSERT_EQ(CQXDoc::SetDefaultFileTypes(b, QX_FT_SCRIPT), 1);
    EXPECT_TRUE(CQXDoc::AreFileTypeListsEqual(a, b));

    GetFileTypeEntry(b, 0)->SetExtension("JS");
    EXPECT_TRUE(CQXDoc::AreFileTypeListsEqual(a, b)); // case ignored

    // Same entries, other order.
    QXFileTypeEntry first = *GetFileTypeEntry(b, 0);
    // The entry was copied out first, because its place in the list is gone after the removal.
    // Adding it at the end turns "JS, class" into "class, JS", and a different order makes the
    // lists unequal.
    b.RemoveAt(0);
    b.Add(&first);
    EXPECT_FALSE(CQXDoc::AreFileTypeListsEqual(a, b));

    CQXDoc::SetDefaultFileTypes(b, QX_FT_SCRIPT);
    // The size counts even while its limit is switched off.
    GetFileTypeEntry(b, 1)->minSize = 1;
    EXPECT_FALSE(CQXDoc::AreFileTypeListsEqual(a, b));
    // Clearing the limits brings the entry back to its default state, so the lists are equal
    // again.
    CQXDoc::ClearFileTypeLimits(*GetFileTypeEntry(b, 1));
    EXPECT_TRUE(CQXDoc::AreFileTypeListsEqual(a, b));
    GetFileTypeEntry(b, 1)->maxLimitOn = 1;
    EXPECT_FALSE(CQXDoc::AreFileTypeListsEqual(a, b));

    // One entry against two: a shorter list is unequal even where its entries match.
    b.RemoveAt(1);
    EXPECT_FALSE(CQXDoc::AreFileTypeListsEqual(a, b));
}

TEST(Settings, ListSetUpByGroup)
{
    CQXCustomArray list;
    // A number that is no group is refused with 0; 3 shows that two group bits together are
    // refused as well.
    EXPECT_EQ(CQXDoc::SetDefaultFileTypes(list, 4), 0);
    EXPECT_EQ(CQXDoc::SetDefaultFileTypes(list, 3), 0);
    ASSERT_EQ(CQXDoc::SetDefaultFileTypes(list, QX_FT_AUDIO), 1);
    EXPECT_EQ(list.GetSize(), 8);
    // The extra types are added behind the base list and don't replace it: 8 and 8 make 16.
    ASSERT_EQ(CQXDoc::AddExtraFileTypes(list, QX_FT_AUDIO), 1);
    EXPECT_EQ(list.GetSize(), 16);
    // Resetting one list brings back the base list alone.
    ASSERT_EQ(CQXDoc::SetDefaultFileTypes(list, QX_FT_AUDIO), 1);
    EXPECT_EQ(list.GetSize(), 8);
    // Script and archive have no extra types, and 4 is no group. All three give 0 and leave the 8
    // entries as they were.
    for (int g : {int(QX_FT_SCRIPT), int(QX_FT_ARCHIVE), 4})
        EXPECT_EQ(CQXDoc::AddExtraFileTypes(list, g), 0) << g;
    EXPECT_EQ(list.GetSize(), 8);
}

TEST(Settings, LongExtensionIsCutToTheEntry)
{
    const std::string longExt(40, 'a');
    QXFileTypeEntry e = QXFileTypeEntry::Make("x");
    // The entry holds 32 characters and a terminator. False reports that 40 didn't fit, yet the
    // cut text is stored.
    EXPECT_FALSE(e.SetExtension(longExt));
    EXPECT_EQ(e.GetExtension(), std::string(32, 'a'));
    EXPECT_EQ(e.extension[32], '\0');
    // Exactly 32 characters fit, so nothing is cut and the result is true.
    EXPECT_TRUE(e.SetExtension(std::string(32, 'b')));
    EXPECT_EQ(e.GetExtension().size(), 32u);

    // The cut entry does not claim the longer extension it came from.
    CQXCustomArray list(64);
    QXFileTypeEntry cut = QXFileTypeEntry::Make(longExt);
    list.Add(&cut);
    // The search compares the full 40 characters and doesn't cut them first. Otherwise the
    // settings for the cut extension would apply to files of a different type.
    EXPECT_FALSE(CQXDoc::FindExtension(list, longExt, nullptr));
    EXPECT_TRUE(CQXDoc::FindExtension(list, std::string(32, 'a'), nullptr));
}
