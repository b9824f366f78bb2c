#pragma once
// Files and folders below a root folder, reached without following a
// symbolic link anywhere below the root: each folder on the way is opened
// relative to the one before with O_NOFOLLOW, the file itself too. The root
// may be a link. A path below the root with a ".." part is refused; one
// that is not below the root is used as it stands, only its last part is
// never followed. Failures set errno (ELOOP where a link was met).
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

class NoFollowFiles {
public:
    // An open descriptor of root/.../name with flags | O_NOFOLLOW, or -1.
    static int Open(const std::string& root, const std::string& path, int flags, mode_t mode = 0644);
    // Creates the missing folders of folder below root (0755).
    static bool MakeFolders(const std::string& root, const std::string& folder);
    // The folders of a file's path.
    static bool MakeFileFolders(const std::string& root, const std::string& filePath);
    // Removes a file (a link itself, never its target).
    static bool RemoveFile(const std::string& root, const std::string& path);
    // Removes an empty folder.
    static bool RemoveFolder(const std::string& root, const std::string& folder);
    // Renames within root; the target's folders are reached like Open's.
    static bool Rename(const std::string& root, const std::string& from, const std::string& to);
    // Writes a whole file in one go: the bytes go to a new unnamed file in
    // path's folder linked in as path once whole, or, where path exists
    // (always when keepMode is given) or the file system has no unnamed
    // files, to a temporary file renamed onto path. keepMode (when given)
    // is set on it, else 0644 under the umask; mtime when >= 0 (seconds).
    // False with errno set; the temporary file never stays.
    static bool WriteWhole(const std::string& root, const std::string& path, std::string_view bytes,
                           const mode_t* keepMode, std::int64_t mtime);
    // Paths below the root resolve in one openat2 call where the kernel has
    // it (else folder by folder); false forces the walk (tests).
    static void UseOneCallLookup(bool use);
    // False makes WriteWhole always take the temporary-file way (tests).
    static void UseUnnamedFiles(bool use);
    // False links unnamed files by their /proc name even where the kernel
    // links by descriptor (tests; a failed descriptor link turns it off).
    static void UseDescriptorLinks(bool use);
    // True when path lies lexically below root (both absolute).
    static bool IsBelow(const std::string& root, const std::string& path);
};
