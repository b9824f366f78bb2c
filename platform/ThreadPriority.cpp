#include "platform/ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// sched_setattr has no C library wrapper.
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;   // for SCHED_OTHER: the slice asked for (0: default)
    std::uint64_t deadline;
    std::uint64_t period;
};

// The wake-up slice of the user-interface thread; the default is 3 ms.
constexpr std::uint64_t kInteractiveSliceNs = 500 * 1000;

id_t ThreadId()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

// Nice of a thread (PRIO_PROCESS with a thread id names that thread); 0
// when it cannot be read.
int NiceOf(id_t id)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id);
    return errno ? 0 : nice;
}

// Keeps the thread's policy (a batch run stays one); real-time threads are
// left as they are.
bool SetNormal(int nice, std::uint64_t slice)
{
    const int policy = ::sched_getscheduler(0);
    if (policy != SCHED_OTHER && policy != SCHED_BATCH)
        return true;
    SchedAttr attr{};
    attr.size = sizeof attr;
    attr.policy = static_cast<std::uint32_t>(policy);
    attr.nice = nice;
    attr.runtime = slice;
    return ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

} // namespace

void MarkBackgroundThread()
{
    // A thread may not lower its nice again: never below what it has.
    const id_t self = ThreadId();
    const int main = NiceOf(static_cast<id_t>(::getpid()));
    const int nice = std::max(NiceOf(self), std::min(19, main + kBackgroundNiceSteps));
    if (!SetNormal(nice, 0))
        ::setpriority(PRIO_PROCESS, self, nice);
}

void MarkInteractiveThread()
{
    // Threads it starts keep the short slice: they paint (the software
    // rasteriser's threads, the web engine's); download threads take the
    // default back in MarkBackgroundThread.
    SetNormal(NiceOf(ThreadId()), kInteractiveSliceNs);
}
