/*
 * Keeps a process-wide set of claimed paths under one mutex and, beside it, an optional flock on
 * the file already at the path. Take enters the path in the set first and locks the file second.
 * Release closes the descriptor, which ends the lock, before it gives the path back.
 */
#include "engine/LocalFileClaim.h"
#include "engine/CQXInet.h"
#include "engine/CQXInetTransfer.h"

#include "platform/NoFollowFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

std::mutex g_claimsLock;
std::unordered_set<std::string> g_claims;

} // namespace

LocalFileClaim& LocalFileClaim::operator=(LocalFileClaim&& other) noexcept {
    if (this != &other) {
        Release();
        // Release has emptied m_path, so after the swap other holds no path and its destructor
        // erases nothing from g_claims.
        m_path.swap(other.m_path);
        m_fd = other.m_fd;
        m_mode = other.m_mode;
        other.m_fd = -1;
    }
    return *this;
}

int LocalFileClaim::Take(const std::string& root, const std::string& path, bool lockExisting) {
    Release();
    if (path.empty()) return QX_INET_NO_FILE_NAME;
    {
        std::lock_guard<std::mutex> g(g_claimsLock);
        // m_path is still empty on this failure, so a later Release cannot erase the other
        // holder's entry.
        if (!g_claims.insert(path).second) return QX_INET_SHARING_VIOLATION;
    }
    m_path = path;
    if (!lockExisting) return 0;
    // Never waits on a pipe someone put there.
    const int fd = NoFollowFiles::Open(root, path, O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        // With no file there yet the claim stands without a lock, and ExistingMode gives null.
        if (errno == ENOENT) return 0;
        const int code = LocalFileErrorFromErrno(errno);
        Release();
        return code;
    }
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
        ::close(fd);
        Release();
        return QX_INET_SHARING_VIOLATION;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Release();
        return QX_INET_ACCESS_DENIED;
    }
    m_fd = fd;
    m_mode = st.st_mode & 07777;
    return 0;
}

void LocalFileClaim::UnlockFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void LocalFileClaim::Release() {
    UnlockFile();
    if (m_path.empty()) return;
    std::lock_guard<std::mutex> g(g_claimsLock);
    g_claims.erase(m_path);
    m_path.clear();
}
