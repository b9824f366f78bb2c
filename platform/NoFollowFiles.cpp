#include "platform/NoFollowFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <atomic>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::string WithoutTrailingSlashes(const std::string& s) {
    std::string r = s;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

enum class Place { Below, Outside, Refused };

// The parts of path below root. A path below root that steps out of a
// folder with ".." is refused: the folder on the way could be a link.
Place SplitBelow(const std::string& root, const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    if (root.empty() || root[0] != '/') return Place::Outside;
    const std::string r = WithoutTrailingSlashes(root);
    const size_t start = r == "/" ? 1 : r.size() + 1;
    if (r != "/" && (path.size() <= r.size() || path.compare(0, r.size(), r) != 0 || path[r.size()] != '/'))
        return Place::Outside;
    if (r == "/" && (path.empty() || path[0] != '/')) return Place::Outside;
    size_t i = start;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            errno = EINVAL;
            return Place::Refused;
        }
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        i = j + 1;
    }
    return parts.empty() ? Place::Outside : Place::Below;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool MakeFoldersPlain(const std::string& folder) {
    if (folder.empty()) return false;
    if (::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    const size_t sep = folder.find_last_of('/');
    if (sep == std::string::npos) return false;
    if (sep > 0 && !MakeFoldersPlain(folder.substr(0, sep))) return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

std::atomic<bool> g_openat2Usable{true};

// openat2 resolving parts[0 .. count-1] below dir in one call, refusing any
// link on the way: the descriptor, or -1 with errno (ENOSYS where the kernel
// or a sandbox lacks the call; the caller then walks folder by folder).
int OpenBeneath(int dir, const std::vector<std::string>& parts, size_t count, int flags, mode_t mode) {
    if (!g_openat2Usable.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    std::string rel;
    for (size_t i = 0; i < count; ++i) {
        if (i) rel += '/';
        rel += parts[i];
    }
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    int fd;
    do fd = static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EINVAL)) {
        if (errno != EINVAL) g_openat2Usable.store(false, std::memory_order_relaxed);
        errno = ENOSYS;
    }
    return fd;
}

// Opens the folders parts[0 .. count-1] below root one by one, never
// following a link; creates missing ones when create is set.
bool OpenFolderChain(const std::string& root, const std::vector<std::string>& parts, size_t count,
                     bool create, Fd& out) {
    out.Reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The download folder itself is made as any other folder.
    if (out.get() < 0 && errno == ENOENT && create && MakeFoldersPlain(root))
        out.Reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (out.get() < 0) return false;
    if (count > 0) {
        // Existing folders in one call; anything else (missing folders to
        // make, a file in the way) takes the walk below for its exact errno.
        const int fd = OpenBeneath(out.get(), parts, count, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd >= 0) {
            out.Reset(fd);
            return true;
        }
        if (errno == ELOOP) return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const char* name = parts[i].c_str();
        int next = ::openat(out.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(out.get(), name, 0755) != 0 && errno != EEXIST) return false;
            next = ::openat(out.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // A link where a folder should be.
            if (errno == ENOTDIR) {
                struct stat st {};
                if (::fstatat(out.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                    errno = ELOOP;
            }
            return false;
        }
        out.Reset(next);
    }
    return true;
}


// The folder that holds the last part of path, opened as Open reaches it.
bool OpenHoldingFolder(const std::string& root, const std::string& path, Fd& dir, std::string& name) {
    std::vector<std::string> parts;
    const Place place = SplitBelow(root, path, parts);
    if (place == Place::Refused) return false;
    if (place == Place::Below) {
        name = parts.back();
        return OpenFolderChain(root, parts, parts.size() - 1, false, dir);
    }
    const size_t sep = path.find_last_of('/');
    if (sep == std::string::npos || sep + 1 == path.size()) {
        errno = EINVAL;
        return false;
    }
    name = path.substr(sep + 1);
    dir.Reset(::open(sep == 0 ? "/" : path.substr(0, sep).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get() >= 0;
}

// A new file with a name of its own in dir, or -1.
int CreateTempIn(int dir, std::string& name) {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = "qx";
        for (int i = 0; i < 8; ++i) name += kChars[rng() % (sizeof kChars - 1)];
        name += ".tmp";
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) return std::string();
    return sep == 0 ? std::string("/") : path.substr(0, sep);
}

}  // namespace

void NoFollowFiles::UseOneCallLookup(bool use) { g_openat2Usable.store(use); }

bool NoFollowFiles::IsBelow(const std::string& root, const std::string& path) {
    std::vector<std::string> parts;
    return SplitBelow(root, path, parts) == Place::Below;
}

int NoFollowFiles::Open(const std::string& root, const std::string& path, int flags, mode_t mode) {
    std::vector<std::string> parts;
    const Place place = SplitBelow(root, path, parts);
    if (place == Place::Refused) return -1;
    if (place == Place::Outside) return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return -1;
    const int fd = OpenBeneath(dir.get(), parts, parts.size(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != ENOSYS) return fd;
    if (!OpenFolderChain(root, parts, parts.size() - 1, false, dir)) return -1;
    return ::openat(dir.get(), parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool NoFollowFiles::MakeFolders(const std::string& root, const std::string& folder) {
    std::vector<std::string> parts;
    if (WithoutTrailingSlashes(folder) == WithoutTrailingSlashes(root)) return true;
    const Place place = SplitBelow(root, folder, parts);
    if (place == Place::Refused) return false;
    if (place == Place::Outside) return MakeFoldersPlain(WithoutTrailingSlashes(folder));
    Fd dir;
    return OpenFolderChain(root, parts, parts.size(), true, dir);
}

bool NoFollowFiles::MakeFileFolders(const std::string& root, const std::string& filePath) {
    const std::string folder = FolderOf(filePath);
    if (folder.empty() || folder == "/") return true;
    return MakeFolders(root, folder);
}

bool NoFollowFiles::RemoveFile(const std::string& root, const std::string& path) {
    std::vector<std::string> parts;
    const Place place = SplitBelow(root, path, parts);
    if (place == Place::Refused) return false;
    if (place == Place::Outside) return ::unlink(path.c_str()) == 0;
    Fd dir;
    if (!OpenFolderChain(root, parts, parts.size() - 1, false, dir)) return false;
    return ::unlinkat(dir.get(), parts.back().c_str(), 0) == 0;
}

bool NoFollowFiles::RemoveFolder(const std::string& root, const std::string& folder) {
    std::vector<std::string> parts;
    if (SplitBelow(root, folder, parts) != Place::Below) return false;
    Fd dir;
    if (!OpenFolderChain(root, parts, parts.size() - 1, false, dir)) return false;
    return ::unlinkat(dir.get(), parts.back().c_str(), AT_REMOVEDIR) == 0;
}

bool NoFollowFiles::WriteWhole(const std::string& root, const std::string& path, std::string_view bytes,
                               const mode_t* keepMode, std::int64_t mtime) {
    Fd dir;
    std::string name, tmp;
    if (!OpenHoldingFolder(root, path, dir, name)) return false;
    Fd file(CreateTempIn(dir.get(), tmp));
    if (file.get() < 0) return false;
    bool ok = WriteAll(file.get(), bytes);
    if (ok && keepMode) ok = ::fchmod(file.get(), *keepMode & 07777) == 0;
    if (ok && mtime >= 0) {
        struct timespec ts[2];
        ts[0].tv_sec = static_cast<time_t>(mtime);
        ts[0].tv_nsec = 0;
        ts[1] = ts[0];
        ok = ::futimens(file.get(), ts) == 0;
    }
    if (ok) {
        // The close's own failure counts (delayed write errors).
        ok = ::close(file.Release()) == 0;
    }
    if (ok) ok = ::renameat(dir.get(), tmp.c_str(), dir.get(), name.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        file.Reset(-1);
        ::unlinkat(dir.get(), tmp.c_str(), 0);
        errno = saved;
    }
    return ok;
}

bool NoFollowFiles::Rename(const std::string& root, const std::string& from, const std::string& to) {
    std::vector<std::string> a, b;
    const Place pa = SplitBelow(root, from, a), pb = SplitBelow(root, to, b);
    if (pa == Place::Refused || pb == Place::Refused) return false;
    if (pa == Place::Outside || pb == Place::Outside) return ::rename(from.c_str(), to.c_str()) == 0;
    Fd da, db;
    if (!OpenFolderChain(root, a, a.size() - 1, false, da) || !OpenFolderChain(root, b, b.size() - 1, false, db))
        return false;
    return ::renameat(da.get(), a.back().c_str(), db.get(), b.back().c_str()) == 0;
}
