#pragma once
// The update check: fetch the update-information file over HTTPS, compare
// its version with the program's, and offer a newer one. Nothing fetched is
// ever run: a new version is only announced and its page opened in the
// browser. The windows it needs come through QXUpdateCheckHost.
#include <cstdint>
#include <string>

class QXUpdateCheckHost {
public:
    virtual ~QXUpdateCheckHost() = default;
    virtual bool HasDocument() = 0;
    // False when the system reports no network (automatic checks only).
    virtual bool IsConnected() = 0;
    // Kills the check's timer (it fires once per start).
    virtual void StopUpdateCheckTimer() = 0;
    // The New Version dialog; true when the user wants the new version.
    virtual bool OfferNewVersion(const std::string& version, const std::string& features) = 0;
    virtual bool OpenUrlInBrowser(const std::string& url) = 0;
};

class QXUpdateCheck {
public:
    static constexpr const char* kProgramVersion = "7.0";
    static constexpr const char* kFileName = "qx_pro_version.xml";

    // The update folder's address (the UpdateUrl option, else string 65469)
    // with "/" and the file name appended.
    static std::string BuildUpdateAddress(const std::string& base);
    static std::string GetUpdateBase();
    // candidate > current, each read as a number up to its first blank.
    static bool IsNewerVersion(const std::string& current, const std::string& candidate);
    // Whole days since versionUpdated against CheckInterval (0 daily,
    // 1 weekly, 2 monthly; never for others).
    static bool IsUpdateCheckDue(std::int64_t now, std::int64_t versionUpdated, int interval);
    // The rule on the live options and the clock.
    static bool IsUpdateCheckDue();

    enum class Outcome { NoDocument, Offline, FetchFailed, BadFile, NotNewer, Declined, Accepted };

    // One check. found (when given) becomes true when a newer version was
    // offered. Accepting opens the download page only when it is an http(s)
    // address and stores the time in VersionUpdated.
    Outcome CheckForUpdate(QXUpdateCheckHost& host, bool automatic, bool* found = nullptr);
    // The address of the last check and why its fetch failed (diagnostics).
    const std::string& GetLastAddress() const { return m_address; }
    const std::string& GetLastError() const { return m_error; }

private:
    std::string m_address;
    std::string m_error;
};
