#pragma once
// Which regular files exist, answered from one listing per folder. A link
// conversion run asks about every link of every page; no download runs at
// the same time, so the listings stay true for the run. Thread-safe: a
// folder listed once is read by many threads at a time.
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class QXFileExistenceCache {
public:
    // Listings kept at most (names summed over folders); beyond, it starts over.
    explicit QXFileExistenceCache(size_t maxNames = 2000000) : m_maxNames(maxNames), m_generation(NewGeneration()) {}
    bool IsRegularFile(const std::string& path);
    // check(folder) once per folder, then its remembered answer.
    bool CheckFolderOnce(const std::string& folder, const std::function<bool(const std::string&)>& check);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;
    // The folder's listing, made when missing (m_lock held exclusively).
    const Names& Listing(std::string_view folder);
    // Unique over every cache's listings: a thread's last folder (pages of
    // one folder link to it in turn) holds while the generation stays.
    static std::uint64_t NewGeneration();

    std::shared_mutex m_lock;
    std::unordered_map<std::string, Names, Hash, std::equal_to<>> m_folders;
    std::unordered_map<std::string, bool> m_checked;
    size_t m_names = 0;
    size_t m_maxNames;
    std::uint64_t m_generation; // changes when the listings start over
};
