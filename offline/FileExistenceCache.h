#pragma once
// Which regular files exist, answered from one listing per folder. A link
// conversion run asks about every link of every page; no download runs at
// the same time, so the listings stay true for the run. A folder that its
// parent's listing lacks is missing without a listing of its own. Thread-
// safe: a folder listed once is read by many threads at a time, and a
// folder is read from disk with no lock held.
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
    struct Listing {
        Names files;
        Names folders;
        bool whole = false; // read to its end, or the folder is missing: it holds nothing else
        // The subfolder name is surely missing.
        bool Lacks(std::string_view name) const { return whole && folders.find(name) == folders.end(); }
    };
    static Listing ReadListing(const std::string& folder);
    // f(listing of folder), under the lock; a missing listing is read
    // before, without the lock.
    template <class F> bool WithListing(std::string_view folder, F&& f);
    // 1 or 0 from the listings made, -1 when the folder is not listed yet.
    int KnownAnswer(std::string_view folder, std::string_view name);
    // Null when the folder is not listed yet (m_lock held).
    const Listing* Listed(std::string_view folder) const;
    // The folder is surely missing: its parent's whole listing lacks it (m_lock held).
    bool ParentLacks(std::string_view folder) const;
    // Unique over every cache's listings: a thread's last folder (pages of
    // one folder link to it in turn) holds while the generation stays.
    static std::uint64_t NewGeneration();

    std::shared_mutex m_lock;
    std::unordered_map<std::string, Listing, Hash, std::equal_to<>> m_folders;
    std::unordered_map<std::string, bool> m_checked;
    size_t m_names = 0;
    size_t m_maxNames;
    std::uint64_t m_generation; // changes when the listings start over
};
