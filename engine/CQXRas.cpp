/*
 * Dials the chosen entry before a download and hangs it up afterwards, through a dial-up service
 * that is either passed in or the installed one. Availability is read once, at construction, and
 * gates the later calls to the service. DialIfNeeded leads to Dial, which records that this
 * program opened the line; HangUpIfNeeded wants that record before it goes on to HangUp. A failed
 * service call leaves its text for TakeErrorText.
 */
#include "engine/CQXRas.h"

#include "model/CQXDoc.h"
#include "platform/AppServices.h"
#include "platform/DialUpService.h"

CQXRas& GetRasManager() {
    static CQXRas ras;
    return ras;
}

namespace {
void ShowStatus(const std::string& text) {
    if (CQXDoc* doc = GetCurrentDoc())
        doc->SendDownloadStatus(QXDS_STATUS_TEXT, {}, {}, text, {}, {}, QXDS_NO_ROW, 0, 0, true);
}
} // namespace

CQXRas::CQXRas(QXDialUpService* service) : m_service(service) { m_available = LoadRasApi(); }

QXDialUpService& CQXRas::Service() const { return m_service ? *m_service : GetDialUpService(); }

// The service counts as present when it answers on the bus now.
bool CQXRas::LoadRasApi() { return Service().IsPresent(); }

int CQXRas::GetEntryCount() const {
    std::vector<std::string> names;
    return GetEntryNames(names) ? static_cast<int>(names.size()) : 0;
}

bool CQXRas::GetEntryNames(std::vector<std::string>& names) const {
    names.clear();
    if (!m_available)
        return false;
    std::string error;
    return Service().ListEntries(names, error);
}

bool CQXRas::FindConnection(const std::string& entry) const {
    if (!m_available || entry.empty())
        return false;
    const QXLineState s = Service().GetLineState(entry);
    return s == QXLineState::Up || s == QXLineState::Dialing;
}

bool CQXRas::DialIfNeeded() {
    SetErrorText({});
    // True here means there is nothing to dial, so the download goes ahead; a service with no
    // entries counts as such a case.
    if (GetOptConnType() != 1 || !m_available || GetEntryCount() < 1)
        return true;
    return Dial(GetOptRasEntry());
}

bool CQXRas::Dial(const std::string& entry) {
    if (!m_available || entry.empty())
        return false;
    // A line that is already up is a success but does not set m_dialed, so finding it up is no
    // reason for HangUpIfNeeded to drop it.
    if (Service().GetLineState(entry) == QXLineState::Up)
        return true;
    ShowStatus("Connecting...");
    std::string error;
    if (!Service().Dial(entry, error)) {
        SetErrorText(error);
        return false;
    }
    m_connected.store(true);
    m_dialed.store(true);
    return true;
}

bool CQXRas::HangUpIfNeeded(const QXEndActionPlan& plan) {
    if (GetOptConnType() != 1 || !m_dialed.load() || !m_available)
        return true;
    // The countdown runs only when the plan asks for a hang-up, since && stops at a false
    // plan.hangUp.
    if (plan.hangUp && ConfirmDisconnectCountdown())
        HangUp(GetOptRasEntry());
    return true;
}

bool CQXRas::HangUp(const std::string& entry) {
    if (!m_available || !FindConnection(entry))
        return false;
    ShowStatus("Disconnecting...");
    m_connected.store(false);
    std::string error;
    const bool done = Service().HangUp(entry, error);
    CQXDoc* doc = GetCurrentDoc();
    if (doc && !doc->IsClosing()) {
        const bool stopped = doc->IsStopping() || doc->GetStopReason() != 0;
        ShowStatus(stopped ? "Stopped" : "Completed...");
    }
    if (!done)
        SetErrorText(error);
    return done;
}

void CQXRas::SetErrorText(const std::string& text) {
    std::lock_guard<std::mutex> g(m_lock);
    m_error = text;
}

std::string CQXRas::TakeErrorText() {
    std::lock_guard<std::mutex> g(m_lock);
    std::string e;
    // The swap empties m_error under the lock, so each text is handed out once.
    e.swap(m_error);
    return e;
}
