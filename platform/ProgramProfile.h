#pragma once
// The program's profile: the options record, the main window placement, the
// recent-entry lists and the recent project list, read from and written to
// QXIniProfile sections ("Options", "Desktop", "ExOptions", "Recent File
// List", "Installer_Settings") with their stored defaults.
//
// The two stored passwords never go into the main profile: they live in a
// second profile (the secrets file, mode 0600). A password found in the
// main profile is the older scrambled form; it is read through the
// scrambler and removed from the main profile at the next save.
#include "platform/AppServices.h"
#include "platform/QXIniProfile.h"

#include <cstdint>
#include <string>
#include <vector>

// Main window placement ("Desktop").
struct QXDesktopPlacement {
    int showState = 1;            // 3 maximised, 1 normal
    int left = 0, top = 0, right = 0, bottom = 0;
    int splitPos = 200;
    int showContents = 1;
    int showToolBar = 1;
    int showStatusBar = 1;
    bool operator==(const QXDesktopPlacement&) const = default;
};

// Screen metrics the placement defaults and clamps use.
struct QXScreenMetrics {
    int width = 1920;
    int height = 1080;
    int captionButtonWidth = 36;   // width of a caption button
    int captionHeight = 30;        // height of a caption
};

// Recent-entry lists, most recent first.
constexpr int kMaxMruEntries = 10;
constexpr int kMaxRecentFiles = 4;
struct QXMruLists {
    std::vector<std::string> find;
    std::vector<std::string> url;
    std::vector<std::string> browserUrl;
    std::vector<std::string> templateFile;
    std::vector<std::string> recentFiles;   // recent projects, at most 4
    bool operator==(const QXMruLists&) const = default;
};

// Profile paths: $XDG_CONFIG_HOME (or ~/.config) /Brindlecove/Quarrydex_PRO.ini
// and the secrets file beside it.
std::string GetProfilePath();
std::string GetSecretsPath();

// Reads every option; a missing or malformed value keeps the record's
// current value (so start from the defaults). AutoSaveValue below 1 becomes 1.
void LoadProgramOptions(const QXIniProfile& ini, const QXIniProfile& secrets,
                        QXProgramOptions& options);
// Writes every option (flags as 0 or 1), the passwords into secrets only,
// and drops any password left in the main profile.
void SaveProgramOptions(QXIniProfile& ini, QXIniProfile& secrets, const QXProgramOptions& options);

QXDesktopPlacement LoadDesktopPlacement(const QXIniProfile& ini, const QXScreenMetrics& screen);
void SaveDesktopPlacement(QXIniProfile& ini, const QXDesktopPlacement& placement);

void LoadMruLists(const QXIniProfile& ini, QXMruLists& lists);
void SaveMruLists(QXIniProfile& ini, const QXMruLists& lists);

// Moves text to the top of the list (an entry equal without case goes),
// keeping at most max entries. 1.
int AddMruEntry(std::vector<std::string>& list, const std::string& text,
                int max = kMaxMruEntries);

// "MM/DD/YYYY" of a local time; empty for -1 or a year before 1970.
std::string FormatVersionDate(std::int64_t time);
// Local midnight of such a text; 0 when it is no valid date (year 1970..3000).
std::int64_t ParseVersionDate(const std::string& text);

// The older stored password form: every byte's bits permuted (the
// permutation is its own inverse) and the bytes reversed. False for an empty
// text. Applying it twice gives the text back.
unsigned char ScrambleByte(unsigned char byte);
bool ScramblePasswordText(std::string& text);
