// Built-in user-interface texts by string id. Append new ids to the table;
// a language file can override any of them (InstallLanguageString).
#include <string>
#include <unordered_map>

const std::unordered_map<int, std::string>& QxBuiltInUiStrings()
{
    static const std::unordered_map<int, std::string> table = {
        {55494, "unknown"},
        {65508, "These changes will be applied next time you start the program."},
        // ---- append below ----
        {55459, "The Project has been changed.\nDo you want to save it?"},
        {55507, "Cannot open project file '%s'."},
        {65072, "The disk is full !"},
        {65073, " Error writing file '%s'"},
        {65074, " Error reading file '%s'"},
        {65471, "Do you want to load the project backup copy?"},
    };
    return table;
}
