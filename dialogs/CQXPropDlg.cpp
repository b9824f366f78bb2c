/*
 * Shows one node's properties in six edit fields, three of which can be made writable. exec()
 * copies the public members into the widgets and accept() copies title, address and file name
 * back, so callers set the members first and read them afterwards; Cancel leaves them as they
 * were.
 */
#include "dialogs/CQXPropDlg.h"

#include "dialogs/QXFormRows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

CQXPropDlg::CQXPropDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_138"));
    QWidget* page = nullptr;
    QFormLayout* form = QXMakeClosablePage(this, &page);
    m_titleEdit = QXAddFormEdit(form, page, tr("&Title:"), 1001, true);
    m_addressEdit = QXAddFormEdit(form, page, tr("&Address:"), 1004, true);
    m_fileEdit = QXAddFormEdit(form, page, tr("&File Name:"), 1002, true);
    m_statusEdit = QXAddFormEdit(form, page, tr("Status:"), 1012, true);
    m_sizeEdit = QXAddFormEdit(form, page, tr("File Size:"), 1292, true);
    m_levelEdit = QXAddFormEdit(form, page, tr("Level:"), 1293, true);
    m_change = new QCheckBox(tr("Change properties"), page);
    m_change->setObjectName(QStringLiteral("ctl_1130"));
    form->addRow(m_change);
    connect(m_change, &QCheckBox::toggled, this, &CQXPropDlg::EnableEditing);
}

void CQXPropDlg::EnableEditing(bool writable)
{
    for (QLineEdit* e : {m_titleEdit, m_addressEdit, m_fileEdit})
        e->setReadOnly(!writable);
    for (QLineEdit* e : {m_statusEdit, m_sizeEdit, m_levelEdit})
        e->setReadOnly(true);
}

int CQXPropDlg::exec()
{
    setWindowTitle(m_kind == 3 ? tr("Link Properties") : tr("Folder Properties"));
    m_titleEdit->setText(m_title);
    m_addressEdit->setText(m_address);
    m_fileEdit->setText(m_fileName);
    m_statusEdit->setText(m_status);
    m_sizeEdit->setText(m_size);
    m_levelEdit->setText(QString::number(m_level));
    // setChecked() emits toggled only when the state changes, so EnableEditing() is called
    // directly below, and blocking the signal avoids a second run.
    m_change->blockSignals(true);
    m_change->setChecked(m_newNode != 0);
    m_change->blockSignals(false);
    EnableEditing(m_newNode != 0);
    m_change->setEnabled(m_newNode != 0 || m_changeAllowed != 0);
    return QDialog::exec();
}

void CQXPropDlg::accept()
{
    // This overwrites the input value, so a caller that runs the dialog again must set
    // m_changeAllowed anew.
    m_changeAllowed = m_change->isChecked() ? 1 : 0;
    m_title = m_titleEdit->text();
    m_address = m_addressEdit->text();
    m_fileName = m_fileEdit->text();
    QDialog::accept();
}
