/*
 * Builds the five-page settings dialog and moves values between the record in m_settings, the form
 * object m_form and the page widgets. exec() loads the form from the record and then the pages
 * from the form. StoreSettings() goes the other way on a copy of the form, so m_form changes only
 * after the pages and the form's own check have passed. ShowPage() keeps the page list, the stack
 * and the caption in step, and the list's callback leads to it as well. m_settings must be set
 * before exec(), which otherwise returns Rejected without showing the dialog.
 */
#include "dialogs/CQXProjectDlg.h"
#include "dialogs/QXDialogHelp.h"

#include "dialogs/CQXPanel.h"
#include "dialogs/QXDialogControls.h"
#include "dialogs/CQXPrjPage1.h"
#include "dialogs/CQXPrjPage2.h"
#include "dialogs/CQXPrjPage3.h"
#include "dialogs/CQXPrjPage4.h"
#include "dialogs/CQXPrjPage5.h"
#include "views/CQXButList.h"
#include "views/QXDialogSkin.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Each page's entry: its text, its theme icon and the style's icon where the
// theme has none, so every entry shows a picture whatever the language.
struct NavItem { const char* text; const char* icon; QStyle::StandardPixmap fallback; };
// The position here is the page index used by m_pages, ShowPage() and HelpTopic(), so a reordering
// has to be made in all of them. QT_TR_NOOP only marks the texts; tr() translates them where they
// are used.
constexpr NavItem kNav[5] = {{QT_TR_NOOP("General"), "document-properties", QStyle::SP_FileDialogInfoView},
                             {QT_TR_NOOP("Download"), "folder-download", QStyle::SP_ArrowDown},
                             {QT_TR_NOOP("Contents"), "view-list-tree", QStyle::SP_FileDialogDetailedView},
                             {QT_TR_NOOP("Advanced"), "preferences-system", QStyle::SP_ComputerIcon},
                             {QT_TR_NOOP("Pro Settings"), "applications-engineering", QStyle::SP_DriveHDIcon}};

QIcon NavIcon(const NavItem& n, const QStyle* style)
{
    const QIcon themed = QIcon::fromTheme(QLatin1String(n.icon));
    return themed.isNull() ? style->standardIcon(n.fallback) : themed;
}
} // namespace

CQXProjectDlg::CQXProjectDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_143"));
    setWindowTitle(tr("Project Settings"));
    auto* col = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_nav = new CQXButList(this);
    m_nav->setObjectName(QStringLiteral("ctl_1119"));
    std::vector<std::pair<QString, QIcon>> pages;
    for (const NavItem& n : kNav)
        pages.emplace_back(tr(n.text), NavIcon(n, style()));
    // The callback works on m_caption and m_stack, which are created further down, so no entry may
    // be selected before the constructor has made them.
    QXBuildNavList(m_nav, pages, [this](int index) { ShowPage(index); });
    row->addWidget(m_nav);
    auto* right = new QVBoxLayout;
    m_caption = CQXPanel::MakeCaption(this);
    right->addWidget(m_caption);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ctl_1122"));
    // Slot 3 must stay a CQXPrjPage4: other methods static_cast it without a check.
    m_pages = {new CQXPrjPage1(m_stack), new CQXPrjPage2(m_stack), new CQXPrjPage3(m_stack),
               new CQXPrjPage4(m_stack), new CQXPrjPage5(m_stack)};
    for (CQXPrjPage* p : m_pages)
        m_stack->addWidget(p);
    right->addWidget(m_stack, 1);
    row->addLayout(right, 1);
    col->addLayout(row, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         this);
    // A button with the reset role emits neither accepted nor rejected, so clicking it leaves the
    // dialog open and needs its own connection.
    m_default = buttons->addButton(tr("Set As Default"), QDialogButtonBox::ResetRole);
    m_default->setObjectName(QStringLiteral("ctl_3"));
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QXDialogHelp::Attach(this, buttons, [this] { return HelpTopic(); });
    // The values must pass StoreSettings() first, so the callback gets a checked record. The
    // record keeps them even if Cancel follows.
    connect(m_default, &QPushButton::clicked, this, [this] {
        if (m_setAsDefault && StoreSettings())
            m_setAsDefault(*m_settings);
    });
    QXDialogSkin::Current(palette()).ApplyToTabs(this);
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 36);
}

int CQXProjectDlg::exec()
{
    if (!m_settings)
        return QDialog::Rejected;
    m_default->setEnabled(static_cast<bool>(m_setAsDefault));
    // The form must be filled before the loop, because the pages load from it. Page 4 is also
    // handed the record itself, again at each run, since m_settings may point elsewhere by then.
    m_form.Load(*m_settings);
    static_cast<CQXPrjPage4*>(m_pages[3])->SetRecord(m_settings);
    for (CQXPrjPage* p : m_pages) {
        p->SetDownloadRunning(m_downloadRunning != 0);
        p->Load(m_form);
    }
    m_nav->SetCurSel(m_startPage);
    // Called in addition to SetCurSel() so that the stack and caption are set even when the list
    // already had this selection.
    ShowPage(m_startPage);
    m_nav->setFocus();
    return QDialog::exec();
}

CQXPrjPage* CQXProjectDlg::Page(int index) const
{
    // Gives null outside 0 to 4, so callers with an unchecked index must test the result.
    return index >= 0 && index < 5 ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CQXProjectDlg::CurrentPage() const
{
    return m_stack->currentIndex();
}

int CQXProjectDlg::HelpTopic() const
{
    switch (CurrentPage()) {
    case 0: return 0x30101;
    case 1: return 0x30102;
    case 2: return 0x30103;
    // The tabs have consecutive topics: tab 2 gives 0x30104 + 2 = 0x30106. The clamp turns the -1
    // of a tab widget without a current tab into 0 and keeps the result below the last page's
    // 0x30109.
    case 3: return 0x30104 + std::clamp(static_cast<CQXPrjPage4*>(m_pages[3])->Tabs()->currentIndex(), 0, 4);
    case 4: return 0x30109;
    default: return 0x30100;
    }
}

void CQXProjectDlg::ShowPage(int index)
{
    // An index out of range clears the caption but leaves the stack on its page.
    if (index < 0 || index > 4) {
        m_caption->SetTexts(QString(), QString());
        return;
    }
    // The list remembers the page shown, for its arrow keys; selecting
    // there shows the page through this function again.
    if (m_nav->GetCurSel() != index) {
        m_nav->SetCurSel(index);
        return;
    }
    // Reached only when the list already has this index, which ends the recursion: ShowPage(2)
    // from page 0 moves the selection, and the nested call for 2 switches the stack.
    m_stack->setCurrentIndex(index);
    m_caption->SetTexts(tr(kNav[index].text), QString());
}

void CQXProjectDlg::Fail(int page, int tab, const std::string& message)
{
    // The page is brought up before the message box, so the refused value is in view behind it. A
    // tab of -1 leaves the tabs alone, and an empty message shows no box.
    ShowPage(page);
    if (tab >= 0)
        static_cast<CQXPrjPage4*>(m_pages[3])->Tabs()->setCurrentIndex(tab);
    if (!message.empty())
        QMessageBox::warning(this, tr("Quarrydex"), QString::fromStdString(message));
}

bool CQXProjectDlg::StoreSettings()
{
    if (!m_settings)
        return false;
    // Pages write into this copy, so a refusal halfway drops what the earlier pages had put there.
    QXSettingsForm form = m_form;
    // The list tabs write the record's lists while storing; keep them until
    // every page has passed.
    const CQXUrlArray rules = m_settings->urlFilters;
    for (int i = 0; i < 5; ++i) {
        CQXPrjPage* p = m_pages[static_cast<std::size_t>(i)];
        if (!p->Store(form)) {
            m_settings->urlFilters = rules;
            // Read after Store(), so a tab that Store() may have switched to stays selected.
            const int tab = i == 3 ? static_cast<CQXPrjPage4*>(p)->Tabs()->currentIndex() : -1;
            Fail(i, tab, p->Error());
            return false;
        }
    }
    const QXSettingsForm::Failure f = form.Validate();
    if (!f.ok()) {
        m_settings->urlFilters = rules;
        Fail(f.page, f.tab, f.message);
        return false;
    }
    form.Store(*m_settings);
    // The dialog can stay open after a successful store, so the next one has to start from these
    // values.
    m_form = form;
    return true;
}

void CQXProjectDlg::accept()
{
    if (StoreSettings())
        QDialog::accept();
}
