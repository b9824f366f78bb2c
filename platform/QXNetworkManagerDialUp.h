#pragma once
// Dial-up through NetworkManager over D-Bus (sd-bus): the connections of
// kind ppp, pppoe, gsm and cdma; dial = ActivateConnection, hang up =
// DeactivateConnection, the line's state from the active connection. Each
// request opens its own bus connection, so any thread may call at any time.
#include "platform/DialUpService.h"

#include <atomic>
#include <chrono>
#include <string>

struct sd_bus;

class QXNetworkManagerDialUp : public QXDialUpService {
public:
    // An empty address is the system bus.
    explicit QXNetworkManagerDialUp(std::string busAddress = {});

    bool IsPresent() override;
    bool ListEntries(std::vector<std::string>& names, std::string& error) override;
    QXLineState GetLineState(const std::string& entry) override;
    bool Dial(const std::string& entry, std::string& error) override;
    bool HangUp(const std::string& entry, std::string& error) override;

    // How long Dial waits for the line (NetworkManager brings modems up
    // asynchronously) and HangUp for it to drop.
    void SetTimeouts(std::chrono::milliseconds dial, std::chrono::milliseconds hangUp);

private:
    struct Connection {
        std::string path;
        std::string id;
        std::string type;
    };
    sd_bus* Open(std::string& error);
    bool ListConnections(sd_bus* bus, std::vector<Connection>& out, std::string& error);
    bool FindEntry(sd_bus* bus, const std::string& entry, Connection& found, std::string& error);
    // The active connection of a settings connection ("" when none), with
    // its NetworkManager state (1 activating, 2 activated, 3 deactivating).
    std::string FindActive(sd_bus* bus, const std::string& settingsPath, unsigned& state);
    QXLineState LineState(sd_bus* bus, const std::string& settingsPath);

    const std::string m_address;
    std::atomic<long long> m_dialTimeoutMs{90000};
    std::atomic<long long> m_hangUpTimeoutMs{3000};
};
