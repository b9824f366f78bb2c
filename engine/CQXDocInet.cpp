// CQXDoc's browser identity: the text of the project's identity setting.
#include "engine/BrowserIdentity.h"
#include "model/CQXDoc.h"

bool CQXDoc::GetUserAgent(char* buffer, size_t size) {
    return BuildUserAgent(m_settings.identity, m_settings.identityVersion,
                          m_settings.ownIdentity, buffer, size);
}

bool CQXDoc::SetUserAgentFromString(const std::string& text) {
    ParseUserAgent(text, m_settings.identity, m_settings.identityVersion, m_settings.ownIdentity);
    return true;
}
