#pragma once
// One GET over HTTPS only, into a file: the certificate is verified, plain
// http is refused (redirects too), the body is held to a size limit. The
// proxy follows the program options as the download client's does.
#include <cstdint>
#include <string>

class QXHttpsFetch {
public:
    // Largest body kept; a larger one fails the fetch.
    static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t(1) << 20;

    // True for an address that starts with "https://" (any case) and has a host.
    static bool IsHttpsUrl(const std::string& url);

    // Certificate authority file trusted in place of the system's (tests);
    // when empty, the UpdateCaFile option, else the system's. Process-wide.
    static void SetTrustedCaFile(const std::string& path);
    static std::string GetTrustedCaFile();

    void SetUserAgent(const std::string& agent) { m_agent = agent; }
    void SetTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    void SetMaxBytes(std::uint64_t n) { m_maxBytes = n; }

    // Fetches url into path (replaced). False on any error, a status other
    // than 200, or a body over the limit; the file is then removed. The
    // reason is in GetError.
    bool FetchToFile(const std::string& url, const std::string& path);
    const std::string& GetError() const { return m_error; }
    long GetHttpStatus() const { return m_status; }

private:
    std::string m_agent = "Quarrydex/7.0";
    int m_timeoutSeconds = 30;
    std::uint64_t m_maxBytes = kDefaultMaxBytes;
    std::string m_error;
    long m_status = 0;
};
