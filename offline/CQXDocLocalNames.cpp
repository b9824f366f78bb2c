// CQXDoc members of local file naming and the settings accessors that need
// more than a field read.
#include "model/CQXDoc.h"
#include "offline/LocalNames.h"

#include <ctime>

namespace {

QXLocalNameContext ContextOf(const QXProjectSettings& s, std::string_view folder, std::string_view base)
{
    QXLocalNameContext ctx;
    ctx.folder = folder;
    ctx.startFolder = base;
    ctx.layout = s.folderLayout;
    ctx.retainNames = s.retainNames != 0;
    ctx.defaultPage = s.defaultPage;
    ctx.renameHtml = s.renamePages != 0;
    ctx.keepQuery = s.keepQuery != 0;
    ctx.htmlTypes = s.GetFileTypeList(QX_FT_HTML);
    return ctx;
}

// The current download folder, always ending with '/'.
std::string FolderWithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

bool CQXDoc::MakeLocalFileName(std::string& url, std::string& out, bool mayAppendSlash, bool isPage,
                               int* changed)
{
    const std::string folder = FolderWithSeparator(GetCurrentFolder());
    const std::string base = GetBaseUrl();
    MakeLocalName(ContextOf(m_settings, folder, base), url, out, mayAppendSlash, isPage,
                  QXChangedFlags{changed, &m_localNameChanged});
    return true;
}

void CQXDoc::AppendDefaultPageName(std::string& path, bool isPage, int* changed)
{
    const std::string folder = FolderWithSeparator(GetCurrentFolder());
    const size_t from = path.compare(0, folder.size(), folder) == 0 ? folder.size() : 0;
    ::AppendDefaultPageName(ContextOf(m_settings, folder, {}), path, from, isPage,
                            QXChangedFlags{changed, &m_localNameChanged});
}

void CQXDoc::AppendHtmToDynamicPage(std::string& path, bool isPage, int* changed)
{
    const std::string folder = FolderWithSeparator(GetCurrentFolder());
    const size_t from = path.compare(0, folder.size(), folder) == 0 ? folder.size() : 0;
    ::AppendHtmToDynamicPage(ContextOf(m_settings, folder, {}), path, from, isPage,
                             QXChangedFlags{changed, &m_localNameChanged});
}

void CQXDoc::ShortenLongFileName(std::string& path, std::string_view url)
{
    const std::string folder = FolderWithSeparator(GetCurrentFolder());
    ::ShortenLongFileName(ContextOf(m_settings, folder, {}), path, url);
}

void CQXDoc::ReplaceInvalidFileNameChars(std::string& text) { ReplaceInvalidFileNameCharsFrom(text, 0); }

void CQXDoc::ReplaceInvalidFileNameChars(char* buffer)
{
    if (!buffer)
        return;
    std::string s(buffer);
    ReplaceInvalidFileNameCharsFrom(s, 0); // same length
    std::copy(s.begin(), s.end(), buffer);
}

std::string CQXDoc::GetSyncId()
{
    if (m_settings.syncId.empty()) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const auto ticks = uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
        m_settings.syncId = std::to_string(int32_t(ticks));
    }
    return m_settings.syncId;
}

// Under m_renamedLock.
bool CQXDoc::IsLocalNameOfOtherUrl(const std::string& path, const std::string& url)
{
    const auto it = m_renamedFiles.find(path);
    if (it != m_renamedFiles.end())
        return it->second != url;
    // The URL beside this one whose own file name this is: "a.svg" served
    // as a page becomes "a.html", the name of the page "a.html".
    const size_t slash = path.find_last_of('/');
    std::string other = GetUrlFolder(url);
    other.append(path, slash == std::string::npos ? 0 : slash + 1);
    if (other == url)
        return false;
    {
        std::lock_guard<std::recursive_mutex> g(m_treeLock);
        CQXDocNode* node = SearchNodeByUrl(other);
        if (!node)
            return false;
        if (node->GetLocalPath() == path)
            return true;
    }
    std::string otherPath;
    MakeLocalFileName(other, otherPath, false, true);
    return otherPath == path;
}

void CQXDoc::ClaimRenamedLocalName(std::string& localPath, const std::string& url)
{
    std::lock_guard<std::mutex> g(m_renamedLock);
    std::string path = localPath;
    for (int n = 2; IsLocalNameOfOtherUrl(path, url); ++n)
        path = NumberedLocalName(localPath, n);
    m_renamedFiles.emplace(path, url);
    localPath = std::move(path);
}
