#include "dialogs/CQXPrjWiz.h"

#include "dialogs/CQXPrjWizPages.h"
#include "platform/AppServices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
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
        connect(p, &CQXPrjWizPage::ButtonsChanged, this, [this, p] {
            if (p == m_stack->currentWidget())
                SetButtons(p->Buttons());
        });
    }

    auto* box = new QDialogButtonBox(this);
    m_back = box->addButton(tr("< &Back"), QDialogButtonBox::ActionRole);
    m_next = box->addButton(tr("&Next >"), QDialogButtonBox::ActionRole);
    m_finish = box->addButton(tr("Finish"), QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    box->addButton(QDialogButtonBox::Help);
    m_back->setObjectName(QStringLiteral("ctl_12323"));
    m_next->setObjectName(QStringLiteral("ctl_12324"));
    m_finish->setObjectName(QStringLiteral("ctl_12325"));
    col->addWidget(box);
    connect(m_back, &QPushButton::clicked, this, [this] { GoToPage(1); });
    connect(m_next, &QPushButton::clicked, this, [this] { GoToPage(2); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(fontMetrics().averageCharWidth() * 70);

    Activate(QXPrjWizModel::Welcome);
    return exec() == QDialog::Accepted;
}

int CQXPrjWiz::CurrentIndex() const
{
    auto* p = m_stack ? qobject_cast<CQXPrjWizPage*>(m_stack->currentWidget()) : nullptr;
    return p ? p->Index() : -1;
}

CQXPrjWizPage* CQXPrjWiz::Page(int index) const
{
    return index >= 0 && index < QXPrjWizModel::PageCount ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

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

void CQXPrjWiz::Activate(int index)
{
    CQXPrjWizPage* p = Page(index);
    p->Load();
    m_stack->setCurrentWidget(p);
    m_caption->setText(p->Caption());
    setWindowTitle(p->Caption());
    SetButtons(p->Buttons());
    // Typing goes to the page's field, Enter to the next page.
    if (auto* edit = p->findChild<QLineEdit*>())
        edit->setFocus();
    else if (m_next->isVisible())
        m_next->setFocus();
}

void CQXPrjWiz::SetButtons(int buttons)
{
    m_buttons = buttons;
    m_back->setEnabled(buttons & 1);
    m_next->setVisible(buttons != QXPrjWizModel::BackFinish && buttons != 4);
    m_next->setEnabled(buttons & 2);
    m_finish->setVisible(buttons & 4);
    if (m_next->isVisible() && m_next->isEnabled())
        m_next->setDefault(true);
    else if (m_finish->isVisible())
        m_finish->setDefault(true);
}

void CQXPrjWiz::accept()
{
    // Enter on a page that does not finish moves on instead.
    if (!(m_buttons & 4)) {
        if (m_buttons & 2)
            GoToPage(2);
        return;
    }
    if (CQXPrjWizPage* p = Page(CurrentIndex()))
        p->Store();
    QDialog::accept();
}
