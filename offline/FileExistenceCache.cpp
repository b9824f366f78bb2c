#include "offline/FileExistenceCache.h"

#include <atomic>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The folder a thread asked about last, and the listing that answered it.
struct LastFolder {
    std::uint64_t generation = 0;
    std::string folder;
    const void* names = nullptr;
};

thread_local LastFolder t_last;

} // namespace

std::uint64_t QXFileExistenceCache::NewGeneration() {
    static std::atomic<std::uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

const QXFileExistenceCache::Names& QXFileExistenceCache::Listing(std::string_view folderView) {
    // Another thread may have listed it while this one waited for the lock.
    auto it = m_folders.find(folderView);
    if (it != m_folders.end())
        return it->second;
    if (m_names > m_maxNames) {
        m_folders.clear();
        m_names = 0;
        m_generation = NewGeneration();
    }
    const std::string folder(folderView);
    Names names;
    if (DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            bool regular = e->d_type == DT_REG;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st{};
                regular = ::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
            }
            if (regular)
                names.emplace(e->d_name);
        }
        ::closedir(d);
    }
    m_names += names.size() + 1;
    return m_folders.emplace(folder, std::move(names)).first->second;
}

bool QXFileExistenceCache::IsRegularFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos || slash + 1 == path.size())
        return false;
    const std::string_view p(path);
    const std::string_view folder = p.substr(0, slash), name = p.substr(slash + 1);
    {
        std::shared_lock<std::shared_mutex> reading(m_lock);
        const Names* names = nullptr;
        if (t_last.generation == m_generation && t_last.folder == folder) {
            names = static_cast<const Names*>(t_last.names);
        } else if (const auto it = m_folders.find(folder); it != m_folders.end()) {
            names = &it->second;
            t_last.generation = m_generation;
            t_last.folder.assign(folder);
            t_last.names = names;
        }
        if (names)
            return names->find(name) != names->end();
    }
    std::unique_lock<std::shared_mutex> listing(m_lock);
    const Names& names = Listing(folder);
    return names.find(name) != names.end();
}

bool QXFileExistenceCache::CheckFolderOnce(const std::string& folder,
                                           const std::function<bool(const std::string&)>& check) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    auto it = m_checked.find(folder);
    if (it != m_checked.end())
        return it->second;
    if (m_checked.size() > m_maxNames)
        m_checked.clear();
    const bool ok = check(folder);
    m_checked.emplace(folder, ok);
    return ok;
}
