/*
 * Keeps the process-wide choice of dial-up service and implements one that lives in memory and
 * touches no real line. Callers reach whichever is in force through GetDialUpService. The
 * in-memory service checks dials against its entries and tracks which are up, with one mutex
 * guarding these lists and the call records.
 */
#include "platform/DialUpService.h"

#include "platform/AsciiCase.h"
#include "platform/QXNetworkManagerDialUp.h"

#include <algorithm>
#include <atomic>

namespace {
// Not owned: an installed service must outlive its use. Storing null brings the default back.
std::atomic<QXDialUpService*> g_service{nullptr};

// Takes no lock itself; the caller must already hold the mutex that guards the list.
bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return EqualsNoCase(n, name); });
}
} // namespace

QXDialUpService& GetDialUpService() {
    static QXNetworkManagerDialUp systemBus;
    QXDialUpService* s = g_service.load();
    return s ? *s : systemBus;
}

void InstallDialUpService(QXDialUpService* service) { g_service.store(service); }

bool QXRecordingDialUp::IsPresent() { return true; }

bool QXRecordingDialUp::ListEntries(std::vector<std::string>& names, std::string&) {
    std::lock_guard<std::mutex> l(m_);
    names = entries_;
    return true;
}

QXLineState QXRecordingDialUp::GetLineState(const std::string& entry) {
    std::lock_guard<std::mutex> l(m_);
    return Contains(up_, entry) ? QXLineState::Up : QXLineState::Down;
}

bool QXRecordingDialUp::Dial(const std::string& entry, std::string& error) {
    std::lock_guard<std::mutex> l(m_);
    // Recorded before the name is checked, so Dials() also shows attempts that fail.
    dials_.push_back(entry);
    if (!Contains(entries_, entry)) {
        error = "no dial-up connection named \"" + entry + "\"";
        return false;
    }
    // Dialing a line that is already up succeeds without adding it twice.
    if (!Contains(up_, entry))
        up_.push_back(entry);
    return true;
}

bool QXRecordingDialUp::HangUp(const std::string& entry, std::string& error) {
    std::lock_guard<std::mutex> l(m_);
    hangUps_.push_back(entry);
    // A refusal set through SetHangUpResult leaves the line up and gives the same error text as a
    // line that was down.
    if (!hangUpOk_ || !Contains(up_, entry)) {
        error = "the connection \"" + entry + "\" is not connected";
        return false;
    }
    std::erase_if(up_, [&](const std::string& n) { return EqualsNoCase(n, entry); });
    return true;
}

void QXRecordingDialUp::SetEntries(std::vector<std::string> names) {
    std::lock_guard<std::mutex> l(m_);
    entries_ = std::move(names);
}

void QXRecordingDialUp::SetUp(const std::string& entry, bool up) {
    std::lock_guard<std::mutex> l(m_);
    // Removing first keeps one item per name: setting "Home" up after "HOME" leaves only "Home".
    // The name need not be among the entries.
    std::erase_if(up_, [&](const std::string& n) { return EqualsNoCase(n, entry); });
    if (up)
        up_.push_back(entry);
}

void QXRecordingDialUp::SetHangUpResult(bool done) {
    std::lock_guard<std::mutex> l(m_);
    hangUpOk_ = done;
}

std::vector<std::string> QXRecordingDialUp::Dials() const {
    // The copy is made under the lock, so the caller can walk it while other threads go on
    // dialing.
    std::lock_guard<std::mutex> l(m_);
    return dials_;
}

std::vector<std::string> QXRecordingDialUp::HangUps() const {
    std::lock_guard<std::mutex> l(m_);
    return hangUps_;
}
