// Files rewritten through a temporary file beside them and a rename.
#include "model/ReplaceFile.h"

#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/NoFollowFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t s = path.rfind('/');
    return s == std::string::npos ? std::string(".") : s == 0 ? std::string("/") : path.substr(0, s);
}

// A new file beside path (same folder, so the rename stays atomic).
bool MakeTempBeside(const std::string& path, std::string& tmp, int& fd) {
    tmp = FolderOf(path) + "/qxXXXXXX.tmp";
    fd = ::mkstemps(tmp.data(), 4);
    return fd >= 0;
}

// Gives the temporary file the original's mode and times and renames it
// over the original; on any failure the temporary file goes.
bool FinishReplace(const std::string& tmp, const std::string& path, const struct stat* st, bool ok) {
    if (ok && st) {
        ::chmod(tmp.c_str(), st->st_mode & 07777);
        const struct timespec times[2] = {st->st_atim, st->st_mtim};
        ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    }
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool StatRegular(const std::string& path, struct stat& st, bool& have) {
    have = ::lstat(path.c_str(), &st) == 0;
    return !path.empty() && (!have || S_ISREG(st.st_mode));
}

// No symbolic link on the way to the file below the download folder.
bool ReachedWithoutLinks(const std::string& path) {
    CQXDoc* doc = GetCurrentDoc();
    const int fd = NoFollowFiles::Open(doc ? doc->GetSaveRootOf(path) : std::string(), path, O_RDONLY);
    if (fd < 0) return errno == ENOENT;
    ::close(fd);
    return true;
}

// A replacement under way: the original's state and the temporary file.
struct Replacement {
    struct stat st {};
    bool have = false; // the original exists
    std::string tmp;
    int fd = -1;
    // Checks that path may be replaced and makes the temporary file beside it.
    bool Begin(const std::string& path) {
        return StatRegular(path, st, have) && ReachedWithoutLinks(path) && MakeTempBeside(path, tmp, fd);
    }
};

} // namespace

bool ReplaceFileByPath(const std::string& path, const std::function<bool(const std::string& tmpPath)>& writer) {
    Replacement r;
    if (!r.Begin(path))
        return false;
    ::close(r.fd);
    bool ok = false;
    try {
        ok = writer(r.tmp);
    } catch (...) {
        ok = false;
    }
    return FinishReplace(r.tmp, path, r.have ? &r.st : nullptr, ok);
}

bool ReplaceFileAtomically(const std::string& path, const std::function<bool(std::FILE* out)>& writer) {
    Replacement r;
    if (!r.Begin(path))
        return false;
    // The temporary file stays open: written, given the original's mode and
    // times through its descriptor, then renamed.
    std::FILE* out = ::fdopen(r.fd, "wb");
    if (!out) {
        ::close(r.fd);
        ::unlink(r.tmp.c_str());
        return false;
    }
    std::setvbuf(out, nullptr, _IOFBF, 64 << 10);
    bool ok = false;
    try {
        ok = writer(out);
    } catch (...) {
        ok = false;
    }
    ok = std::fflush(out) == 0 && !std::ferror(out) && ok;
    if (ok && r.have) {
        ::fchmod(r.fd, r.st.st_mode & 07777);
        const struct timespec times[2] = {r.st.st_atim, r.st.st_mtim};
        ::futimens(r.fd, times);
    }
    ok = std::fclose(out) == 0 && ok;
    return FinishReplace(r.tmp, path, nullptr, ok);
}
