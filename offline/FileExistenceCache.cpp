/*
 * Answers whether a path is a regular file with as few disk reads as it can. IsRegularFile goes
 * from cheap to dear: a listing already made, one stat of the file, the parent's listing, then the
 * folder's own. The steps take m_lock one by one and drop it in between, so WithListing looks
 * again for what another thread has added. Listings and first looks count into m_bytes and are
 * dropped together, under a new generation.
 */
#include "offline/FileExistenceCache.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The folder a thread asked about last, and the listing that answered it.
struct LastFolder {
    // NewGeneration starts at 1, so 0 matches no cache and a fresh thread has nothing remembered.
    std::uint64_t generation = 0;
    std::string folder;
    // Points into m_folders, whose elements stay in place when the map grows. It may be used only
    // under the lock and while the generation matches.
    const void* names = nullptr;
};

thread_local LastFolder t_last;

// The folder's parent and its own name, when the parent's listing can
// answer for it ("a//b", "a/./b" and "a/../b" name none).
bool SplitParent(std::string_view folder, std::string_view& parent, std::string_view& name) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    parent = folder.substr(0, slash);
    name = folder.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

} // namespace

std::uint64_t QXFileExistenceCache::NewGeneration() {
    static std::atomic<std::uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string_view QXFileExistenceCache::Listing::NameAt(size_t i) const {
    // Minus one drops the '\0': with names "a.htm\0b.htm\0" and starts 0 and 6, NameAt(0) is 6 - 0
    // - 1 = 5 characters long.
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : names.size();
    return std::string_view(names).substr(starts[i], end - starts[i] - 1);
}

bool QXFileExistenceCache::Listing::Holds(size_t from, size_t to, std::string_view name) const {
    while (from < to) {
        const size_t mid = from + (to - from) / 2;
        const int order = NameAt(mid).compare(name);
        if (order == 0)
            return true;
        if (order < 0)
            from = mid + 1;
        else
            to = mid;
    }
    return false;
}

QXFileExistenceCache::Listing QXFileExistenceCache::ReadListing(const std::string& folder) {
    Listing listing;
    DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!d) {
        // Nothing can lie below a missing folder or a plain file, so the empty listing is whole.
        // Other errors, such as a refused read, prove nothing about subfolders and leave it false.
        listing.whole = errno == ENOENT || errno == ENOTDIR;
        return listing;
    }
    std::vector<std::string> files, folders;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, and
        // the stat below may have set it in the pass before.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e)
            break;
        bool regular = e->d_type == DT_REG, directory = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st{};
            // stat follows links, so a link counts as what it leads to and a dangling one as
            // neither.
            const bool found = ::stat((folder + "/" + e->d_name).c_str(), &st) == 0;
            regular = found && S_ISREG(st.st_mode);
            directory = found && S_ISDIR(st.st_mode);
        }
        if (regular)
            files.emplace_back(e->d_name);
        else if (directory && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            folders.emplace_back(e->d_name);
    }
    // Taken before closedir, which may change errno.
    listing.whole = errno == 0;
    ::closedir(d);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    // Files "b" and "a" with the folder "img" are packed as "a\0b\0img\0", with starts 0, 2, 4 and
    // files 2. The two groups are sorted apart, so a binary search must stay within one of them.
    listing.files = static_cast<std::uint32_t>(files.size());
    listing.starts.reserve(files.size() + folders.size());
    for (const auto* names : {&files, &folders})
        for (const std::string& name : *names) {
            listing.starts.push_back(static_cast<std::uint32_t>(listing.names.size()));
            listing.names.append(name).push_back('\0');
        }
    listing.names.shrink_to_fit();
    return listing;
}

const QXFileExistenceCache::Listing* QXFileExistenceCache::Listed(std::string_view folder) const {
    const auto it = m_folders.find(folder);
    return it == m_folders.end() ? nullptr : &it->second;
}

bool QXFileExistenceCache::ParentLacks(std::string_view folder) const {
    std::string_view up, name;
    const Listing* parent = SplitParent(folder, up, name) ? Listed(up) : nullptr;
    return parent && parent->Lacks(name);
}

template <class F> bool QXFileExistenceCache::WithListing(std::string_view folderView, F&& f) {
    {
        // Held while f runs, since StartOverWhenFull in another thread would free the listing.
        std::shared_lock<std::shared_mutex> reading(m_lock);
        if (const Listing* done = Listed(folderView))
            return f(*done);
    }
    const std::string folder(folderView);
    // Read with no lock held, so that other threads go on answering.
    Listing read = ReadListing(folder);
    std::unique_lock<std::shared_mutex> listing(m_lock);
    // Another thread may have listed it meanwhile.
    if (const Listing* done = Listed(folder))
        return f(*done);
    // Before the insert, so that the new listing outlives the clearing; the total can pass the
    // bound by what was added last.
    StartOverWhenFull();
    m_bytes += read.Bytes() + folder.capacity() + 64;
    return f(m_folders.emplace(folder, std::move(read)).first->second);
}

void QXFileExistenceCache::StartOverWhenFull() {
    if (m_bytes <= m_maxBytes)
        return;
    m_folders.clear();
    m_firstLooks.clear();
    m_bytes = 0;
    // Without a new value KnownAnswer would follow t_last.names into a freed listing.
    m_generation = NewGeneration();
}

int QXFileExistenceCache::FirstLookAnswer(std::string_view folder, std::string_view name, const std::string& path) {
    {
        std::shared_lock<std::shared_mutex> reading(m_lock);
        const auto it = m_firstLooks.find(folder);
        // One name is kept per folder: after "a.htm" a question about "b.htm" gets -1, and the
        // caller turns to the listings.
        if (it != m_firstLooks.end())
            return it->second.name == name ? int(it->second.regular) : -1;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    const bool regular = S_ISREG(st.st_mode);
    std::unique_lock<std::shared_mutex> lock(m_lock);
    StartOverWhenFull();
    const auto [it, added] = m_firstLooks.try_emplace(std::string(folder), FirstLook{std::string(name), regular});
    if (added)
        m_bytes += it->first.capacity() + it->second.name.capacity() + 64;
    return regular;
}

int QXFileExistenceCache::KnownAnswer(std::string_view folder, std::string_view name) {
    std::shared_lock<std::shared_mutex> reading(m_lock);
    const Listing* names = nullptr;
    if (t_last.generation == m_generation && t_last.folder == folder) {
        names = static_cast<const Listing*>(t_last.names);
    } else if ((names = Listed(folder))) {
        t_last.generation = m_generation;
        t_last.folder.assign(folder);
        t_last.names = names;
    }
    if (names)
        return names->HasFile(name);
    return ParentLacks(folder) ? 0 : -1;
}

bool QXFileExistenceCache::IsRegularFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos || slash + 1 == path.size())
        return false;
    const std::string_view p(path);
    const std::string_view folder = p.substr(0, slash), name = p.substr(slash + 1);
    if (const int known = KnownAnswer(folder, name); known >= 0)
        return known == 1;
    // Most folders of a site of a folder per page are asked about one file.
    if (const int looked = FirstLookAnswer(folder, name, path); looked >= 0)
        return looked == 1;
    // Links to sites never saved name a new folder each under a missing
    // one: the parent's listing answers for them all.
    std::string_view up, below;
    // If the parent could not be read whole, Lacks is false and the folder's own listing decides.
    if (SplitParent(folder, up, below) && WithListing(up, [&](const Listing& parent) { return parent.Lacks(below); }))
        return false;
    return WithListing(folder, [&](const Listing& listing) { return listing.HasFile(name); });
}

bool QXFileExistenceCache::CheckFolderOnce(const std::string& folder,
                                           const std::function<bool(const std::string&)>& check) {
    // check runs under the exclusive lock, so two threads cannot both run it for one folder, and
    // it must not call back into this cache.
    std::unique_lock<std::shared_mutex> lock(m_lock);
    auto it = m_checked.find(folder);
    if (it != m_checked.end())
        return it->second;
    // These answers are not counted in m_bytes, so their number is bounded instead.
    if (m_checked.size() > m_maxBytes / 128)
        m_checked.clear();
    const bool ok = check(folder);
    m_checked.emplace(folder, ok);
    return ok;
}
