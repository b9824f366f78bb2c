// Icons made when first drawn: a toolbar that is never shown makes none.
#include "browser/QXDeferredIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

// Hands a counting maker to Make and reads the counter after each use. Adding the icon to a
// toolbar, copying it and asking isNull leave it at 0; the first pixmap raises it to 1. Original
// and copy share the result: actualSize of the original then gives 16x16 for 32x32 without a
// second call.
TEST(DeferredIcon, MadeOnceWhenFirstDrawnAndSharedByItsCopies)
{
    int made = 0;
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QIcon icon = QXDeferredIcon::Make([&] {
        ++made;
        return QIcon(QPixmap::fromImage(red));
    });
    QToolBar bar;
    QAction* action = bar.addAction(icon, QStringLiteral("Back"));
    const QIcon copy = action->icon();
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 0);

    const QImage drawn = copy.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(drawn.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(16, 16));
    EXPECT_EQ(made, 1);
}
