#pragma once
// A client's hold on the local file it is writing. While one client holds a
// path no other client of this process can claim it; an existing file can
// also be locked (flock), which keeps out writers that lock only the file.
#include <string>
#include <sys/types.h>

class LocalFileClaim {
public:
    LocalFileClaim() = default;
    ~LocalFileClaim() { Release(); }
    LocalFileClaim(LocalFileClaim&& other) noexcept { *this = std::move(other); }
    LocalFileClaim& operator=(LocalFileClaim&& other) noexcept;
    LocalFileClaim(const LocalFileClaim&) = delete;
    LocalFileClaim& operator=(const LocalFileClaim&) = delete;

    // Claims path (releasing any earlier claim). With lockExisting, a file
    // already at path must be writable and is locked until the release.
    // 0, or the client code of the failure (a path held elsewhere is a
    // sharing violation).
    int Take(const std::string& root, const std::string& path, bool lockExisting);
    void Release();
    // Ends the lock of the existing file; the path stays claimed.
    void UnlockFile();
    bool IsHeld() const { return !m_path.empty(); }
    // Mode bits of the file that was at the path when it was locked.
    const mode_t* ExistingMode() const { return m_fd >= 0 ? &m_mode : nullptr; }

private:
    std::string m_path;
    int m_fd = -1;
    mode_t m_mode = 0;
};
