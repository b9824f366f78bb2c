// Upload of a project to the phone app's HTTP address: the first file alone,
// the others alone or in ZIP batches up to the batch size.
#include "engine/CQXInet.h"
#include "engine/DeviceUpload.h"
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/StoredForms.h"
#include "offline/ExportJob.h"
#include "offline/QXExportProgress.h"
#include "platform/AppServices.h"
#include "platform/QXZipArchive.h"
#include "platform/UiPrompts.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IDS_UPLOAD_FAILED = 65336;
constexpr int IDS_UPLOAD_FILE_FAILED = 65517;

// Bytes below 0x20 and 0x7f are dropped, so a line break in a title can't end the header line
// early. The cast matters where char is signed: without it, UTF-8 bytes from 0x80 up would compare
// as negative and be lost.
std::string WithoutControls(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}

// Each argument replaces the next two-character marker starting with a percent sign, by position;
// the character after the sign is not read. The search resumes behind the inserted text, so "%1 of
// %2" with "a%b" and "c" gives "a%b of c". Surplus arguments are ignored.
std::string FillText(std::string text, const std::vector<std::string>& args) {
    size_t from = 0;
    for (const std::string& a : args) {
        const size_t at = text.find_first_of('%', from);
        if (at == std::string::npos || at + 1 >= text.size()) break;
        text.replace(at, 2, a);
        from = at + a.size();
    }
    return text;
}

struct UploadFile {
    std::string path, name;
    std::uint64_t size = 0;
};

}  // namespace

// Takes the first opening tag and the first closing tag after it, matching case exactly. A missing
// tag and an empty element both give an empty string.
std::string ExtractTagText(const std::string& text, const std::string& open, const std::string& close) {
    const size_t a = text.find(open);
    if (a == std::string::npos) return {};
    const size_t b = text.find(close, a + open.size());
    if (b == std::string::npos) return {};
    return text.substr(a + open.size(), b - a - open.size());
}

// The result only tells whether the status page was read; a page without the tags returns true
// with both flags false.
bool QueryDeviceUploadStatus(CQXDoc* doc, const std::string& address, bool& uploads, bool& zips) {
    uploads = zips = false;
    if (address.empty() || !doc) return false;
    std::string url = address;
    if (url.back() != '/') url += '/';
    url += "status.html";
    const int timeout = doc->m_settings.timeout;
    doc->m_settings.timeout = 5;
    CQXInet inet;
    QXDocInetDocument idoc(doc);
    std::string page;
    const bool read = inet.GetUrlText(url, &idoc, page);
    // The timeout is a setting of the whole document, so it is put back before the result is
    // looked at and both returns leave it as it was.
    doc->m_settings.timeout = timeout;
    if (!read) return false;
    // Only the value ignores case: "Yes" counts, but a value with spaces around it does not.
    auto yes = [&](const std::string& tag) {
        std::string v = ExtractTagText(page, "<" + tag + ">", "</" + tag + ">");
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return v == "yes";
    };
    uploads = yes("quarrydex_uploads");
    zips = yes("interm_zip_uploads");
    return true;
}

std::string DeviceInfoHeader(const std::string& title, const std::string& syncId, bool first, bool zip) {
    return "Quarrydex-Info: project; title=" + WithoutControls(title) + "; project_sync_id=" + WithoutControls(syncId) +
           "; starting_file=" + (first ? "yes" : "no") + "; intermediate_zip=" + (zip ? "yes" : "no") + "\r\n";
}

bool UploadFileToDevice(CQXDoc* doc, const std::string& address, const std::string& path, const std::string& name,
                        const std::string& header, std::string& error) {
    CQXInet inet;
    QXDocInetDocument idoc(doc);
    if (inet.PostMultipartFile(&idoc, address, "file_name", path, name, header)) return true;
    error = FillText(LoadUiString(IDS_QX_HTTP_CODE), {std::to_string(inet.GetHttpStatus())});
    return false;
}

// One refused request makes the result 0, even if the user went on and the rest got through. A
// project with no saved files gives 1.
int CQXDoc::UploadProjectToDevice(const QXExportJob& job, int total, QXExportProgress* progress) {
    const std::string address = job.deviceAddress;
    if (address.empty()) return 0;
    const std::string title = GetTitle(), syncId = GetSyncId(), base = GetExportBaseFolder();
    if (progress) progress->SetText(LoadUiString(IDS_QX_UPLOADING));

    std::vector<UploadFile> files;
    CQXDocNode* root = m_tree.GetRoot();
    // Pre-order puts a parent before its children, and this order decides which file goes out
    // first as the starting file.
    for (CQXDocNode* n = root; n; n = CQXDocTree::NextPreOrder(n, root)) {
        const std::string local = n->GetLocalPath();
        struct stat st {};
        if (local.empty() || ::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string name = QXZipArchive::EntryNameOf(MakeRelativePath(local, base));
        if (name.empty()) name = QXZipArchive::EntryNameOf(local);
        files.push_back({local, name, static_cast<std::uint64_t>(st.st_size)});
    }

    bool first = true;
    bool ended = false;   // the user chose not to go on
    bool failed = false;  // a request was refused
    // Sends one file or batch; on a failure asks whether to go on.
    auto send = [&](const std::string& path, const std::string& name, bool zip, bool last) {
        std::string error;
        const bool ok = UploadFileToDevice(this, address, path, name, DeviceInfoHeader(title, syncId, first, zip), error);
        // Cleared after the attempt whether or not it succeeded, so at most one request is marked
        // as the starting file.
        first = false;
        if (ok) return true;
        failed = true;
        WriteLogEntry(4, error + " " + path);
        // Nothing follows the last batch, so there is no question to ask; the caller shows the
        // error instead.
        if (last) return false;
        const std::string text = FillText(LoadUiString(IDS_UPLOAD_FILE_FAILED), {error, path});
        if (GetUiPrompts().MessageBox(text, QX_MB_YESNO | QX_MB_ICONERROR) != QX_IDYES) ended = true;
        return false;
    };

    std::unique_ptr<QXZipArchive> batch;
    std::string batchPath;
    std::uint64_t batchBytes = 0;
    auto sendBatch = [&](bool last) {
        if (progress) progress->SetText(LoadUiString(IDS_QX_UPLOADING_BATCH));
        bool ok = batch->Close();
        // An empty pointer is what tells the main loop and the final send that no batch is open.
        batch.reset();
        const std::string name = batchPath.substr(batchPath.rfind('/') + 1);
        ok = ok && send(batchPath, name, true, last);
        ::unlink(batchPath.c_str());
        batchPath.clear();
        return ok;
    };
    auto openBatch = [&](const UploadFile& f) {
        if (progress) progress->SetText(LoadUiString(IDS_QX_PREPARING_BATCH));
        batch = std::make_unique<QXZipArchive>();
        if (!MakeTempFileNameExt(batchPath, "zip") || !batch->Create(batchPath)) return false;
        batchBytes = 0;  // a batch's first file is not counted
        return batch->AddFile(f.path, f.name);
    };

    int index = 0;
    for (size_t i = 0; i < files.size() && !ended; ++i, ++index) {
        const UploadFile& f = files[i];
        // The starting file travels alone even in batch mode; batching begins with the second
        // file.
        if (first || !job.useBatches) {
            send(f.path, f.name, false, false);
        } else if (!batch) {
            if (!openBatch(f)) return 0;
        } else if (batchBytes + f.size > static_cast<std::uint64_t>(job.batchLimit)) {
            // With a limit of 100 and batched files of 80, 60 and 50, the 80 opens the batch
            // uncounted, the 60 brings the count to 60, and the 50 would make 110, so the first
            // two are sent and the 50 opens the next batch.
            sendBatch(false);
            // The question asked during the send may have ended the upload, so this is checked
            // before another temporary archive is created.
            if (ended) break;
            if (!openBatch(f)) return 0;
        } else {
            batchBytes += f.size;
            if (!batch->AddFile(f.path, f.name)) return 0;
        }
        // A false return from the progress ends the upload at once: an open batch is dropped
        // unsent and its temporary file removed.
        if (progress && !progress->Step(index, total)) {
            if (batch) {
                batch->Discard();
                ::unlink(batchPath.c_str());
            }
            return 0;
        }
    }
    // The last batch's outcome is reported like any other failure.
    if (batch && !sendBatch(true)) {
        // The message is left out when the progress was stopped, as the user already knows why the
        // upload ended.
        if (!(progress && progress->WasStopped())) GetUiPrompts().ShowError(LoadUiString(IDS_UPLOAD_FAILED));
        return 0;
    }
    if (progress) progress->Finish(total);
    return failed ? 0 : 1;
}
