// CQXDoc members of local file naming and the settings accessors that need
// more than a field read.
#include "model/CQXDoc.h"
#include "offline/LocalNames.h"

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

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

namespace {

// The names made last, for the same inputs: a page links the same addresses
// many times and most links of a site lead to addresses named before. The
// rule reads nothing but the URL and the context, so an entry holds while
// the context it was made in does.
class LocalNameCache {
public:
    // Whether ctx is the context of the entries; when not, they are dropped
    // and ctx becomes it.
    void Use(const QXLocalNameContext& ctx)
    {
        if (!SameContext(ctx)) {
            ++m_version;
            for (Entry& e : m_entries)
                e.used = false;
            m_folder.assign(ctx.folder);
            m_startFolder.assign(ctx.startFolder);
            m_layout = ctx.layout;
            m_retainNames = ctx.retainNames;
            m_defaultPage.assign(ctx.defaultPage);
            m_renameHtml = ctx.renameHtml;
            m_keepQuery = ctx.keepQuery;
            m_htmlTypes = ctx.htmlTypes;
            m_htmlTypeBytes.assign(TypeBytes(ctx.htmlTypes));
        }
    }

    struct Entry {
        bool used = false;
        bool mayAppendSlash = false;
        bool isPage = false;
        bool setsChanged = false;
        bool renamed = false; // the URL changes in naming (it may gain a '/')
        std::string url;      // as given
        std::string named;    // the URL after naming, when renamed
        std::string out;
    };

    static size_t Hash(std::string_view url, bool mayAppendSlash, bool isPage)
    {
        return std::hash<std::string_view>{}(url) ^ (mayAppendSlash ? 0x9e37u : 0u) ^ (isPage ? 0x7f4au : 0u);
    }

    Entry& Slot(size_t hash) { return m_entries[hash % m_entries.size()]; }

    // Changes with the context.
    unsigned Version() const { return m_version; }

    static constexpr size_t kEntries = 512;

private:
    static std::string_view TypeBytes(const CQXCustomArray* list)
    {
        if (!list || list->GetSize() <= 0 || !list->GetData())
            return {};
        return {static_cast<const char*>(list->GetData()), size_t(list->GetSize()) * size_t(list->GetRecordSize())};
    }

    static bool SameBytes(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
    }

    bool SameContext(const QXLocalNameContext& ctx) const
    {
        return ctx.layout == m_layout && ctx.retainNames == m_retainNames && ctx.renameHtml == m_renameHtml &&
               ctx.keepQuery == m_keepQuery && ctx.htmlTypes == m_htmlTypes && SameBytes(ctx.folder, m_folder) &&
               SameBytes(ctx.startFolder, m_startFolder) && SameBytes(ctx.defaultPage, m_defaultPage) &&
               SameBytes(TypeBytes(ctx.htmlTypes), m_htmlTypeBytes);
    }

    std::string m_folder, m_startFolder, m_defaultPage, m_htmlTypeBytes;
    int m_layout = -1;
    bool m_retainNames = false, m_renameHtml = false, m_keepQuery = false;
    const CQXCustomArray* m_htmlTypes = nullptr;
    unsigned m_version = 0;
    std::array<Entry, kEntries> m_entries;
};

// The names of all workers, in parts under locks of their own: the workers
// of a run name the same addresses.
struct SharedLocalNames {
    struct Part {
        std::mutex lock;
        LocalNameCache names;
    };
    std::array<Part, 16> parts;

    Part& Of(size_t hash) { return parts[(hash / LocalNameCache::kEntries) % parts.size()]; }
};

// Never destroyed: a worker may still name a file while the process ends.
SharedLocalNames& LocalNames()
{
    static SharedLocalNames* const names = new SharedLocalNames;
    return *names;
}

} // namespace

void CQXDoc::ReadNamingFolders(std::string& folder, std::string& base)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_currentFolderLock);
        folder.assign(m_currentFolder);
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::lock_guard<std::recursive_mutex> lock(m_startAddressLock);
    base.assign(m_currentStartUrl);
}

bool CQXDoc::MakeLocalFileName(std::string& url, std::string& out, bool mayAppendSlash, bool isPage,
                               int* changed)
{
    // A thread's copies, kept while the folders stay (every worker names
    // every link: their locks would be taken by all at once).
    thread_local std::string folder, base, given;
    thread_local std::uint64_t copied = 0;
    const std::uint64_t naming = m_namingVersion.load(std::memory_order_acquire);
    if (naming != copied) {
        ReadNamingFolders(folder, base);
        copied = naming;
    }
    const QXLocalNameContext ctx = ContextOf(m_settings, folder, base);
    // In one directory a flattened name tells only the caller; the cache
    // keeps one flag, so those names are made each time.
    if (ctx.layout == QX_LAYOUT_ONE_DIR) {
        MakeLocalName(ctx, url, out, mayAppendSlash, isPage, QXChangedFlags{changed, &m_localNameChanged});
        return true;
    }
    // Looked up for the address before the fragment: the cache holds it once
    // for all the fragments linked.
    thread_local std::string bare;
    const auto nameBare = [&](std::string& b) { MakeLocalFileName(b, out, mayAppendSlash, isPage, changed); };
    if (NameWithoutFragment(url, bare, nameBare))
        return true;
    const size_t hash = LocalNameCache::Hash(url, mayAppendSlash, isPage);
    SharedLocalNames::Part& part = LocalNames().Of(hash);
    bool setsChanged = false;
    bool found = false;
    unsigned version;
    {
        std::lock_guard<std::mutex> lock(part.lock);
        part.names.Use(ctx);
        version = part.names.Version();
        const LocalNameCache::Entry& e = part.names.Slot(hash);
        if (e.used && e.mayAppendSlash == mayAppendSlash && e.isPage == isPage && e.url == url) {
            if (e.renamed)
                url = e.named;
            out = e.out;
            setsChanged = e.setsChanged;
            found = true;
        }
    }
    if (!found) {
        // Made outside the lock; another worker may store the same name meanwhile.
        given.assign(url);
        std::atomic<int> sets{0};
        MakeLocalName(ctx, url, out, mayAppendSlash, isPage, QXChangedFlags{nullptr, &sets});
        setsChanged = sets.load(std::memory_order_relaxed) != 0;
        std::lock_guard<std::mutex> lock(part.lock);
        // Another context meanwhile: this one's entries are made again.
        if (part.names.Version() != version)
            part.names.Use(ctx);
        LocalNameCache::Entry& e = part.names.Slot(hash);
        e.url.assign(given);
        e.renamed = url != given;
        if (e.renamed)
            e.named.assign(url);
        else
            e.named.clear();
        e.out.assign(out);
        e.mayAppendSlash = mayAppendSlash;
        e.isPage = isPage;
        e.setsChanged = setsChanged;
        e.used = true;
    }
    if (setsChanged)
        QXChangedFlags{changed, &m_localNameChanged}.Set();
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
