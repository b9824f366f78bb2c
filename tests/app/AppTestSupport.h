#pragma once
// Helpers of the Qt program's tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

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

} // namespace qxtest
