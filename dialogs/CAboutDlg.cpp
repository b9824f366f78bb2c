/*
 * Builds the About box from top to bottom and keeps its two coloured lines readable when the
 * palette changes. The constructor makes the logo, the link and the note before it first calls
 * ApplyTextColours, which needs both labels; changeEvent calls it again for each new palette.
 */
#include "dialogs/CAboutDlg.h"

#include "dialogs/CQXLinkWnd.h"
#include "views/CQXLogoBmp.h"
#include "views/QXReadableColor.h"
#include "platform/AppServices.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

CQXLogoBmp* CAboutDlg::MakeLogo(QWidget* dialog)
{
    auto* logo = new CQXLogoBmp(dialog);
    logo->setObjectName(QStringLiteral("ctl_1306"));
    // Sized from the font, so the logo grows with the text: a height of 16 gives a side of 64,
    // drawn with 128 pixels at a device ratio of 2. It is worked out once and not redone if the
    // font or the screen changes later.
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
    // One string serves as both the caption and, by its id, the link's target.
    m_link = new CQXLinkWnd(QString::fromStdString(LoadUiString(55517)), this);
    m_link->setObjectName(QStringLiteral("ctl_1083"));
    m_link->SetUrlStringId(55517);
    m_link->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_link);
    m_note = new QLabel(tr("Nothing is installed or run from the Internet without you."), this);
    m_note->setObjectName(QStringLiteral("ctl_1097"));
    m_note->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_note);
    ApplyTextColours();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void CAboutDlg::ApplyTextColours()
{
    // The site's line blue and the note grey, moved only as far as a dark
    // window needs for them to stay readable.
    const QColor back = palette().color(QPalette::Window);
    // The colours go into the labels' own style sheets and leave the dialog's palette alone, so
    // setting them does not bring changeEvent back here.
    m_link->setStyleSheet(QStringLiteral("color: %1;").arg(QxReadableOn(QColor(0, 0, 255), back).name()));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(QxReadableOn(QColor(128, 128, 128), back, 3.0).name()));
}

void CAboutDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A palette change can arrive while the constructor is still running. The note is made after
    // the link, so once it is set both labels exist.
    if (event->type() == QEvent::PaletteChange && m_note)
        ApplyTextColours();
}
