#pragma once
// Opens the Tip of the Day at start-up (when ShowTips is on) or for its
// command, and stores the "Show tips at startup" switch afterwards.
#include <string>
#include <vector>

class QWidget;

class QXTipOfTheDay {
public:
    // The tips of the program's tips file, translated where the language file has them.
    static std::vector<std::string> LoadTips();
    // False when nothing was shown.
    static bool ShowTipsAtStartup(bool startup, QWidget* parent);
};
