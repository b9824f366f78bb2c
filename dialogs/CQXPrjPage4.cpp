/*
 * Holds five tab pages and passes Load, Store and the running flag on to each. It also applies the
 * rule that crosses tabs: the server choice and rules on the URL Filters tab decide whether the
 * Download tab offers offsite levels. That rule is reapplied after loading, on a tab change, on a
 * changed filter choice and when the running flag changes.
 */
#include "dialogs/CQXPrjPage4.h"

#include "dialogs/CQXPrjPage4_1.h"
#include "dialogs/CQXPrjPage4_2.h"
#include "dialogs/CQXPrjPage4_3.h"
#include "dialogs/CQXPrjPage4_4.h"
#include "dialogs/CQXPrjPage4_5.h"
#include "views/CQXTabCtrl.h"

#include <QTabWidget>
#include <QVBoxLayout>

CQXPrjPage4::CQXPrjPage4(QWidget* parent) : CQXPrjPage(148, parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_tabs = new CQXTabCtrl(this);
    m_tabs->setObjectName(QStringLiteral("ctl_1025"));
    m_download = new CQXPrjPage4_1(m_tabs);
    m_fileFilters = new CQXPrjPage4_2(m_tabs);
    m_urlFilters = new CQXPrjPage4_3(m_tabs);
    m_other = new CQXPrjPage4_4(m_tabs);
    m_privacy = new CQXPrjPage4_5(m_tabs);
    m_tabs->addTab(m_download, tr("Download"));
    m_tabs->addTab(m_fileFilters, tr("File Filters"));
    m_tabs->addTab(m_urlFilters, tr("URL Filters"));
    m_tabs->addTab(m_other, tr("Other"));
    m_tabs->addTab(m_privacy, tr("Privacy"));
    col->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { ApplyTabRules(); });
    connect(m_urlFilters, &CQXPrjPage4_3::ChoicesChanged, this, [this] { ApplyTabRules(); });
}

CQXPrjPage* CQXPrjPage4::Tab(int i) const
{
    // Gives null for an index outside the tabs; the loops here stay below count().
    return qobject_cast<CQXPrjPage*>(m_tabs->widget(i));
}

void CQXPrjPage4::SetRecord(QXProjectSettings* record)
{
    m_fileFilters->m_record = record;
    m_urlFilters->m_record = record;
}

void CQXPrjPage4::Load(const QXSettingsForm& f)
{
    for (int i = 0; i < m_tabs->count(); ++i)
        Tab(i)->Load(f);
    ApplyTabRules();
}

bool CQXPrjPage4::Store(QXSettingsForm& f)
{
    m_error.clear();
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (!Tab(i)->Store(f)) {
            // Brings the failing tab to the front so that its message matches what is visible.
            // Tabs before it have already stored into f.
            m_tabs->setCurrentIndex(i);
            m_error = Tab(i)->Error();
            return false;
        }
    }
    return true;
}

void CQXPrjPage4::SetDownloadRunning(bool running)
{
    CQXPrjPage::SetDownloadRunning(running);
    for (int i = 0; i < m_tabs->count(); ++i)
        Tab(i)->SetDownloadRunning(running);
    // Must follow the loop, since the Download tab's ApplyRules reads that tab's own running flag.
    ApplyTabRules();
}

void CQXPrjPage4::ApplyTabRules()
{
    m_download->ApplyRules(QXSettingsForm::OffsiteLevelsAllowed(m_urlFilters->AllServersChosen() ? 1 : 0,
                                                                m_urlFilters->Rules()));
    m_other->ApplyRules();
}
