/*
 * Turns SIGTERM and SIGINT into a callback on the Qt event loop by way of a non-blocking pipe held
 * in file-wide state. CatchEarly sets up pipe and handler once; the first object built then
 * watches the read end, and its destructor restores the default signal actions before it closes
 * both ends.
 */
#include "app/QXStopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int)
{
    // write() may change errno under the code the signal interrupted, so the old value is put
    // back.
    const int saved = errno;
    const char byte = 1;
    if (g_pipe[1] >= 0)
        (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool g_notified = false;

} // namespace

void QXStopSignals::CatchEarly()
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    SetHandler(OnSignal);
}

QXStopSignals::QXStopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), m_onStop(std::move(onStop))
{
    CatchEarly();
    if (g_pipe[0] < 0 || g_notified)
        return;
    g_notified = true;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[64];
        // Empties the pipe, so several waiting signals give one onStop call; the non-blocking read
        // ends the loop.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        if (m_onStop)
            m_onStop();
    });
}

QXStopSignals::~QXStopSignals()
{
    // An object built while another was watching has no notifier and must leave the shared pipe
    // alone.
    if (!m_notifier)
        return;
    SetHandler(SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_notified = false;
}
