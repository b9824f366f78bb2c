/*
 * Reports the steps of an export and learns from the same call whether to go on. A dialog answers
 * each step, and zero means stop; without one, the document's exporting flag decides and the
 * percentage goes to the status line. A stop is final: Step then returns false without reporting.
 */
#include "offline/QXExportProgress.h"

#include "model/CQXDoc.h"
#include "model/QXDownloadStatus.h"
#include "offline/ConvertLinksUi.h"
#include "offline/ExportJob.h"
#include "platform/AppServices.h"

#include <algorithm>

bool QXExportProgress::Step(int index, int total) {
    if (m_stopped) return false;
    if (m_dialog) {
        if (m_dialog->Send(WM_QX_PROGRESS_STEP, 0, 0) == 0) m_stopped = true;
        return !m_stopped;
    }
    if (!m_doc || !m_doc->IsExporting()) {
        m_stopped = true;
        return false;
    }
    std::string text;
    if (total != 0) {
        // Step 0 of 4 gives 25%. The 64-bit product cannot overflow, and an index past the end
        // stays at 100.
        const long long percent = std::min<long long>((static_cast<long long>(index) + 1) * 100 / total, 100);
        text = LoadUiString(IDS_QX_EXPORTING) + " (" + std::to_string(percent) + "%)";
    }
    m_doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, text, {}, {}, QXDS_NO_ROW, 0, 0, true);
    return true;
}

void QXExportProgress::Finish(int upper) {
    if (m_dialog) {
        m_dialog->Send(WM_QX_PROGRESS_STEP, static_cast<std::uintptr_t>(upper), 1);
        return;
    }
    if (m_doc)
        m_doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, LoadUiString(IDS_QX_EXPORTING) + " (100%)", {}, {},
                                  QXDS_NO_ROW, 0, 0, true);
}

void QXExportProgress::SetText(const std::string& text) {
    if (m_dialog) m_dialog->SendWith(WM_QX_PROGRESS_TEXT, 0, 0, text);
}
