#include "platform/NoFollowFiles.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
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

// Closes fd, keeping errno.
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// True when the folder open as fd has been deleted. Keeps errno.
bool IsDeletedFolder(int fd) {
    const int saved = errno;
    struct stat st {};
    const bool gone = ::fstat(fd, &st) == 0 && st.st_nlink == 0;
    errno = saved;
    return gone;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0 && owned_) CloseKeepingErrno(fd_);
        fd_ = fd;
        owned_ = true;
    }
    // Holds a descriptor someone else closes.
    void Borrow(int fd) {
        Reset(fd);
        owned_ = false;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool Owned() const { return fd_ >= 0 && owned_; }

private:
    int fd_;
    bool owned_ = true;
};

// The root folder stays open per thread: a download opens files below the
// same root many times a second. The name is looked up again after
// kRecheck, so a folder moved away or replaced under that name is left
// within that time; a lookup that finds nothing in a deleted folder is
// retried at once.
class RootCache {
public:
    static constexpr auto kRecheck = std::chrono::milliseconds(50);

    ~RootCache() { Drop(); }

    // A descriptor of root that stays open until the thread ends or the
    // entry is dropped, or -1 with errno; held tells whether it came from
    // the cache.
    int Get(const std::string& root, bool& held) {
        const auto now = std::chrono::steady_clock::now();
        held = m_fd >= 0 && m_root == root;
        if (held && now - m_checked < kRecheck) return m_fd;
        if (held) {
            struct stat st {};
            if (::stat(root.c_str(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino) {
                m_checked = now;
                return m_fd;
            }
        }
        held = false;
        Drop();
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        m_fd = fd;
        m_root = root;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        m_checked = now;
        return m_fd;
    }

    // True when a failure with ENOENT came from the held folder having been
    // deleted; the entry is then dropped. Keeps errno.
    bool DroppedIfDeleted() {
        const bool gone = errno == ENOENT && m_fd >= 0 && IsDeletedFolder(m_fd);
        if (gone) Drop();
        return gone;
    }

    void Drop() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        m_root.clear();
    }

    static RootCache& ForThread() {
        thread_local RootCache cache;
        return cache;
    }

private:
    int m_fd = -1;
    std::string m_root;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    std::chrono::steady_clock::time_point m_checked;
};

// Runs op(root descriptor) with the cached root, once more with a fresh
// one when the held folder turned out deleted. op returns a negative
// number on failure, with errno set.
template <class Op>
int WithRoot(const std::string& root, Op op) {
    RootCache& cache = RootCache::ForThread();
    bool held = false;
    int fd = cache.Get(root, held);
    if (fd < 0) return -1;
    int r = op(fd);
    if (r < 0 && held && cache.DroppedIfDeleted()) {
        fd = cache.Get(root, held);
        if (fd < 0) return -1;
        r = op(fd);
    }
    return r;
}

// The folder below a root a thread made or found last: asked for again
// within kRecheck it is taken as there. A write below root that then
// finds it missing makes it again (see Forget).
class MadeFolderCache {
public:
    static constexpr auto kRecheck = std::chrono::milliseconds(50);

    bool Knows(const std::string& root, const std::string& folder) const {
        return !m_folder.empty() && m_folder == folder && m_root == root &&
               std::chrono::steady_clock::now() - m_noted < kRecheck;
    }
    void Note(const std::string& root, const std::string& folder) {
        m_root = root;
        m_folder = folder;
        m_noted = std::chrono::steady_clock::now();
    }
    // True when folder was the one taken as there; it is no longer.
    bool Forget(const std::string& root, const std::string& folder) {
        const bool was = !m_folder.empty() && m_folder == folder && m_root == root;
        if (was) m_folder.clear();
        return was;
    }

    static MadeFolderCache& ForThread() {
        thread_local MadeFolderCache cache;
        return cache;
    }

private:
    std::string m_root, m_folder;
    std::chrono::steady_clock::time_point m_noted;
};

// Folders below a root a thread made or wrote into last, kept open: a file
// for one of them within kRecheck is written through its descriptor
// without looking the folder up again. One deleted meanwhile fails the
// write with ENOENT and is looked up again; one moved away is left within
// kRecheck, as the root is.
class HeldFolders {
public:
    static constexpr auto kRecheck = std::chrono::milliseconds(50);

    ~HeldFolders() {
        for (Entry& e : m_entries) Close(e);
    }

    // A descriptor of root/folder, or -1.
    int Find(const std::string& root, const std::string& folder) {
        const auto now = std::chrono::steady_clock::now();
        for (Entry& e : m_entries)
            if (e.fd >= 0 && e.folder == folder && e.root == root) {
                if (now - e.noted < kRecheck) {
                    e.used = ++m_uses;
                    return e.fd;
                }
                Close(e);
            }
        return -1;
    }
    // Keeps fd (now owned here) for root/folder in place of the one held
    // for it, else of the one used longest ago.
    void Keep(const std::string& root, const std::string& folder, int fd) {
        Entry* slot = nullptr;
        for (Entry& e : m_entries)
            if (e.fd >= 0 && e.folder == folder && e.root == root) slot = &e;
        if (!slot) {
            slot = &m_entries[0];
            for (Entry& e : m_entries)
                if (e.fd < 0 || (slot->fd >= 0 && e.used < slot->used)) slot = &e;
        }
        Entry& e = *slot;
        Close(e);
        e.root = root;
        e.folder = folder;
        e.fd = fd;
        e.noted = std::chrono::steady_clock::now();
        e.used = ++m_uses;
    }
    void Drop(int fd) {
        for (Entry& e : m_entries)
            if (e.fd == fd) Close(e);
    }
    // True when the held folder fd has been deleted; it is then dropped.
    // Keeps errno.
    bool DroppedIfDeleted(int fd) {
        const bool gone = IsDeletedFolder(fd);
        if (gone) Drop(fd);
        return gone;
    }

    static HeldFolders& ForThread() {
        thread_local HeldFolders held;
        return held;
    }

private:
    struct Entry {
        std::string root, folder;
        int fd = -1;
        std::chrono::steady_clock::time_point noted;
        std::uint64_t used = 0;
    };
    static void Close(Entry& e) {
        if (e.fd >= 0) CloseKeepingErrno(e.fd);
        e.fd = -1;
    }

    std::array<Entry, 4> m_entries;
    std::uint64_t m_uses = 0;
};

std::string JoinParts(const std::vector<std::string>& parts, size_t count) {
    std::string r;
    for (size_t i = 0; i < count; ++i) {
        if (i) r += '/';
        r += parts[i];
    }
    return r;
}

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
    const std::string rel = JoinParts(parts, count);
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

// The folder name in dir, made when missing (seenMissing: it was a moment
// ago, or is likely to be), never through a link: its descriptor, or -1
// with errno. made tells whether this call made it.
int OpenOrMakeFolderIn(int dir, const std::string& name, bool seenMissing, bool* made = nullptr) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (made) *made = false;
    int fd = -1;
    if (!seenMissing) {
        fd = ::openat(dir, name.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    const bool madeHere = ::mkdirat(dir, name.c_str(), 0755) == 0;
    if (madeHere || errno == EEXIST) fd = ::openat(dir, name.c_str(), kFlags);
    if (made) *made = madeHere && fd >= 0;
    return fd;
}

// Opens the folders parts[0 .. count-1] below the root descriptor, never
// following a link; creates missing ones when create is set. out borrows
// the root descriptor when count is 0.
bool OpenFolderChainFrom(int rootFd, const std::vector<std::string>& parts, size_t count, bool create, Fd& out) {
    out.Borrow(rootFd);
    if (count > 0) {
        // Existing folders in one call; anything else (missing folders to
        // make, a file in the way) takes the walk below for its exact errno.
        const int fd = OpenBeneath(rootFd, parts, count, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd >= 0) {
            out.Reset(fd);
            return true;
        }
        if (errno == ELOOP) return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const char* name = parts[i].c_str();
        const int next = create ? OpenOrMakeFolderIn(out.get(), parts[i], false)
                                : ::openat(out.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

bool OpenFolderChain(const std::string& root, const std::vector<std::string>& parts, size_t count,
                     bool create, Fd& out) {
    const auto chain = [&](int rootFd) { return OpenFolderChainFrom(rootFd, parts, count, create, out) ? 0 : -1; };
    if (WithRoot(root, chain) == 0) return true;
    if (!create || errno != ENOENT) return false;
    // The download folder itself is made as any other folder; another
    // thread may have made it a moment ago.
    if (::access(root.c_str(), F_OK) != 0 && !MakeFoldersPlain(root)) return false;
    return WithRoot(root, chain) == 0;
}

// The folder parts names (two parts or more), made when missing, reached
// from its parent when the thread holds that; the parent of a folder made
// here stays held, as sites of a folder per page make many folders in one
// parent one after another. -1 leaves the exact error to the walk from the
// root.
int OpenOrMakeInParent(const std::string& root, const std::vector<std::string>& parts) {
    // A thread whose last folder was new makes the next before looking for
    // it: a first copy of a site of a folder per page makes one a page.
    thread_local bool lastWasNew = false;
    HeldFolders& held = HeldFolders::ForThread();
    const std::string parentKey = JoinParts(parts, parts.size() - 1);
    if (const int parent = held.Find(root, parentKey); parent >= 0) {
        const int fd = OpenOrMakeFolderIn(parent, parts.back(), lastWasNew, &lastWasNew);
        if (fd < 0) held.Drop(parent);
        return fd;
    }
    return WithRoot(root, [&](int rootFd) {
        bool missing = lastWasNew;
        if (!missing) {
            const int fd = OpenBeneath(rootFd, parts, parts.size(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
            if (fd >= 0 || (errno != ENOENT && errno != ENOSYS)) return fd;
            missing = errno == ENOENT;
        }
        Fd parent;
        if (!OpenFolderChainFrom(rootFd, parts, parts.size() - 1, true, parent) || !parent.Owned()) return -1;
        const int fd = OpenOrMakeFolderIn(parent.get(), parts.back(), missing, &lastWasNew);
        if (fd >= 0) held.Keep(root, parentKey, parent.Release());
        return fd;
    });
}

// Runs op(folder descriptor, last part) on the folder that holds the last
// part of parts below root, reached as Open reaches it; op returns a
// negative number on failure, with errno set. With keepAs, a folder op
// succeeded in stays held for the thread under that name (HeldFolders).
template <class Op>
int InHoldingFolder(const std::string& root, const std::vector<std::string>& parts, Op op,
                    const std::string* keepAs = nullptr) {
    return WithRoot(root, [&](int rootFd) {
        Fd dir;
        if (!OpenFolderChainFrom(rootFd, parts, parts.size() - 1, false, dir)) return -1;
        const int r = op(dir.get(), parts.back());
        if (r == 0 && keepAs && dir.Owned()) HeldFolders::ForThread().Keep(root, *keepAs, dir.Release());
        return r;
    });
}

// Writes parts.back() with op in its folder below root, through the folder
// the thread holds when it holds it.
template <class Op>
int WriteInHoldingFolder(const std::string& root, const std::vector<std::string>& parts, Op op) {
    const std::string folder = JoinParts(parts, parts.size() - 1);
    HeldFolders& held = HeldFolders::ForThread();
    if (const int dir = held.Find(root, folder); dir >= 0) {
        if (op(dir, parts.back()) == 0) return 0;
        if (errno != ENOENT) return -1;
        held.Drop(dir);
    }
    return InHoldingFolder(root, parts, op, &folder);
}

// After a write below root failed for want of the folder holding
// parts.back(): makes it again when MakeFolders skipped it on the word of
// the cache. Keeps errno when it does not.
bool RemadeVouchedFolder(const std::string& root, const std::vector<std::string>& parts) {
    if (errno != ENOENT || !MadeFolderCache::ForThread().Forget(root, JoinParts(parts, parts.size() - 1)))
        return false;
    Fd dir;
    const bool made = OpenFolderChain(root, parts, parts.size() - 1, true, dir);
    if (!made) errno = ENOENT;
    return made;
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

// The bytes, then the mode and time asked for.
bool FillFile(int fd, std::string_view bytes, const mode_t* keepMode, std::int64_t mtime) {
    if (!WriteAll(fd, bytes)) return false;
    if (keepMode && ::fchmod(fd, *keepMode & 07777) != 0) return false;
    if (mtime < 0) return true;
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(mtime);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    return ::futimens(fd, ts) == 0;
}

std::atomic<bool> g_linkUnnamed{true};
std::atomic<bool> g_linkByDescriptor{true};

// Links an unnamed file in as name. By its descriptor alone (AT_EMPTY_PATH)
// where the kernel lets the file's opener do it (Linux 6.10 on; before,
// only with a privilege, else ENOENT); else by its /proc name, a lookup
// more. False with errno set.
bool LinkUnnamed(int file, int dir, const std::string& name) {
    if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(file, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT) return false;
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    if (::linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    // Where the /proc name links what the descriptor could not, it is the only way.
    g_linkByDescriptor.store(false, std::memory_order_relaxed);
    return true;
}

// Writes a new name in dir as an unnamed file (O_TMPFILE) linked in once
// whole: one directory change instead of a create and a rename. 1 when
// written, 0 when this way is unavailable or the name exists (nothing
// changed), -1 on a failure with errno set.
int WriteNewByLink(int dir, const std::string& name, std::string_view bytes, const mode_t* keepMode,
                   std::int64_t mtime) {
    if (!g_linkUnnamed.load(std::memory_order_relaxed)) return 0;
    // Any refusal (a file system without unnamed files among them) takes
    // the named way, which reports the error that counts.
    Fd file(::openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644));
    if (file.get() < 0) return 0;
    if (!FillFile(file.get(), bytes, keepMode, mtime)) return -1;
    if (!LinkUnnamed(file.get(), dir, name)) {
        if (errno == ENOENT && ::access("/proc/self/fd", X_OK) != 0)
            g_linkUnnamed.store(false, std::memory_order_relaxed);
        return 0;
    }
    return ::close(file.Release()) == 0 ? 1 : -1;
}

// Writes name in dir through a temporary file renamed onto it; the
// temporary file never stays.
bool WriteByRename(int dir, const std::string& name, std::string_view bytes, const mode_t* keepMode,
                   std::int64_t mtime) {
    std::string tmp;
    Fd file(CreateTempIn(dir, tmp));
    if (file.get() < 0) return false;
    bool ok = FillFile(file.get(), bytes, keepMode, mtime);
    // The close's own failure counts (delayed write errors).
    if (ok) ok = ::close(file.Release()) == 0;
    if (ok) ok = ::renameat(dir, tmp.c_str(), dir, name.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        file.Reset(-1);
        ::unlinkat(dir, tmp.c_str(), 0);
        errno = saved;
    }
    return ok;
}

// Writes name in dir whole: a file known to exist (keepMode) is replaced
// by a rename, a new one linked in; never a part under the name.
bool WriteWholeIn(int dir, const std::string& name, std::string_view bytes, const mode_t* keepMode,
                  std::int64_t mtime) {
    if (!keepMode) {
        const int linked = WriteNewByLink(dir, name, bytes, keepMode, mtime);
        if (linked != 0) return linked > 0;
    }
    return WriteByRename(dir, name, bytes, keepMode, mtime);
}

std::string FolderOf(const std::string& path) {
    const size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) return std::string();
    return sep == 0 ? std::string("/") : path.substr(0, sep);
}

}  // namespace

void NoFollowFiles::UseOneCallLookup(bool use) { g_openat2Usable.store(use); }

void NoFollowFiles::UseUnnamedFiles(bool use) { g_linkUnnamed.store(use); }

void NoFollowFiles::UseDescriptorLinks(bool use) { g_linkByDescriptor.store(use); }

bool NoFollowFiles::IsBelow(const std::string& root, const std::string& path) {
    std::vector<std::string> parts;
    return SplitBelow(root, path, parts) == Place::Below;
}

int NoFollowFiles::Open(const std::string& root, const std::string& path, int flags, mode_t mode) {
    std::vector<std::string> parts;
    const Place place = SplitBelow(root, path, parts);
    if (place == Place::Refused) return -1;
    if (place == Place::Outside) return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    flags |= O_NOFOLLOW | O_CLOEXEC;
    // A file read in a folder the thread holds (a file of the same folder
    // written a moment ago) is opened from there, unless the folder was
    // deleted meanwhile.
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT) && parts.size() > 1) {
        HeldFolders& held = HeldFolders::ForThread();
        if (const int dir = held.Find(root, JoinParts(parts, parts.size() - 1)); dir >= 0) {
            const int fd = ::openat(dir, parts.back().c_str(), flags, mode);
            if (fd >= 0 || errno != ENOENT || !held.DroppedIfDeleted(dir)) return fd;
        }
    }
    const auto open = [&](int rootFd) {
        const int fd = OpenBeneath(rootFd, parts, parts.size(), flags, mode);
        if (fd >= 0 || errno != ENOSYS) return fd;
        Fd dir;
        if (!OpenFolderChainFrom(rootFd, parts, parts.size() - 1, false, dir)) return -1;
        return ::openat(dir.get(), parts.back().c_str(), flags, mode);
    };
    const int fd = WithRoot(root, open);
    if (fd >= 0 || !(flags & O_CREAT) || !RemadeVouchedFolder(root, parts)) return fd;
    return WithRoot(root, open);
}

bool NoFollowFiles::MakeFolders(const std::string& root, const std::string& folder) {
    std::vector<std::string> parts;
    if (WithoutTrailingSlashes(folder) == WithoutTrailingSlashes(root)) return true;
    const Place place = SplitBelow(root, folder, parts);
    if (place == Place::Refused) return false;
    if (place == Place::Outside) return MakeFoldersPlain(WithoutTrailingSlashes(folder));
    // Files of one folder come one after another: it was made a moment ago.
    MadeFolderCache& made = MadeFolderCache::ForThread();
    HeldFolders& held = HeldFolders::ForThread();
    std::string key = JoinParts(parts, parts.size());
    if (made.Knows(root, key)) return true;
    if (held.Find(root, key) >= 0) {
        made.Note(root, key);
        return true;
    }
    if (parts.size() > 1) {
        if (const int fd = OpenOrMakeInParent(root, parts); fd >= 0) {
            made.Note(root, key);
            held.Keep(root, key, fd);
            return true;
        }
    }
    Fd dir;
    if (!OpenFolderChain(root, parts, parts.size(), true, dir)) return false;
    made.Note(root, key);
    if (dir.Owned()) held.Keep(root, key, dir.Release());
    return true;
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
    return InHoldingFolder(root, parts, [](int dir, const std::string& name) {
        return ::unlinkat(dir, name.c_str(), 0);
    }) == 0;
}

bool NoFollowFiles::RemoveFolder(const std::string& root, const std::string& folder) {
    std::vector<std::string> parts;
    if (SplitBelow(root, folder, parts) != Place::Below) return false;
    return InHoldingFolder(root, parts, [](int dir, const std::string& name) {
        return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    }) == 0;
}

bool NoFollowFiles::WriteWhole(const std::string& root, const std::string& path, std::string_view bytes,
                               const mode_t* keepMode, std::int64_t mtime) {
    const auto write = [&](int dir, const std::string& name) {
        return WriteWholeIn(dir, name, bytes, keepMode, mtime) ? 0 : -1;
    };
    std::vector<std::string> parts;
    const Place place = SplitBelow(root, path, parts);
    if (place == Place::Refused) return false;
    if (place == Place::Below) {
        if (WriteInHoldingFolder(root, parts, write) == 0) return true;
        return RemadeVouchedFolder(root, parts) && WriteInHoldingFolder(root, parts, write) == 0;
    }
    const size_t sep = path.find_last_of('/');
    if (sep == std::string::npos || sep + 1 == path.size()) {
        errno = EINVAL;
        return false;
    }
    const Fd dir(::open(sep == 0 ? "/" : path.substr(0, sep).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get() >= 0 && write(dir.get(), path.substr(sep + 1)) == 0;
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
