/*
 * Creates dialog controls with uniform object names, reads integers from edits and fills a page
 * list. The factories go through Named, and the parent passed in owns the new control.
 */
#include "dialogs/QXDialogControls.h"

#include "views/CQXButList.h"
#include "views/QXDialogSkin.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace {
template <class W>
W* Named(W* w, int id)
{
    // An id of 0 or less leaves the control unnamed.
    if (id > 0)
        w->setObjectName(QStringLiteral("ctl_%1").arg(id));
    return w;
}
} // namespace

QCheckBox* QXCheck(QWidget* parent, int id, const QString& text)
{
    return Named(new QCheckBox(text, parent), id);
}

QRadioButton* QXRadio(QWidget* parent, int id, const QString& text)
{
    return Named(new QRadioButton(text, parent), id);
}

QLineEdit* QXEdit(QWidget* parent, int id)
{
    return Named(new QLineEdit(parent), id);
}

QPushButton* QXButton(QWidget* parent, int id, const QString& text)
{
    auto* b = Named(new QPushButton(text, parent), id);
    // Push buttons in a QDialog are auto-default, so Enter could press this one instead of the
    // dialog's default button.
    b->setAutoDefault(false);
    return b;
}

QLabel* QXText(QWidget* parent, int id, const QString& text, bool heading)
{
    auto* l = Named(new QLabel(text, parent), id);
    l->setWordWrap(true);
    if (heading) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

bool QXReadWholeNumber(QLineEdit* edit, int& out, std::string& error)
{
    bool ok = false;
    // Empty text, 1.5 and a number too large for int all fail here, and out then keeps its old
    // value.
    const int v = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        error = "Please enter an integer.";
        edit->setFocus();
        return false;
    }
    out = v;
    return true;
}

void QXBuildNavList(CQXButList* nav, const std::vector<std::pair<QString, QIcon>>& pages,
                    std::function<void(int)> show)
{
    // Buttons as tall as the picture plus two and a half caption lines, as
    // wide as the widest caption.
    const QFontMetrics fm = nav->fontMetrics();
    const int side = fm.height() * 2;
    const int line = fm.height();
    int width = side;
    for (const auto& page : pages)
        width = std::max(width, fm.horizontalAdvance(page.first));
    width += fm.averageCharWidth() * 4;
    const QXDialogSkin skin = QXDialogSkin::Current(nav->palette());
    // The list reports ids counted from 1000, so id 1002 shows page 2. With a line height of 16
    // the picture side is 32 and a button is 32 + 40 = 72 high.
    nav->SetLayout([show = std::move(show)](int id) { show(id - 1000); return 1; }, width, side + line * 5 / 2,
                   true);
    nav->SetColors(skin.navBackground, skin.navText);
    const qreal dpr = nav->devicePixelRatioF();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The icon on the list's colour, which is then its background.
        QImage picture(QSize(side, side) * dpr, QImage::Format_RGB32);
        // The image has device pixels but is painted in logical ones: at ratio 2 a side of 32
        // makes 64 pixels, and the icon still fills it.
        picture.setDevicePixelRatio(dpr);
        picture.fill(skin.navBackground);
        {
            // The inner scope ends the painter before the picture is handed on.
            QPainter p(&picture);
            pages[i].second.paint(&p, QRect(0, 0, side, side));
        }
        nav->AddButton(picture, pages[i].first, static_cast<int>(i));
    }
    // Room for the scroll bar is reserved from the start, and equal minimum and maximum fix the
    // width.
    nav->setMinimumWidth(width + nav->GetScrollBar()->sizeHint().width() + 2);
    nav->setMaximumWidth(nav->minimumWidth());
}
