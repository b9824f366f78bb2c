/*
 * Sorts nodes into a tree of folders derived from their URLs. Place drops the scheme, cuts the
 * rest at slashes and looks up each prefix in m_byKey, so nodes with a common prefix share
 * folders; the node then goes into the last folder by its leaf name. Remove takes the node out and
 * climbs, deleting folders left empty. The root has its own two lists instead of an entry in
 * m_folders, and FoldersOf and NodesOf hide that difference. Clear sets the root id, so it comes
 * before the first Place.
 */
#include "panels/QXSiteMapIndex.h"

#include "platform/AsciiCase.h"

#include <algorithm>

namespace {

std::string_view StripScheme(std::string_view url)
{
    for (std::string_view scheme : {"http://", "https://", "ftp://", "file://"})
        if (url.size() >= scheme.size() && EqualsNoCase(url.substr(0, scheme.size()), scheme))
            return url.substr(scheme.size());
    return url;
}

// Case-insensitive order of names (ASCII folding keeps byte positions).
bool Lower(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = QxToLower(a[i]);
        const char y = QxToLower(b[i]);
        if (x != y)
            return x < y;
    }
    // When one name begins the other, the shorter comes first. Names that differ in case alone are
    // lower in neither direction, which upper_bound needs to put a newcomer behind its equals.
    return a.size() < b.size();
}

} // namespace

std::string QXSiteMapIndex::LeafName(std::string_view url, std::string_view localPath)
{
    const std::string_view path = StripScheme(url);
    const std::size_t slash = path.rfind('/');
    std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!leaf.empty())
        return std::string(leaf);
    const std::size_t sep = localPath.find_last_of("/\\");
    leaf = sep == std::string_view::npos ? localPath : localPath.substr(sep + 1);
    return leaf.empty() ? std::string("default.htm") : std::string(leaf);
}

void QXSiteMapIndex::Clear(std::uint64_t rootId)
{
    // m_nextFolder is not reset, so folder ids from before a Clear are not handed out again.
    m_root = rootId;
    m_folders.clear();
    m_byKey.clear();
    m_nodeParent.clear();
    m_rootFolders.clear();
    m_rootNodes.clear();
}

std::vector<std::uint64_t>& QXSiteMapIndex::FoldersOf(std::uint64_t parent)
{
    // The lookup would create an entry for an unknown id, so parent must be the root or an
    // existing folder.
    return parent == m_root ? m_rootFolders : m_folders[parent].folders;
}

std::vector<std::pair<std::string, std::uint64_t>>& QXSiteMapIndex::NodesOf(std::uint64_t parent)
{
    return parent == m_root ? m_rootNodes : m_folders[parent].nodes;
}

std::uint64_t QXSiteMapIndex::FolderUnder(std::uint64_t parent, const std::string& key, const std::string& name,
                                          std::vector<std::uint64_t>& made)
{
    // Keys are compared exactly, so "a/B" and "a/b" become two folders, although their names sort
    // as equal.
    auto it = m_byKey.find(key);
    if (it != m_byKey.end())
        return it->second;
    const std::uint64_t id = kFolderBit | m_nextFolder++;
    Folder& f = m_folders[id];
    f.parent = parent;
    f.name = name;
    f.key = key;
    std::vector<std::uint64_t>& list = FoldersOf(parent);
    // After every folder that compares lower or equal.
    auto at = std::upper_bound(list.begin(), list.end(), name, [this](const std::string& n, std::uint64_t other) {
        return Lower(n, m_folders[other].name);
    });
    list.insert(at, id);
    m_byKey.emplace(key, id);
    made.push_back(id);
    return id;
}

std::vector<std::uint64_t> QXSiteMapIndex::Place(std::uint64_t nodeId, std::string_view url,
                                                 std::string_view localPath, bool* placed)
{
    std::vector<std::uint64_t> made;
    *placed = false;
    // A second Place for the same node also reports placed as false, even with another URL.
    if (m_nodeParent.count(nodeId))
        return made;
    const std::string path(StripScheme(url));
    if (path.empty())
        return made;
    std::uint64_t parent = m_root;
    std::size_t pos = 0;
    for (;;) {
        // The slash is skipped for the name but stays in the key: "/C:/x" makes a folder with the
        // name "C:" and the key "/C:".
        if (pos < path.size() && path[pos] == '/')
            ++pos;
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            break;
        // "a//b": the pair belongs to the segment, unless it ends the path.
        if (end + 2 < path.size() && path[end + 1] == '/') {
            const std::size_t next = path.find('/', end + 2);
            if (next != std::string::npos)
                end = next;
        }
        // For "a/b/c.htm" the rounds make key "a" with name "a", then key "a/b" with name "b";
        // "c.htm" has no slash after it and ends the loop.
        parent = FolderUnder(parent, path.substr(0, end), path.substr(pos, end - pos), made);
        pos = end;
        if (pos + 1 >= path.size())
            break;
    }
    std::string leaf = LeafName(url, localPath);
    auto& nodes = NodesOf(parent);
    auto at = std::upper_bound(nodes.begin(), nodes.end(), leaf,
                               [](const std::string& n, const auto& other) { return Lower(n, other.first); });
    nodes.insert(at, {std::move(leaf), nodeId});
    // Remove gets just the id, so the parent is kept here rather than worked out from the URL
    // again.
    m_nodeParent[nodeId] = parent;
    *placed = true;
    return made;
}

std::vector<std::uint64_t> QXSiteMapIndex::Remove(std::uint64_t nodeId)
{
    std::vector<std::uint64_t> gone;
    auto it = m_nodeParent.find(nodeId);
    if (it == m_nodeParent.end())
        return gone;
    std::uint64_t parent = it->second;
    m_nodeParent.erase(it);
    auto& nodes = NodesOf(parent);
    // The search goes by id because several nodes may share a leaf name. Place fills both
    // containers together, so the entry is there.
    nodes.erase(std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.second == nodeId; }));
    // Climbs until a folder still holds something or the root is reached. If "a/b" held this node
    // alone and "a" holds another, "a/b" goes and "a" stays.
    while (parent != m_root) {
        Folder& f = m_folders[parent];
        if (!f.folders.empty() || !f.nodes.empty())
            break;
        const std::uint64_t up = f.parent;
        auto& list = FoldersOf(up);
        list.erase(std::find(list.begin(), list.end(), parent));
        // The key must go while f still exists, since erasing the folder destroys it. A stale key
        // would make a later Place use a deleted folder.
        m_byKey.erase(f.key);
        m_folders.erase(parent);
        gone.push_back(parent);
        parent = up;
    }
    return gone;
}

bool QXSiteMapIndex::Contains(std::uint64_t id) const
{
    return id == m_root || m_folders.count(id) || m_nodeParent.count(id);
}

std::uint64_t QXSiteMapIndex::ParentOf(std::uint64_t id) const
{
    if (IsFolder(id)) {
        auto it = m_folders.find(id);
        // An unknown id gives 0 as well, so 0 alone does not identify the root.
        return it == m_folders.end() ? 0 : it->second.parent;
    }
    auto it = m_nodeParent.find(id);
    return it == m_nodeParent.end() ? 0 : it->second;
}

std::string QXSiteMapIndex::FolderName(std::uint64_t folderId) const
{
    auto it = m_folders.find(folderId);
    return it == m_folders.end() ? std::string() : it->second.name;
}

std::vector<std::uint64_t> QXSiteMapIndex::ChildrenOf(std::uint64_t id) const
{
    std::vector<std::uint64_t> out;
    const std::vector<std::uint64_t>* folders = &m_rootFolders;
    const std::vector<std::pair<std::string, std::uint64_t>>* nodes = &m_rootNodes;
    if (id != m_root) {
        auto it = m_folders.find(id);
        // A node or an unknown id has no folder entry and yields an empty list.
        if (it == m_folders.end())
            return out;
        folders = &it->second.folders;
        nodes = &it->second.nodes;
    }
    out.reserve(folders->size() + nodes->size());
    out.insert(out.end(), folders->begin(), folders->end());
    for (const auto& n : *nodes)
        out.push_back(n.second);
    return out;
}

bool QXSiteMapIndex::HasChildren(std::uint64_t id) const
{
    if (id == m_root)
        return !m_rootFolders.empty() || !m_rootNodes.empty();
    auto it = m_folders.find(id);
    return it != m_folders.end() && (!it->second.folders.empty() || !it->second.nodes.empty());
}
