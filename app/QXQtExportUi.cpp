/*
 * Runs the window side of an export: the wizard edits the job, a progress dialog follows it, and a
 * finished export is announced with a button to its folder. RunWizard keeps the path the job will
 * write in m_wizardTarget, and ExportEnded takes it out to decide whether there is anything to
 * announce; m_lock guards the string between them. The wizard and the progress dialog go through
 * QXRunOnUiThread, while messages and window state are queued.
 */
#include "app/QXQtExportUi.h"

#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "dialogs/CProgressDlg.h"
#include "dialogs/CQXPrCopyWiz.h"
#include "dialogs/QXUiThread.h"
#include "model/CQXDoc.h"

#include "offline/ReportText.h"
#include "platform/AppServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
CQXMainFrame* Frame()
{
    return GetApp() ? GetApp()->GetMainFrameWindow() : nullptr;
}
}

bool QXQtExportUi::RunWizard(CQXDoc* doc, QXExportJob& job, bool startNow)
{
    CQXApp* app = GetApp();
    if (!app || app->IsUnattended())
        return false;
    bool finished = false;
    QXRunOnUiThread([&] {
        CQXPrCopyWiz wizard(app->GetMainFrameWindow(), doc, job, doc ? doc->GetProjectPathRef() : std::string(),
                            startNow);
        if (wizard.exec() == QDialog::Accepted) {
            // The job is assigned back only on acceptance.
            job = wizard.Job();
            finished = true;
        }
    });
    std::lock_guard<std::mutex> lock(m_lock);
    // A cancelled wizard, or one that does not start the export, clears the target, so a later
    // ExportEnded cannot announce an older path.
    m_wizardTarget = finished && startNow ? ExportedPath(doc, job) : std::string();
    return finished;
}

std::shared_ptr<QXFrameChannel> QXQtExportUi::OpenProgress(const std::string& text, int lower, int upper)
{
    std::shared_ptr<QXFrameChannel> channel;
    QXRunOnUiThread([&] {
        channel = CProgressDlg::Open(Frame(), QString::fromStdString(text), lower, upper,
                                     GetApp() && GetApp()->IsUnattended());
    });
    return channel;
}

void QXQtExportUi::SetMainWindowEnabled(bool enabled)
{
    if (CQXMainFrame* f = Frame())
        QMetaObject::invokeMethod(f, [f, enabled] { f->SetWorkAreaEnabled(enabled); }, Qt::QueuedConnection);
}

void QXQtExportUi::SetWaitCursor(bool on)
{
    QMetaObject::invokeMethod(qApp, [on] {
        if (on)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    }, Qt::QueuedConnection);
}

std::string QXQtExportUi::ExportedPath(const CQXDoc* doc, const QXExportJob& job)
{
    // For the first four types the target is a folder and the document supplies the file name:
    // "/out" and "/out/" both become "/out/a.mht" for the name "a.mht". Without a document the
    // bare target is returned.
    switch (job.type) {
    case QX_EXPORT_MHT:
    case QX_EXPORT_CHM:
    case QX_EXPORT_CSV:
    case QX_EXPORT_SITEMAP:
        if (doc && !job.target.empty())
            return job.target + (job.target.back() == '/' ? "" : "/") + doc->GetExportFileName(job.type, false);
        return job.target;
    case QX_EXPORT_DEVICE:
    case QX_EXPORT_URL_CACHE:
        return std::string();   // nothing on this disk to point at
    default:
        return job.target;
    }
}

void QXQtExportUi::ShowExported(const std::string& path, QWidget* parent)
{
    const QFileInfo info(QString::fromStdString(path));
    // A folder is opened itself, a file through its parent: "/out/a.mht" opens "/out".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QMessageBox box(QMessageBox::Information, QObject::tr("Export Project"),
                    QString::fromStdString(FillUiFormat(LoadUiString(59741), {path})), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("qx_export_done"));
    QPushButton* open = box.addButton(QString::fromStdString(LoadUiString(59742)), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("qx_open_folder"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == open && !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        QMessageBox::warning(parent, QObject::tr("Export Project"),
                             QString::fromStdString(FillUiFormat(LoadUiString(59743), {folder.toStdString()})));
}

void QXQtExportUi::ExportEnded(int result)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The swap empties the member, so one wizard run is announced at most once.
        path.swap(m_wizardTarget);
    }
    if (result != 1 || path.empty() || (GetApp() && GetApp()->IsUnattended()))
        return;
    // Queued with its own copy of the path, so the export's thread does not wait until the user
    // closes the box.
    QMetaObject::invokeMethod(qApp, [path] { ShowExported(path, Frame()); }, Qt::QueuedConnection);
}

void QXQtExportUi::ShowError(const std::string& text)
{
    if (GetApp() && GetApp()->IsUnattended())
        return;
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(qApp, [t] { QMessageBox::critical(Frame(), QObject::tr("Export Project"), t); },
                              Qt::QueuedConnection);
}
