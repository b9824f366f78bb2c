/*
 * Joins two tabs into one option page and passes loading, storing and locking on to them. Storing
 * is all or nothing across both tabs. The proxy tab also depends on the connection type picked on
 * the first tab, so its controls are set again whenever the current tab changes.
 */
#include "dialogs/CQXOptPage1.h"

#include "dialogs/CQXOptPage1_1.h"
#include "dialogs/CQXOptPage1_2.h"
#include "views/CQXTabCtrl.h"

#include <QTabWidget>
#include <QVBoxLayout>

CQXOptPage1::CQXOptPage1(const QXOptionsServices* services, QWidget* parent)
    : CQXOptPage(152, services, parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_tabs = new CQXTabCtrl(this);
    m_tabs->setObjectName(QStringLiteral("ctl_1268"));
    m_type = new CQXOptPage1_1(services, m_tabs);
    m_proxy = new CQXOptPage1_2(services, m_tabs);
    m_tabs->addTab(m_type, QString::fromStdString(LoadUiString(65067)));
    m_tabs->addTab(m_proxy, QString::fromStdString(LoadUiString(65068)));
    col->addWidget(m_tabs);
    // Connected after both tabs are added, so the change signal from the first addTab does not run
    // ShowTab during construction.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { ShowTab(); });
}

void CQXOptPage1::Load(const QXOptionsForm& f)
{
    m_type->Load(f);
    m_proxy->Load(f);
}

bool CQXOptPage1::Store(QXOptionsForm& f)
{
    // Both tabs write to a copy. If the second refuses, the values stored by the first are dropped
    // and f stays unchanged.
    QXOptionsForm copy = f;
    for (int i = 0; i < 2; ++i) {
        CQXOptPage* tab = i == 0 ? static_cast<CQXOptPage*>(m_type) : m_proxy;
        if (!tab->Store(copy)) {
            m_error = tab->Error();
            // Brings the refusing tab to the front, so the message in m_error is shown beside the
            // field concerned.
            m_tabs->setCurrentIndex(i);
            return false;
        }
    }
    f = copy;
    return true;
}

void CQXOptPage1::ShowTab()
{
    EnableTab(m_tabs->currentIndex());
}

void CQXOptPage1::EnableTab(int index)
{
    // The second argument is false for type 2, the system's settings, and true for types 0 and 1.
    if (index == 0)
        m_type->EnableControls(m_locked);
    else if (index == 1)
        m_proxy->EnableControls(m_locked, GetConnectionType() != 2);
}

void CQXOptPage1::EnableControls(int locked)
{
    // Stores the lock first, since EnableTab reads m_locked.
    CQXOptPage::EnableControls(locked);
    EnableTab(0);
    EnableTab(1);
}

int CQXOptPage1::GetConnectionType() const
{
    return m_type->GetConnectionType();
}
