// Upload of a project to the phone app's HTTP address.
#include "model/CQXDoc.h"
#include "offline/ExportJob.h"
#include "offline/QXExportProgress.h"

int CQXDoc::UploadProjectToDevice(const QXExportJob& job, int total, QXExportProgress* progress) { return 0; }
