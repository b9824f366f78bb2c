/*
 * Proxy text is cut into parts by FindPart, and SplitHostPort turns a part into the host and port
 * fields of the options record. The text helpers change the caller's string or buffer in place.
 * The browser text size is the one piece of state kept here, an atomic that threads may read and
 * set without a lock.
 */
#include "platform/SmallServices.h"

#include "platform/AppServices.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> g_textSize{3};

void SplitHostPort(const std::string& part, int defaultPort, std::string& host, int& port) {
    const size_t colon = part.find(':');
    // Without a colon the count is npos, which makes the whole part the host.
    host = part.substr(0, colon);
    port = defaultPort;
    if (colon != std::string::npos) {
        const std::string digits = part.substr(colon + 1);
        char* end = nullptr;
        const long v = std::strtol(digits.c_str(), &end, 10);
        // Text that is no number, or a value outside 1 to 65535, leaves the default port:
        // "proxy:0" with default 80 gives 80.
        if (end != digits.c_str() && v > 0 && v <= 65535) port = int(v);
    }
}

// The text after key up to the next ";" or the end; false when key is absent.
bool FindPart(const std::string& value, const char* key, std::string& part) {
    const size_t at = value.find(key);
    if (at == std::string::npos) return false;
    const size_t start = at + std::strlen(key);
    // When no ";" follows, npos minus start is still larger than the rest, and substr clamps it to
    // the end.
    part = value.substr(start, value.find(';', start) - start);
    return true;
}

} // namespace

void ImportProxyServerValue(const std::string& value, QXProgramOptions& o) {
    std::string part;
    if (FindPart(value, "http=", part)) {
        // "http=p:8080;ftp=f" gives p with 8080 and f with 21.
        SplitHostPort(part, 80, o.ProxyAddress, o.ProxyPort);
        if (FindPart(value, "ftp=", part)) {
            SplitHostPort(part, 21, o.FtpProxyAddress, o.FtpProxyPort);
        } else {
            o.FtpProxyAddress = o.ProxyAddress;
            o.FtpProxyPort = o.ProxyPort;
        }
    } else {
        SplitHostPort(value.substr(0, value.find(';')), 80, o.ProxyAddress, o.ProxyPort);
        o.FtpProxyAddress = o.ProxyAddress;
        o.FtpProxyPort = o.ProxyPort;
    }
    if (!o.ProxyAddress.empty()) {
        o.UseProxy = 1;
        o.ConnType = 2;
    }
}

void TrimTrailingZeros(std::string& text) {
    const size_t point = text.find('.');
    if (point == std::string::npos) return;
    size_t end = text.size();
    while (end > point + 1 && text[end - 1] == '0') --end;
    // With no digits left after the point, the point goes too.
    if (end == point + 1) end = point;
    text.erase(end);
}

void WideToMultiByteCopy(char* buffer, std::size_t size, const std::string& text) {
    if (!buffer || size == 0) return;
    // The fill ends a text shorter than size with a zero.
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text.data(), text.size() < size ? text.size() : size);
}

int GetBrowserTextSize() { return g_textSize.load(); }
void SetBrowserTextSize(int size) {
    // A size out of range is ignored and the former one stays.
    if (size >= 0 && size <= 4) g_textSize.store(size);
}
