#pragma once
// Audio and video playlists: plain lists of addresses, extended M3U and
// PLS. Collects the entries that look like links and, when links are
// converted while downloading, points each entry at the local copy.
#include <string>
#include <string_view>
#include <vector>

class CQXDoc;
class CQXDocNode;

class CQXM3UUtil {
public:
    enum Format { kNone = 0, kPlain = 1, kExtended = 2, kPls = 3 };

    CQXM3UUtil() = default;
    virtual ~CQXM3UUtil() = default;

    // True when the file is a playlist; sets format.
    bool DetectFormat(const std::string& path);
    // Detects again and runs the form's reader: its result, 1 for a form it
    // does not know, 0 when the file is no playlist.
    int ParseAndConvert(const std::string& path, std::vector<std::string>& links, const std::string& base,
                        CQXDocNode* node, CQXDoc* doc, bool rewrite);
    // Each true when at least one link was collected. With rewrite (and a
    // doc) changed entries are written back through a temporary file in
    // the playlist's folder, renamed over it; an unchanged file is left
    // untouched.
    bool ParsePlainList(const std::string& path, std::vector<std::string>& links, const std::string& base,
                        CQXDocNode* node, CQXDoc* doc, bool rewrite);
    bool ParseExtendedM3u(const std::string& path, std::vector<std::string>& links, const std::string& base,
                          CQXDocNode* node, CQXDoc* doc, bool rewrite);
    bool ParsePls(const std::string& path, std::vector<std::string>& links, const std::string& base,
                  CQXDocNode* node, CQXDoc* doc, bool rewrite);

    int format = kNone;

private:
    bool Convert(const std::string& path, std::vector<std::string>& links, const std::string& base, CQXDoc* doc,
                 bool rewrite, int form);
};
