#pragma once
// A link whose processing waits until a worker is free: the URL, the local
// path of its file and its node.
#include <string>

class CQXDocNode;

struct QXDeferredLink {
    std::string url;
    std::string localPath;
    CQXDocNode* node = nullptr;
};
