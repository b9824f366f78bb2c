#pragma once
// SIGTERM and SIGINT as the Stop command: the signal handler only writes a
// byte to a pipe; the user-interface thread reads it and calls onStop.
#include <QObject>

#include <functional>

class QSocketNotifier;

class QXStopSignals : public QObject {
public:
    explicit QXStopSignals(std::function<void()> onStop, QObject* parent = nullptr);
    ~QXStopSignals() override;
    QXStopSignals(const QXStopSignals&) = delete;
    QXStopSignals& operator=(const QXStopSignals&) = delete;

private:
    std::function<void()> m_onStop;
    QSocketNotifier* m_notifier = nullptr;
};
