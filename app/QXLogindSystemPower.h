#pragma once
// Powers the system off through logind over D-Bus
// (org.freedesktop.login1.Manager.PowerOff), or "systemctl poweroff" when
// logind does not answer.
#include "platform/SystemPower.h"

class QXLogindSystemPower : public QXNoSystemPower {
public:
    bool PowerOff(std::string& error) override;
};
