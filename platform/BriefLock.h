#pragma once
// Taking a lock that many threads take often and hold for a moment: the
// thread tries it a little while before it sleeps on it, so that a holder
// running on another core lets go without a sleep and a wake-up on both
// sides.
#include <mutex>

template <class Lockable>
void LockBriefly(Lockable& m) {
    for (int i = 0; i < 100; ++i) {
        if (m.try_lock())
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    m.lock();
}

// Takes a deferred lock the brief way, unless it holds it already.
template <class Lockable>
void TakeBriefly(std::unique_lock<Lockable>& lock) {
    if (lock.owns_lock())
        return;
    LockBriefly(*lock.mutex());
    lock = std::unique_lock<Lockable>(*lock.mutex(), std::adopt_lock);
}

// std::lock_guard's counterpart.
template <class Lockable>
class BriefLockGuard {
public:
    explicit BriefLockGuard(Lockable& m) : m_(m) { LockBriefly(m_); }
    ~BriefLockGuard() { m_.unlock(); }
    BriefLockGuard(const BriefLockGuard&) = delete;
    BriefLockGuard& operator=(const BriefLockGuard&) = delete;

private:
    Lockable& m_;
};
