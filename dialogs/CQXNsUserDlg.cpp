/*
 * Picks one name from a list the opener owns. m_index goes in as the row to select and comes out
 * as the row chosen, written only on OK. Choose wraps the whole sequence in one call for openers
 * that need just the index.
 */
#include "dialogs/CQXNsUserDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CQXNsUserDlg::CQXNsUserDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_171"));
    setWindowTitle(tr("Netscape User Profile"));
    auto* row = new QHBoxLayout(this);
    auto* col = new QVBoxLayout;
    auto* label = new QLabel(tr("Select Netscape user profile:"), this);
    label->setObjectName(QStringLiteral("ctl_1169"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("ctl_1096"));
    label->setBuddy(m_list);
    col->addWidget(label);
    col->addWidget(m_list);
    col->addStretch();
    row->addLayout(col, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         Qt::Vertical, this);
    row->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (m_showHelp)
            m_showHelp(196897);
    });
}

int CQXNsUserDlg::exec()
{
    // Refilled on every run, so a dialog used twice does not list the names twice.
    m_list->clear();
    if (m_names) {
        m_list->addItems(*m_names);
        m_list->setCurrentIndex(m_index);
    }
    return QDialog::exec();
}

void CQXNsUserDlg::accept()
{
    // With an empty list this is -1, the same value Choose returns for a cancel.
    m_index = m_list->currentIndex();
    QDialog::accept();
}

int CQXNsUserDlg::Choose(const QStringList& names, QWidget* parent)
{
    CQXNsUserDlg dlg(parent);
    // Only the pointer is kept. That is enough here, as names outlives the dialog, which is gone
    // when this call returns.
    dlg.m_names = &names;
    dlg.m_index = 0;
    return dlg.exec() == QDialog::Accepted ? dlg.m_index : -1;
}
