// The Browser tab's commands in the frame's table, and the contents tree's
// caret shown in the Browser tab.
#include "app/CQXMainFrame.h"

#include "app/CQXApp.h"
#include "app/CQXTabbedView.h"
#include "app/QXCommandIds.h"
#include "browser/CBrowserView.h"
#include "dialogs/CQXGoToDlg.h"
#include "model/CQXDoc.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "panels/QXContentsTreeModel.h"
#include "platform/AppServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QItemSelectionModel>

void CQXMainFrame::RegisterBrowserCommands()
{
    CBrowserView* view = m_view->GetBrowserView();
    const auto ready = [view](QXCmdUI& ui) { ui.Enable(view->IsBrowserReady()); };
    AddCmd(ID_QX_GO_TO, tr("&Go To \tCtrl + G"), [this, view] {
        CQXGoToDlg dlg(this);
        dlg.m_address = view->AddressText();
        if (dlg.exec() == QDialog::Accepted && view->NavigateText(dlg.m_address))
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
        if (view->Zoom() >= 1.45)
            view->ZoomReset();
        else
            view->ZoomIn();
    }, ready);
    AddCmd(ID_QX_FILE_PRINT, tr("&Print One Page...\tCtrl+P"), [this, view] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Print to PDF"), QString(),
                                                          tr("PDF files (*.pdf)"));
        if (!path.isEmpty())
            view->PrintToPdf(path);
    }, [view](QXCmdUI& ui) { ui.Enable(view->WebView() != nullptr); });
    AddCmd(ID_QX_BROWSE_FILES, tr("Browse Downloaded Files"), [this, view] {
        CQXDoc* doc = GetCurrentDoc();
        CQXDocNode* start = doc ? doc->GetStartUrlNode() : nullptr;
        if (start && view->ShowNode(doc, start->GetId()))
            m_view->ActivateBrowserTab();
    }, [](QXCmdUI& ui) { ui.Enable(GetCurrentDoc() != nullptr); });
    AddCmd(ID_QX_RECORD_PAGES, tr("&Record Pages You Browse"), [view] { view->OnRecordPages(); },
           [view](QXCmdUI& ui) {
               ui.Enable(view->IsBrowserReady() && GetCurrentDoc() && !view->IsShowingLocalPage());
               ui.SetCheck(view->IsRecording());
           });
}

void CQXMainFrame::OnTreeCaretChanged()
{
    // Unattended runs never start the browser for the tree.
    const CQXApp* app = GetApp();
    if (app && app->IsUnattended())
        return;
    CQXTree* tree = m_contents ? m_contents->GetTreeView() : nullptr;
    CQXDoc* doc = GetCurrentDoc();
    if (!tree || !doc || !tree->selectionModel())
        return;
    const QModelIndex current = tree->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    m_view->GetBrowserView()->ShowNode(doc, m_contents->GetModel()->NodeOfIndex(current));
}

void CQXMainFrame::OpenTreeTarget(const std::string& target)
{
    // A saved file, or the offline error address of a node without one.
    const QString text = QString::fromStdString(target);
    const bool local = text.startsWith(QLatin1Char('/'));
    CQXDoc* doc = GetCurrentDoc();
    if (local && doc && doc->UseExternalBrowser()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(text));
        return;
    }
    if (m_view->GetBrowserView()->Navigate(local ? QUrl::fromLocalFile(text) : QUrl(text)))
        m_view->ActivateBrowserTab();
}
