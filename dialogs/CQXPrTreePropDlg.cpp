/*
 * Shows the title and project file of a tree item and allows changes once "Change properties" is
 * ticked. exec copies the members into the controls and accept copies them back, while
 * EnableEditing derives the state of the fields from the check box and m_folder. The caller sets
 * the members before exec and reads them after it is accepted.
 */
#include "dialogs/CQXPrTreePropDlg.h"

#include "dialogs/QXFormRows.h"
#include "model/CQXDoc.h"
#include "platform/UiPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

CQXPrTreePropDlg::CQXPrTreePropDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_243"));
    setWindowTitle(tr("Properties"));
    QWidget* page = nullptr;
    QFormLayout* form = QXMakeClosablePage(this, &page);
    // The tab widget is created inside QXMakeClosablePage, so it is looked up among the children
    // to be named.
    if (auto* tabs = findChild<QTabWidget*>()) {
        tabs->setObjectName(QStringLiteral("ctl_1429"));
        tabs->setTabText(0, tr("Properties"));
    }
    m_titleEdit = QXAddFormEdit(form, page, tr("&Title:"), 1426, true);
    m_fileEdit = new QLineEdit(page);
    m_fileEdit->setObjectName(QStringLiteral("ctl_1427"));
    m_browse = new QToolButton(page);
    m_browse->setObjectName(QStringLiteral("ctl_1428"));
    m_browse->setText(QStringLiteral("..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileEdit, 1);
    fileRow->addWidget(m_browse);
    // A label with a buddy shows its mnemonic instead of a plain "&".
    auto* fileLabel = new QLabel(tr("&Project File:"), page);
    fileLabel->setBuddy(m_fileEdit);
    form->addRow(fileLabel, fileRow);
    m_change = new QCheckBox(tr("Change properties"), page);
    m_change->setObjectName(QStringLiteral("ctl_1430"));
    form->addRow(m_change);
    connect(m_change, &QCheckBox::toggled, this, &CQXPrTreePropDlg::EnableEditing);
    connect(m_browse, &QToolButton::clicked, this, &CQXPrTreePropDlg::OnBrowse);
}

void CQXPrTreePropDlg::EnableEditing()
{
    const bool writable = m_change->isChecked();
    m_titleEdit->setReadOnly(!writable);
    // A folder has no project file, so its field is disabled outright. For a project the locked
    // field is merely read-only, which still lets the path be selected and copied.
    m_fileEdit->setEnabled(!m_folder);
    m_fileEdit->setReadOnly(m_folder || !writable);
    m_browse->setEnabled(!m_folder && writable);
}

void CQXPrTreePropDlg::OnBrowse()
{
    if (!m_doc)
        return;
    // The text in the field, typed or loaded, becomes the suggestion for the prompt.
    m_projectFile = m_fileEdit->text();
    std::string path;
    int kinds = QX_FILEKIND_PROJECT;
    if (m_doc->PromptProjectFileName(path, false, kinds, m_projectFile.toStdString())) {
        m_projectFile = QString::fromStdString(path);
        m_fileEdit->setText(m_projectFile);
    }
}

int CQXPrTreePropDlg::exec()
{
    m_titleEdit->setText(m_title);
    m_fileEdit->setText(m_folder ? QString() : m_projectFile);
    // Signals are blocked because toggled would fire only if the state really changed; the direct
    // call to EnableEditing below covers both cases exactly once.
    m_change->blockSignals(true);
    m_change->setChecked(m_changeProperties != 0);
    m_change->blockSignals(false);
    EnableEditing();
    // Focus goes to the first button, so the dialog does not open with the cursor in a field that
    // may be locked.
    if (auto* buttons = findChild<QDialogButtonBox*>(); buttons && !buttons->buttons().isEmpty())
        buttons->buttons().front()->setFocus();
    return QDialog::exec();
}

void CQXPrTreePropDlg::accept()
{
    m_title = m_titleEdit->text();
    // For a folder this stores an empty path, since exec cleared the field and it cannot be
    // edited.
    m_projectFile = m_fileEdit->text();
    m_changeProperties = m_change->isChecked() ? 1 : 0;
    QDialog::accept();
}
