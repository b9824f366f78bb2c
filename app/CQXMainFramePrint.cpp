// Print Web Site and Print All Files in Folder: the print document is built
// on the document's print thread behind a progress dialog, then printed
// through the Browser view or opened in the outside browser.
#include "app/CQXMainFrame.h"

#include "app/CQXTabbedView.h"
#include "app/QXFrameEvent.h"
#include "browser/CBrowserView.h"
#include "browser/QXBrowserRuntime.h"
#include "dialogs/CProgressDlg.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "offline/PrintDocument.h"
#include "panels/CQXContentsPanel.h"
#include "panels/CQXTree.h"
#include "platform/AppServices.h"

#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

static_assert(QX_PRINT_READY_MSG == WM_QX_PRINT_READY);

void CQXMainFrame::OnPrintPages(bool wholeSite)
{
    CQXDoc* doc = GetCurrentDoc();
    CBrowserView* browser = m_view ? m_view->GetBrowserView() : nullptr;
    if (!doc || !browser || !m_contents)
        return;
    if (!doc->GetPrintInExternalBrowser() && !QXBrowserRuntime::Start()) {
        QMessageBox::critical(this, tr("Print"), QString::fromStdString(LoadUiString(IDS_QX_PRINT_NO_BROWSER)));
        return;
    }
    CQXDocNode* node = wholeSite ? doc->GetTree()->GetRoot()
                                 : doc->FindNodeById(m_contents->GetTreeView()->CaretNode());
    if (!node || node->kind == QX_NODE_FILE)
        return;
    int pages = 0;
    CQXDocTree::CountHtml(node, pages);
    auto* dlg = new CProgressDlg(this);
    dlg->UpdateText(QString::fromStdString(LoadUiString(IDS_QX_PREPARING_PRINT)));
    dlg->SetRange(0, pages > 0 ? pages : 1);
    dlg->SetStep(1);
    dlg->ShowAndRepaint();
    std::string document;
    if (!doc->PrintPages(node, document, dlg->Channel())) {
        dlg->close();
        QMessageBox::critical(this, tr("Print"), QString::fromStdString(LoadUiString(IDS_QX_PRINT_FAILED)));
    }
}

int CQXMainFrame::OnPrintReady(const std::string& document)
{
    CQXDoc* doc = GetCurrentDoc();
    const QString path = QString::fromStdString(document);
    if (!doc || document.empty()) {
        if (!path.isEmpty())
            QFile::remove(path);
        return 0;
    }
    // The outside browser prints the document as it loads; it stays in the
    // private temporary folder until the program ends.
    if (doc->GetPrintInExternalBrowser()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            QMessageBox::critical(this, tr("Print"), QString::fromStdString(LoadUiString(IDS_QX_PRINT_FAILED)));
        return 1;
    }
    CBrowserView* browser = m_view ? m_view->GetBrowserView() : nullptr;
    if (!browser || !browser->PrintFile(path)) {
        QFile::remove(path);
        QMessageBox::critical(this, tr("Print"), QString::fromStdString(LoadUiString(IDS_QX_PRINT_NO_BROWSER)));
    }
    return 1;
}
