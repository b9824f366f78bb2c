// The document's URL index: main and pending maps, the index thread, and the
// lookups by URL that every caller uses. Lock order: tree lock, then the
// URL-index lock, never the other way round.
#include "model/CQXDoc.h"
#include "platform/ThreadPriority.h"

#include <new>

namespace {
using Guard = std::unique_lock<std::recursive_mutex>;

// While ready is false, IndexNodeUrl puts the URLs of the walked tree, and of nodes added
// meanwhile, into the pending map. The merge below brings them into the main map, and only then is
// the index marked ready. After a stop or a failed merge it stays not ready, and lookups walk the
// tree.
void UrlIndexThreadProc(CQXDoc* doc)
{
    MarkBackgroundThread();
    doc->m_urlIndexReady.store(false, std::memory_order_release);
    doc->BuildUrlIndex(false, false);
    {
        std::lock_guard<std::recursive_mutex> lock(doc->m_urlIndexLock);
        // Nothing pending (no node came while it built) is merged already.
        if (!doc->m_urlIndexThread.stop.load() && doc->m_urlIndex &&
            (!doc->m_pendingUrlIndex ||
             doc->MergePendingUrlIndex(doc->m_urlIndex.get(), doc->m_pendingUrlIndex.get(), false)))
            doc->m_urlIndexReady.store(true, std::memory_order_release);
    }
    // Once ready is set, IndexNodeUrl inserts into the main map, so the merged pending map can go
    // after the lock is released without losing a node.
    doc->FreePendingUrlIndex();
    doc->m_urlIndexThread.building.store(false);
}
} // namespace

bool CQXDoc::IsFastParsing() const
{
    // The setting is a plain int shared between threads, so concurrent access has to go through
    // atomic_ref here and in SetFastParsing. Relaxed order is enough for a flag that publishes no
    // other data.
    return std::atomic_ref<int>(const_cast<int&>(m_settings.fastParsing)).load(std::memory_order_relaxed) != 0;
}

void CQXDoc::SetFastParsing(int value)
{
    std::atomic_ref<int>(m_settings.fastParsing).store(value, std::memory_order_relaxed);
}

void CQXDoc::StartUrlIndexThread()
{
    // The old thread is joined first, since assigning to a joinable std::thread terminates the
    // process. The building flag is set before the new thread starts, so it cannot overwrite the
    // false that the thread stores at its end.
    StopUrlIndexThread();
    m_urlIndexReady.store(false, std::memory_order_release);
    m_urlIndexThread.stop.store(false);
    m_urlIndexThread.building.store(true);
    try {
        m_urlIndexThread.thread = std::thread(UrlIndexThreadProc, this);
    } catch (...) {
        m_urlIndexThread.building.store(false);
    }
}

// Waits for the thread to finish. The caller must not hold m_urlIndexLock, which the thread needs
// on its way out, or both would wait forever.
void CQXDoc::StopUrlIndexThread()
{
    m_urlIndexThread.stop.store(true);
    if (m_urlIndexThread.thread.joinable())
        m_urlIndexThread.thread.join();
    m_urlIndexThread.building.store(false);
}

bool CQXDoc::BuildUrlIndex(bool takeLock, bool setReady)
{
    FreeUrlIndex();
    if (!IsFastParsing())
        return true;
    Guard lock(m_urlIndexLock, std::defer_lock);
    if (takeLock)
        lock.lock();
    if (setReady)
        m_urlIndexReady.store(false, std::memory_order_release);
    try {
        const std::size_t count = static_cast<std::size_t>(m_tree.GetCount());
        // The count leaves out the root, hence the + 1: 5000 nodes ask for 5001, while 100 get the
        // minimum of 800.
        auto main = std::make_unique<CQXUrlIndex>(std::max<std::size_t>(800, count + 1));
        std::lock_guard<std::recursive_mutex> mapLock(m_urlIndexLock);
        m_urlIndex = std::move(main);
    } catch (const std::bad_alloc&) {
        SetFastParsing(0);
        return false;
    }
    bool result = true;
    try {
        result = m_tree.IndexAllUrls(this);
        if (setReady) {
            std::lock_guard<std::recursive_mutex> mapLock(m_urlIndexLock);
            // A null pending map makes the merge return false without turning fast parsing off;
            // the second test then accepts that case as nothing left to merge.
            if (MergePendingUrlIndex(m_urlIndex.get(), m_pendingUrlIndex.get(), false) || !m_pendingUrlIndex)
                m_urlIndexReady.store(true, std::memory_order_release);
            FreePendingUrlIndex();
        }
    } catch (...) {
        return true;
    }
    return result;
}

bool CQXDoc::MergePendingUrlIndex(CQXUrlIndex* main, CQXUrlIndex* pending, bool takeLock)
{
    if (!main || !pending)
        return false;
    Guard lock(m_urlIndexLock, std::defer_lock);
    if (takeLock)
        lock.lock();
    if (!main->MergeFrom(*pending)) {
        SetFastParsing(0);
        return false;
    }
    return true;
}

void CQXDoc::FreePendingUrlIndex()
{
    std::lock_guard<std::recursive_mutex> lock(m_urlIndexLock);
    m_pendingUrlIndex.reset();
}

void CQXDoc::FreeUrlIndex()
{
    std::lock_guard<std::recursive_mutex> lock(m_urlIndexLock);
    m_urlIndex.reset();
}

bool CQXDoc::HasUrlIndex()
{
    std::lock_guard<std::recursive_mutex> lock(m_urlIndexLock);
    // The answer can be outdated as soon as the lock is released, so IndexLookup tests the pointer
    // again under its own hold.
    return m_urlIndex != nullptr;
}

// With fast parsing off this reports success, so that IndexAllUrls does not take the missing index
// for a refusal.
bool CQXDoc::IndexNodeUrl(CQXDocNode* node)
{
    if (!IsFastParsing())
        return true;
    std::lock_guard<std::recursive_mutex> lock(m_urlIndexLock);
    if (!m_urlIndex)
        return false;
    if (!node)
        return false;
    bool ok = false;
    try {
        if (IsUrlIndexReady()) {
            ok = m_urlIndex->Insert(node);
        } else {
            if (!m_pendingUrlIndex)
                m_pendingUrlIndex = std::make_unique<CQXUrlIndex>(800);
            ok = m_pendingUrlIndex->Insert(node);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // An index that lacks a URL would report an existing node as absent, so a failed insert turns
    // fast parsing off and sends lookups to the tree walk.
    if (!ok)
        SetFastParsing(0);
    return ok;
}

bool CQXDoc::RemoveUrlFromIndex(CQXDocNode* node)
{
    if (!IsFastParsing())
        return true;
    std::lock_guard<std::recursive_mutex> lock(m_urlIndexLock);
    if (!m_urlIndex)
        return false;
    if (!node)
        return true;
    // Picks the map by the same ready test as IndexNodeUrl, under the same lock.
    if (IsUrlIndexReady())
        m_urlIndex->Remove(node);
    else if (m_pendingUrlIndex)
        m_pendingUrlIndex->Remove(node);
    return true;
}

CQXDocNode* CQXDoc::FindNodeByUrl(std::string_view url, bool useIndex, bool takeTreeLock, bool exact)
{
    return FindNodeByUrlHashed(url, useIndex, takeTreeLock, exact, nullptr);
}

CQXDocNode* CQXDoc::FindNodeByUrlKey(std::string_view url, std::uint64_t keyHash, bool takeTreeLock)
{
    // keyHash must belong to this url. It is used only when the ready index answers; the tree walk
    // compares by the URL itself.
    return FindNodeByUrlHashed(url, true, takeTreeLock, false, &keyHash);
}

CQXDocNode* CQXDoc::FindNodeByUrlHashed(std::string_view url, bool useIndex, bool takeTreeLock, bool exact,
                                        const std::uint64_t* keyHash)
{
    Guard lock(m_treeLock, std::defer_lock);
    if (takeTreeLock)
        lock.lock();
    try {
        // The ready index is read under one hold of its lock.
        if (useIndex && IsFastParsing() && IsUrlIndexReady()) {
            std::lock_guard<std::recursive_mutex> indexLock(m_urlIndexLock);
            if (m_urlIndex)
                return keyHash ? m_urlIndex->Find(url, exact, *keyHash) : m_urlIndex->Find(url, exact);
        } else if (useIndex && IsFastParsing() && HasUrlIndex()) {
            // The index exists but was not ready at the test above. IndexLookup tests again, as
            // the index thread may have finished in between.
            return IndexLookup(url, exact);
        }
        return FindNodeByUrlLinear(url, exact);
    } catch (...) {
        // Callers cannot tell a failed search from a URL that is not in the tree; both give null.
        return nullptr;
    }
}

CQXDocNode* CQXDoc::IndexLookup(std::string_view url, bool exact)
{
    if (!IsFastParsing())
        return nullptr;
    if (!IsUrlIndexReady())
        return FindNodeByUrlLinear(url, false);
    std::lock_guard<std::recursive_mutex> lock(m_urlIndexLock);
    if (!m_urlIndex)
        return nullptr;
    return m_urlIndex->Find(url, exact);
}

CQXDocNode* CQXDoc::FindNodeByUrlLinear(std::string_view url, bool exact)
{
    // The fragment is dropped before comparing, so "page.htm#top" is searched as "page.htm".
    const std::size_t hash = url.find('#');
    if (hash != std::string_view::npos)
        url = url.substr(0, hash);
    // Starts at 0 for each search, so the throttle's steps of 1000 are counted per search and not
    // across calls.
    int counter = 0;
    return CQXDocTree::FindByUrlYielding(m_tree.GetRoot(), url, counter, this, exact);
}
