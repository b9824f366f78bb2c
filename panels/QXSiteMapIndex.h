#pragma once
// The site-map view's folders: nodes placed by the path of their URL, a
// folder per host and per directory. Plain data kept by the tree thread;
// folders get ids of their own (kFolderBit set) so they never meet node ids.
// Children come in view order: folders first, then nodes, each group by a
// case-insensitive compare of the names, equal names in order of arrival.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QXSiteMapIndex {
public:
    static constexpr std::uint64_t kFolderBit = 1ull << 63;
    static bool IsFolder(std::uint64_t id) { return (id & kFolderBit) != 0; }

    // The leaf's name of a node: what follows the last '/' of the URL
    // without its scheme, else the local file name, else "default.htm".
    static std::string LeafName(std::string_view url, std::string_view localPath);

    void Clear(std::uint64_t rootId);
    // Places a node under the folders of its URL (made as needed); the
    // folders made, top first. A node already placed stays where it is; an
    // empty URL places nothing (*placed false).
    std::vector<std::uint64_t> Place(std::uint64_t nodeId, std::string_view url, std::string_view localPath,
                                     bool* placed);
    // Takes a node out; the folders that became empty and went with it,
    // bottom first.
    std::vector<std::uint64_t> Remove(std::uint64_t nodeId);

    bool Contains(std::uint64_t id) const;
    // The parent row's id (the root for the top folders); 0 for the root.
    std::uint64_t ParentOf(std::uint64_t id) const;
    std::string FolderName(std::uint64_t folderId) const;
    // Folder ids, then node ids, in view order.
    std::vector<std::uint64_t> ChildrenOf(std::uint64_t id) const;
    bool HasChildren(std::uint64_t id) const;
    std::uint64_t Root() const { return m_root; }

private:
    struct Folder {
        std::uint64_t parent = 0;
        std::string name;
        std::string key;
        std::vector<std::uint64_t> folders;
        std::vector<std::pair<std::string, std::uint64_t>> nodes;   // (leaf name, id)
    };
    std::uint64_t FolderUnder(std::uint64_t parent, const std::string& key, const std::string& name,
                              std::vector<std::uint64_t>& made);
    std::vector<std::uint64_t>& FoldersOf(std::uint64_t parent);
    std::vector<std::pair<std::string, std::uint64_t>>& NodesOf(std::uint64_t parent);

    std::uint64_t m_root = 0;
    std::uint64_t m_nextFolder = 1;
    std::unordered_map<std::uint64_t, Folder> m_folders;
    std::unordered_map<std::string, std::uint64_t> m_byKey;        // path prefix -> folder
    std::unordered_map<std::uint64_t, std::uint64_t> m_nodeParent; // node -> folder or root
    std::vector<std::uint64_t> m_rootFolders;
    std::vector<std::pair<std::string, std::uint64_t>> m_rootNodes;
};
