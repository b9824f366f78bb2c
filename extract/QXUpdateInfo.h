#pragma once
// What the update-information file announces.
#include <string>

struct QXUpdateInfo {
    std::string version;
    std::string features;
    std::string download;      // address of the new version's page
    std::string alternative;

    // Reads the file at path; see CQXXmlUtil::ReadUpdateInfoFile.
    bool ReadFile(const std::string& path);
};
