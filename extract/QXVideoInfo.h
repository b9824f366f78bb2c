#pragma once
// One video stream found in a page.
#include <string>
#include <vector>

struct QXVideoInfo {
    std::string url;
    std::string mimeType;
    std::string codec;
    int width = 0;
    int height = 0;
    std::string title;   // the proposed file name of the download
};

using QXVideoInfoList = std::vector<QXVideoInfo>;
