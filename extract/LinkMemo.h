#pragma once
// What each link of one page came to, by the tag it stands in and the text
// it is written as. A page names the same file many times (menus, headers,
// footers); every time after the first takes the first one's outcome rather
// than resolving, naming and looking the link up again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CQXDocNode;

class QXLinkMemo {
public:
    struct Outcome {
        bool replace = false;       // the tag's text of the link becomes localText
        std::string_view localText; // valid until the next Keep or Begin
    };

    // Forgets everything, keeping the room it took: a scan starts.
    void StartScan();
    // Forgets every outcome when the page, its base or the way its links
    // are handled differ from the last call's.
    void Begin(const CQXDocNode* page, const std::string& base, unsigned mode);
    // The outcome kept for the link, or null.
    const Outcome* Find(int tagIndex, std::string_view written);
    void Keep(int tagIndex, std::string_view written, bool replace, const std::string& localText);
    // The page's saved path, read once a scan: it does not change while the
    // page's links are read (a memo lives for one scan).
    const std::string* Holder(const CQXDocNode* page) const { return page && page == m_holderPage ? &m_holder : nullptr; }
    void KeepHolder(const CQXDocNode* page, std::string_view holder) {
        m_holderPage = page;
        m_holder.assign(holder);
    }
    // Whether the page was marked as holding links ahead in this scan: once
    // a scan is enough.
    bool MarkedAhead(const CQXDocNode* page) const { return page && page == m_markedPage; }
    void KeepMarkedAhead(const CQXDocNode* page) { m_markedPage = page; }

private:
    // A page with more distinct links, or more bytes of them, starts over.
    static constexpr std::size_t kMaxKept = 4096;
    static constexpr std::size_t kMaxBytes = std::size_t{8} << 20;

    // An open-addressed table over one buffer of keys and texts: a page's
    // outcomes cost no allocation each, and forgetting them is a count.
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t generation = 0; // the slot is used when it is the memo's
        std::uint32_t keyAt = 0, keyLength = 0, textAt = 0, textLength = 0;
        bool replace = false;
    };

    void Forget();
    static std::uint64_t Hash(int tagIndex, std::string_view written);
    // The slot that holds the key, or the free slot where it would go.
    Slot& Lookup(std::uint64_t hash, int tagIndex, std::string_view written);
    void Grow();

    const CQXDocNode* m_page = nullptr;
    std::string m_base;
    unsigned m_mode = 0;
    std::vector<Slot> m_slots = std::vector<Slot>(64);
    std::uint32_t m_generation = 1;
    std::size_t m_kept = 0;
    std::string m_bytes; // each key (its tag's index, then its text) and text
    Outcome m_found;
    const CQXDocNode* m_holderPage = nullptr;
    std::string m_holder;
    const CQXDocNode* m_markedPage = nullptr;
};
