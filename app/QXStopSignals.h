#pragma once
// SIGTERM and SIGINT as the Stop command: the signal handler only writes a
// byte to a pipe; the user-interface thread reads it and calls onStop.
// CatchEarly() installs the handler before the application object exists, so
// a signal during start-up waits in the pipe instead of killing the program.
#include <QObject>

#include <functional>

class QSocketNotifier;

class QXStopSignals : public QObject {
public:
    static void CatchEarly();
    explicit QXStopSignals(std::function<void()> onStop, QObject* parent = nullptr);
    ~QXStopSignals() override;
    QXStopSignals(const QXStopSignals&) = delete;
    QXStopSignals& operator=(const QXStopSignals&) = delete;

private:
    std::function<void()> m_onStop;
    QSocketNotifier* m_notifier = nullptr;
};
