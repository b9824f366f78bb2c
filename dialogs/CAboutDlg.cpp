#include "dialogs/CAboutDlg.h"

#include "dialogs/CQXLinkWnd.h"
#include "views/CQXLogoBmp.h"
#include "platform/AppServices.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

CQXLogoBmp* CAboutDlg::MakeLogo(QWidget* dialog)
{
    auto* logo = new CQXLogoBmp(dialog);
    logo->setObjectName(QStringLiteral("ctl_1306"));
    const int side = dialog->fontMetrics().height() * 4;
    logo->SetBitmap(QIcon(QStringLiteral(":/qx/icons/quarrydex.svg"))
                        .pixmap(QSize(side, side), dialog->devicePixelRatioF())
                        .toImage(),
                    false);
    return logo;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlg_100"));
    setWindowTitle(tr("About Quarrydex"));
    auto* layout = new QVBoxLayout(this);
    m_logo = MakeLogo(this);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    auto* name = new QLabel(tr("Quarrydex 7.0"), this);
    name->setAlignment(Qt::AlignCenter);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    layout->addWidget(name);
    layout->addWidget(new QLabel(tr("Copies web sites to the local disk so that they browse offline."), this));
    m_link = new CQXLinkWnd(QString::fromStdString(LoadUiString(55517)), this);
    m_link->setObjectName(QStringLiteral("ctl_1083"));
    m_link->SetUrlStringId(55517);
    m_link->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    m_link->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_link);
    auto* note = new QLabel(tr("Nothing is installed or run from the Internet without you."), this);
    note->setObjectName(QStringLiteral("ctl_1097"));
    note->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
