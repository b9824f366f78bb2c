#pragma once
// Shutting the system down behind one small interface. The program installs
// the real one (logind over D-Bus, "systemctl poweroff" as fallback);
// without one every request is refused, so nothing in a test or a headless
// tool can power the machine off. Dial-up lines: DialUpService.h.
#include <mutex>
#include <string>
#include <vector>

class QXSystemPower {
public:
    virtual ~QXSystemPower() = default;
    // Asks the system to power off. False, with the reason, when refused.
    virtual bool PowerOff(std::string& error) = 0;
};

// The installed implementation, else one that refuses everything (never null).
QXSystemPower& GetSystemPower();
void InstallSystemPower(QXSystemPower* power);

// Refuses every request.
class QXNoSystemPower : public QXSystemPower {
public:
    bool PowerOff(std::string& error) override;
};

// Records the requests and answers as told (tests).
class QXRecordingSystemPower : public QXSystemPower {
public:
    bool PowerOff(std::string& error) override;
    void SetPowerOffResult(bool accepted) { std::lock_guard<std::mutex> l(m_); powerOk_ = accepted; }
    int PowerOffCalls() const { std::lock_guard<std::mutex> l(m_); return powerOffCalls_; }

private:
    mutable std::mutex m_;
    bool powerOk_ = true;
    int powerOffCalls_ = 0;
};
