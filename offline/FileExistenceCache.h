#pragma once
// Which regular files exist, answered from one listing per folder (the
// first question about a folder by a look at the file alone). A link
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
#include <vector>

class QXFileExistenceCache {
public:
    // Listings kept at most (about this many bytes); beyond, it starts over.
    explicit QXFileExistenceCache(size_t maxBytes = 16u << 20) : m_maxBytes(maxBytes), m_generation(NewGeneration()) {}
    bool IsRegularFile(const std::string& path);
    // check(folder) once per folder, then its remembered answer.
    bool CheckFolderOnce(const std::string& folder, const std::function<bool(const std::string&)>& check);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // A folder's names packed in one block: a site of one folder per page
    // lists as many folders as pages, most of them holding one file.
    struct Listing {
        std::string names;                // files, then folders, each sorted; each name ends in '\0'
        std::vector<std::uint32_t> starts; // where each name begins
        std::uint32_t files = 0;          // the first `files` names are files
        bool whole = false; // read to its end, or the folder is missing: it holds nothing else
        bool HasFile(std::string_view name) const { return Holds(0, files, name); }
        // The subfolder name is surely missing.
        bool Lacks(std::string_view name) const { return whole && !Holds(files, starts.size(), name); }
        size_t Bytes() const { return names.capacity() + starts.capacity() * sizeof(std::uint32_t) + 96; }

    private:
        std::string_view NameAt(size_t i) const;
        bool Holds(size_t from, size_t to, std::string_view name) const;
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
    // A folder's first question answered by a look at the file itself: 1
    // or 0 for a file that exists, the same again for the same name; -1
    // for a missing file or another name, which its listing answers.
    int FirstLookAnswer(std::string_view folder, std::string_view name, const std::string& path);
    // Drops every listing once they hold more than the bound (m_lock held).
    void StartOverWhenFull();
    // Unique over every cache's listings: a thread's last folder (pages of
    // one folder link to it in turn) holds while the generation stays.
    static std::uint64_t NewGeneration();

    std::shared_mutex m_lock;
    std::unordered_map<std::string, Listing, Hash, std::equal_to<>> m_folders;
    std::unordered_map<std::string, bool> m_checked;
    struct FirstLook {
        std::string name;
        bool regular = false;
    };
    std::unordered_map<std::string, FirstLook, Hash, std::equal_to<>> m_firstLooks;
    size_t m_bytes = 0;
    size_t m_maxBytes;
    std::uint64_t m_generation; // changes when the listings start over
};
