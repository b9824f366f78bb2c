/*
 * Takes connection settings through a stack of pages that edit one shared QXProgramOptions record.
 * RunConnectionWizard gives the dialog a copy and writes it back only after Finish. Each move
 * stores the current page, picks the next one from the stored connection type, then loads that
 * page from the same record. Options and m_services must be set before Run.
 */
#include "dialogs/CQXConnWiz.h"

#include "platform/SystemProxy.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CQXConnWiz::CQXConnWiz(int captionId, QWidget* parent, int firstPage) : QDialog(parent), m_firstPage(firstPage)
{
    setObjectName(QStringLiteral("dlg_conn_wizard"));
    setWindowTitle(QString::fromStdString(LoadUiString(captionId)));
    auto* col = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    col->addWidget(m_caption);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack, 1);
    auto* box = new QDialogButtonBox(this);
    m_back = box->addButton(tr("< &Back"), QDialogButtonBox::ActionRole);
    m_next = box->addButton(tr("&Next >"), QDialogButtonBox::ActionRole);
    m_finish = box->addButton(tr("Finish"), QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    col->addWidget(box);
    connect(m_back, &QPushButton::clicked, this, [this] { GoToPage(QXConnWizModel::Back); });
    connect(m_next, &QPushButton::clicked, this, [this] { GoToPage(QXConnWizModel::Next); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 22);
}

bool CQXConnWiz::Run()
{
    if (!Options)
        return false;
    // Built on the first Run, not in the constructor, because the pages need m_services, which the
    // caller sets after construction.
    if (!m_pages[0]) {
        // A missing callback and an empty optional both mean no dial-up; a list without names
        // still counts as available.
        const bool dialUp = m_services.dialUpEntries && m_services.dialUpEntries().has_value();
        m_pages = {new CQXConnWizPage1(dialUp, m_stack), new CQXConnWizPage2(&m_services, m_stack),
                   new CQXConnWizPage3(m_stack), new CQXConnWizPage4(m_stack)};
        // Adding in array order keeps stack index and m_pages index equal, which
        // Page(CurrentIndex()) relies on.
        for (CQXConnWizPage* p : m_pages)
            m_stack->addWidget(p);
    }
    Activate(m_firstPage);
    return exec() == QDialog::Accepted;
}

CQXConnWizPage* CQXConnWiz::Page(int index) const
{
    return index >= 0 && index < QXConnWizModel::PageCount ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CQXConnWiz::CurrentIndex() const
{
    return m_stack->currentIndex();
}

void CQXConnWiz::Activate(int index)
{
    CQXConnWizPage* page = Page(index);
    if (!page)
        return;
    // Loaded on every visit, so a page shows what the pages before it have stored.
    page->Load(*Options);
    m_stack->setCurrentIndex(index);
    m_caption->setText(page->Caption());
    m_buttons = QXConnWizModel::ButtonsOf(index);
    m_back->setEnabled(m_buttons & QXConnWizModel::Back);
    m_next->setEnabled(m_buttons & QXConnWizModel::Next);
    m_finish->setEnabled(m_buttons & 4);
    // Enter presses Next where it is enabled, otherwise Finish.
    m_next->setDefault(m_next->isEnabled());
    m_finish->setDefault(!m_next->isEnabled());
}

int CQXConnWiz::GoToPage(int direction)
{
    const int from = CurrentIndex();
    CQXConnWizPage* page = Page(from);
    if (!page || !Options)
        return -1;
    // Back stores too, so input the page refuses blocks both directions.
    if (!page->Store(*Options)) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(page->Error()));
        return -1;
    }
    // Must follow Store: a connection type just picked on the current page already decides the
    // route here.
    const int to = QXConnWizModel::GoToPage(from, direction, Options->ConnType);
    Activate(to);
    return to;
}

void CQXConnWiz::accept()
{
    CQXConnWizPage* page = Page(CurrentIndex());
    // m_buttons stays 0 until Run has checked Options and activated a page, so this test comes
    // before Options is used.
    if (!(m_buttons & 4) || !page || !page->Store(*Options))
        return;
    QDialog::accept();
}

bool RunConnectionWizard(QWidget* parent, QXProgramOptions& options, const QXOptionsServices& services)
{
    QXProgramOptions copy = options;
    // Done on the copy, so Cancel drops the imported proxy as well.
    ImportIEProxySettings(copy);
    CQXConnWiz wizard(65069, parent);
    wizard.m_services = services;
    wizard.Options = &copy;
    if (!wizard.Run())
        return false;
    options = copy;
    return true;
}
