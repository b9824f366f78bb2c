/*
 * Asks for a password in a small modal dialog built around one masked edit field. AskPassword
 * seeds the field from the caller's string, runs the dialog and copies the text back on OK.
 */
#include "dialogs/CQXPassDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CQXPassDlg::CQXPassDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_233"));
    setWindowTitle(tr("Enter Password"));
    auto* row = new QHBoxLayout(this);
    auto* col = new QVBoxLayout;
    auto* label = new QLabel(tr("Password:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ctl_1347"));
    m_edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(m_edit);
    col->addWidget(label);
    col->addWidget(m_edit);
    col->addStretch();
    row->addLayout(col);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Vertical, this);
    row->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CQXPassDlg::AskPassword(std::string& password)
{
    // The text passes through UTF-8 in both directions, so non-ASCII passwords survive. Pressing
    // OK on an empty field still returns true, with an empty password.
    m_edit->setText(QString::fromStdString(password));
    if (exec() != QDialog::Accepted)
        return false;
    password = m_edit->text().toStdString();
    return true;
}
