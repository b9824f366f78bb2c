/*
 * Maps three radio buttons and a check box to two fields of the form. Load and Store hold the same
 * pairing of numbers and buttons, so a new pop-up mode has to be added to both.
 */
#include "dialogs/CQXOptPage6.h"

#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CQXOptPage6::CQXOptPage6(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(246, services, parent)
{
    auto* col = new QVBoxLayout(this);
    auto* browser = new QGroupBox(tr("Integrated Browser"), this);
    browser->setObjectName(QStringLiteral("ctl_1439"));
    auto* bl = new QVBoxLayout(browser);
    auto* popups = new QGroupBox(tr("Pop-Up Windows"), browser);
    popups->setObjectName(QStringLiteral("ctl_1440"));
    auto* pl = new QVBoxLayout(popups);
    m_ignore = QXRadio(popups, 1030, tr("Ignore"));
    m_sameDomain = QXRadio(popups, 1031, tr("Show in main browser window, if same domain"));
    m_block = QXRadio(popups, 1032, tr("Block"));
    pl->addWidget(m_ignore);
    pl->addWidget(m_sameDomain);
    pl->addWidget(m_block);
    bl->addWidget(popups);
    m_scriptErrors = QXCheck(browser, 1130, tr("Block notifications about script errors"));
    bl->addWidget(m_scriptErrors);
    col->addWidget(browser);
    col->addStretch();
}

// Value 1 selects m_sameDomain, 2 selects m_block and any other value m_ignore. Checking one
// button is enough, because radio buttons with the same parent uncheck each other.
void CQXOptPage6::Load(const QXOptionsForm& f)
{
    (f.v.HandlePopup == 1 ? m_sameDomain : f.v.HandlePopup == 2 ? m_block : m_ignore)->setChecked(true);
    m_scriptErrors->setChecked(f.v.BlockJsErrors);
}

bool CQXOptPage6::Store(QXOptionsForm& f)
{
    // Falls back to 0, so an unknown value such as 5, shown as m_ignore, is stored as 0.
    f.v.HandlePopup = m_sameDomain->isChecked() ? 1 : m_block->isChecked() ? 2 : 0;
    f.v.BlockJsErrors = m_scriptErrors->isChecked();
    return true;
}
