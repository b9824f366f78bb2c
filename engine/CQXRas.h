#pragma once
// Dial-up connections through the system's dial-up service (NetworkManager,
// platform/DialUpService.h): its connections of the dial-up kinds are the
// phone-book entries. Without the service the object is unavailable:
// nothing is dialed or hung up and every download runs on whatever
// connection exists. NetworkManager holds each connection's secrets, so the
// options' dial-up user name and password are not sent.
#include "platform/EndActions.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class QXDialUpService;

class CQXRas {
public:
    // Null service: the one installed for the program.
    explicit CQXRas(QXDialUpService* service = nullptr);

    bool IsAvailable() const { return m_available; }
    int GetEntryCount() const;
    // Empties names and fills it; false when the service cannot list them.
    bool GetEntryNames(std::vector<std::string>& names) const;
    // True when the entry's line is up or being dialed.
    bool FindConnection(const std::string& entry) const;
    // Before a download: true unless dial-up is chosen, available and the
    // dial failed (TakeErrorText then says why).
    bool DialIfNeeded();
    bool Dial(const std::string& entry);
    // After a download: only when dial-up is chosen, this program dialed and
    // the service is available; the plan decides, the countdown confirms.
    bool HangUpIfNeeded(const QXEndActionPlan& plan);
    bool HangUp(const std::string& entry);
    std::string TakeErrorText();
    bool HasDialed() const { return m_dialed.load(); }
    bool IsConnected() const { return m_connected.load(); }

private:
    bool LoadRasApi();
    QXDialUpService& Service() const;
    void SetErrorText(const std::string& text);

    QXDialUpService* m_service;
    bool m_available = false;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_dialed{false};
    mutable std::mutex m_lock;
    std::string m_error;
};

// The program's one dial-up manager.
CQXRas& GetRasManager();
