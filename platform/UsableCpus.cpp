/*
 * Counts the CPUs in the affinity mask, falling back to the hardware's count, then to 1.
 */
#include "platform/UsableCpus.h"

#include <sched.h>
#include <thread>

unsigned UsableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    return cpus > 0 ? static_cast<unsigned>(cpus) : 1u;
}
