#pragma once
// Paces a flush: the owner pokes when work becomes pending; a thread of its
// own, started on the first poke, waits one interval for more to gather and
// then calls flush, at most once per interval. Senders never wait for it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QXPacer {
public:
    QXPacer(std::chrono::milliseconds interval, std::function<void()> flush);
    // Stops the thread (without a last flush).
    ~QXPacer();
    QXPacer(const QXPacer&) = delete;
    QXPacer& operator=(const QXPacer&) = delete;

    void Poke();

private:
    void Run();

    const std::chrono::milliseconds m_interval;
    const std::function<void()> m_flush;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    bool m_poked = false;
};
