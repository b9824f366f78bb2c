#include "extract/LinkMemo.h"

void QXLinkMemo::Begin(const CQXDocNode* page, const std::string& base, unsigned mode) {
    if (page == m_page && mode == m_mode && base == m_base)
        return;
    m_outcomes.clear();
    m_page = page;
    m_base = base;
    m_mode = mode;
}

const std::string& QXLinkMemo::Key(int tagIndex, std::string_view written) {
    m_key.assign(1, static_cast<char>(tagIndex));
    m_key.append(written);
    return m_key;
}

const QXLinkMemo::Outcome* QXLinkMemo::Find(int tagIndex, std::string_view written) {
    const auto it = m_outcomes.find(Key(tagIndex, written));
    return it == m_outcomes.end() ? nullptr : &it->second;
}

void QXLinkMemo::Keep(int tagIndex, std::string_view written, bool replace, const std::string& localText) {
    if (m_outcomes.size() >= kMaxKept)
        m_outcomes.clear();
    Outcome& o = m_outcomes[Key(tagIndex, written)];
    o.replace = replace;
    if (replace)
        o.localText = localText;
    else
        o.localText.clear();
}
