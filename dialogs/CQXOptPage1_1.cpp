/*
 * Edits how the program connects: three radio buttons, and a dial-up entry with its login. Load
 * asks the services for the dial-up entries, and the answer decides whether the modem choice can
 * be used at all. EnableControls combines that answer, the lock and the selected button into the
 * state of each control, so it must run again after any of them changes.
 */
#include "dialogs/CQXOptPage1_1.h"

#include "dialogs/QXDialogControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CQXOptPage1_1::CQXOptPage1_1(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(212, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* kind = new QGroupBox(tr("Connect to the Internet"), this);
    kind->setObjectName(QStringLiteral("ctl_1266"));
    auto* kl = new QVBoxLayout(kind);
    m_broadband = QXRadio(kind, 1030, tr("Broadband (WiFi, cable modem, DSL, LAN)"));
    m_modem = QXRadio(kind, 1031, tr("Using a modem (dial-up connection)"));
    m_system = QXRadio(kind, 1032, tr("Use system connection settings"));
    kl->addWidget(m_broadband);
    kl->addWidget(m_modem);
    kl->addWidget(m_system);
    col->addWidget(kind);
    auto* dial = new QGroupBox(tr("Dial-up Settings"), this);
    dial->setObjectName(QStringLiteral("ctl_1269"));
    auto* dl = new QFormLayout(dial);
    m_entries = new QComboBox(dial);
    m_entries->setObjectName(QStringLiteral("ctl_1267"));
    m_user = QXEdit(dial, 1271);
    m_password = QXEdit(dial, 1272);
    m_password->setEchoMode(QLineEdit::Password);
    dl->addRow(tr("Conection:"), m_entries);
    dl->addRow(tr("User ID:"), m_user);
    dl->addRow(tr("Password:"), m_password);
    col->addWidget(dial);
    col->addStretch();
    // A locked button cannot be clicked, so passing 0 here does not lift a lock.
    for (QRadioButton* r : {m_broadband, m_modem, m_system})
        connect(r, &QRadioButton::clicked, this, [this] { EnableControls(0); });
}

void CQXOptPage1_1::FillConnections(const QXOptionsForm& f)
{
    // No value means there is no dial-up service; an empty list means there is one without
    // entries. The second case leaves the modem choice enabled, with nothing to pick below it.
    std::optional<std::vector<std::string>> names;
    if (Services().dialUpEntries)
        names = Services().dialUpEntries();
    m_available = names.has_value();
    m_entries->clear();
    if (m_available)
        for (const std::string& n : *names)
            m_entries->addItem(QString::fromStdString(n));
    // The type shown may depend on whether dial-up is available. Any result other than 0 or 1
    // selects the system's settings.
    const int type = ShownConnectionType(f.v.ConnType, m_available);
    (type == 0 ? m_broadband : type == 1 ? m_modem : m_system)->setChecked(true);
    if (m_available && names)
        m_entries->setCurrentIndex(SelectDialUpEntry(*names, f.v.RasEntry, false));
}

void CQXOptPage1_1::Load(const QXOptionsForm& f)
{
    FillConnections(f);
    m_user->setText(QString::fromStdString(f.v.RasUserID));
    m_password->setText(QString::fromStdString(f.v.RasUserPsw));
    // Checking a button from code sends no clicked signal, so the controls are updated by hand.
    // This also clears the lock, so a lock has to be applied after Load.
    EnableControls(0);
}

bool CQXOptPage1_1::Store(QXOptionsForm& f)
{
    f.v.RasUserID = m_user->text().toStdString();
    f.v.RasUserPsw = m_password->text().toStdString();
    f.v.ConnType = GetConnectionType();
    // The entry is kept only for the modem type and is otherwise stored empty. With "Office"
    // selected, type 1 stores "Office" and type 0 stores an empty name. The user ID and password
    // are stored for every type.
    f.v.RasEntry = f.v.ConnType == 1 && m_entries->currentIndex() >= 0 ? m_entries->currentText().toStdString()
                                                                      : std::string();
    return true;
}

void CQXOptPage1_1::EnableControls(int locked)
{
    CQXOptPage::EnableControls(locked);
    m_broadband->setEnabled(!locked);
    m_system->setEnabled(!locked);
    m_modem->setEnabled(!locked && m_available);
    // The dial-up fields need all three: modem selected, not locked and a service present.
    // Selecting broadband disables them but keeps their contents.
    const bool dial = m_modem->isChecked() && !locked && m_available;
    m_entries->setEnabled(dial);
    m_user->setEnabled(dial);
    m_password->setEnabled(dial);
}

// Reads the buttons, not the loaded form, so a choice not yet stored counts already. With no
// button checked the result is 2.
int CQXOptPage1_1::GetConnectionType() const
{
    if (m_modem->isChecked())
        return 1;
    return m_broadband->isChecked() ? 0 : 2;
}
