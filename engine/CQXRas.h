#pragma once
// Dial-up connections. This system has no remote access service, so the
// object is what it is where the service's library is missing: not
// available, no phone-book entries, nothing dialed or hung up, and every
// download runs on whatever connection exists. The program options keep
// their dial-up settings; the options pages list no entries.
#include "platform/EndActions.h"

#include <mutex>
#include <string>
#include <vector>

class CQXRas {
public:
    CQXRas();

    bool IsAvailable() const { return m_available; }
    int GetEntryCount() const;
    // False when the service cannot list entries (always here).
    bool GetEntryNames(std::vector<std::string>& names) const;
    // The connection of a phone-book entry, or 0.
    long FindConnection(const std::string& entry) const;
    // Before a download: true unless dial-up is chosen, available and the
    // dial failed (TakeErrorText then says why).
    bool DialIfNeeded();
    bool Dial(const std::string& entry);
    // After a download: only when dial-up is chosen, this program dialed and
    // the service is available; the plan decides, the countdown confirms.
    bool HangUpIfNeeded(const QXEndActionPlan& plan);
    bool HangUp(const std::string& entry);
    std::string TakeErrorText();
    bool HasDialed() const { return m_dialed; }

private:
    bool LoadRasApi();

    bool m_available = false;
    bool m_connected = false;
    bool m_dialed = false;
    mutable std::mutex m_lock;
    std::string m_error;
};

// The program's one dial-up manager.
CQXRas& GetRasManager();
