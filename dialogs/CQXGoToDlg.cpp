/*
 * Asks for a web address, typed in or fetched through the ">>" import menu. m_address carries the
 * value both ways: exec copies it into the edit, and accept copies the edit back. An import writes
 * m_address and the edit at once, without waiting for OK, so the caller goes by the result of exec
 * to tell whether the address was confirmed.
 */
#include "dialogs/CQXGoToDlg.h"

#include "dialogs/QXImport.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CQXGoToDlg::CQXGoToDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_150"));
    setWindowTitle(tr("Go To"));
    auto* col = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Type the Web Page Address (URL):"), this);
    col->addWidget(label);
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ctl_1061"));
    label->setBuddy(m_edit);
    auto* more = new QPushButton(QStringLiteral(">>"), this);
    more->setObjectName(QStringLiteral("ctl_1338"));
    row->addWidget(m_edit, 1);
    row->addWidget(more);
    col->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    col->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    m_importMenu = new QMenu(this);
    BuildImportMenu(*m_importMenu);
    connect(more, &QPushButton::clicked, this, [this] {
        // Zero means that the menu was closed without a choice; any other value is passed on as
        // the command.
        if (const int command = TrackMenuAtCursor(this, *m_importMenu))
            RunImport(command);
    });
    // accept is virtual, so OK reaches the override below, which stores the text.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CQXGoToDlg::RunImport(int command)
{
    QString address;
    // On failure neither m_address nor the typed text is touched.
    if (!RunImportCommand(command, this, address))
        return false;
    m_address = address;
    m_edit->setText(m_address);
    return true;
}

int CQXGoToDlg::exec()
{
    // The caller sets m_address after construction, so the edit can only be filled here.
    m_edit->setText(m_address);
    return QDialog::exec();
}

void CQXGoToDlg::accept()
{
    m_address = m_edit->text();
    QDialog::accept();
}
