#include "engine/CQXRas.h"

#include "platform/AppServices.h"
#include "platform/SystemPower.h"

CQXRas& GetRasManager() {
    static CQXRas ras;
    return ras;
}

CQXRas::CQXRas() { m_available = LoadRasApi(); }

// No remote access service exists here: the library counts as missing.
bool CQXRas::LoadRasApi() { return false; }

int CQXRas::GetEntryCount() const { return 0; }

bool CQXRas::GetEntryNames(std::vector<std::string>& names) const {
    names.clear();
    return m_available;
}

long CQXRas::FindConnection(const std::string&) const { return 0; }

bool CQXRas::DialIfNeeded() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_error.clear();
    }
    if (GetOptConnType() != 1 || !m_available || GetEntryCount() < 1) return true;
    return Dial(GetOptRasEntry());
}

bool CQXRas::Dial(const std::string& entry) {
    if (!m_available || entry.empty()) return false;
    if (FindConnection(entry)) return true;
    std::lock_guard<std::mutex> g(m_lock);
    m_error = "dial-up networking is not available on this system";
    return false;
}

bool CQXRas::HangUpIfNeeded(const QXEndActionPlan& plan) {
    if (GetOptConnType() != 1 || !m_dialed || !m_available) return true;
    if (HangUpAfterDownload(plan)) m_connected = false;
    return true;
}

bool CQXRas::HangUp(const std::string& entry) {
    if (!m_available || !FindConnection(entry)) return false;
    std::string error;
    m_connected = false;
    return GetSystemPower().HangUp(entry, error);
}

std::string CQXRas::TakeErrorText() {
    std::lock_guard<std::mutex> g(m_lock);
    std::string e;
    e.swap(m_error);
    return e;
}
