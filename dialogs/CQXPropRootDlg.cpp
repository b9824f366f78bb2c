/*
 * Shows the root's title, address and counts in read-only rows, which exec() builds from the
 * public members at each run, so they must be set before it is called.
 */
#include "dialogs/CQXPropRootDlg.h"

#include "dialogs/QXFormRows.h"

#include <QFormLayout>
#include <QLineEdit>

CQXPropRootDlg::CQXPropRootDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_220"));
    setWindowTitle(tr("Website Properties"));
    m_form = QXMakeClosablePage(this, &m_page);
}

int CQXPropRootDlg::exec()
{
    // removeRow() also deletes the row's label and field, so running the dialog again replaces the
    // eight rows instead of adding eight more.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    struct Row { const char* label; int id; QString value; };
    const Row rows[] = {
        {"&Title:", 1001, m_title},
        {"&Address:", 1004, m_address},
        {"Found Links:", 1293, QString::number(m_found)},
        {"Downloaded Links:", 1294, QString::number(m_downloaded)},
        {"Errors:", 1392, QString::number(m_errors)},
        {"Filtered Links:", 1295, QString::number(m_filtered)},
        {"Total Size:", 1292, m_totalSize},
        {"Incomplete files:", 1296, QString::number(m_incomplete)},
    };
    for (const Row& r : rows)
        QXAddFormEdit(m_form, m_page, tr(r.label), r.id, true)->setText(r.value);
    return QDialog::exec();
}
