// New projects and their settings: the new-project wizard and the Project
// Settings dialog, each on a copy of the open project's settings that the
// document applies under its locks.
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "ui/QXCommandIds.h"
#include "app/QXDocEntryPoints.h"
#include "dialogs/CQXPrjWiz.h"
#include "dialogs/CQXProjectDlg.h"
#include "model/CQXDoc.h"
#include "panels/CQXProjectTree.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// Copies the settings while their mutex is held. The return value is constructed before the lock
// goes out of scope, so the caller gets a whole snapshot to edit without holding the lock.
QXProjectSettings CopyOfSettings(CQXDoc& doc)
{
    std::lock_guard<std::recursive_mutex> lock(doc.m_settingsLock);
    return doc.GetSettings();
}

} // namespace

// Returns 0 when there is no document, a download is running or the wizard is cancelled, 1 when an
// ordinary project was finished, even if saving it failed, and DownloadVideoStream's own result
// for a video.
int CQXMainFrame::RunNewProjectWizard()
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || doc->IsDownloading())
        return 0;
    QXProjectSettings copy = CopyOfSettings(*doc);
    CQXPrjWiz wizard(this);
    // The wizard edits through this pointer, so the copy has to outlive Run; a cancelled run does
    // not reach FinishNewProjectWizard.
    wizard.m_model.settings = &copy;
    const bool finished = wizard.Run();
    int result = 0;
    // The video road ends in a single-file download of the chosen stream;
    // the project is neither changed nor started.
    if (finished && wizard.m_model.videoKind != 0)
        result = doc->DownloadVideoStream(wizard.m_model.videoStreamUrl, wizard.m_model.videoTitle);
    if (finished && wizard.m_model.videoKind == 0) {
        result = 1;
        const bool saved = doc->FinishNewProjectWizard(copy, wizard.m_model.hideWizard != 0);
        if (saved && doc->HasProjectPath())
            if (CQXApp* app = GetApp())
                app->AddRecentFile(doc->GetProjectPathRef());
        // Waits for the event loop, so the start comes after this function has returned and
        // cleared its copy; with the frame as context the call is dropped if the frame is gone by
        // then.
        if (saved && wizard.m_model.saveAndStart)
            QTimer::singleShot(0, this, [this] {
                // The new project's run, not a selection in the Projects pane.
                SetActivePane(2);
                OnCommand(ID_QX_START_DOWNLOAD);
            });
    }
    CQXDoc::ClearSettingsLists(copy);
    return result;
}

// The dialog works on its own copy, and the untouched one goes along to ApplyEditedSettings so
// that the document has both states. Cancelling returns false with nothing applied.
bool CQXMainFrame::OnProjectSettings(int page, bool newProject)
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc || !doc->IsProjectOpen())
        return false;
    const QXProjectSettings before = CopyOfSettings(*doc);
    QXProjectSettings edited = before;
    CQXProjectDlg dlg(this);
    dlg.m_settings = &edited;
    dlg.m_downloadRunning = doc->IsDownloading() ? 1 : 0;
    dlg.m_startPage = page;
    dlg.m_setAsDefault = [doc](const QXProjectSettings& s) { return doc->SaveAsDefaultTemplate(&s); };
    if (dlg.exec() != QDialog::Accepted)
        return false;
    doc->ApplyEditedSettings(before, edited);
    if (newProject) {
        doc->NotifyProjectCurrent();
        doc->SaveProject(false);
        if (CQXApp* app = GetApp(); app && doc->HasProjectPath())
            app->AddRecentFile(doc->GetProjectPathRef());
    }
    return true;
}

bool CQXMainFrame::ProjectsBlockOnClipboard()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(QString::fromLatin1(CQXProjectTree::kMimeType));
}

bool CQXMainFrame::CanPasteIntoProjects() const
{
    CQXDoc* doc = GetCurrentDoc();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return doc && !doc->IsDownloading() && mime && (mime->hasUrls() || mime->hasText());
}

void CQXMainFrame::PasteIntoProjects()
{
    CQXDoc* doc = GetCurrentDoc();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!doc || doc->IsDownloading() || !mime)
        return;
    bool pasted = false;
    // PasteProject stands left of the || so that a second project file is still pasted after the
    // first succeeded: true, then false, leaves pasted true.
    if (mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".qxp"), Qt::CaseInsensitive))
                pasted = doc->PasteProject(url.toLocalFile().toStdString()) || pasted;
    // Text is only the second choice: a clipboard with files often offers their paths as text too,
    // and those must not become a project once a file was pasted.
    if (!pasted && mime->hasText())
        pasted = doc->CreateProjectFromText(mime->text().toStdString());
    if (pasted && doc->HasProjectPath())
        if (CQXApp* app = GetApp())
            app->AddRecentFile(doc->GetProjectPathRef());
}
