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
        auto* dlg = new CProgressDlg(f);
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        dlg->UpdateText(QString::fromStdString(text));
        dlg->SetRange(lower, upper > lower ? upper : lower + 1);
        dlg->SetStep(1);
        if (!(GetApp() && GetApp()->IsUnattended()))
            dlg->ShowAndRepaint();
        channel = dlg->Channel();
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
