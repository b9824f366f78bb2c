/*
 * Offers five download types as radio buttons and enables those that the m_allowed mask permits.
 * The caller sets m_allowed and m_type before exec, possibly taking the type from ProposedType,
 * and reads m_type after OK. One table ties each type to its control id and text.
 */
#include "dialogs/CQXDldTypeDlg.h"
#include "dialogs/QXDialogHelp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
struct TypeRow { int type; int ctl; const char* text; };
// Row i describes m_radios[i]. The types are single bits so that they can be tested against the
// mask.
constexpr TypeRow kRows[5] = {
    {1, 1030, "Start new download"},
    {2, 1031, "Continue previous download"},
    {4, 1033, "Download only selected files"},
    {8, 1034, "Download only files that failed before"},
    {16, 1035, "Download only incomplete files"},
};
}

CQXDldTypeDlg::CQXDldTypeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_205"));
    setWindowTitle(tr("Choose the Download Type"));
    auto* outer = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    const int sz = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(sz, sz));
    icon->setAlignment(Qt::AlignTop);
    outer->addWidget(icon);
    auto* col = new QVBoxLayout;
    outer->addLayout(col);
    for (int i = 0; i < 5; ++i) {
        m_radios[i] = new QRadioButton(tr(kRows[i].text), this);
        m_radios[i]->setObjectName(QStringLiteral("ctl_%1").arg(kRows[i].ctl));
        col->addWidget(m_radios[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help, this);
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QXDialogHelp::Attach(this, buttons, 0x30260);
}

// Types 8 and 16 are never proposed: a mask of 6 gives 4, a mask of 10 gives 2, and a mask of 24
// falls back to 1.
int CQXDldTypeDlg::ProposedType(int allowed)
{
    if (allowed & 4)
        return 4;
    if (allowed & 2)
        return 2;
    return 1;
}

// Gives nullptr for a value that is not exactly one type, such as 3; exec then checks the first
// radio.
QRadioButton* CQXDldTypeDlg::Radio(int type) const
{
    for (int i = 0; i < 5; ++i)
        if (kRows[i].type == type)
            return m_radios[i];
    return nullptr;
}

int CQXDldTypeDlg::exec()
{
    QRadioButton* current = Radio(m_type);
    (current ? current : m_radios[0])->setChecked(true);
    // Applied on every call, since m_allowed may differ between runs. A mask of 10 enables types
    // 1, 2 and 8.
    for (int i = 0; i < 5; ++i)
        m_radios[i]->setEnabled(IsAllowed(m_allowed, kRows[i].type));
    return QDialog::exec();
}

void CQXDldTypeDlg::accept()
{
    // The fallback in case no radio is checked; Cancel does not come here and keeps the old
    // m_type.
    m_type = 1;
    for (int i = 0; i < 5; ++i)
        if (m_radios[i]->isChecked()) {
            m_type = kRows[i].type;
            break;
        }
    QDialog::accept();
}
