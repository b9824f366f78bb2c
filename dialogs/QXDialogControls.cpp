#include "dialogs/QXDialogControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {
template <class W>
W* Named(W* w, int id)
{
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
    const int v = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        error = "Please enter an integer.";
        edit->setFocus();
        return false;
    }
    out = v;
    return true;
}

void QXFitNavList(QListWidget* nav)
{
    const QFontMetrics fm = nav->fontMetrics();
    int textWidth = 0;
    for (int i = 0; i < nav->count(); ++i)
        textWidth = std::max(textWidth, fm.horizontalAdvance(nav->item(i)->text()));
    nav->setFixedWidth(textWidth + nav->iconSize().width() + fm.averageCharWidth() * 4 + 2 * nav->frameWidth() +
                       2 * nav->spacing());
    nav->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
