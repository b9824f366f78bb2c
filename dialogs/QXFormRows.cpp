/*
 * Builds form rows and a one-tab page for dialogs. The widgets are parented as they are created,
 * so callers don't delete them.
 */
#include "dialogs/QXFormRows.h"
#include "views/CQXTabCtrl.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

QLineEdit* QXAddFormEdit(QFormLayout* form, QWidget* parent, const QString& label, int ctlId,
                         bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ctl_%1").arg(ctlId));
    edit->setReadOnly(readOnly);
    form->addRow(label, edit);
    return edit;
}

QFormLayout* QXMakeClosablePage(QDialog* dlg, QWidget** page)
{
    // This layout becomes the dialog's own, so dlg must not have one yet. page must not be null,
    // as the new tab page is returned through it.
    auto* col = new QVBoxLayout(dlg);
    auto* tabs = new CQXTabCtrl(dlg);
    tabs->setObjectName(QStringLiteral("ctl_1000"));
    *page = new QWidget(tabs);
    auto* form = new QFormLayout(*page);
    tabs->addTab(*page, QDialog::tr("General"));
    col->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(dlg);
    buttons->addButton(QDialog::tr("Close"), QDialogButtonBox::AcceptRole);
    col->addWidget(buttons);
    dlg->setMinimumWidth(dlg->fontMetrics().averageCharWidth() * 60);
    // The Close button has the accept role, so exec ends as Accepted.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    return form;
}
