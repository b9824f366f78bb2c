// CQXDoc members of the link and path mapping.
#include "extract/QXPageCharset.h"
#include "model/StringSearch.h"
#include "model/CQXDoc.h"
#include "model/CQXDocNode.h"
#include "model/StoredForms.h"
#include "model/UrlForms.h"
#include "offline/FileExistenceCache.h"
#include "offline/LinkMapping.h"
#include "offline/LocalNames.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <sys/stat.h>
#include <vector>

namespace {

// Maps links of pages to relative links between local files and, the other way round, finds the
// address behind a saved local link. Forward, a link is made absolute, its file comes from the
// tree node when movedExtensions is set or else from the naming rule, and RelativeLinkText
// expresses that file as seen from the holder's folder. Backward, MapSavedLinkBack guesses
// addresses and keeps one only when MakeLocalFileName gives the saved file for it. A change of the
// naming rule therefore has to be followed in AddNameVariants and in the guesses. Tree lookups and
// the reading of a found node happen under m_treeLock.
inline bool IsSep(char c) { return c == '/' || c == '\\'; }

bool IsExistingFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts while a folder of that name
    // does not.
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Relative link text of target seen from the folder, with the fragment of
// the absolute URL.
void RelativeLinkText(const std::string& target, std::string_view holderFolder, std::string_view absUrl,
                      std::string& rel)
{
    MakeRelativePath(target, holderFolder, rel);
    // Only the path part is held to the limit; the fragment is added after the cut and stays
    // whole.
    if (rel.size() > QX_URL_BUFFER_SIZE - 1)
        rel.resize(QX_URL_BUFFER_SIZE - 1);
    FixPathSeparators(rel, false);
    DecodePercentEscapesInString(rel);
    // The fragment comes from the address, since target is a file path without one; the '#' is
    // copied with it.
    size_t hash = absUrl.find('#');
    if (hash != std::string_view::npos)
        rel.append(absUrl.substr(hash));
}

std::string RelativeLinkText(const std::string& target, std::string_view holderFolder, std::string_view absUrl)
{
    std::string rel;
    RelativeLinkText(target, holderFolder, absUrl, rel);
    return rel;
}

// The last separator is dropped as well: "a/b.htm" gives "a". A path without a separator is
// returned whole, as if it were a folder itself.
std::string FolderOfPath(std::string_view path)
{
    const int s = FindLastSeparator(path);
    return std::string(s < 0 ? path : path.substr(0, size_t(s)));
}

// The path with its "." and ".." segments resolved; empty when it climbs
// above its first segment.
std::string NormalLocalPath(std::string_view path)
{
    std::vector<std::string_view> segs;
    size_t at = 0;
    // The bound is inclusive so that the empty segment after a trailing '/' is visited too; at
    // then passes the end and the loop stops.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view seg = path.substr(at, end - at);
        if (seg == "..") {
            // The first segment is never popped. In an absolute path it is the empty text before
            // the leading '/', so "/a/../b" gives "/b", but "/.." gives the empty result.
            if (segs.size() <= 1)
                return {};
            segs.pop_back();
        } else if (seg != "." && !(seg.empty() && !segs.empty())) {
            // An empty segment is kept only in first place, where it preserves the leading '/'.
            // Later ones come from doubled or trailing slashes and vanish: "/a//b/" becomes
            // "/a/b".
            segs.push_back(seg);
        }
        at = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i)
            out += '/';
        out.append(segs[i]);
    }
    return out;
}

// "Qx" + hex digits + "." + extension: a hashed local name.
bool IsHashedName(std::string_view name)
{
    size_t i = 2;
    if (name.size() < 4 || name[0] != 'Q' || name[1] != 'x')
        return false;
    while (i < name.size() && std::isxdigit(static_cast<unsigned char>(name[i])))
        ++i;
    // At least one hex digit is needed and the dot must follow the digits directly: "Qx1F.htm"
    // passes, "Qx.htm" and "Qx1Fz.htm" do not.
    return i > 2 && i < name.size() && name[i] == '.';
}

// The folder URL n segments above folder (which ends with '/'); empty when
// it has fewer.
std::string FolderAbove(std::string folder, int n)
{
    const size_t root = size_t(std::max(GetUrlPathOffset(folder), 0));
    for (int k = 0; k < n; ++k) {
        if (folder.size() <= root + 1)
            return {};
        // The closing separator goes first, or the search would find it again and no level would
        // be left behind.
        folder.pop_back();
        const size_t s = folder.find_last_of("/\\");
        if (s == std::string::npos || s < root)
            return {};
        folder.resize(s + 1);
    }
    return folder;
}

// Addresses whose local name the finishing steps may have made name:
// the folder of a default page, the name without an added ".htm", and the
// query text whose '?' became '^'.
void AddNameVariants(const std::string& url, std::string_view defaultPage, std::vector<std::string>& out)
{
    const size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string_view name = std::string_view(url).substr(slash + 1);
    const size_t first = out.size();
    // The folder goes in before the full name, so the caller tries it first.
    if (name == defaultPage || name == "default.")
        out.push_back(url.substr(0, slash + 1));
    out.push_back(url);
    if (name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".htm"))
        out.push_back(url.substr(0, url.size() - 4));
    for (size_t i = first, n = out.size(); i < n; ++i) {
        const size_t caret = out[i].find('^', slash + 1);
        if (caret != std::string::npos) {
            // A copy is taken before push_back, which may move the elements of out.
            std::string q = out[i];
            q[caret] = '?';
            out.push_back(std::move(q));
        }
    }
}

} // namespace

std::string CQXDoc::GetUrlFolder(std::string_view url)
{
    std::string f(url);
    size_t q = f.rfind('?'), c = f.rfind('^');
    size_t cut = std::min(q, c); // npos when neither
    // The query is cut before the last separator is looked for, because a '/' inside it would
    // otherwise pass for the end of the folder.
    if (cut != std::string::npos) {
        f.resize(cut);
        size_t s = f.find_last_of("/\\");
        f.resize(s == std::string::npos ? 0 : s + 1);
    }
    TrimString(f);
    int offset = GetUrlPathOffset(f);
    int last = FindLastSeparator(f);
    // A separator before the path offset belongs to the scheme, not to a folder, so such an
    // address keeps its text and gets its '/' below.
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

// A base of just "/" or "\" stands for the root of the server of pageUrl; other bases are reduced
// to their own folder and pageUrl is not used.
std::string CQXDoc::GetBaseFolder(std::string_view base, std::string_view pageUrl)
{
    if (base != "/" && base != "\\")
        return GetUrlFolder(base);
    std::string root;
    int offset = GetUrlPathOffset(pageUrl);
    if (offset >= 0 && size_t(offset) < pageUrl.size() && IsSep(pageUrl[size_t(offset)])) {
        root.assign(pageUrl.substr(0, size_t(offset) + 1));
    } else {
        // Without a separator at the path offset the text is kept up to the later of the first '\'
        // and the first '/', so "h/a/b" gives "h/". With neither, all of pageUrl is taken.
        size_t a = pageUrl.find('\\'), b = pageUrl.find('/');
        size_t later = a == std::string_view::npos ? b : b == std::string_view::npos ? a : std::max(a, b);
        root.assign(later == std::string_view::npos ? pageUrl : pageUrl.substr(0, later + 1));
    }
    if (!ContainsUrlScheme(root))
        AddDefaultScheme(root);
    return root;
}

std::string CQXDoc::GetBaseFolderOfTag(std::string_view link, std::string_view base, std::string_view pageUrl)
{
    // A root link needs an address to take the server from: the page's own, or base when that is
    // empty.
    if (link == "/" || link == "\\")
        return GetBaseFolder(link, pageUrl.empty() ? base : pageUrl);
    if (ContainsUrlScheme(link))
        return GetBaseFolder(link, base);
    // A relative link is resolved first, since GetUrlFolder would otherwise put the default scheme
    // in front of a bare folder name.
    std::string abs;
    bool rootRelative = false; // the caller marks the page for conversion anyway
    ::MakeAbsoluteUrl(link, abs, base, pageUrl, rootRelative);
    return GetBaseFolder(abs, base);
}

// out is written only on success, so after false it still holds what the caller had in it.
bool CQXDoc::MapLinkToLocalPath(std::string_view link, std::string_view base, std::string_view hashTarget,
                                std::string& out, bool isPage)
{
    std::string abs;
    MakeAbsoluteUrl(link, abs, base, hashTarget);
    std::string target;
    // The path recorded in a node goes before the naming rule. While the flag is off, the tree and
    // its lock are left alone, which spares the workers a wait for each link.
    if (std::atomic_ref<int>(m_settings.movedExtensions).load(std::memory_order_relaxed)) {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        if (CQXDocNode* node = SearchNodeByUrl(abs))
            target = node->GetLocalPath();
    }
    if (target.empty())
        MakeLocalFileName(abs, target, true, isPage, nullptr);
    // In this mode a link counts as local only when its file is already on disk; in other modes
    // the name alone is enough.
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
    // abs, target and local are all outputs, so a caller can go on to judge the address without
    // resolving the link again.
    abs.clear();
    MakeAbsoluteUrl(link, abs, base, holderPath);
    MapAbsoluteLinkParts(abs, FolderOfPath(holderPath), isPage, target, local);
}

// abs is also an output: naming may change it, for instance by adding a '/', and the fragment for
// local is read from the changed text.
void CQXDoc::MapAbsoluteLinkParts(std::string& abs, std::string_view holderFolder, bool isPage,
                                  std::string& target, std::string& local)
{
    target.clear();
    if (std::atomic_ref<int>(m_settings.movedExtensions).load(std::memory_order_relaxed)) {
        std::lock_guard<std::recursive_mutex> lock(m_treeLock);
        if (CQXDocNode* found = SearchNodeByUrl(abs))
            target = found->GetLocalPath();
    }
    if (target.empty())
        MakeLocalFileName(abs, target, true, isPage, nullptr);
    RelativeLinkText(target, holderFolder, abs, local);
}

// For callers that already know the file: neither the tree nor the naming rule is asked.
void CQXDoc::MapNamedLinkText(const std::string& target, std::string_view holderFolder, std::string_view absolute,
                              std::string& local)
{
    RelativeLinkText(target, holderFolder, absolute, local);
}

bool CQXDoc::OnlineLinkOf(std::string_view link, std::string_view base, std::string_view holderPath,
                          std::string& out)
{
    // An empty link or a bare fragment stays inside its own page and has no online form.
    if (m_settings.linkConversion != 1 || link.empty() || link[0] == '#')
        return false;
    std::string abs;
    MakeAbsoluteUrl(link, abs, base, holderPath);
    if (!IsOnlineAddress(abs))
        return false;
    out = OnlineLinkText(link, abs);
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
    // Outside mode 1 every link that gets this far is converted, whether or not its file exists.
    if (m_settings.linkConversion == 1) {
        QXFileExistenceCache* cache = m_existenceCache.load(std::memory_order_relaxed);
        const bool exists = requireFile && (cache ? cache->IsRegularFile(target) : IsExistingFile(target));
        // With requireFile the disk alone decides and IsLinkToConvert is not asked. Without it the
        // disk is not looked at, so a link may be converted before its file has been saved.
        if (requireFile ? !exists : !IsLinkToConvert(abs, offsiteLevel, node))
            return false;
    }
    out = std::move(local);
    return true;
}

std::string CQXDoc::LocalLinkText(const std::string& file, std::string_view holderPath, std::string_view url)
{
    std::string text;
    LocalLinkText(file, holderPath, url, text);
    return text;
}

void CQXDoc::LocalLinkText(const std::string& file, std::string_view holderPath, std::string_view url,
                           std::string& out)
{
    // Same folder rule as FolderOfPath, but as a view, which saves a string for each link.
    const int sep = FindLastSeparator(holderPath);
    RelativeLinkText(file, sep < 0 ? holderPath : holderPath.substr(0, size_t(sep)), url, out);
}

std::string CQXDoc::MakeRelativeLink(std::string_view link, std::string_view base)
{
    std::string abs;
    MakeAbsoluteUrl(link, abs, base, base);
    std::string target;
    MakeLocalFileName(abs, target, true, false, nullptr);
    // The file name serves only to get a local path in the folder of base, and FolderOfPath drops
    // it again. base has to end with a separator, or the name would fuse with its last segment.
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
        // Runs of separators are skipped, so a doubled '/' does not count as a level.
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

// Only Mapped sets url. Online is for links that cannot be converted ones or already lead to the
// right address, Unknown for a file whose address cannot be recovered.
CQXDoc::QXSavedLink CQXDoc::MapSavedLinkBack(std::string_view link, std::string_view holderPath,
                                             std::string_view base, std::string_view pageUrl, std::string& url)
{
    // Converted links are relative paths of files: no scheme, no root, no
    // query, no folder.
    if (link.empty() || IsSep(link[0]) || link[0] == '#' || link.find(':') != std::string_view::npos)
        return QXSavedLink::Online;
    const size_t hash = link.find('#');
    // A page in a legacy set names its files with their bytes above 0x7F escaped.
    std::string named(link.substr(0, hash));
    // Only the path is decoded; the fragment is taken from link and goes back into the address as
    // written.
    QxDecodeHighEscapes(named);
    const std::string_view path = named;
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : link.substr(hash);
    if (path.empty() || path.find('?') != std::string_view::npos || IsSep(path.back()) || holderPath.empty())
        return QXSavedLink::Online;
    std::string folder = GetCurrentFolder();
    if (folder.empty())
        return QXSavedLink::Online;
    // The closing '/' makes the prefix test end at a segment border, so the folder "/d/site" does
    // not claim "/d/site2/a.htm".
    if (folder.back() != '/')
        folder += '/';
    std::string joined = FolderOfPath(holderPath);
    joined += '/';
    joined.append(path);
    // NormalLocalPath splits at '/' alone, so this has to come before it.
    std::replace(joined.begin(), joined.end(), '\\', '/');
    const std::string target = NormalLocalPath(joined);
    // An empty target, the folder itself and files outside it all end here.
    if (target.size() <= folder.size() || target.compare(0, folder.size(), folder) != 0)
        return QXSavedLink::Online;
    const std::string rest = target.substr(folder.size());

    // Addresses the naming rule may have named so: below the start folder,
    // above it ("UpperN"), or on another server or branch (the address
    // without its scheme, ':' made '_').
    const std::string start = GetBaseUrl();
    const int layout = m_settings.folderLayout;
    std::vector<std::string> schemes;
    // The page's own scheme is placed first because the guesses below are built with the front
    // one. The fixed entries keep the list from being empty.
    for (std::string s : {GetUrlScheme(pageUrl), GetUrlScheme(start), std::string("http://"),
                          std::string("https://"), std::string("ftp://")})
        if (!s.empty() && std::find(schemes.begin(), schemes.end(), s) == schemes.end())
            schemes.push_back(std::move(s));
    std::vector<std::pair<std::string, bool>> raw; // address, without a scheme of its own
    const size_t s = rest.find('/');
    const std::string host = rest.substr(0, s), tail = s == std::string::npos ? "/" : rest.substr(s);
    // A host whose port's ':' became '_' comes first: no folder is named so.
    const size_t u = host.rfind('_');
    if (layout != QX_LAYOUT_ONE_DIR && u != std::string::npos && u + 1 < host.size() &&
        host.find_first_not_of("0123456789", u + 1) == std::string::npos)
        raw.emplace_back(schemes.front() + host.substr(0, u) + ":" + host.substr(u + 1) + tail, true);
    if (layout != QX_LAYOUT_URLS && !start.empty()) {
        raw.emplace_back(start + rest, false);
        if (layout == QX_LAYOUT_RELATIVE && rest.compare(0, 5, "Upper") == 0) {
            size_t i = 5;
            int n = 0;
            while (i < rest.size() && i < 9 && std::isdigit(static_cast<unsigned char>(rest[i])))
                n = n * 10 + (rest[i++] - '0');
            if (i > 5 && (i == rest.size() || rest[i] == '/')) {
                const std::string up = FolderAbove(start, n);
                if (!up.empty())
                    raw.emplace_back(up + (i < rest.size() ? rest.substr(i + 1) : std::string()), false);
            }
        }
    }
    if (layout != QX_LAYOUT_ONE_DIR)
        raw.emplace_back(schemes.front() + host + tail, true);

    const std::string_view defaultPage =
        m_settings.defaultPage.empty() ? std::string_view("default.htm") : std::string_view(m_settings.defaultPage);
    std::string local, first;
    int scratch = 0;
    auto namesTarget = [&](const std::string& candidate) {
        // The naming rule can treat pages and other files differently, and the link does not tell
        // which its target is, so both are tried.
        for (bool isPage : {true, false}) {
            // Naming may change the address it is given, so each try gets a fresh copy.
            std::string u = candidate;
            MakeLocalFileName(u, local, true, isPage, &scratch);
            if (local == target)
                return true;
        }
        return false;
    };
    std::vector<std::string> variants;
    // The order matters: the first address that names the file and has a node wins.
    for (const auto& [address, anyScheme] : raw) {
        variants.clear();
        AddNameVariants(address, defaultPage, variants);
        for (const std::string& v : variants) {
            if (!namesTarget(v))
                continue;
            // The local name drops the scheme: each one is looked for.
            const size_t own = GetUrlSchemeLength(v);
            for (size_t k = 0; k < (anyScheme ? schemes.size() : 1); ++k) {
                const std::string u = anyScheme ? schemes[k] + v.substr(own) : v;
                std::lock_guard<std::recursive_mutex> lock(m_treeLock);
                if (CQXDocNode* node = FindNodeByUrl(u, true, false, false)) {
                    url = node->GetUrl();
                    url.append(fragment);
                    return QXSavedLink::Mapped;
                }
            }
            // The earliest address that fits the name is kept as the fallback for a file without a
            // node.
            if (first.empty())
                first = v;
        }
    }
    // No node has any of the addresses.
    if (IsHashedName(std::string_view(target).substr(target.rfind('/') + 1)))
        return QXSavedLink::Unknown;
    const bool saved = IsExistingFile(target);
    // A saved file of a tree kept from earlier runs has its node under an
    // address the naming rule does not give back (a name that took the
    // server's type).
    if (saved && m_treeFromEarlierRuns.load())
        return QXSavedLink::Unknown;
    // No address leads to this name. A file on disk shows that the link is local, so it is Unknown
    // rather than Online.
    if (first.empty())
        return saved ? QXSavedLink::Unknown : QXSavedLink::Online;
    std::string resolved;
    MakeAbsoluteUrl(link, resolved, base, pageUrl);
    first.append(fragment);
    // Resolving the link the usual way gives the same address, so there is nothing to map.
    if (resolved == first)
        return QXSavedLink::Online;
    url = std::move(first);
    return QXSavedLink::Mapped;
}
