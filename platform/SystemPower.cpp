/*
 * Requests go through one atomic pointer to the installed service, with a static refusing object
 * standing in while it is null. The pointer is not owned, so an installed object must outlive its
 * use.
 */
#include "platform/SystemPower.h"

#include <atomic>

namespace {
std::atomic<QXSystemPower*> g_power{nullptr};
QXNoSystemPower g_none;
} // namespace

QXSystemPower& GetSystemPower()
{
    QXSystemPower* p = g_power.load();
    return p ? *p : g_none;
}

void InstallSystemPower(QXSystemPower* power) { g_power.store(power); }

bool QXNoSystemPower::PowerOff(std::string& error)
{
    error = "no shut-down service is installed";
    return false;
}

bool QXRecordingSystemPower::PowerOff(std::string& error)
{
    std::lock_guard<std::mutex> l(m_);
    ++powerOffCalls_;
    if (!powerOk_)
        error = "refused by the test";
    return powerOk_;
}
