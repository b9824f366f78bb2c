// CQXDoc members of the link and path mapping.
#include "extract/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/StoredForms.h"
#include "model/UrlForms.h"
#include "offline/FileExistenceCache.h"
#include "offline/LinkMapping.h"
#include "offline/LocalNames.h"
#include "platform/AsciiCase.h"

#include <sys/stat.h>

namespace {

inline bool IsSep(char c) { return c == '/' || c == '\\'; }

bool IsExistingFile(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Relative link text of target seen from the folder, with the fragment of
// the absolute URL.
std::string RelativeLinkText(const std::string& target, std::string_view holderFolder, std::string_view absUrl)
{
    std::string rel = MakeRelativePath(target, holderFolder);
    if (rel.size() > QX_URL_BUFFER_SIZE - 1)
        rel.resize(QX_URL_BUFFER_SIZE - 1);
    FixPathSeparators(rel, false);
    DecodePercentEscapesInString(rel);
    size_t hash = absUrl.find('#');
    if (hash != std::string_view::npos)
        rel.append(absUrl.substr(hash));
    return rel;
}

std::string FolderOfPath(std::string_view path)
{
    size_t s = path.find_last_of("/\\");
    return std::string(s == std::string_view::npos ? path : path.substr(0, s));
}

} // namespace

std::string CQXDoc::GetUrlFolder(std::string_view url)
{
    std::string f(url);
    size_t q = f.rfind('?'), c = f.rfind('^');
    size_t cut = std::min(q, c); // npos when neither
    if (cut != std::string::npos) {
        f.resize(cut);
        size_t s = f.find_last_of("/\\");
        f.resize(s == std::string::npos ? 0 : s + 1);
    }
    TrimString(f);
    int offset = GetUrlPathOffset(f);
    int last = FindLastSeparator(f);
    if (last >= 0 && last >= offset)
        f.resize(size_t(last) + 1);
    if (!f.empty() && !IsSep(f.back()))
        f += '/';
    if (f.size() >= 2 && f[f.size() - 1] == '/' && f[f.size() - 2] == '/')
        f.pop_back();
    if (!ContainsUrlScheme(f))
        AddDefaultScheme(f);
    return f;
}

std::string CQXDoc::GetBaseFolder(std::string_view base, std::string_view pageUrl)
{
    if (base != "/" && base != "\\")
        return GetUrlFolder(base);
    std::string root;
    int offset = GetUrlPathOffset(pageUrl);
    if (offset >= 0 && size_t(offset) < pageUrl.size() && IsSep(pageUrl[size_t(offset)])) {
        root.assign(pageUrl.substr(0, size_t(offset) + 1));
    } else {
        size_t a = pageUrl.find('\\'), b = pageUrl.find('/');
        size_t later = a == std::string_view::npos ? b : b == std::string_view::npos ? a : std::max(a, b);
        root.assign(later == std::string_view::npos ? pageUrl : pageUrl.substr(0, later + 1));
    }
    if (!ContainsUrlScheme(root))
        AddDefaultScheme(root);
    return root;
}

bool CQXDoc::MapLinkToLocalPath(std::string_view link, std::string_view base, std::string_view hashTarget,
                                std::string& out, bool isPage)
{
    std::string abs;
    MakeAbsoluteUrl(link, abs, base, hashTarget);
    std::string target;
    if (m_settings.movedExtensions) {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        if (CQXDocNode* node = SearchNodeByUrl(abs))
            target = node->GetLocalPath();
    }
    if (target.empty())
        MakeLocalFileName(abs, target, true, isPage, nullptr);
    if (m_settings.linkConversion == 1 && !IsExistingFile(target))
        return false;
    out = std::move(target);
    return true;
}

std::string CQXDoc::GetLocalPathOfLink(std::string_view link, std::string_view base)
{
    std::string out;
    if (!MapLinkToLocalPath(link, base, base, out, true))
        out.clear();
    return out;
}

void CQXDoc::MapLinkParts(std::string_view link, std::string_view base, std::string_view holderPath, bool isPage,
                          std::string& abs, std::string& target, std::string& local)
{
    abs.clear();
    target.clear();
    MakeAbsoluteUrl(link, abs, base, holderPath);
    if (m_settings.movedExtensions) {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        if (CQXDocNode* found = SearchNodeByUrl(abs))
            target = found->GetLocalPath();
    }
    if (target.empty())
        MakeLocalFileName(abs, target, true, isPage, nullptr);
    local = RelativeLinkText(target, FolderOfPath(holderPath), abs);
}

bool CQXDoc::OnlineLinkOf(std::string_view link, std::string_view base, std::string_view holderPath,
                          std::string& out)
{
    if (m_settings.linkConversion != 1 || link.empty() || link[0] == '#')
        return false;
    std::string abs;
    MakeAbsoluteUrl(link, abs, base, holderPath);
    if (!StartsWithNoCase(abs, "http://") && !StartsWithNoCase(abs, "https://") && !StartsWithNoCase(abs, "ftp://"))
        return false;
    out = std::move(abs);
    return true;
}

bool CQXDoc::ConvertLinkToLocal(std::string_view link, std::string_view base, std::string_view holderPath,
                                std::string& out, CQXDocNode* node, bool isPage, bool requireFile,
                                int offsiteLevel)
{
    if (link.empty() || link[0] == '#')
        return false;
    std::string abs, target, local;
    MapLinkParts(link, base, holderPath, isPage, abs, target, local);
    if (m_settings.linkConversion == 1) {
        QXFileExistenceCache* cache = m_existenceCache.load(std::memory_order_relaxed);
        const bool exists = requireFile && (cache ? cache->IsRegularFile(target) : IsExistingFile(target));
        if (requireFile ? !exists : !IsLinkToConvert(abs, offsiteLevel, node))
            return false;
    }
    out = std::move(local);
    return true;
}

std::string CQXDoc::MakeRelativeLink(std::string_view link, std::string_view base)
{
    std::string abs;
    MakeAbsoluteUrl(link, abs, base, base);
    std::string target;
    MakeLocalFileName(abs, target, true, false, nullptr);
    std::string holderUrl(base);
    holderUrl += "anyname.html";
    std::string holder;
    MakeLocalFileName(holderUrl, holder, true, false, nullptr);
    return RelativeLinkText(target, FolderOfPath(holder), abs);
}

int CQXDoc::CountFolderLevels(std::string_view url, std::string_view base)
{
    const std::string f = GetUrlFolder(url);
    if (FindNoCase(f, base) == 0)
        return CountSeparators(std::string_view(f).substr(std::min(base.size(), f.size())));
    if (FindNoCase(base, f) == 0)
        return -CountSeparators(base.substr(f.size()));
    std::string rootF, rootB;
    if (!GetUrlRoot(f, rootF) || !GetUrlRoot(base, rootB))
        return QX_LEVEL_OTHER_SERVER;
    if (!EqualsNoCase(rootF, rootB)) {
        const size_t offset = size_t(std::max(GetUrlPathOffset(f), -1) + 1);
        return QX_LEVEL_OTHER_SERVER - CountSeparators(std::string_view(f).substr(std::min(offset, f.size())));
    }
    auto next = [](std::string_view& path, std::string_view& seg) {
        while (!path.empty() && IsSep(path[0]))
            path.remove_prefix(1);
        if (path.empty())
            return false;
        size_t s = path.find_first_of("/\\");
        seg = path.substr(0, s);
        path.remove_prefix(s == std::string_view::npos ? path.size() : s);
        return true;
    };
    std::string_view pf = std::string_view(f).substr(rootF.size());
    std::string_view pb = base.substr(rootB.size());
    std::string_view sf, sb;
    bool hf = next(pf, sf), hb = next(pb, sb);
    while (hf && hb && EqualsNoCase(sf, sb)) {
        hf = next(pf, sf);
        hb = next(pb, sb);
    }
    int n = 0;
    for (; hf; hf = next(pf, sf))
        ++n;
    for (; hb; hb = next(pb, sb))
        ++n;
    return -n;
}

int CQXDoc::GetLevelFromBase(std::string_view url) { return CountFolderLevels(url, GetBaseUrl()); }
