/*
 * Builds the wizard's pages and carries values between their controls and a QXProgramOptions
 * record. The base class lays out a picture strip beside an empty body widget, which each page
 * fills in its constructor. Load copies from the record to the controls; Store copies back, and a
 * false result with m_error set refuses the move. The pages influence one another through the
 * record: the dial-up page, for example, reads the ConnType that the first page stored.
 */
#include "dialogs/CQXConnWizPages.h"

#include "dialogs/CQXOptPage1_2.h"
#include "dialogs/QXDialogControls.h"
#include "dialogs/QXOptionsForm.h"
#include "platform/AppServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CQXConnWizPage::CQXConnWizPage(int dialogId, const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(QStringLiteral("dlg_%1").arg(dialogId));
    auto* row = new QHBoxLayout(this);
    auto* strip = new QLabel(this);
    // Dialog 217 needs another id for its strip, since it passes 1290 for a text in its body.
    strip->setObjectName(QStringLiteral("ctl_%1").arg(dialogId == 217 ? 1182 : 1290));
    // Sized from the font so the picture scales with the text: a height of 16 gives 96 by 96.
    const int side = fontMetrics().height() * 6;
    strip->setPixmap(QIcon::fromTheme(QStringLiteral("network-wireless")).pixmap(side, side));
    strip->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    strip->setMinimumWidth(side + fontMetrics().averageCharWidth() * 2);
    row->addWidget(strip);
    m_body = new QWidget(this);
    row->addWidget(m_body, 1);
}

QWidget* CQXConnWizPage::Body()
{
    return m_body;
}

CQXConnWizPage1::CQXConnWizPage1(bool dialUpAvailable, QWidget* parent)
    : CQXConnWizPage(214, tr("Welcome"), parent), m_dialUp(dialUpAvailable)
{
    auto* col = new QVBoxLayout(Body());
    col->addWidget(QXText(Body(), 1275, tr("Welcome to Quarrydex !"), true));
    col->addWidget(QXText(Body(), 1276, tr("Let us ask you about your Internet connection.")));
    auto* group = new QGroupBox(tr("Connected to the Internet"), Body());
    group->setObjectName(QStringLiteral("ctl_1277"));
    auto* gl = new QVBoxLayout(group);
    m_direct = QXRadio(group, 1030, tr("&Direct (cable modem, LAN)"));
    m_modem = QXRadio(group, 1031, tr("Using a &modem (dial-up connection)"));
    m_system = QXRadio(group, 1032, tr("Use &system connection settings"));
    m_modem->setEnabled(dialUpAvailable);
    gl->addWidget(m_direct);
    gl->addWidget(m_modem);
    gl->addWidget(m_system);
    col->addWidget(group);
    col->addStretch();
}

void CQXConnWizPage1::Load(const QXProgramOptions& o)
{
    // The availability flag goes along because the modem radio is disabled when there is no
    // dial-up service.
    const int type = ShownConnectionType(o.ConnType, m_dialUp);
    (type == 0 ? m_direct : type == 1 ? m_modem : m_system)->setChecked(true);
}

bool CQXConnWizPage1::Store(QXProgramOptions& o)
{
    // Reverses Load: direct is 0, modem 1, and everything else 2.
    o.ConnType = m_direct->isChecked() ? 0 : m_modem->isChecked() ? 1 : 2;
    return true;
}

// Keeps the pointer, not a copy, so the services object must stay alive as long as Load can be
// called.
CQXConnWizPage2::CQXConnWizPage2(const QXOptionsServices* services, QWidget* parent)
    : CQXConnWizPage(215, tr("Welcome - Dial-up Settings"), parent), m_services(services)
{
    auto* col = new QVBoxLayout(Body());
    col->addWidget(QXText(Body(), 1280, tr("Please choose what dial-up connection you are going to use.")));
    auto* group = new QGroupBox(tr("Dial-up Settings"), Body());
    group->setObjectName(QStringLiteral("ctl_1281"));
    auto* form = new QFormLayout(group);
    m_entries = new QComboBox(group);
    m_entries->setObjectName(QStringLiteral("ctl_1267"));
    m_user = QXEdit(group, 1271);
    m_password = QXEdit(group, 1272);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Conection:"), m_entries);
    form->addRow(tr("User ID:"), m_user);
    form->addRow(tr("Password:"), m_password);
    col->addWidget(group);
    col->addStretch();
}

void CQXConnWizPage2::Load(const QXProgramOptions& o)
{
    // Load runs on every visit and would otherwise append the names again. Without a dial-up
    // service the list stays empty, and Store then writes an empty RasEntry.
    m_entries->clear();
    if (m_services->dialUpEntries)
        if (const auto names = m_services->dialUpEntries()) {
            for (const std::string& n : *names)
                m_entries->addItem(QString::fromStdString(n));
            // The returned position is used directly as the combo index, so the items must be
            // added in the order of names.
            m_entries->setCurrentIndex(SelectDialUpEntry(*names, o.RasEntry, true));
        }
    m_user->setText(QString::fromStdString(o.RasUserID));
    m_password->setText(QString::fromStdString(o.RasUserPsw));
}

bool CQXConnWizPage2::Store(QXProgramOptions& o)
{
    o.RasUserID = m_user->text().toStdString();
    o.RasUserPsw = m_password->text().toStdString();
    // The entry name is kept only for connection type 1 with an item selected. With type 0 or 2 it
    // is emptied, while the user ID and password are stored regardless.
    o.RasEntry = o.ConnType == 1 && m_entries->currentIndex() >= 0 ? m_entries->currentText().toStdString()
                                                                   : std::string();
    return true;
}

CQXConnWizPage3::CQXConnWizPage3(QWidget* parent) : CQXConnWizPage(216, tr("Welcome - Proxy Server"), parent)
{
    auto* col = new QVBoxLayout(Body());
    col->setContentsMargins(0, 0, 0, 0);
    // The proxy page takes a services pointer; m_none is a default-constructed one, held as a
    // member so that the pointer outlives this constructor.
    m_proxy = new CQXOptPage1_2(&m_none, Body());
    col->addWidget(m_proxy);
}

void CQXConnWizPage3::Load(const QXProgramOptions& o)
{
    QXOptionsForm f;
    f.Load(o);
    m_proxy->Load(f);
}

// Goes through a temporary form, so a refused value leaves the record untouched and the proxy
// page's message is passed on in m_error.
bool CQXConnWizPage3::Store(QXProgramOptions& o)
{
    QXOptionsForm f;
    // Filled from the record first: the whole of f.v is copied back below, and fields the proxy
    // page does not edit must keep their values.
    f.Load(o);
    if (!m_proxy->Store(f)) {
        m_error = m_proxy->Error();
        return false;
    }
    o = f.v;
    return true;
}

// The text naming the options' place is chosen once, here; a later change of GetOptUseRibbonUI
// does not alter a page already built.
CQXConnWizPage4::CQXConnWizPage4(QWidget* parent) : CQXConnWizPage(217, tr("Welcome - Finish"), parent)
{
    auto* col = new QVBoxLayout(Body());
    col->addWidget(QXText(Body(), 1288, tr("Thank you !"), true));
    col->addWidget(QXText(Body(), 1289, tr("Now you can start use the program.")));
    // Names the place of Program Options in the window in use.
    auto* where = QXText(Body(), 1290, QString::fromStdString(LoadUiString(GetOptUseRibbonUI() ? 59752 : 59749)));
    where->setObjectName(QStringLiteral("qx_options_place"));
    col->addWidget(where);
    col->addStretch();
}
