// CQXDoc's browser identity (the text of the project's identity setting)
// and the Internet client's offline switch.
#include "engine/CQXInet.h"
#include "model/BrowserIdentity.h"
#include "model/CQXDoc.h"

bool CQXDoc::GetUserAgent(char* buffer, size_t size) {
    return BuildUserAgent(m_settings.identity, m_settings.identityVersion,
                          m_settings.ownIdentity, buffer, size);
}

bool CQXDoc::SetUserAgentFromString(const std::string& text) {
    ParseUserAgent(text, m_settings.identity, m_settings.identityVersion, m_settings.ownIdentity);
    return true;
}

bool CQXDoc::IsWorkOffline() { return CQXInet::IsWorkOffline(); }

void CQXDoc::ToggleWorkOffline() { CQXInet::SetWorkOffline(!IsWorkOffline()); }
