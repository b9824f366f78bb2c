#pragma once
// Choosing a folder: starts at the given folder (else the current one);
// true and the folder's path when one was chosen.
#include <string>

class QWidget;

class QXFolderBrowser {
public:
    static bool BrowseForFolder(QWidget* owner, const std::string& startFolder, std::string& folder);
};
