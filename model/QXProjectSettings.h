#pragma once
// The settings record of one project. Fields are in their stored order;
// the comment gives the template key that carries a field, if any.
// Members hold the built-in defaults on construction, except the values
// the reset takes from the program options (download folder, export folder,
// device storage, reader drive) and the file-type lists, which are empty
// until CQXDoc::SetDefaultSettings fills them.
#include "model/CQXCustomArray.h"
#include "model/CQXUrl.h"

#include <array>
#include <string>

// File-type groups (bits of the file-type masks).
enum QXFileTypeGroup : int {
    QX_FT_NONE = 0,
    QX_FT_HTML = 1,
    QX_FT_IMAGE = 2,
    QX_FT_AUDIO = 8,
    QX_FT_VIDEO = 16,
    QX_FT_SCRIPT = 32,
    QX_FT_OTHER = 64,
    QX_FT_DOCUMENT = 128,
    QX_FT_ARCHIVE = 256,
};

// The eight lists in their stored and search order.
constexpr int kQXFileTypeListCount = 8;
constexpr int kQXFileTypeListGroups[kQXFileTypeListCount] = {
    QX_FT_HTML, QX_FT_IMAGE, QX_FT_AUDIO, QX_FT_VIDEO,
    QX_FT_SCRIPT, QX_FT_DOCUMENT, QX_FT_ARCHIVE, QX_FT_OTHER};

// Index 0..7 of a group's list, -1 for a group without one.
constexpr int QXFileTypeListIndex(int group)
{
    for (int i = 0; i < kQXFileTypeListCount; ++i)
        if (kQXFileTypeListGroups[i] == group)
            return i;
    return -1;
}

constexpr int kQXMaxStartUrls = 100;
constexpr int kQXPackingWords = 10;

struct QXProjectSettings {
    std::array<std::string, kQXMaxStartUrls> startUrls; //  1 QX_START_URL
    int startUrlCount = 1;          //  2 in use (1..100)
    int singleSite = 1;             //  3 QX_SINGLE_URL
    std::string userId;             //  4 QX_USER_ID
    std::string password;           //  5 QX_PASSWORD
    std::string downloadFolder;     //  6 QX_PROJECT_DIR (may hold path macros)
    std::string title;              //  7 QX_TITLE
    int connections = 5;            //  8 QX_THREADS (1..100)
    int fileTypeMask = 511;         //  9 QX_FILE_TYPES
    int allServers = 0;             // 10 QX_OFFSITE
    int diskLimitOn = 0;            // 11 QX_LIM_DS
    double diskLimit = 104857600;   // 12 QX_MAX_DS (bytes)
    int fileCountLimitOn = 0;       // 13 QX_LIM_FQ
    int fileCountLimit = 1000;      // 14 QX_MAX_FQ
    int largestFileOn = 0;          // 15 QX_LIM_MAXFS
    double largestFile = 1048576;   // 16 QX_MAX_MAXFS (bytes)
    int smallestFileOn = 0;         // 17 QX_LIM_MINFS
    double smallestFile = 0;        // 18 QX_MAX_MINFS (bytes)
    int timeLimitOn = 0;            // 19 QX_LIM_TIME
    int timeLimit = 120;            // 20 QX_MAX_TIME (minutes)
    int treeUpdate = 3;             // 21 QX_TR_UPDATE (0 none, 1 expanded, 2/3 collapsed)
    int spareFlag = 1;              // 22 kept and copied only
    int treeFileTypes = 511;        // 23 QX_TR_HTML (511 all, 1 HTML only)
    int treeInitialise = 0;         // 24 QX_TR_INIT
    int externalViewer = 0;         // 25 QX_TR_EXTBR
    int treeLimitOn = 1;            // 26 QX_TR_LIMIT_F
    int treeLimit = 10000;          // 27 QX_TR_MAX_F (0..100000)
    int siteStructure = 1;          // 28 QX_TR_STRUCT
    int onlyDownloaded = 0;         // 29 QX_TR_ONLYD
    int folderLayout = 0;           // 30 QX_DIRSTR (0 relative, 1 URLs, 2 one directory)
    int updateMethod = 0;           // 31 QX_UMETHOD (0 when changed, 1 always, 2 never)
    int linkConversion = 1;         // 32 QX_UPDLINKS (0 none, 1 downloaded, 2 all)
    int timeout = 60;               // 33 QX_TIMEOUT (seconds, 10..600)
    int retries = 1;                // 34 QX_RETRIES (0..100)
    int levelLimitOn = 0;           // 35 QX_LIM_L
    int levels = 3;                 // 36 QX_MAX_L
    int offsiteLevelLimitOn = 1;    // 37 QX_LIM_OL
    int offsiteLevels = 1;          // 38 QX_MAX_OL
    int startingFolderOnly = 0;     // 39 QX_DOWN
    int protocols = 15;             // 40 QX_PROTOCOL (1 HTTP, 2 HTTPS, 4 FTP, 8 file)
    int detailedPreview = 0;        // 41 QX_DETPREV
    int keepPreviewPages = 0;       // 42 QX_KEEPHTML
    int identity = 0;               // 43 QX_AGENTID
    int identityVersion = 7000;     // 44 QX_AGENTID (version x 1000)
    std::string ownIdentity;        // 45 QX_AGENTID
    int lastRunState = 0;           // 46 0 none, 1 stopped, 2 completed, 3 preview, 4 running
    std::array<int, kQXPackingWords> packingWords{}; // 47 project-file staging only
    // 48-55 QX_FILE_EXT: HTML, images, audio, video, scripts, documents,
    // archives, other (kQXFileTypeListGroups order).
    std::array<CQXCustomArray, kQXFileTypeListCount> fileTypeLists;
    CQXUrlArray urlFilters;         // 56 QX_URL_FILTER
    std::string effectiveFolder;    // 57 download folder with macros worked out
    std::string defaultPage = "default.htm"; // 58 QX_DEFFNAME
    int report = 0;                 // 59 QX_REPORT
    int renamePages = 1;            // 60 QX_RENAMEHTML
    int pageBreak = 1;              // 61 QX_PAGEBREAK
    int loginForms = 0;             // 62 QX_HTMLLOGIN
    int forms = 0;                  // 63 QX_HTMLFORMS
    int keepLog = 0;                // 64 QX_KEEPLOGFILE
    int protectProject = 0;         // 65
    int protectDownloads = 0;       // 66
    std::string protectionPassword; // 67
    int fastParsing = 1;            // 68 QX_FASTPARSE (also keeps the URL index)
    int keepQuery = 1;              // 69 QX_KEEPQUERY
    int pause = 0;                  // 70 QX_DOWNLDPAUSE (seconds, 0..3600)
    int imagesAnywhere = 1;         // 71 QX_IMAGEALWAYS
    std::string referrer;           // 72 QX_REFERERURL
    int deleteOutdated = 1;         // 73 QX_DELOUTDATED
    int checkCache = 1;             // 74 QX_CHECKCACHE
    int movedExtensions = 0;        // 75
    int convertAllFiles = 0;        // 76
    int othersAnywhere = 0;         // 77 QX_NONHTMLALWAYS
    int convertWhileDownloading = 1; // 78 QX_CONVERTWHENDWNLD
    int customErrorPage = 1;        // 79 QX_CUSTOMERRORPAGE
    int retainNames = 0;            // 80
    int spareFlag2 = 0;             // 81
    int exportTarget = 0;           // 82 QX_COPYPRTO (the reset keeps it)
    std::string exportFolder;       // 83 QX_COPYPRDIRNAME
    int exportProject = 1;          // 84 QX_COPYPROJECT
    int exportDownloads = 1;        // 85 QX_COPYDOWNLOAD
    int deviceOption = 0;           // 86
    std::string exportPassword;     // 87 QX_COPYPRZIPPASSWORD
    int deviceFileTypes = 511;      // 88
    std::string deviceStorage;      // 89
    char readerDrive = 0;           // 90
    int deviceOptionA = 1;          // 91
    int deviceOptionB = 1;          // 92
    int deviceOptionC = 0;          // 93
    int professionalParser = 0;     // 94 QX_USEXPARSER
    int analyseScripts = 1;         // 95 QX_PROCESSSCRIPT
    int processEvents = 1;          // 96 QX_PROCESSEVENTS
    int replaceScriptLinks = 0;     // 97 QX_REPLACESCRIPTLINK
    int flashLinks = 0;             // 98 QX_CONVERTFLASHLINKS
    int downloadMethod = 0;         // 99 QX_DOWNLOADMETHOD (0 balanced, 1 recursive)
    char delimiter = ',';           // 100 QX_DELIMITER
    int nodeExportInfo = 1;         // 101 QX_NODEEXPORTINFO
    int exportAfterDownload = 0;    // 102 QX_AUTOEXPORT
    int externalPrinting = 1;       // 103 QX_TR_PR_EXTBR
    std::string deviceText;         // 104
    std::string syncId;             // 105
    int intermediateArchives = 1;   // 106
    int archiveSize = 20971520;     // 107 (bytes)
    int imagesFirst = 1;            // 108

    QXProjectSettings() = default;
    QXProjectSettings(const QXProjectSettings&) = default;
    // Copies every field, the lists and the URL rules included.
    QXProjectSettings& operator=(const QXProjectSettings&) = default;

    // The list of a group, null for a group without one.
    CQXCustomArray* GetFileTypeList(int group)
    {
        int i = QXFileTypeListIndex(group);
        return i < 0 ? nullptr : &fileTypeLists[i];
    }
    const CQXCustomArray* GetFileTypeList(int group) const
    {
        int i = QXFileTypeListIndex(group);
        return i < 0 ? nullptr : &fileTypeLists[i];
    }
};
