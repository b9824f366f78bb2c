/*
 * Text of the mount table is split into lines and fields, the mount points are decoded and
 * filtered, and the last one left is taken as the drive. FindRemovableDrive supplies the table
 * from the system, while the parsing functions take it as an argument and touch no files. The
 * folder and free-space helpers work on a path the caller passes in and share no state with the
 * search.
 */
#include "platform/RemovableDrives.h"

#include <cstdlib>
#include <sys/statvfs.h>

namespace {

// "\040" and the like, as the kernel writes blanks and tabs in mount points.
std::string DecodeOctal(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so the value fits one byte: "\040" gives 0*64 + 4*8 + 0 = 32,
        // a blank. A backslash without three such digits is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool IsRemovableMountPoint(const std::string& point) {
    // The size test demands a name after the root, so "/media/" alone does not count.
    for (std::string_view root : {"/media/", "/run/media/"})
        if (point.size() > root.size() && point.compare(0, root.size(), root) == 0) return true;
    return false;
}

}  // namespace

std::vector<std::string> ParseRemovableMounts(std::string_view table) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        // A last line without a newline still counts; at then passes the end and the loop stops.
        if (end == std::string_view::npos) end = table.size();
        const std::string_view line = table.substr(at, end - at);
        at = end + 1;
        const size_t a = line.find(' ');
        if (a == std::string_view::npos) continue;
        const size_t b = line.find(' ', a + 1);
        if (b == std::string_view::npos) continue;
        const std::string device(line.substr(0, a));
        // Decoding has to follow the split, since a decoded blank would look like a field
        // separator.
        const std::string point = DecodeOctal(line.substr(a + 1, b - a - 1));
        // Only real devices: no tmpfs, fuse helpers or network shares.
        if (device.compare(0, 5, "/dev/") != 0 || !IsRemovableMountPoint(point)) continue;
        out.push_back(point);
    }
    return out;
}

std::string FindRemovableDriveIn(std::string_view mountTable) {
    const std::vector<std::string> drives = ParseRemovableMounts(mountTable);
    return drives.empty() ? std::string() : drives.back();
}

std::string FindRemovableDrive() {
    std::string table;
    if (std::FILE* f = std::fopen("/proc/mounts", "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) table.append(buf, n);
        std::fclose(f);
    }
    return FindRemovableDriveIn(table);
}

std::string GetCardDocumentsFolder(const std::string& drive) {
    if (!drive.empty()) return drive + (drive.back() == '/' ? "" : "/") + "My Documents";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/My Documents/Downloads";
}

long long FreeBytesAt(const std::string& pathIn) {
    std::string path = pathIn;
    while (!path.empty()) {
        struct statvfs st {};
        if (::statvfs(path.c_str(), &st) == 0)
            return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
        const size_t slash = path.find_last_of('/');
        // "/" would be cut to "/" again, so the walk ends there; a relative name without a slash
        // has no parent to try.
        if (slash == std::string::npos || path == "/") break;
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return -1;
}
