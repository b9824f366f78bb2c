#pragma once
// The welcome page set: written from the program's resources into the
// folder "_QXwelcome" of the application data folder at every start, its
// texts taken from the user-interface strings so a language file translates it.
#include <string>

class QXWelcomePages {
public:
    static constexpr int kResourceType = 300;
    static constexpr int kPageResource = 2032;

    // Replaces each block "<QX_REPLACE_n>...</QX_REPLACE_n>" (n 1 to 7) by
    // string 63000 + n - 1 when both tags are there and the string is not
    // empty; otherwise the block stays, tags included.
    static std::string ReplaceBlocks(std::string page);
    // The resource's bytes; false when the program has no such resource.
    static bool LoadResource(int id, int type, std::string& bytes);
    // Registers the resources of res/updates.qrc (welcome, help, tips) once.
    static void InitResources();
    static bool ExtractResourceToFile(const std::string& path, int id, int type);
    // The page with its blocks replaced and its icons inlined (the browser
    // view lets local pages load no other local file).
    static bool WriteWelcomePage(const std::string& path, int id, int type);
    // Each quoted icon file name of the set replaced by a data: address.
    static std::string InlineIcons(std::string page);
    // The folder (made when missing), the page and its pictures. True.
    static bool WriteWelcomePages(const std::string& appDataDir);
    static std::string GetWelcomeFolder(const std::string& appDataDir);
    static std::string GetWelcomePagePath(const std::string& appDataDir);
};
