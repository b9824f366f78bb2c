#include "app/QXQtConvertLinksUi.h"

#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

int QXQtConvertLinksUi::AskConvertType(int newFilesOnly)
{
    CQXApp* app = GetApp();
    if (!app || app->IsUnattended())
        return newFilesOnly ? 1 : 0;
    int answer = -1;
    auto ask = [&] {
        QMessageBox box(app->GetMainFrameWindow());
        box.setWindowTitle(QStringLiteral("Specify How To Convert Links"));
        box.setText(QStringLiteral("Specify How To Convert Links"));
        QPushButton* fast = box.addButton(QStringLiteral("Convert only New downloaded files (Fast)"),
                                          QMessageBox::AcceptRole);
        QPushButton* all = box.addButton(QStringLiteral("Convert All files (Slow)"),
                                         QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(newFilesOnly ? fast : all);
        box.exec();
        if (box.clickedButton() == fast)
            answer = 1;
        else if (box.clickedButton() == all)
            answer = 0;
    };
    if (QThread::currentThread() == qApp->thread())
        ask();
    else
        QMetaObject::invokeMethod(qApp, ask, Qt::BlockingQueuedConnection);
    return answer;
}

std::shared_ptr<QXFrameChannel> QXQtConvertLinksUi::OpenProgress(const std::string&, int, int)
{
    return nullptr;
}

void QXQtConvertLinksUi::SetMainWindowEnabled(bool enabled)
{
    if (CQXMainFrame* f = GetApp() ? GetApp()->GetMainFrameWindow() : nullptr)
        QMetaObject::invokeMethod(f, [f, enabled] { f->setEnabled(enabled); }, Qt::QueuedConnection);
}

void QXQtConvertLinksUi::SetWaitCursor(bool on)
{
    QMetaObject::invokeMethod(qApp, [on] {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }, Qt::QueuedConnection);
}

void QXQtConvertLinksUi::ExitAfterConversion(bool shutdown) { ExitOrShutdown(shutdown); }
