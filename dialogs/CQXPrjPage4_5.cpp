/*
 * Edits the two encryption switches and their password. Load fills the page with an empty
 * confirmation, and Store writes the entries to the form before asking the form to check them. The
 * password fields are enabled while at least one switch is on.
 */
#include "dialogs/CQXPrjPage4_5.h"

#include "dialogs/QXDialogControls.h"

#include <QLabel>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CQXPrjPage4_5::CQXPrjPage4_5(QWidget* parent) : CQXPrjPage(189, parent)
{
    auto* col = new QVBoxLayout(this);
    m_project = QXCheck(this, 1130, tr("Encrypt Project files (*.qxp, *.log)"));
    m_files = QXCheck(this, 1131, tr("Encrypt all Downloaded files"));
    col->addWidget(m_project);
    col->addWidget(m_files);
    auto* form = new QFormLayout;
    m_password = QXEdit(this, 1339);
    m_confirm = QXEdit(this, 1340);
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Password:"), m_password);
    form->addRow(tr("Confirm:"), m_confirm);
    col->addLayout(form);
    col->addWidget(QXText(this, 0, tr("How it works:")));
    col->addWidget(QXText(this, 0, tr("1. Close the project - Project files (*.qxp, *.log) are encrypted in *.qxp "
                                      "file, all Downloaded files are encrypted in *.qxz file and then deleted.")));
    col->addWidget(QXText(this, 0, tr("2. Open the project - Project and Downloaded files are decrypted and saved "
                                      "with their original names.")));
    col->addStretch();
    // Both switches share one handler, since either of them alone calls for a password.
    connect(m_project, &QCheckBox::toggled, this, [this] { UpdatePasswordFields(); });
    connect(m_files, &QCheckBox::toggled, this, [this] { UpdatePasswordFields(); });
}

void CQXPrjPage4_5::Load(const QXSettingsForm& f)
{
    m_project->setChecked(f.protectProject);
    m_files->setChecked(f.protectDownloads);
    m_password->setText(QString::fromStdString(f.protectionPassword));
    m_confirm->clear();
    // Called directly because toggled is not emitted when a switch already has the loaded state.
    UpdatePasswordFields();
}

bool CQXPrjPage4_5::Store(QXSettingsForm& f)
{
    m_error.clear();
    f.protectProject = m_project->isChecked();
    f.protectDownloads = m_files->isChecked();
    f.protectionPassword = m_password->text().toStdString();
    f.confirmation = m_confirm->text().toStdString();
    // CheckPassword works on the form, so the password and confirmation must be in it by now. An
    // empty text means success; otherwise Store returns false with the message in m_error, and the
    // form keeps the new values.
    m_error = f.CheckPassword();
    return m_error.empty();
}

// Disabling leaves the text in place, so Store still passes it on with both switches off.
void CQXPrjPage4_5::UpdatePasswordFields()
{
    const bool on = m_project->isChecked() || m_files->isChecked();
    m_password->setEnabled(on);
    m_confirm->setEnabled(on);
}
