#pragma once
// Removable drives (memory cards, USB sticks) as the desktop mounts them:
// mount points below /media/ or /run/media/ in the system's mount table.
#include <string>
#include <string_view>
#include <vector>

// The mount points of removable drives in a mount table's text (the format
// of /proc/mounts: device, mount point with octal escapes, type, ...), in
// the table's order.
std::vector<std::string> ParseRemovableMounts(std::string_view mountTable);
// The last removable drive mounted (from /proc/mounts); empty for none.
std::string FindRemovableDrive();
std::string FindRemovableDriveIn(std::string_view mountTable);
// The documents folder a handheld reads on a card: "<drive>/My Documents";
// "My Documents/Downloads" below the home folder without a drive.
std::string GetCardDocumentsFolder(const std::string& drive);
// Free bytes on the file system of path (or of its nearest existing
// parent); -1 when unknown.
long long FreeBytesAt(const std::string& path);
