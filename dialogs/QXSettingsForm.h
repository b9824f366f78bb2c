#pragma once
// The values of the Project Settings pages, apart from their widgets: the
// record copied into page fields (with the dialog's unit conversions and
// choice maps) and back, the range checks with their messages, and the
// rules that tie controls to each other. The pages only show these fields.
#include "model/QXProjectSettings.h"

#include <array>
#include <string>

struct QXSettingsForm {
    // General page
    std::string title, folder, address;
    int singleSite = 1;
    std::array<std::string, kQXMaxStartUrls> urls;
    int urlCount = 1;
    // Download page (sizes in MB and KB)
    int connections = 5;
    int diskLimitOn = 0, fileCountLimitOn = 0, largestOn = 0, smallestOn = 0, timeLimitOn = 0;
    double diskMB = 0, largestKB = 0, smallestKB = 0;
    long long fileCount = 0, minutes = 0;
    std::string user, password;
    // Contents page
    int treeInit = 0, extViewer = 0, extPrinting = 0, showOnlyOn = 0, showOnlyCount = 0;
    int rename = 0, keepQuery = 0, pageBreak = 0, fastParse = 0;
    int treeUpdateOn = 0, treeExpand = 0;  // "Update during Download", expand (else collapse)
    int onlyHtml = 0, structure = 1, onlyDownloaded = 0, customErrorPage = 0;
    // Advanced, Download tab
    int levelsOn = 0, offsiteOn = 0, levels = 0, offsiteLevels = 0;
    int report = 0, loginForms = 0, forms = 0, keepLog = 0, imagesAnywhere = 0;
    int deleteOutdated = 0, checkCache = 0, othersAnywhere = 0;
    int updateChoice = 0;      // 0 When Changed, 1 Never, 2 Always
    int conversionChoice = 0;  // 0 none, 1 downloaded, 2 all
    int convertDuring = 0;
    // Advanced, File Filters and URL Filters tabs
    int fileTypeMask = 511;
    int allServers = 0, startingFolderOnly = 0, protocols = 15;
    // Advanced, Other tab
    int timeout = 60, retries = 1, pause = 0;
    int dirStructure = 0, retainNames = 0, detailedPreview = 0, keepHtml = 0;
    int identity = 0, identityVersion = 7000;
    std::string ownIdentity, defaultPage, referrer;
    // Advanced, Privacy tab
    int protectProject = 0, protectDownloads = 0;
    std::string protectionPassword, confirmation, passwordWas;
    // Fifth page
    int professional = 0, analyseScripts = 0, processEvents = 0, replaceLinks = 0, flashLinks = 0;
    int exportAfter = 0, recursive = 0, imagesFirst = 0;

    void Load(const QXProjectSettings& s);
    // Writes the fields into the record (call Validate first).
    void Store(QXProjectSettings& s) const;

    // Pages and tabs, for the failing place of Validate.
    enum Page { General, Download, Contents, Advanced, Fifth };
    enum Tab { TabDownload, TabFileFilters, TabUrlFilters, TabOther, TabPrivacy };
    struct Failure {
        int page = -1;
        int tab = -1;
        std::string message;
        bool ok() const { return page < 0; }
    };
    // The first value out of range (in page and tab order) with its message.
    Failure Validate() const;
    // The Privacy tab's password rule: an empty message passes.
    std::string CheckPassword() const;

    // Browser identities in the order of their list: id, text, version field on.
    struct Identity { int id; const char* text; bool version; };
    static const std::array<Identity, 11>& Identities();
    static int IdentityPosition(int id);  // 0 for an unknown id
    // "%.2f" of version / 1000; version * 1000 of a typed text (0 for no number).
    static std::string VersionText(int version);
    static int VersionFromText(const std::string& text);

    // Offsite levels can be set only when other servers can be reached.
    static bool OffsiteLevelsAllowed(int allServers, const CQXUrlArray& rules);
    // The mask of the wizard's custom options page: each unticked box clears
    // its bit; the bits without a box (4, 64) stay set.
    static int MaskFromBoxes(const std::array<bool, 7>& ticked);
    static constexpr std::array<int, 7> kBoxBits = {1, 2, 8, 16, 32, 128, 256};

    // Kilobytes shown for a size in bytes ("%f" without trailing zeros).
    static std::string KilobyteText(double bytes);
    // The standard message of a number out of its range.
    static std::string RangeMessage(long long lo, long long hi);
    static std::string RangeMessage(double lo, double hi);
};
