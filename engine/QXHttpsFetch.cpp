/*
 * Downloads one address through libcurl straight into a file and decides afterwards whether the
 * file may stay. FetchToFile checks the address, opens the file, sets up a new handle from the
 * program options and blocks until the transfer ends, while WriteBody stores the body and counts
 * it. The certificate file path is shared by all instances behind a mutex; error and status belong
 * to the object, so one instance serves one fetch at a time.
 */
#include "engine/QXHttpsFetch.h"

#include "platform/AppServices.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <strings.h>

namespace {

std::mutex g_caLock;
std::string g_caFile;

struct Sink {
    std::FILE* file = nullptr;
    std::uint64_t written = 0;
    std::uint64_t limit = 0;
    bool tooBig = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    Sink* s = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Tested before the write, so the file never grows past the limit, and a body of exactly that
    // size passes. Returning 0 makes libcurl end the transfer; tooBig tells this case from a
    // failed fwrite.
    if (s->written + n > s->limit) {
        s->tooBig = true;
        return 0;
    }
    if (std::fwrite(data, 1, n, s->file) != n) return 0;
    s->written += n;
    return n;
}

} // namespace

bool QXHttpsFetch::IsHttpsUrl(const std::string& url) {
    if (url.size() <= 8 || strncasecmp(url.c_str(), "https://", 8) != 0) return false;
    const char c = url[8];
    return c != '/' && c != '?' && c != '#' && c != '\\';
}

void QXHttpsFetch::SetTrustedCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_caLock);
    g_caFile = path;
}

std::string QXHttpsFetch::GetTrustedCaFile() {
    std::lock_guard<std::mutex> lock(g_caLock);
    return g_caFile;
}

bool QXHttpsFetch::FetchToFile(const std::string& url, const std::string& path) {
    m_error.clear();
    m_status = 0;
    if (!IsHttpsUrl(url)) {
        m_error = "not an https address";
        return false;
    }
    static std::once_flag once;
    // libcurl's global setup has to come before the first handle, and call_once keeps two first
    // fetches from running it together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* h = curl_easy_init();
    if (!h) {
        m_error = "no transfer handle";
        return false;
    }
    Sink sink;
    sink.limit = m_maxBytes;
    sink.file = std::fopen(path.c_str(), "wb");
    if (!sink.file) {
        curl_easy_cleanup(h);
        m_error = "cannot create " + path;
        return false;
    }
    const QXProgramOptions opt = GetProgramOptions();
    std::string proxy;
    if (opt.ConnType != 2 && opt.UseProxy && !opt.ProxyAddress.empty())
        proxy = opt.ProxyAddress + ":" + std::to_string(opt.ProxyPort);
    const std::string ca = GetTrustedCaFile().empty() ? opt.UpdateCaFile : GetTrustedCaFile();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(m_timeoutSeconds) * 2);
    // Refuses a body by its announced length; WriteBody's count covers one that comes without a
    // length.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    // "System settings" leaves the proxy to the environment; otherwise the
    // options' proxy or none.
    if (opt.ConnType != 2) curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && !opt.ProxyUserID.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, opt.ProxyUserID.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, opt.ProxyPassword.c_str());
    }
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
    curl_easy_cleanup(h);
    // fclose writes out what is still buffered, so a full disk may show up only here.
    const bool closed = std::fclose(sink.file) == 0;
    bool ok = rc == CURLE_OK && m_status == 200 && closed;
    if (!ok) {
        // Asked first, because a stop by WriteBody comes back from libcurl as a plain write error.
        if (sink.tooBig || rc == CURLE_FILESIZE_EXCEEDED) m_error = "file too big";
        else if (rc != CURLE_OK) m_error = *errbuf ? errbuf : curl_easy_strerror(rc);
        else if (m_status != 200) m_error = "status " + std::to_string(m_status);
        else m_error = "cannot write " + path;
        std::remove(path.c_str());
    }
    return ok;
}
