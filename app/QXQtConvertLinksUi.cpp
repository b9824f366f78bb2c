/*
 * Carries the requests of a link conversion to the Qt window. The question and the progress dialog
 * go through QXRunOnUiThread and hand their results back in captured locals, while the window
 * state and the cursor are queued and the caller goes on at once. OpenProgress marks the frame as
 * converting and ConversionEnded clears that mark, so a run has to end with the second call.
 */
#include "app/QXQtConvertLinksUi.h"

#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "dialogs/CProgressDlg.h"
#include "dialogs/CQXConvTypeDlg.h"
#include "dialogs/QXUiThread.h"

#include <QApplication>

namespace {
CQXMainFrame* Frame()
{
    return GetApp() ? GetApp()->GetMainFrameWindow() : nullptr;
}
}

int QXQtConvertLinksUi::AskConvertType(int newFilesOnly)
{
    CQXApp* app = GetApp();
    if (!app || app->IsUnattended())
        return newFilesOnly ? 1 : 0;
    // Stays -1 when the dialog is cancelled, which keeps that apart from the presets 0 and 1.
    int answer = -1;
    QXRunOnUiThread([&] {
        CQXConvTypeDlg dlg(app->GetMainFrameWindow());
        dlg.m_choice = newFilesOnly ? 1 : 0;
        if (dlg.exec() == QDialog::Accepted)
            answer = dlg.m_choice;
    });
    return answer;
}

std::shared_ptr<QXFrameChannel> QXQtConvertLinksUi::OpenProgress(const std::string& text, int lower,
                                                                  int upper)
{
    std::shared_ptr<QXFrameChannel> channel;
    QXRunOnUiThread([&] {
        CQXMainFrame* f = Frame();
        if (f)
            f->SetConversionActive(true);
        // An unattended run shows no window but still reports its steps.
        channel = CProgressDlg::Open(f, QString::fromStdString(text), lower, upper,
                                     GetApp() && GetApp()->IsUnattended());
    });
    return channel;
}

void QXQtConvertLinksUi::SetMainWindowEnabled(bool enabled)
{
    // The progress dialog stays usable, so Stop still reaches the run.
    if (CQXMainFrame* f = Frame())
        QMetaObject::invokeMethod(f, [f, enabled] { f->SetWorkAreaEnabled(enabled); },
                                  Qt::QueuedConnection);
}

void QXQtConvertLinksUi::SetWaitCursor(bool on)
{
    // Qt stacks override cursors, so each call with true needs one with false before the normal
    // cursor returns.
    QMetaObject::invokeMethod(qApp, [on] {
        if (on)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    }, Qt::QueuedConnection);
}

void QXQtConvertLinksUi::ExitAfterConversion(bool shutdown) { ExitOrShutdown(shutdown); }

void QXQtConvertLinksUi::ConversionEnded()
{
    if (CQXMainFrame* f = Frame())
        f->SetConversionActive(false);
}
