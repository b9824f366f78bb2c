/*
 * Asks whether link conversion covers only new files or all of them, with a note under each radio
 * button. The caller sets m_choice, calls exec, which turns it into a checked radio, and reads
 * m_choice back after OK. Cancel leaves m_choice unchanged.
 */
#include "dialogs/CQXConvTypeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The left margin of three average characters sets the note in below its radio button: at 7 pixels
// a character, 21 pixels.
QLabel* Note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setContentsMargins(parent->fontMetrics().averageCharWidth() * 3, 0, 0, 0);
    return l;
}
}

CQXConvTypeDlg::CQXConvTypeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_244"));
    setWindowTitle(tr("Specify How To Convert Links"));
    auto* col = new QVBoxLayout(this);
    auto* head = new QLabel(tr("Please specify how you want the links to be converted."), this);
    head->setAlignment(Qt::AlignCenter);
    col->addWidget(head);
    // Both radios share the dialog as parent, which is what makes Qt treat them as one exclusive
    // pair.
    m_new = new QRadioButton(tr("Convert only New downloaded files (Fast)"), this);
    m_new->setObjectName(QStringLiteral("ctl_1431"));
    col->addWidget(m_new);
    col->addWidget(Note(tr("Select this option if:\n- The project was downloaded only once, or\n"
                           "- You didn't change URL Filters or Links Conversion type between "
                           "downloads."), this));
    m_all = new QRadioButton(tr("Convert All files (Slow)"), this);
    m_all->setObjectName(QStringLiteral("ctl_1432"));
    col->addWidget(m_all);
    col->addWidget(Note(tr("Use this option if:\n- You did make changes mentioned above, or\n"
                           "- Just want to be sure that all files have converted links."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help, this);
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Checks the radio on each call, so a reused dialog starts from m_choice and not from the last
// click. Any value but 1 selects all files.
int CQXConvTypeDlg::exec()
{
    (m_choice == 1 ? m_new : m_all)->setChecked(true);
    return QDialog::exec();
}

void CQXConvTypeDlg::accept()
{
    m_choice = m_new->isChecked() ? 1 : 0;
    QDialog::accept();
}
