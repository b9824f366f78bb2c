#pragma once
// The phone and tablet app's side of an export: its status page and one
// upload request. CQXDoc::UploadProjectToDevice sends a project with them.
#include <string>

class CQXDoc;

// Reads "<address>/status.html"; false when it could not be read. uploads
// and zips tell whether the app takes project uploads and ZIP batches.
bool QueryDeviceUploadStatus(CQXDoc* doc, const std::string& address, bool& uploads, bool& zips);
// What lies between the first open tag and the first close tag after it.
std::string ExtractTagText(const std::string& text, const std::string& open, const std::string& close);
// The information header of one request; CR, LF and other control
// characters of the title and the sync id are dropped.
std::string DeviceInfoHeader(const std::string& title, const std::string& syncId, bool first, bool zip);
// One multipart POST of a file; error gets "HTTP code: N" on a refusal.
bool UploadFileToDevice(CQXDoc* doc, const std::string& address, const std::string& path, const std::string& name,
                        const std::string& header, std::string& error);
