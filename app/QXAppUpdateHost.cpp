/*
 * Connects the engine's update check to the running program. The static CheckForUpdate puts a host
 * on the stack and hands it to QXUpdateCheck, which reaches the document, the connection, the
 * frame's timer, the dialog and the browser through the overrides.
 */
#include "app/QXAppUpdateHost.h"

#include "app/CQXApp.h"
#include "app/CQXMainFrame.h"
#include "dialogs/CQXNewVersionDlg.h"
#include "engine/CQXInet.h"
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"
#include "platform/UiPrompts.h"

#include <QMessageBox>

bool QXAppUpdateHost::HasDocument() { return GetCurrentDoc() != nullptr; }

bool QXAppUpdateHost::IsConnected() { return CQXInet::IsConnected(); }

void QXAppUpdateHost::StopUpdateCheckTimer() {
    if (CQXApp* app = GetApp())
        if (CQXMainFrame* f = app->GetMainFrameWindow()) f->StopFrameTimer(QX_TIMER_UPDATE_CHECK);
}

bool QXAppUpdateHost::OfferNewVersion(const std::string& version, const std::string& features) {
    CQXNewVersionDlg dlg(m_parent);
    dlg.SetVersionInfo(version, features);
    return dlg.exec() == QDialog::Accepted;
}

// The leading :: picks the free function; without it the name would resolve to this method and
// recurse without end.
bool QXAppUpdateHost::OpenUrlInBrowser(const std::string& url) { return ::OpenUrlInBrowser(url); }

QXUpdateCheck::Outcome QXAppUpdateHost::CheckForUpdate(bool automatic, bool* found, QWidget* parent) {
    QXAppUpdateHost host(parent);
    QXUpdateCheck check;
    bool newer = false;
    const QXUpdateCheck::Outcome out = check.CheckForUpdate(host, automatic, &newer);
    // The message depends on found, not on automatic: a null found keeps this part silent for
    // either value of automatic.
    if (found) {
        *found = newer;
        if (!newer)
            QMessageBox::information(parent, QStringLiteral("Quarrydex"),
                                     QString::fromStdString(LoadUiString(65470)));
    }
    return out;
}
