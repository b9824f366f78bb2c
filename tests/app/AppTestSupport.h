#pragma once
// Helpers of the Qt program's tests.
#include <QApplication>
#include <QElapsedTimer>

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

} // namespace qxtest
