/*
 * Lets the user pick the interface language from the language files found. The caller sets m_fill
 * and the two language fields, and the list is filled on the first show unless the caller has
 * filled it already. m_choice holds the entries and translates between a list position and the two
 * fields: Fill reads them, and Choose gets them back on OK. Cancel leaves both fields as they
 * were.
 */
#include "dialogs/CQXLngWizDlg.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CQXLngWizDlg::CQXLngWizDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_242"));
    setWindowTitle(tr("Choose the Language"));
    auto* col = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Language of the user interface"), this);
    group->setObjectName(QStringLiteral("ctl_1255"));
    auto* inGroup = new QVBoxLayout(group);
    m_list = new QComboBox(group);
    m_list->setObjectName(QStringLiteral("ctl_1256"));
    inGroup->addWidget(m_list);
    col->addWidget(group);

    auto* row = new QHBoxLayout;
    auto* visit = new QLabel(tr("Please visit"), this);
    visit->setObjectName(QStringLiteral("ctl_1387"));
    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("ctl_1389"));
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    const QString address = QXLanguageChoice::MoreLanguagesAddress();
    const QString linkText = tr("Quarrydex web site");
    // Without an address the text is shown plain, so there is no link to activate.
    if (address.isEmpty()) {
        m_link->setText(linkText.toHtmlEscaped());
    } else {
        // Keeps the raw address and text on the label, beside the escaped HTML made from them.
        m_link->setProperty("qxLinkUrl", address);
        m_link->setProperty("qxLinkText", linkText);
        // Both values go into one arg call, which replaces the markers in a single pass. With two
        // chained calls, a "%20" inside the address would be taken for a marker by the second.
        // Escaping keeps quotes and ampersands from breaking the tag.
        m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), linkText.toHtmlEscaped()));
    }
    connect(m_link, &QLabel::linkActivated, this, [](const QString&) {
        // Asked again: only a web address is ever opened.
        const QString url = QXLanguageChoice::MoreLanguagesAddress();
        if (!url.isEmpty())
            QDesktopServices::openUrl(QUrl(url));
    });
    auto* more = new QLabel(tr("for more languages support."), this);
    more->setObjectName(QStringLiteral("ctl_1388"));
    row->addWidget(visit);
    row->addWidget(m_link);
    row->addWidget(more);
    row->addStretch(1);
    col->addLayout(row);

    auto* later = new QLabel(tr("You can change the language later in the Program Options dialog."), this);
    later->setObjectName(QStringLiteral("ctl_1423"));
    later->setWordWrap(true);
    col->addWidget(later);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl_1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ctl_2"));
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CQXLngWizDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CQXLngWizDlg::FillLanguageList()
{
    FillLanguageList(ListLanguageFiles());
}

void CQXLngWizDlg::FillLanguageList(const QXLanguageList& list)
{
    // With m_fill at 0 the list stays as it is and m_filled stays false, so a later show tries
    // again once m_fill is set.
    if (!m_fill)
        return;
    // Keeps showEvent from replacing a list that the caller passed in directly.
    m_filled = true;
    m_choice.Fill(list, m_useLanguageFile, m_languageFile);
    m_list->clear();
    // Rows are added in the order of Entries, so a row number is also an index into m_choice.
    // Sorting the combo box would break that.
    for (const QXLanguageChoice::Entry& e : m_choice.Entries())
        m_list->addItem(QString::fromStdString(e.name), QString::fromStdString(e.file));
    m_list->setCurrentIndex(m_choice.Selected());
}

void CQXLngWizDlg::showEvent(QShowEvent* event)
{
    // A dialog hidden and shown again keeps its list and the user's selection.
    if (!m_filled)
        FillLanguageList();
    QDialog::showEvent(event);
}

void CQXLngWizDlg::accept()
{
    // The index is -1 when the list is empty. The fields must be updated before the base call,
    // which ends exec.
    m_choice.Choose(m_list->currentIndex(), m_useLanguageFile, m_languageFile);
    QDialog::accept();
}
