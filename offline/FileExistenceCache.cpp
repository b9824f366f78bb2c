#include "offline/FileExistenceCache.h"

#include <dirent.h>
#include <sys/stat.h>

const QXFileExistenceCache::Names& QXFileExistenceCache::Listing(std::string_view folderView) {
    if (m_lastNames && folderView == m_lastFolder)
        return *m_lastNames;
    m_lastFolder.assign(folderView);
    auto it = m_folders.find(folderView);
    if (it != m_folders.end()) {
        m_lastNames = &it->second;
        return it->second;
    }
    if (m_names > m_maxNames) {
        m_folders.clear();
        m_names = 0;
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
    m_lastNames = &m_folders.emplace(folder, std::move(names)).first->second;
    return *m_lastNames;
}

bool QXFileExistenceCache::IsRegularFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos || slash + 1 == path.size())
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    const std::string_view p(path);
    const Names& names = Listing(p.substr(0, slash));
    return names.find(p.substr(slash + 1)) != names.end();
}

bool QXFileExistenceCache::CheckFolderOnce(const std::string& folder,
                                           const std::function<bool(const std::string&)>& check) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_checked.find(folder);
    if (it != m_checked.end())
        return it->second;
    if (m_checked.size() > m_maxNames)
        m_checked.clear();
    const bool ok = check(folder);
    m_checked.emplace(folder, ok);
    return ok;
}
