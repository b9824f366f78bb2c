// The node filter decision: URL filter rules, servers, starting folder,
// file types, preview mode and link levels.
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/FileTypes.h"
#include "model/CQXUrl.h"
#include "model/UrlForms.h"
#include "platform/AsciiCase.h"

namespace {
// Decides whether the URL of a node may be fetched and whether the node lies within the allowed
// number of link levels. FilterNodeByUrl runs its tests in a fixed order, and an early answer
// overrides the later ones: local file access, selected download types, protocol, preview, URL
// rules, types allowed anywhere, server, starting folder and last the file type. SetReason records
// on the node which rule refused it. GetChildLevel holds the counting rule for the levels of
// linked nodes.
bool IsTypeSelected(int downloadType) { return downloadType == 4 || downloadType == 8 || downloadType == 16; }
bool OnOtherServer(const CQXDocNode* n) { return n->folderDepth <= QX_DEPTH_OTHER_SERVER; }
bool IsFileUrl(std::string_view url) { return StartsWithNoCase(url, "file://"); }
bool IsStartNode(const CQXDocNode* n) { return !n->parent || n->parent->kind == QX_NODE_ROOT; }

int LeadingProtocolFlag(std::string_view url) {
    if (StartsWithNoCase(url, "http://")) return CQXUrl::ProtoHttp;
    if (StartsWithNoCase(url, "https://")) return CQXUrl::ProtoHttps;
    if (StartsWithNoCase(url, "ftp://")) return CQXUrl::ProtoFtp;
    if (IsFileUrl(url)) return CQXUrl::ProtoFile;
    return 0;
}
}  // namespace

std::string CQXDoc::GetBaseUrl() {
    std::lock_guard<std::recursive_mutex> lock(m_startAddressLock);
    return m_currentStartUrl;
}

bool CQXDoc::MatchUrlFilters(const std::string& url, int& include) const {
    // The rules may be replaced by the settings dialog during a run.
    std::lock_guard<std::recursive_mutex> lock(const_cast<CQXDoc*>(this)->m_settingsLock);
    return m_settings.urlFilters.Match(url, include);
}

bool CQXDoc::IsAlwaysAllowedType(const CQXDocNode* node) const {
    if (!node) return false;
    if (node->typeGroup == QX_FT_IMAGE && m_settings.imagesAnywhere) return true;
    if (!m_settings.othersAnywhere) return false;
    // Style sheets share the HTML group with pages, so they are told apart by name: a style sheet
    // may come from anywhere, a page may not.
    if (node->typeGroup == QX_FT_HTML && !IsCssFileName(node->UrlView())) return false;
    return node->typeGroup != QX_FT_IMAGE && node->typeGroup != QX_FT_NONE;
}

bool CQXDoc::MayReadLocalFile(const CQXDocNode* node) {
    if (!node || !IsFileUrl(node->UrlView())) return true;
    // IsStartNode goes first because it also covers a node without a parent, which the second test
    // would dereference.
    return IsStartNode(node) || IsFileUrl(node->parent->UrlView());
}

bool CQXDoc::FilterNodeByUrl(CQXDocNode* node) {
    if (!node) return false;
    if (!MayReadLocalFile(node)) {
        node->SetReason(QX_REASON_URL_FILTER);
        return false;
    }
    if (IsTypeSelected(GetDownloadType())) return true;
    const int protocol = LeadingProtocolFlag(node->UrlView());
    // Start addresses are exempt from the protocol setting, and so is a URL with none of the four
    // known prefixes, for which protocol is 0.
    if (!IsStartNode(node) && protocol != 0 && (m_settings.protocols & protocol) == 0) {
        node->SetReason(QX_REASON_URL_FILTER);
        return false;
    }

    const bool isHtml = node->typeGroup == QX_FT_HTML;
    if (IsPreviewMode() && !m_settings.detailedPreview && !isHtml) {
        node->SetReason(QX_REASON_PREVIEW);
        return false;
    }

    const std::string url = node->GetUrl();
    int include = 0;
    // A matching rule is final either way: an include skips the server, folder and file type tests
    // below.
    if (MatchUrlFilters(url, include)) {
        if (include) {
            node->SetQueueState(QX_QUEUE_INCLUDED);
            return true;
        }
        node->SetReason(QX_REASON_URL_FILTER);
        return false;
    }

    const bool typeOn = node->typeEnabled != 0;
    const bool inMask = (node->typeGroup & m_settings.fileTypeMask) != 0;
    // These types skip the server and starting folder tests but still need their group in the mask
    // and their own type enabled.
    if (IsAlwaysAllowedType(node)) {
        if (inMask && typeOn) return true;
        node->SetReason(QX_REASON_FILE_FILTER);
        return false;
    }

    if (!m_settings.allServers) {
        std::string host, startHost;
        if (!GetUrlHost(url, host) || !GetUrlHost(GetBaseUrl(), startHost)) return false;
        if (!IsSameHost(host, startHost)) {
            node->SetReason(QX_REASON_OTHER_SERVER);
            return false;
        }
    }

    if (m_settings.startingFolderOnly && node->folderDepth < 0) {
        node->SetReason(QX_REASON_OUTSIDE_START);
        return false;
    }

    if (isHtml ? typeOn : (inMask && typeOn)) return true;
    node->SetReason(QX_REASON_FILE_FILTER);
    return false;
}

bool CQXDoc::CheckLevelLimit(CQXDocNode* node) {
    if (!node) return false;
    if (IsTypeSelected(GetDownloadType())) return true;
    const bool isHtml = node->typeGroup == QX_FT_HTML;
    long long limit;
    if (!OnOtherServer(node)) {
        if (!m_settings.levelLimitOn) return true;
        // A file may lie one level deeper than the deepest page, so the images of that page are
        // still taken: with levels 3, a page at 3 and an image at 4 pass, an image at 5 does not.
        // The wider type keeps the added 1 from overflowing.
        limit = isHtml ? m_settings.levels : static_cast<long long>(m_settings.levels) + 1;
    } else {
        if (!m_settings.offsiteLevelLimitOn) return true;
        limit = isHtml ? m_settings.offsiteLevels : static_cast<long long>(m_settings.levels) + 1;
    }
    if (node->level <= limit) return true;
    node->SetReason(QX_REASON_LEVEL);
    return false;
}

int CQXDoc::GetChildLevel(const CQXDocNode* parent, const CQXDocNode* child, bool counts) const {
    const int inc = counts ? 1 : 0;
    if (!parent) return 0;
    // Counting stops just below QX_NOT_SET, so a real level cannot turn into that marker.
    auto plus = [inc](int level) { return level >= QX_NOT_SET - inc ? level : level + inc; };
    if (OnOtherServer(parent)) return plus(parent->level);
    // Leaving the start server begins a new count at 0; children of an off-site page then count on
    // from the level of that page.
    if (child && OnOtherServer(child)) return 0;
    if (parent->level == QX_NOT_SET) return 0;
    return plus(parent->level);
}
