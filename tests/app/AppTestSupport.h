#pragma once
// Helpers of the Qt program's tests.
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qxtest {

// Runs the event loop until cond holds or ms have passed; cond's last value.
inline bool WaitUntil(const std::function<bool()>& cond, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

// Runs act on the modal dialog of type D once it shows (from a timer, since
// the dialog's own event loop is running then).
template <class D>
void WhenModal(std::function<void(D*)> act)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start(20);
}

// Clicks the entry named text (without its '&') of the next popup menu.
inline void ClickInNextPopup(const QString& text)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->text().remove(QLatin1Char('&')) == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        menu->close();
    });
    timer->start(20);
}

// The colour most pixels of area show, with how many pixels show each.
inline QRgb DominantColour(const QImage& image, const QRect& area, std::map<QRgb, int>* counted = nullptr)
{
    const QRect a = area.intersected(image.rect());
    std::map<QRgb, int> count;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            ++count[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (const auto& [rgb, n] : count)
        if (n > most) {
            best = rgb;
            most = n;
        }
    if (counted)
        *counted = std::move(count);
    return best;
}

// The colour most pixels of a widget show.
inline QColor Dominant(QWidget* w)
{
    const QImage img = w->grab().toImage();
    return QColor(DominantColour(img, img.rect()));
}

} // namespace qxtest
