// The Browser tab's commands in the frame's table, and the contents tree's
// nodes opened in the Browser tab.
#include "app/CQXMainFrame.h"

#include "app/CQXTabbedView.h"
#include "ui/QXCommandIds.h"
#include "browser/CBrowserView.h"
#include "dialogs/CQXGoToDlg.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXProjectsPanel.h"
#include "platform/AppServices.h"
#include "platform/QXExternalBrowser.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>

// Registers the commands that act on the Browser tab. RegisterViewCommands calls it last. The view
// pointer is fetched once and captured by the handlers and rules, so m_view must exist before this
// runs and its browser view must stay alive as long as the commands do.
void CQXMainFrame::RegisterBrowserCommands()
{
    CBrowserView* view = m_view->GetBrowserView();
    // The shared rule for commands that need nothing more than a working browser engine.
    const auto ready = [view](QXCmdUI& ui) { ui.Enable(view->IsBrowserReady()); };
    AddCmd(ID_QX_GO_TO, tr("&Go To \tCtrl + G"), [this, view] {
        // The dialog starts with the address now shown. Cancelling leaves both the page and the
        // offline mode alone.
        CQXGoToDlg dlg(this);
        dlg.m_address = view->AddressText();
        if (dlg.exec() != QDialog::Accepted)
            return;
        // A typed address is meant to be loaded from the network, so offline mode is switched off
        // before navigating. The call is a toggle, hence the test.
        if (CQXDoc::IsWorkOffline())
            CQXDoc::ToggleWorkOffline();
        // The tab comes to the front only if the view accepted the address.
        if (view->NavigateText(dlg.m_address))
            m_view->ActivateBrowserTab();
    }, ready);
    AddCmd(ID_QX_GO_BACK, tr("Go &Back \tAlt + Left Arrow"), [view] { view->GoBack(); },
           [view](QXCmdUI& ui) { ui.Enable(view->CanGoBack()); });
    AddCmd(ID_QX_GO_FORWARD, tr("Go &Forward \tAlt + Right Arrow"), [view] { view->GoForward(); },
           [view](QXCmdUI& ui) { ui.Enable(view->CanGoForward()); });
    AddCmd(ID_QX_STOP_BROWSING, tr("&Stop Browsing"), [view] { view->StopLoading(); },
           [view](QXCmdUI& ui) { ui.Enable(view->IsBrowserReady() && view->IsLoading()); });
    AddCmd(ID_QX_REFRESH_VIEW, tr("&Refresh View \tCtrl + Alt + R"), [view] { view->Refresh(); }, ready);
    // Font size steps through the zoom levels and back to the start.
    AddCmd(ID_QX_FONT_SIZE, tr("Font Si&ze \tCtrl + Alt + Z"), [view] {
        // At a zoom of 1.4 the command steps up once more; at 1.5 it returns to the start. The
        // limit lies between the two, so a small rounding error in the floating-point zoom does
        // not change the outcome.
        if (view->Zoom() >= 1.45)
            view->ZoomReset();
        else
            view->ZoomIn();
    }, ready);
    AddCmd(ID_QX_FILE_PRINT, tr("&Print One Page...\tCtrl+P"), [this, view] {
        // An empty path means the user cancelled.
        const QString path = QFileDialog::getSaveFileName(this, tr("Print to PDF"), QString(),
                                                          tr("PDF files (*.pdf)"));
        if (!path.isEmpty())
            view->PrintToPdf(path);
    }, [view](QXCmdUI& ui) { ui.Enable(view->WebView() != nullptr); });
    AddCmd(ID_QX_BROWSE_FILES, tr("Browse Downloaded Files"), [this] { OnBrowseFiles(); },
           [this](QXCmdUI& ui) { ui.Enable(IsProjectAvailable()); });
    AddCmd(ID_QX_SHOW_REPORT, tr("Show Download Report"), [this, view] {
        CQXDoc* doc = GetCurrentDoc();
        // The rule tests this too, but the report may have gone since the rule last ran, so the
        // handler checks again.
        if (!doc || !doc->IsProjectOpen() || !doc->ReportFileExists())
            return;
        // A relative report path is made absolute first, because a file URL has to name a full
        // path.
        const QString path = QFileInfo(QString::fromStdString(doc->GetReportPath())).absoluteFilePath();
        if (doc->UseExternalBrowser())
            OpenUrlInBrowser(path.toStdString());
        else if (view->Navigate(QUrl::fromLocalFile(path)))
            m_view->ActivateBrowserTab();
    }, [view](QXCmdUI& ui) {
        CQXDoc* doc = GetCurrentDoc();
        ui.Enable(doc && doc->IsProjectOpen() && (view->IsBrowserReady() || doc->UseExternalBrowser()) &&
                  doc->ReportFileExists());
    });
    AddCmd(ID_QX_FIND_IN_CONTENTS, tr("F&ind in Contents"), [this, view] {
        const QUrl shown = view->CurrentUrl();
        if (shown.isEmpty() || !m_contents)
            return;
        // Saved pages are looked up by their file and online pages by their fully encoded address.
        // Without a match the active pane stays as it is.
        const bool found = shown.isLocalFile()
                               ? m_contents->FindNodeByFile(shown.toLocalFile().toStdString())
                               : m_contents->FindNodeByUrl(shown.toString(QUrl::FullyEncoded).toStdString());
        if (found)
            ActivateContentsPane();
    }, [view](QXCmdUI& ui) {
        CQXDoc* doc = GetCurrentDoc();
        ui.Enable(doc && doc->IsProjectOpen() && (view->IsBrowserReady() || doc->UseExternalBrowser()));
    });
    AddCmd(ID_QX_WORK_OFFLINE, tr("Work Offline"), [view] {
        if (view->IsBrowserReady() && GetCurrentDoc())
            CQXDoc::ToggleWorkOffline();
    }, [view](QXCmdUI& ui) {
        CQXDoc* doc = GetCurrentDoc();
        ui.Enable(view->IsBrowserReady() && (!doc || !doc->IsDownloading()));
        // The offline flag is static in CQXDoc, so the check mark is set even when there is no
        // document.
        ui.SetCheck(CQXDoc::IsWorkOffline());
    });
    AddCmd(ID_QX_RECORD_PAGES, tr("&Record Pages You Browse"), [view] { view->OnRecordPages(); },
           [view](QXCmdUI& ui) {
               // Recording needs a document to record into and is not offered while the view shows
               // a page from the local disk.
               ui.Enable(view->IsBrowserReady() && GetCurrentDoc() && !view->IsShowingLocalPage());
               ui.SetCheck(view->IsRecording());
           });
}

// Uses a QPrinter only to carry the page layout into the dialog and back. Nothing is printed here,
// and cancelling leaves the view's layout unchanged.
void CQXMainFrame::OnPageSetup()
{
    // The layout the Browser tab prints its page in.
    CBrowserView* view = m_view->GetBrowserView();
    QPrinter printer;
    printer.setPageLayout(view->PageLayout());
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted)
        view->SetPageLayout(printer.pageLayout());
}

// Shows the first page of a project. With the Projects pane active, the selected project is opened
// first; otherwise the current one is used. It then finds the page's node, and shows the saved
// file in the outside browser or the node in the Browser tab.
void CQXMainFrame::OnBrowseFiles()
{
    CQXDoc* doc = GetCurrentDoc();
    if (!doc)
        return;
    // Pane 1 is Projects. If nothing is selected or the project cannot be opened, no page is shown
    // and the pane does not change.
    if (GetActivePane() == 1) {
        const std::string file = m_projects->GetSelectedProjectFile();
        if (file.empty() || !doc->OpenProjectIfIdle(file, true))
            return;
    }
    ActivateContentsPane();
    // The project's first page: its start address's node, else the root's
    // first child.
    std::uint64_t first = 0;
    std::string local;
    {
        // The lock covers only the reading of the tree. The id and path are copied out, so no node
        // pointer is used after it is released and the browser is not started while it is held.
        std::lock_guard<std::recursive_mutex> g(doc->m_treeLock);
        CQXDocNode* node = doc->GetStartUrlNode();
        CQXDocNode* root = doc->GetTree()->GetRoot();
        // The root may have no child, in which case node stays null and first stays 0.
        if (!node && root)
            node = root->firstChild;
        if (node) {
            first = node->GetId();
            local = node->GetLocalPath();
        }
    }
    // Id 0 stands for "no node found".
    if (!first)
        return;
    // The outside browser gets a saved file. A node without one falls through to the Browser tab,
    // which is given the node's id.
    if (doc->UseExternalBrowser() && !local.empty()) {
        OpenUrlInBrowser(local);
        return;
    }
    if (m_view->GetBrowserView()->ShowNode(doc, first))
        m_view->ActivateBrowserTab();
}

// Opens what the contents tree hands over. A target that begins with a slash, such as /a/b.html,
// is taken as a local path; anything else is parsed as a URL.
void CQXMainFrame::OpenTreeTarget(const std::string& target)
{
    // A saved file, or the offline error address of a node without one.
    const QString text = QString::fromStdString(target);
    const bool local = text.startsWith(QLatin1Char('/'));
    CQXDoc* doc = GetCurrentDoc();
    // Only saved files go to the outside browser. An error address is shown in the Browser tab
    // even when the project asks for the outside one.
    if (local && doc && doc->UseExternalBrowser()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(text));
        return;
    }
    if (m_view->GetBrowserView()->Navigate(local ? QUrl::fromLocalFile(text) : QUrl(text)))
        m_view->ActivateBrowserTab();
}
