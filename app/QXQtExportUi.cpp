#include "app/QXQtExportUi.h"

#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "dialogs/CProgressDlg.h"
#include "dialogs/CQXPrCopyWiz.h"
#include "dialogs/QXUiThread.h"
#include "model/CQXDoc.h"

#include <QApplication>
#include <QMessageBox>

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
            job = wizard.Job();
            finished = true;
        }
    });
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

void QXQtExportUi::ShowError(const std::string& text)
{
    if (GetApp() && GetApp()->IsUnattended())
        return;
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(qApp, [t] { QMessageBox::critical(Frame(), QObject::tr("Export Project"), t); },
                              Qt::QueuedConnection);
}
