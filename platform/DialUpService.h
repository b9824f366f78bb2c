#pragma once
// Dial-up lines behind one small interface: the connections of the dial-up
// kinds, their state, dialing and hanging up. The program's default is
// NetworkManager on the system bus (QXNetworkManagerDialUp); tests install
// one on a private bus or a recording one.
#include <mutex>
#include <string>
#include <vector>

// State of a connection's line.
enum class QXLineState { Down, Dialing, Up, HangingUp };

class QXDialUpService {
public:
    virtual ~QXDialUpService() = default;
    // True when the service answers.
    virtual bool IsPresent() = 0;
    // Names of the dial-up connections, in the service's order. False, with
    // the reason, when they cannot be listed.
    virtual bool ListEntries(std::vector<std::string>& names, std::string& error) = 0;
    // The line of the entry (names compared without case).
    virtual QXLineState GetLineState(const std::string& entry) = 0;
    // Dials the entry and waits until the line is up or has failed.
    virtual bool Dial(const std::string& entry, std::string& error) = 0;
    // Hangs the entry up and waits (bounded) until the line is down.
    virtual bool HangUp(const std::string& entry, std::string& error) = 0;
};

// The installed service, else NetworkManager on the system bus (never null).
QXDialUpService& GetDialUpService();
void InstallDialUpService(QXDialUpService* service);

// Dial-up kinds of connection, as the service names them.
bool IsDialUpConnectionType(const std::string& type);

// Entries and answers as the test sets them; records dials and hang-ups.
class QXRecordingDialUp : public QXDialUpService {
public:
    bool IsPresent() override;
    bool ListEntries(std::vector<std::string>& names, std::string& error) override;
    QXLineState GetLineState(const std::string& entry) override;
    bool Dial(const std::string& entry, std::string& error) override;
    bool HangUp(const std::string& entry, std::string& error) override;

    void SetEntries(std::vector<std::string> names);
    void SetUp(const std::string& entry, bool up);
    void SetHangUpResult(bool done);
    std::vector<std::string> Dials() const;
    std::vector<std::string> HangUps() const;

private:
    mutable std::mutex m_;
    std::vector<std::string> entries_;
    std::vector<std::string> up_;
    bool hangUpOk_ = true;
    std::vector<std::string> dials_;
    std::vector<std::string> hangUps_;
};
