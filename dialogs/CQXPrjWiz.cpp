/*
 * Runs the new-project wizard: a stack of pages that share m_model, with one row of buttons below.
 * Activate loads a page from the model and shows it, and GoToPage stores the current page before
 * the model picks the next one. Each page reports its buttons as bits, 1 for Back, 2 for Next and
 * 4 for Finish, which SetButtons turns into button states and the default for Enter. The two video
 * pages exist only if a factory was set before Run.
 */
#include "dialogs/CQXPrjWiz.h"

#include "dialogs/CQXPrjWizPages.h"
#include "dialogs/QXDialogHelp.h"
#include "platform/AppServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A function-local static is built on first use, so the factory can be set even while other static
// objects are still being initialised.
CQXPrjWiz::VideoPageFactory& Factory()
{
    static CQXPrjWiz::VideoPageFactory factory;
    return factory;
}
} // namespace

void CQXPrjWiz::SetVideoPageFactory(VideoPageFactory factory) { Factory() = std::move(factory); }

CQXPrjWiz::CQXPrjWiz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_65056"));
    setWindowTitle(tr("Create a New Project"));
    m_model.saveAndStart = GetProgramOptions().ProjectWizardStartDownload;
}

// Builds the pages and buttons and then blocks until the dialog closes; true means it was
// finished. Call it once per object, since a widget takes only one top-level layout.
bool CQXPrjWiz::Run()
{
    auto* col = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    col->addWidget(m_caption);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack, 1);

    const bool video = static_cast<bool>(Factory());
    // The position is the page index that Page looks up, so the order must match the indices of
    // QXPrjWizModel. The last two places stay null without a video factory, and GoToPage will not
    // enter them.
    m_pages = {new CQXPrjWizWelcome(m_model, m_stack), new CQXPrjWizKind(m_model, m_stack, video),
               new CQXPrjWizTitle(m_model, m_stack), new CQXPrjWizUrlMethod(m_model, m_stack),
               new CQXPrjWizAddress(m_model, m_stack, false), new CQXPrjWizAddress(m_model, m_stack, true),
               new CQXPrjWizLogin(m_model, m_stack), new CQXPrjWizFolder(m_model, m_stack),
               new CQXPrjWizOptions(m_model, m_stack), new CQXPrjWizCustom(m_model, m_stack),
               new CQXPrjWizFinish(m_model, m_stack), nullptr, nullptr};
    if (video)
        for (int i : {QXPrjWizModel::VideoAddress, QXPrjWizModel::VideoInfo})
            m_pages[static_cast<std::size_t>(i)] = Factory()(i, m_model, m_stack);
    for (CQXPrjWizPage* p : m_pages) {
        if (!p)
            continue;
        m_stack->addWidget(p);
        // A page may emit this while another one is shown; only the visible page may change the
        // button row.
        connect(p, &CQXPrjWizPage::ButtonsChanged, this, [this, p] {
            if (p == m_stack->currentWidget())
                SetButtons(p->Buttons());
        });
    }

    // The wizard row of the desktop: Help, then Back, Next or Finish, Cancel.
    auto* row = new QHBoxLayout;
    auto* help = new QPushButton(tr("&Help"), this);
    m_back = new QPushButton(tr("< &Back"), this);
    m_next = new QPushButton(tr("&Next >"), this);
    m_finish = new QPushButton(tr("&Finish"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    help->setObjectName(QStringLiteral("ctl_9"));
    m_back->setObjectName(QStringLiteral("ctl_12323"));
    m_next->setObjectName(QStringLiteral("ctl_12324"));
    m_finish->setObjectName(QStringLiteral("ctl_12325"));
    cancel->setObjectName(QStringLiteral("ctl_2"));
    // Only Next and Finish take Enter; a focused Back or Cancel never does.
    for (QPushButton* b : {help, m_back, cancel})
        b->setAutoDefault(false);
    row->addWidget(help);
    row->addStretch(1);
    for (QPushButton* b : {m_back, m_next, m_finish, cancel})
        row->addWidget(b);
    col->addLayout(row);
    connect(m_back, &QPushButton::clicked, this, [this] { GoToPage(1); });
    connect(m_next, &QPushButton::clicked, this, [this] { GoToPage(2); });
    // accept is virtual, so Finish ends up in the override below, which stores the page first.
    connect(m_finish, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QXDialogHelp::Attach(this, nullptr, 0x30300);
    connect(help, &QPushButton::clicked, this, [this] { QXDialogHelp::Show(0x30300, this); });
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);

    Activate(QXPrjWizModel::Welcome);
    return exec() == QDialog::Accepted;
}

// Gives -1 when there is no stack or no current page, which Page in turn answers with null.
int CQXPrjWiz::CurrentIndex() const
{
    auto* p = m_stack ? qobject_cast<CQXPrjWizPage*>(m_stack->currentWidget()) : nullptr;
    return p ? p->Index() : -1;
}

CQXPrjWizPage* CQXPrjWiz::Page(int index) const
{
    return index >= 0 && index < QXPrjWizModel::PageCount ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

// Direction 1 goes back and 2 goes forward. The page is stored first because the model picks the
// target from the data entered so far. With no target, or a target without a page, the wizard
// stays where it is and returns -1, but the stored values remain.
int CQXPrjWiz::GoToPage(int direction)
{
    const int from = CurrentIndex();
    if (CQXPrjWizPage* p = Page(from))
        p->Store();
    const int to = m_model.GoToPage(from, direction);
    if (to < 0 || !Page(to))
        return -1;
    Activate(to);
    return to;
}

// The index must belong to an existing page. Load comes first so that the caption and buttons are
// taken from a page already in step with the model.
void CQXPrjWiz::Activate(int index)
{
    CQXPrjWizPage* p = Page(index);
    p->Load();
    m_stack->setCurrentWidget(p);
    m_caption->setText(p->Caption());
    setWindowTitle(p->Caption());
    SetButtons(p->Buttons());
    // Typing goes to the page's field, Enter to the page's natural button.
    if (auto* edit = p->findChild<QLineEdit*>())
        edit->setFocus();
    else if (QPushButton* b = DefaultButton())
        b->setFocus();
}

// Tests isHidden and not isVisible: the first page is activated before exec shows the dialog, when
// no button is visible yet. Next is preferred to Finish if both are usable.
QPushButton* CQXPrjWiz::DefaultButton() const
{
    if (!m_next->isHidden() && m_next->isEnabled())
        return m_next;
    if (!m_finish->isHidden() && m_finish->isEnabled())
        return m_finish;
    return nullptr;
}

// For example, a mask of 4 disables Back, shows Finish and hides Next, so Finish becomes the
// default if it is enabled.
void CQXPrjWiz::SetButtons(int buttons)
{
    m_buttons = buttons;
    m_back->setEnabled(buttons & 1);
    // Finish shows before Next hides, so the focus never falls to Cancel.
    m_finish->setVisible(buttons & 4);
    m_next->setEnabled(buttons & 2);
    m_next->setVisible(buttons != QXPrjWizModel::BackFinish && buttons != 4);
    // Cleared first: setting a button that is default already would keep
    // the dialog's earlier main default, which Enter falls back to.
    QPushButton* natural = DefaultButton();
    m_next->setDefault(false);
    m_finish->setDefault(false);
    if (natural)
        natural->setDefault(true);
    // Focus moves only if it is on Next or Finish or nowhere, so typing in a page's field is not
    // interrupted when its buttons change.
    if (natural && (m_next->hasFocus() || m_finish->hasFocus() || !focusWidget()))
        natural->setFocus();
}

void CQXPrjWiz::accept()
{
    // Enter on a page that does not finish moves on instead.
    if (!(m_buttons & 4)) {
        if (m_buttons & 2)
            GoToPage(2);
        return;
    }
    // GoToPage has stored the earlier pages on the way, so only the current one is left to store
    // before the dialog closes.
    if (CQXPrjWizPage* p = Page(CurrentIndex()))
        p->Store();
    QDialog::accept();
}
