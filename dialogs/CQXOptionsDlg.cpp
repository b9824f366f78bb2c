/*
 * Runs the options dialog around a working copy of the settings: exec fills m_form from the
 * caller's record and hands it to the pages, and OnOK collects the pages' values into a second
 * copy before anything reaches the record. Navigation positions and page indexes are separate
 * numberings: the list reports a position, OptionsPageAtPosition turns it into an index, and
 * m_pages and m_stack share that index. ShowPage also refreshes the enabled state of the page it
 * shows, because that can depend on a running download or on another page's controls. The caller
 * has to set m_options before exec.
 */
#include "dialogs/CQXOptionsDlg.h"

#include "dialogs/CQXOptPage1.h"
#include "dialogs/CQXOptPage2.h"
#include "dialogs/CQXOptPage3.h"
#include "dialogs/CQXOptPage4.h"
#include "dialogs/CQXOptPage5.h"
#include "dialogs/CQXOptPage5_New.h"
#include "dialogs/CQXOptPage6.h"
#include "dialogs/CQXPanel.h"
#include "dialogs/QXDialogControls.h"
#include "views/CQXButList.h"
#include "views/QXDialogSkin.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Icons of the navigation positions.
constexpr const char* kNavIcons[kOptPageCount] = {"preferences-system",        "network-wired",
                                                  "preferences-desktop-locale", "preferences-desktop-theme",
                                                  "preferences-desktop-color", "preferences-other",
                                                  "applications-engineering"};
// Validation order: General, Connection, Language, Theme, Skins (over the
// theme when a skin file is newly chosen), Advanced, Pro Options.
constexpr int kStoreOrder[kOptPageCount] = {kOptGeneral, kOptConnection, kOptLanguage, kOptTheme,
                                            kOptSkin,    kOptAdvanced,   kOptPro};
} // namespace

CQXOptionsDlg::CQXOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_151"));
    setWindowTitle(tr("Quarrydex Options"));
    auto* col = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_nav = new CQXButList(this);
    m_nav->setObjectName(QStringLiteral("ctl_1119"));
    BuildNavList();
    row->addWidget(m_nav);
    auto* right = new QVBoxLayout;
    m_caption = CQXPanel::MakeCaption(this);
    right->addWidget(m_caption);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ctl_1122"));
    // The pages get the address of m_services rather than its contents, because the callbacks in
    // it are filled in after this constructor has run.
    auto* general = new CQXOptPage2(&m_services, m_stack);
    auto* advanced = new CQXOptPage4(&m_services, m_stack);
    // The order here must match the kOpt page constants: EnablePage, OnHelp and ClearTemplateList
    // fetch a page by constant and static_cast it to its concrete class, so a swapped entry would
    // make those casts invalid.
    m_pages = {general,  new CQXOptPage1(&m_services, m_stack), new CQXOptPage3(&m_services, m_stack),
               advanced, new CQXOptPage5_New(&m_services, m_stack), new CQXOptPage6(&m_services, m_stack),
               new CQXOptPage5(&m_services, m_stack)};
    // Adding the pages in array order makes the stack index equal to the page index, which
    // CurrentPage and ShowPage rely on.
    for (CQXOptPage* p : m_pages)
        m_stack->addWidget(p);
    // The button's page and the list it clears are different pages, so the request travels through
    // the dialog, which knows both.
    advanced->m_clearTemplateList = [this] { ClearTemplateList(); };
    right->addWidget(m_stack, 1);
    row->addLayout(right, 1);
    col->addLayout(row, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         this);
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("ctl_9"));
    col->addWidget(buttons);
    // QDialog::accept is virtual, so this connection reaches the override below and runs the
    // validation before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { OnHelp(); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { OnHelp(); });
    QXDialogSkin::Current(palette()).ApplyToTabs(this);
    // The size follows the font: with characters 7 pixels wide on average and 16 high, the dialog
    // opens at 700 by 576.
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 36);
}

int CQXOptionsDlg::exec()
{
    if (!m_options)
        return QDialog::Rejected;
    // Reloading at each exec drops whatever a cancelled earlier run left in the page controls.
    LoadOptions();
    m_nav->SetCurSel(OptionsPositionOfPage(m_downloadRunning ? kOptAdvanced : kOptGeneral));
    m_nav->setFocus();
    return QDialog::exec();
}

void CQXOptionsDlg::BuildNavList()
{
    std::vector<std::pair<QString, QIcon>> pages;
    // Icons are looked up by position but names by page index, so reordering the list means
    // reordering kNavIcons along with it.
    for (int pos = 0; pos < kOptPageCount; ++pos)
        pages.emplace_back(QString::fromStdString(LoadUiString(OptionsPageNameId(OptionsPageAtPosition(pos)))),
                           QIcon::fromTheme(QLatin1String(kNavIcons[pos])));
    QXBuildNavList(m_nav, pages, [this](int pos) { ShowPage(OptionsPageAtPosition(pos)); });
}

void CQXOptionsDlg::LoadOptions()
{
    m_form.Load(*m_options);
    for (CQXOptPage* p : m_pages)
        p->Load(m_form);
}

CQXOptPage* CQXOptionsDlg::Page(int pageIndex) const
{
    // An index outside the array gives null; the callers that pass a kOpt constant use the result
    // unchecked.
    return pageIndex >= 0 && pageIndex < kOptPageCount ? m_pages[static_cast<std::size_t>(pageIndex)] : nullptr;
}

int CQXOptionsDlg::CurrentPage() const
{
    return m_stack->currentIndex();
}

void CQXOptionsDlg::ShowPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= kOptPageCount)
        return;
    m_stack->setCurrentIndex(pageIndex);
    m_caption->SetTexts(QString::fromStdString(LoadUiString(OptionsPageNameId(pageIndex))), QString());
    EnablePage(pageIndex);
}

void CQXOptionsDlg::EnablePage(int pageIndex)
{
    switch (pageIndex) {
    case kOptGeneral:
    case kOptConnection:
    case kOptLanguage:
        Page(pageIndex)->EnableControls(m_downloadRunning);
        break;
    case kOptAdvanced: {
        auto* advanced = static_cast<CQXOptPage4*>(Page(kOptAdvanced));
        advanced->EnableControls(m_downloadRunning);
        // The connection type is read from the Connection page's control, not from the record, so
        // a choice not yet confirmed with OK already counts when Advanced is shown.
        advanced->EnableAutoDisconnect(static_cast<CQXOptPage1*>(Page(kOptConnection))->GetConnectionType() == 1);
        break;
    }
    default:
        break;
    }
}

void CQXOptionsDlg::ClearTemplateList()
{
    static_cast<CQXOptPage2*>(Page(kOptGeneral))->ClearTemplateList();
}

void CQXOptionsDlg::OnHelp()
{
    const int page = CurrentPage();
    const bool proxyTab = static_cast<CQXOptPage1*>(Page(kOptConnection))->Tabs()->currentIndex() == 1;
    if (m_services.showHelpTopic)
        m_services.showHelpTopic(OptionsHelpTopic(page, proxyTab));
}

bool CQXOptionsDlg::OnOK()
{
    if (!m_options)
        return false;
    // Pages store into a local copy, so when a later page refuses its value, neither m_form nor
    // the record has taken over the values of the pages before it.
    QXOptionsForm form = m_form;
    for (int page : kStoreOrder) {
        CQXOptPage* p = Page(page);
        if (!p->Store(form)) {
            ShowPage(page);
            QMessageBox::warning(this, tr("Quarrydex"), QString::fromStdString(p->Error()));
            return false;
        }
    }
    const QXOptionsForm::Effects effects = form.Store(*m_options);
    // The Theme page has applied its choice; the record follows it.
    m_options->SkinType = form.v.SkinType;
    m_options->SkinStyle = form.v.SkinStyle;
    m_options->UseRibbonUI = form.v.UseRibbonUI;
    // A further OnOK on the open dialog then starts from the values just written.
    m_form = form;
    // The callbacks run after the record is complete, so a handler that reads it sees the new
    // settings.
    if (effects.treeFontChanged && m_services.treeFontChanged)
        m_services.treeFontChanged();
    if (effects.trayChanged && m_services.trayChanged)
        m_services.trayChanged(m_options->UseTray != 0);
    return true;
}

void CQXOptionsDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}
