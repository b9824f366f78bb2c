/*
 * Load copies a record into the page fields, Validate tests what the pages left there, and Store
 * writes them back. Store tests nothing itself: it clamps a few values and trusts the rest, so
 * Validate has to pass first. Load also keeps the password it found, and CheckPassword compares
 * against that to decide whether a confirmation is needed. The choice maps in Load and Store are
 * inverses of each other, so a change to one needs the same change in the other.
 */
#include "dialogs/QXSettingsForm.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kMB = 1048576.0;
constexpr double kKB = 1024.0;
// In bytes, this many megabytes is about 1.05e307, still below the largest double, so the
// multiplication in Store can't overflow to infinity.
constexpr double kMaxSize = 1e301;
constexpr long long kMaxCount = 4294967295LL;

// Validate accepts counts up to kMaxCount, more than an int holds, so Store saturates them:
// 3000000000 becomes 2147483647 instead of wrapping to a negative number.
int ToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

} // namespace

// Position and id are different numbers: id 9 stands at position 3, and id 3 at position 10.
// Records hold the id, so rows can be reordered, but an id must keep its meaning.
const std::array<QXSettingsForm::Identity, 11>& QXSettingsForm::Identities()
{
    static const std::array<Identity, 11> table = {{
        {0, "Quarrydex", false},
        {1, "Anonymous", false},
        {2, "Microsoft Internet Explorer", true},
        {9, "Firefox", true},
        {10, "Chrome", true},
        {4, "Opera", true},
        {6, "Safari (Mac)", true},
        {7, "Safari (iPhone / iPod)", false},
        {8, "Safari (iPad)", false},
        {5, "User defined", false},
        {3, "Netscape Communicator", true},
    }};
    return table;
}

// Load and Store index the table with the result unchecked, so the fallback has to be a valid
// position. An unknown id 42 gives position 0, and Load then takes that row's id, 0.
int QXSettingsForm::IdentityPosition(int id)
{
    const auto& t = Identities();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].id == id)
            return static_cast<int>(i);
    return 0;
}

std::string QXSettingsForm::VersionText(int version)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", version / 1000.0);
    return buf;
}

// Reading stops at the first character that isn't part of the number, so "7.5 beta" gives 7500. A
// leading plus sign counts as no number.
int QXSettingsForm::VersionFromText(const std::string& text)
{
    double v = 0;
    const char* b = text.data();
    // from_chars doesn't skip blanks itself; without this loop " 7.5" would read as 0.
    while (b < text.data() + text.size() && (*b == ' ' || *b == '\t'))
        ++b;
    auto r = std::from_chars(b, text.data() + text.size(), v);
    // from_chars also accepts "inf" and "nan", which must not reach the conversion to int.
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0;
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    return static_cast<int>(std::clamp(v * 1000.0, double(INT_MIN), double(INT_MAX)));
}

bool QXSettingsForm::OffsiteLevelsAllowed(int allServers, const CQXUrlArray& rules)
{
    if (allServers)
        return true;
    // One rule with action 1 is enough, wherever it stands; with no rules, allServers alone
    // decides.
    for (int i = 0; i < rules.GetSize(); ++i)
        if (rules.GetAt(i)->action == 1)
            return true;
    return false;
}

int QXSettingsForm::MaskFromBoxes(const std::array<bool, 7>& ticked)
{
    // 511 is all nine bits. Clearing only the first box gives 510; clearing all seven gives 68,
    // the two bits without a box. ticked must be in the order of kBoxBits.
    int mask = 511;
    for (std::size_t i = 0; i < ticked.size(); ++i)
        if (!ticked[i])
            mask &= ~kBoxBits[i];
    return mask;
}

std::string QXSettingsForm::KilobyteText(double bytes)
{
    // The largest double prints as 309 digits before the point and six after it, so 400 characters
    // hold any value.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", bytes / kKB);
    std::string t = buf;
    // Zeros go only when there is a point, so a whole number can't lose its own. 1536 bytes give
    // "1.500000", then "1.5"; 2048 give "2.000000", then "2.", then "2".
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (!t.empty() && t.back() == '.')
            t.pop_back();
    }
    return t;
}

// Two plain int arguments would be ambiguous between the two overloads; Validate's intRange passes
// long long to pick this one.
std::string QXSettingsForm::RangeMessage(long long lo, long long hi)
{
    return "Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".";
}

std::string QXSettingsForm::RangeMessage(double lo, double hi)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "Please enter a number between %g and %g.", lo, hi);
    return buf;
}

// Flags tested against 0 are reduced to 0 or 1, so a downloadMethod of 2 is written back by Store
// as 1.
void QXSettingsForm::Load(const QXProjectSettings& s)
{
    title = s.title;
    folder = s.downloadFolder;
    address = s.startUrls[0];
    singleSite = s.singleSite ? 1 : 0;
    // At least one address is always present, even for a stored count of 0. Slots past the count
    // are emptied so that nothing from an earlier Load stays in them.
    urlCount = std::clamp(s.startUrlCount, 1, kQXMaxStartUrls);
    for (int i = 0; i < kQXMaxStartUrls; ++i)
        urls[static_cast<std::size_t>(i)] = i < urlCount ? s.startUrls[static_cast<std::size_t>(i)] : std::string();

    connections = s.connections;
    diskLimitOn = s.diskLimitOn != 0;
    diskMB = s.diskLimit / kMB;
    fileCountLimitOn = s.fileCountLimitOn != 0;
    // Going through unsigned keeps the field within 0 to kMaxCount: -1 in the record becomes
    // 4294967295, which Validate accepts.
    fileCount = static_cast<unsigned int>(s.fileCountLimit);
    largestOn = s.largestFileOn != 0;
    largestKB = s.largestFile / kKB;
    smallestOn = s.smallestFileOn != 0;
    smallestKB = s.smallestFile / kKB;
    timeLimitOn = s.timeLimitOn != 0;
    minutes = static_cast<unsigned int>(s.timeLimit);
    user = s.userId;
    password = s.password;

    treeInit = s.treeInitialise != 0;
    extViewer = s.externalViewer != 0;
    extPrinting = s.externalPrinting != 0;
    showOnlyOn = s.treeLimitOn != 0;
    showOnlyCount = s.treeLimit;
    rename = s.renamePages != 0;
    keepQuery = s.keepQuery != 0;
    pageBreak = s.pageBreak != 0;
    fastParse = s.fastParsing != 0;
    // One record value feeds two fields: 0 is off, 1 is on with expand, and any other value is on
    // with collapse, which Store writes as 2.
    treeUpdateOn = s.treeUpdate != 0;
    treeExpand = s.treeUpdate == 1;
    onlyHtml = s.treeFileTypes == 1;
    structure = s.siteStructure ? 1 : 0;
    onlyDownloaded = s.onlyDownloaded != 0;
    customErrorPage = s.customErrorPage != 0;

    levelsOn = s.levelLimitOn != 0;
    offsiteOn = s.offsiteLevelLimitOn != 0;
    levels = s.levels;
    offsiteLevels = s.offsiteLevels;
    report = s.report != 0;
    loginForms = s.loginForms != 0;
    forms = s.forms != 0;
    keepLog = s.keepLog != 0;
    imagesAnywhere = s.imagesAnywhere != 0;
    deleteOutdated = s.deleteOutdated != 0;
    checkCache = s.checkCache != 0;
    othersAnywhere = s.othersAnywhere != 0;
    // The record and the dialog number the last two choices the other way round: record 2 is
    // choice 1, and record 1 is choice 2.
    updateChoice = s.updateMethod == 0 ? 0 : s.updateMethod == 2 ? 1 : 2;
    conversionChoice = s.linkConversion == 1 ? 1 : s.linkConversion == 2 ? 2 : 0;
    convertDuring = s.convertWhileDownloading != 0;

    fileTypeMask = s.fileTypeMask;
    allServers = s.allServers != 0;
    startingFolderOnly = s.startingFolderOnly != 0;
    protocols = s.protocols;

    timeout = s.timeout;
    retries = s.retries;
    pause = s.pause;
    // Any layout other than 0 or 1 counts as 2, the only one for which retainNames has an effect.
    dirStructure = s.folderLayout == 0 ? 0 : s.folderLayout == 1 ? 1 : 2;
    retainNames = dirStructure == 2 && s.retainNames;
    detailedPreview = s.detailedPreview != 0;
    keepHtml = s.keepPreviewPages != 0;
    identity = Identities()[static_cast<std::size_t>(IdentityPosition(s.identity))].id;
    identityVersion = s.identityVersion;
    ownIdentity = s.ownIdentity;
    defaultPage = s.defaultPage;
    referrer = s.referrer;

    protectProject = s.protectProject != 0;
    protectDownloads = s.protectDownloads != 0;
    protectionPassword = s.protectionPassword;
    // CheckPassword asks for a confirmation only when the password differs from this copy. The
    // confirmation starts empty so that one typed earlier can't confirm a new password.
    passwordWas = s.protectionPassword;
    confirmation.clear();

    professional = s.professionalParser != 0;
    analyseScripts = s.analyseScripts != 0;
    processEvents = s.processEvents != 0;
    replaceLinks = s.replaceScriptLinks != 0;
    flashLinks = s.flashLinks != 0;
    exportAfter = s.exportAfterDownload != 0;
    recursive = s.downloadMethod != 0;
    imagesFirst = s.imagesFirst != 0;
}

QXSettingsForm::Failure QXSettingsForm::Validate() const
{
    // Both helpers return at once when f already holds a failure, so the first one found is kept
    // and the order of the calls below decides which page is reported. Limits are checked even
    // when their switch is off.
    Failure f;
    auto intRange = [&](long long v, long long lo, long long hi, int page, int tab) {
        if (!f.ok() || (v >= lo && v <= hi))
            return;
        f = {page, tab, RangeMessage(lo, hi)};
    };
    auto numRange = [&](double v, int page) {
        // Written as a test for being inside the range, this also rejects NaN, for which both
        // comparisons are false.
        if (!f.ok() || (v >= 0 && v <= kMaxSize))
            return;
        f = {page, -1, RangeMessage(0.0, kMaxSize)};
    };
    intRange(connections, 1, 100, Download, -1);
    numRange(diskMB, Download);
    intRange(fileCount, 0, kMaxCount, Download, -1);
    numRange(largestKB, Download);
    numRange(smallestKB, Download);
    intRange(minutes, 0, kMaxCount, Download, -1);
    intRange(showOnlyCount, 0, 100000, Contents, -1);
    intRange(levels, 0, 32000, Advanced, TabDownload);
    intRange(offsiteLevels, 0, 32000, Advanced, TabDownload);
    intRange(timeout, 10, 600, Advanced, TabOther);
    intRange(retries, 0, 100, Advanced, TabOther);
    intRange(pause, 0, 3600, Advanced, TabOther);
    if (f.ok()) {
        std::string msg = CheckPassword();
        if (!msg.empty())
            f = {Advanced, TabPrivacy, msg};
    }
    return f;
}

std::string QXSettingsForm::CheckPassword() const
{
    if (!protectProject && !protectDownloads)
        return {};
    // This has to come before the comparison with passwordWas: a project that had no password
    // would otherwise pass with protection on and the password still empty.
    if (protectionPassword.empty())
        return "You need to enter a Password.";
    if (protectionPassword == passwordWas)
        return {};
    if (confirmation.empty())
        return "You need to confirm the Password.";
    if (confirmation != protectionPassword)
        return "Failed to confirm the Password.";
    return {};
}

void QXSettingsForm::Store(QXProjectSettings& s) const
{
    s.title = title;
    s.downloadFolder = folder;
    s.singleSite = singleSite ? 1 : 0;
    s.startUrlCount = std::clamp(urlCount, 1, kQXMaxStartUrls);
    // With a single site, slot 0 keeps address and the loop skips it; otherwise urls[0] overwrites
    // it. Slots past startUrlCount are left as the record had them.
    s.startUrls[0] = address;
    for (int i = 0; i < s.startUrlCount; ++i)
        if (!(singleSite && i == 0))
            s.startUrls[static_cast<std::size_t>(i)] = urls[static_cast<std::size_t>(i)];

    s.connections = connections;
    s.diskLimitOn = diskLimitOn;
    s.diskLimit = diskMB * kMB;
    s.fileCountLimitOn = fileCountLimitOn;
    s.fileCountLimit = ToInt(fileCount);
    s.largestFileOn = largestOn;
    s.largestFile = largestKB * kKB;
    s.smallestFileOn = smallestOn;
    s.smallestFile = smallestKB * kKB;
    s.timeLimitOn = timeLimitOn;
    s.timeLimit = ToInt(minutes);
    s.userId = user;
    s.password = password;

    s.treeInitialise = treeInit;
    s.externalViewer = extViewer;
    s.externalPrinting = extPrinting;
    s.treeLimitOn = showOnlyOn;
    s.treeLimit = showOnlyCount;
    s.renamePages = rename;
    s.keepQuery = keepQuery;
    s.pageBreak = pageBreak;
    s.fastParsing = fastParse;
    s.treeUpdate = !treeUpdateOn ? 0 : treeExpand ? 1 : 2;
    // Anything but 1 in the record loads as unticked, so a value such as 3 is written back as 511.
    s.treeFileTypes = onlyHtml ? 1 : 511;
    s.siteStructure = structure;
    // The site structure view rules this option out, so it is stored as 0 there whatever the field
    // holds.
    s.onlyDownloaded = structure ? 0 : onlyDownloaded;
    s.customErrorPage = customErrorPage;

    s.levelLimitOn = levelsOn;
    s.offsiteLevelLimitOn = offsiteOn;
    s.levels = levels;
    s.offsiteLevels = offsiteLevels;
    s.report = report;
    s.loginForms = loginForms;
    s.forms = forms;
    s.keepLog = keepLog;
    s.imagesAnywhere = imagesAnywhere;
    s.deleteOutdated = deleteOutdated;
    s.checkCache = checkCache;
    s.othersAnywhere = othersAnywhere;
    s.updateMethod = updateChoice == 0 ? 0 : updateChoice == 1 ? 2 : 1;
    s.linkConversion = conversionChoice;
    s.convertWhileDownloading = convertDuring;

    s.fileTypeMask = fileTypeMask;
    s.allServers = allServers;
    s.startingFolderOnly = startingFolderOnly;
    s.protocols = protocols;

    s.timeout = timeout;
    s.retries = retries;
    s.pause = pause;
    s.folderLayout = dirStructure;
    s.retainNames = dirStructure == 2 ? retainNames : 0;
    s.detailedPreview = detailedPreview;
    s.keepPreviewPages = keepHtml;
    s.identity = identity;
    const Identity& id = Identities()[static_cast<std::size_t>(IdentityPosition(identity))];
    // The record keeps its earlier version or own text when the chosen identity doesn't use it, so
    // switching identities and back loses neither.
    if (id.version)
        s.identityVersion = identityVersion;
    if (identity == 5)
        s.ownIdentity = ownIdentity;
    s.defaultPage = defaultPage;
    s.referrer = referrer;

    s.protectProject = protectProject;
    s.protectDownloads = protectDownloads;
    s.protectionPassword = protectionPassword;

    s.professionalParser = professional;
    s.analyseScripts = analyseScripts;
    s.processEvents = processEvents;
    s.replaceScriptLinks = replaceLinks;
    s.flashLinks = flashLinks;
    s.exportAfterDownload = exportAfter;
    s.downloadMethod = recursive;
    s.imagesFirst = imagesFirst;
}
