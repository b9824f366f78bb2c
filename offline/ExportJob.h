#pragma once
// An export's choices (from the project settings or the export wizard) and
// what an export needs of the user interface. The GUI installs its
// implementation of QXExportUi; without one exports run without a dialog
// and failures go to the log only.
#include "platform/FrameChannel.h"

#include <memory>
#include <string>

// Export types, the values of the setting "QX_COPYPRTO".
inline constexpr int QX_EXPORT_CARD = 2;    // a folder on a removable drive
inline constexpr int QX_EXPORT_COPY = 3;
inline constexpr int QX_EXPORT_ZIP = 4;
inline constexpr int QX_EXPORT_MHT = 5;
inline constexpr int QX_EXPORT_CHM = 6;
inline constexpr int QX_EXPORT_CSV = 7;
inline constexpr int QX_EXPORT_URL_CACHE = 8;
inline constexpr int QX_EXPORT_SITEMAP = 9;
inline constexpr int QX_EXPORT_DEVICE = 10;

// String ids of the export texts.
inline constexpr int IDS_QX_EXPORT_FAILED = 65168;       // "Failed to copy project."
inline constexpr int IDS_QX_EXPORT_SAME_PLACE = 65169;
inline constexpr int IDS_QX_EXPORT_PROJECT_FAILED = 65170;
inline constexpr int IDS_QX_EXPORT_FILES_FAILED = 65171;
inline constexpr int IDS_QX_EXPORTING_PROJECT = 65178;   // "Exporting project..."
inline constexpr int IDS_QX_EXPORTING = 65464;           // "Exporting..."
inline constexpr int IDS_QX_GENERATING_CHM = 65447;
inline constexpr int IDS_QX_COPY_FILE_ERROR = 65103;
inline constexpr int IDS_QX_EXPORT_BUSY = 59960;
inline constexpr int IDS_QX_NO_CHM_COMPILER = 59961;
inline constexpr int IDS_QX_URL_CACHE_MISSING = 59962;
inline constexpr int IDS_QX_UPLOADING = 65523;
inline constexpr int IDS_QX_PREPARING_BATCH = 65524;
inline constexpr int IDS_QX_UPLOADING_BATCH = 65525;
inline constexpr int IDS_QX_HTTP_CODE = 65337;

struct QXExportJob {
    std::string target;          // folder; for a ZIP the archive's path
    int includeProject = 1;
    int includeDownloads = 1;
    std::string password;        // ZIP only; empty for none
    int type = QX_EXPORT_COPY;
    int fileTypeMask = 511;      // device copy: carried, not read
    int device1 = 1, device2 = 1, device3 = 0;
    char delimiter = ',';
    int columnMask = 1;
    std::string deviceAddress;   // the phone app's HTTP address
    int useBatches = 1;          // upload: files after the first in ZIP batches
    long long batchLimit = 20971520;
};

class CQXDoc;

class QXExportUi {
public:
    virtual ~QXExportUi() = default;
    // The Export wizard on job; true on Finish, job then holds the choices.
    virtual bool RunWizard(CQXDoc* doc, QXExportJob& job, bool startNow) { return false; }
    // Shows the modeless progress dialog and gives its channel (STEP, TEXT,
    // CLOSE of ConvertLinksUi.h); null for none.
    virtual std::shared_ptr<QXFrameChannel> OpenProgress(const std::string& text, int lower, int upper) = 0;
    // Called on the export thread; the GUI forwards to its own thread.
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // The export thread's last call.
    virtual void ExportEnded(int result) {}
};

QXExportUi& GetExportUi();
// Installs ui (null: the headless one again); the caller keeps it alive.
void SetExportUi(QXExportUi* ui);
