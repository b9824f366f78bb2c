/*
 * Shows a one-button notice about the browser component, with a tick box whose state passes in and
 * out through m_dontShow.
 */
#include "dialogs/CQXBrwWarning.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CQXBrwWarning::CQXBrwWarning(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_163"));
    setWindowTitle(QStringLiteral("Quarrydex"));
    auto* col = new QVBoxLayout(this);
    auto* text = new QLabel(tr("To be able to use all Quarrydex's features (such as integrated "
                               "browsing and printing) you need the Qt WebEngine browser "
                               "component installed."), this);
    text->setObjectName(QStringLiteral("ctl_1160"));
    text->setWordWrap(true);
    col->addWidget(text);
    m_box = new QCheckBox(tr("Do not show this message again"), this);
    m_box->setObjectName(QStringLiteral("ctl_1076"));
    col->addWidget(m_box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    col->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

int CQXBrwWarning::exec()
{
    // Set here and not in the constructor, since a caller can fill m_dontShow only once the dialog
    // exists; any nonzero value ticks the box.
    m_box->setChecked(m_dontShow != 0);
    return QDialog::exec();
}

void CQXBrwWarning::accept()
{
    // Written only on OK: Escape goes to reject and leaves m_dontShow as it was.
    m_dontShow = m_box->isChecked() ? 1 : 0;
    QDialog::accept();
}
