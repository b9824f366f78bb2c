/*
 * Answers the core's prompts with Qt windows when a user is there, and through the
 * QXScriptedUiPrompts base otherwise; Interactive makes that choice. OnUiThread runs a dialog
 * while the asking thread is blocked, which is why its lambdas may write to the caller's locals.
 * Wait boxes and timers give no answer, so from a worker they are queued and may take effect after
 * the call returns. Queued lambdas therefore capture by value.
 */
#include "app/QXQtUiPrompts.h"

#include "app/CQXApp.h"
#include "engine/QXUpdateCheck.h"
#include "app/CQXMainFrame.h"
#include "dialogs/CProgressDlg.h"
#include "dialogs/CQXDldTypeDlg.h"
#include "dialogs/CQXInfoDlg.h"
#include "dialogs/CQXPassDlg.h"
#include "model/FormEncoding.h"
#include "platform/AppServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

bool QXQtUiPrompts::Interactive() const
{
    CQXApp* app = GetApp();
    return app && !app->IsUnattended() && qApp;
}

void QXQtUiPrompts::OnUiThread(const std::function<void()>& f)
{
    // On the UI thread f has to run directly, because a blocking queued call to the caller's own
    // thread would deadlock. A worker must not hold a lock the UI thread may need, since it is
    // blocked until f is done.
    if (QThread::currentThread() == qApp->thread())
        f();
    else
        QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

int QXQtUiPrompts::MessageBox(const std::string& text, unsigned flags)
{
    if (!Interactive()) {
        // Only the printed copy is masked; the base class gets the text as it came.
        std::fprintf(stderr, "quarrydex: %s\n", MaskUrlUserPasswords(text).c_str());
        return QXScriptedUiPrompts::MessageBox(text, flags);
    }
    int answer = QX_IDCANCEL;
    OnUiThread([&] {
        QMessageBox box(GetApp()->GetMainFrameWindow());
        box.setWindowTitle(QStringLiteral("Quarrydex"));
        box.setText(QString::fromStdString(text));
        // The flags hold two fields, the icon in bits 4 to 7 and the buttons in bits 0 to 3: 0x24
        // splits into icon 0x20 and buttons 0x04. Unknown icons show none, unknown button sets
        // show OK.
        switch (flags & 0xF0) {
        case QX_MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case QX_MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case QX_MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case QX_MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        switch (flags & 0x0F) {
        case QX_MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case QX_MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case QX_MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok: answer = QX_IDOK; break;
        case QMessageBox::Yes: answer = QX_IDYES; break;
        case QMessageBox::No: answer = QX_IDNO; break;
        default: answer = QX_IDCANCEL; break;
        }
    });
    return answer;
}

int QXQtUiPrompts::ShowWaitBox(const std::string& text)
{
    // The base class hands out the id in both modes, so CloseWaitBox works with it whether or not
    // a window was opened.
    const int id = QXScriptedUiPrompts::ShowWaitBox(text);
    if (!Interactive())
        return id;
    const QString t = QString::fromStdString(text);
    auto show = [this, id, t] {
        auto* box = new CQXInfoDlg(t, GetApp() ? GetApp()->GetMainFrameWindow() : nullptr);
        // The box deletes itself when closed, even by the user; the QPointer in the map then turns
        // null instead of dangling.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->ShowAndRepaint();
        m_waitBoxes[id] = box;
    };
    // The opener may be a worker: it does not wait for the box.
    if (QThread::currentThread() == qApp->thread())
        show();
    else
        QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
    return id;
}

void QXQtUiPrompts::CloseWaitBox(int id)
{
    QXScriptedUiPrompts::CloseWaitBox(id);
    // A show and a close queued from the same worker arrive in that order, so the box is in the
    // map by the time its close runs.
    auto close = [this, id] {
        auto it = m_waitBoxes.find(id);
        if (it == m_waitBoxes.end())
            return;
        if (it->second)
            it->second->close();
        // The entry goes even if the box is already gone, or dead ids would pile up in the map.
        m_waitBoxes.erase(it);
    };
    if (QThread::currentThread() == qApp->thread())
        close();
    else
        QMetaObject::invokeMethod(qApp, close, Qt::QueuedConnection);
}

bool QXQtUiPrompts::IsMainWindowMinimized()
{
    CQXMainFrame* f = GetApp() ? GetApp()->GetMainFrameWindow() : nullptr;
    return f && f->isMinimized();
}

bool QXQtUiPrompts::AskPassword(std::string& password)
{
    if (!Interactive())
        return QXScriptedUiPrompts::AskPassword(password);
    bool ok = false;
    OnUiThread([&] {
        CQXPassDlg dlg(GetApp()->GetMainFrameWindow());
        ok = dlg.AskPassword(password);
    });
    return ok;
}

std::shared_ptr<QXFrameChannel> QXQtUiPrompts::OpenProgress(const std::string& text)
{
    CQXApp* app = GetApp();
    // This asks for an application, not for a user: an unattended run gets the channel of a hidden
    // dialog, and null comes back only without an application.
    if (!app || !qApp)
        return nullptr;
    std::shared_ptr<QXFrameChannel> channel;
    OnUiThread([&] {
        // Unattended runs keep the window hidden; it still takes the steps.
        auto* dlg = new CProgressDlg(app->GetMainFrameWindow());
        dlg->UpdateText(QString::fromStdString(text));
        dlg->SetRange(0, 100);
        if (Interactive())
            dlg->ShowAndRepaint();
        channel = dlg->Channel();
    });
    return channel;
}

int QXQtUiPrompts::ChooseDownloadType(int offered, int preset)
{
    if (!Interactive())
        return QXScriptedUiPrompts::ChooseDownloadType(offered, preset);
    // A cancelled dialog returns 0, not the preset.
    int type = 0;
    OnUiThread([&] {
        CQXDldTypeDlg dlg(GetApp()->GetMainFrameWindow());
        dlg.m_allowed = offered;
        dlg.m_type = preset;
        if (dlg.exec() == QDialog::Accepted)
            type = dlg.m_type;
    });
    return type;
}

bool QXQtUiPrompts::FileDialog(const QXFileDialogRequest& request, QXFileDialogResult& result)
{
    if (!Interactive())
        return QXScriptedUiPrompts::FileDialog(request, result);
    bool ok = false;
    OnUiThread([&] {
        // "Name (*.ext) | *.ext|..." -> Qt's "Name (*.ext);;..."
        QStringList filters;
        QStringList parts = QString::fromStdString(request.filter).split(QLatin1Char('|'));
        // Entries come in pairs of name and pattern, and Qt reads the pattern from the name's
        // parentheses, so only the even ones are kept. "A (*.a)|*.a|B (*.b)|*.b|" splits into five
        // parts and yields "A (*.a)" and "B (*.b)"; the empty fifth has no partner and ends the
        // loop.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            if (!parts[i].trimmed().isEmpty())
                filters << parts[i].trimmed();
        QString dir = QString::fromStdString(request.initialFolder);
        // Qt preselects a file name given at the end of the folder: "/home" and "x.a" become
        // "/home/x.a", while an empty folder leaves just "x.a".
        if (!request.initialName.empty())
            dir += (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                   QString::fromStdString(request.initialName);
        QString selected;
        QWidget* parent = GetApp()->GetMainFrameWindow();
        QString title = QString::fromStdString(request.title);
        QString path = request.save
                           ? QFileDialog::getSaveFileName(parent, title, dir, filters.join(";;"),
                                                          &selected)
                           : QFileDialog::getOpenFileName(parent, title, dir, filters.join(";;"),
                                                          &selected);
        if (path.isEmpty())
            return;
        // Adds the extension only to a name without one: with "qx", "report" becomes "report.qx"
        // and "report.old" stays.
        if (request.save && !request.defaultExt.empty() && QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".") + QString::fromStdString(request.defaultExt);
        result.path = path.toStdString();
        // The index counts from 1. If Qt reports no listed filter, indexOf gives -1, the sum is 0
        // and the maximum lifts it to 1.
        result.filterIndex = std::max<int>(1, static_cast<int>(filters.indexOf(selected)) + 1);
        ok = true;
    });
    return ok;
}

void QXQtUiPrompts::AddRecentFile(const std::string& path)
{
    QXScriptedUiPrompts::AddRecentFile(path);
    if (CQXApp* app = GetApp())
        app->AddRecentFile(path);
}

void QXQtUiPrompts::StartTimer(int id)
{
    QXScriptedUiPrompts::StartTimer(id);
    CQXApp* app = GetApp();
    if (!app)
        return;
    // Qt timers must be started and stopped on their own thread, so a worker's call is queued
    // there; on the UI thread it takes effect before the return. The autosave timer belongs to the
    // application, other ids to the frame, if there is one.
    QMetaObject::invokeMethod(qApp, [app, id] {
        if (id == QX_TIMER_AUTOSAVE)
            app->StartAutoSaveTimer();
        else if (CQXMainFrame* f = app->GetMainFrameWindow())
            f->StartFrameTimer(id, 2000);
    }, QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void QXQtUiPrompts::StopTimer(int id)
{
    QXScriptedUiPrompts::StopTimer(id);
    CQXApp* app = GetApp();
    if (!app)
        return;
    QMetaObject::invokeMethod(qApp, [app, id] {
        if (id == QX_TIMER_AUTOSAVE)
            app->StopAutoSaveTimer();
        else if (CQXMainFrame* f = app->GetMainFrameWindow())
            f->StopFrameTimer(id);
    }, QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

bool QXQtUiPrompts::IsUpdateCheckDue()
{
    return QXUpdateCheck::IsUpdateCheckDue();
}
