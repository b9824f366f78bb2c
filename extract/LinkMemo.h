#pragma once
// What each link of one page came to, by the tag it stands in and the text
// it is written as. A page names the same file many times (menus, headers,
// footers); every time after the first takes the first one's outcome rather
// than resolving, naming and looking the link up again.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class CQXDocNode;

class QXLinkMemo {
public:
    struct Outcome {
        bool replace = false;   // the tag's text of the link becomes localText
        std::string localText;
    };

    // Forgets every outcome when the page, its base or the way its links
    // are handled differ from the last call's.
    void Begin(const CQXDocNode* page, const std::string& base, unsigned mode);
    // The outcome kept for the link, or null.
    const Outcome* Find(int tagIndex, std::string_view written);
    void Keep(int tagIndex, std::string_view written, bool replace, const std::string& localText);

private:
    // A page with more distinct links than this starts over.
    static constexpr std::size_t kMaxKept = 4096;

    const std::string& Key(int tagIndex, std::string_view written);

    const CQXDocNode* m_page = nullptr;
    std::string m_base;
    unsigned m_mode = 0;
    std::string m_key;
    std::unordered_map<std::string, Outcome> m_outcomes;
};
