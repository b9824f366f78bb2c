/*
 * Runs one thread that sleeps until poked, waits out the interval and calls the flush with m_lock
 * released, until the destructor stops and joins it.
 */
#include "model/QXPacer.h"

#include <utility>

QXPacer::QXPacer(std::chrono::milliseconds interval, std::function<void()> flush)
    : m_interval(interval), m_flush(std::move(flush)) {}

QXPacer::~QXPacer() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void QXPacer::Poke() {
    std::unique_lock<std::mutex> g(m_lock);
    if (m_poked) return;
    m_poked = true;
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    g.unlock();
    m_wake.notify_one();
}

void QXPacer::Run() {
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        m_wake.wait(g, [this] { return m_stop || m_poked; });
        if (m_stop) return;
        // Gather what comes within one interval, then flush it together.
        if (m_wake.wait_for(g, m_interval, [this] { return m_stop; })) return;
        // Cleared before the flush, so a poke that arrives while it runs starts another round
        // instead of being lost.
        m_poked = false;
        g.unlock();
        m_flush();
        g.lock();
    }
}
