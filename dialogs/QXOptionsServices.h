#pragma once
// What the Program Options dialog and the connection wizard ask of the rest
// of the program. Every member may be left empty: then the dialog does
// without it (the lists hold only the built-in English and Classic, the
// recent-entry lists are not offered, nothing is applied to a window).
#include "platform/ProgramProfile.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct QXOptionsServices {
    // File names (with extension, no folder) of the language and skin files
    // the program finds.
    std::function<std::vector<std::string>()> languageFiles;
    std::function<std::vector<std::string>()> skinFiles;
    // The preview picture of a skin file (null when it has none).
    std::function<QImage(const std::string& file)> skinPreview;
    // The application's recent-entry lists; "Clear" empties them at once.
    QXMruLists* mru = nullptr;
    // Theme, ribbon choice: stored in the options and applied to the window.
    std::function<void(int type, int style, int ribbon)> applyVisualTheme;
    // The tree font of the options changed.
    std::function<void()> treeFontChanged;
    // Run in the notification area changed to on.
    std::function<void(bool on)> trayChanged;
    // "Reset Layout": the saved window layout is forgotten.
    std::function<void()> resetWorkspaceState;
    std::function<void(int topic)> showHelpTopic;
    // Open-file dialog for a template file; nullopt when cancelled.
    std::function<std::optional<std::string>()> promptTemplateFile;
    // Dial-up entries; nullopt when there is no dial-up service (always on
    // this system).
    std::function<std::optional<std::vector<std::string>>()> dialUpEntries;
    // Opens an http(s) address in the user's browser (the pages' links).
    std::function<void(const std::string& url)> openUrl;
};
