/*
 * Builds the list of tips and keeps a position in it that wraps round. LoadTips pairs the nth id
 * of TipIds with the nth non-empty line of the file text, so the order of the two must stay in
 * step. Start sets the first position, Next and Previous move it, and Text gives an empty string
 * when there are no tips.
 */
#include "dialogs/QXTipModel.h"

#include "platform/AppServices.h"

const std::vector<int>& QXTipModel::TipIds() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (int id = 65401; id <= 65437; ++id) v.push_back(id);
        for (int id : {65439, 65440, 65441, 65527}) v.push_back(id);
        return v;
    }();
    return ids;
}

std::vector<std::string> QXTipModel::LoadTips(const std::string& fileText) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < fileText.size()) {
        size_t end = fileText.find('\n', pos);
        if (end == std::string::npos) end = fileText.size();
        std::string line = fileText.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        pos = end + 1;
    }
    const std::vector<int>& ids = TipIds();
    std::vector<std::string> tips;
    // Blank lines were dropped above, so they do not shift the pairing, but a missing tip line
    // does. A tip with neither string nor line is left out, so positions in tips can differ from
    // those in ids.
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string text;
        if (!LoadUiString(ids[i], text) || text.empty())
            text = i < lines.size() ? lines[i] : std::string();
        if (!text.empty()) tips.push_back(NamePlaces(text, GetOptUseRibbonUI() != 0));
    }
    return tips;
}

std::string QXTipModel::NamePlaces(std::string tip, bool ribbon) {
    struct Place { const char* token; int classic; int inRibbon; };
    static constexpr Place kPlaces[] = {{"{help}", 59747, 59750}, {"{browser}", 59748, 59751}};
    for (const Place& p : kPlaces) {
        const std::string token = p.token;
        for (size_t at = tip.find(token); at != std::string::npos; at = tip.find(token, at)) {
            const std::string name = LoadUiString(ribbon ? p.inRibbon : p.classic);
            tip.replace(at, token.size(), name);
            // The search goes on behind the inserted name, so a name that contains the token
            // cannot loop forever.
            at += name.size();
        }
    }
    return tip;
}

bool QXTipModel::ShouldShow(bool startup, bool cmdLineDownload, int showTips) {
    if (cmdLineDownload) return false;
    return !startup || showTips != 0;
}

void QXTipModel::Start(unsigned random) {
    // With 10 tips, a random value of 65 gives 25, which Clamp lowers to 9.
    m_current = int(random % 40);
    Clamp();
}

void QXTipModel::Next() {
    m_current = m_current + 1 >= Count() ? 0 : m_current + 1;
}

void QXTipModel::Previous() {
    m_current = m_current - 1 < 0 ? Count() - 1 : m_current - 1;
    Clamp();
}

void QXTipModel::Clamp() {
    // The order matters for an empty list: the first test gives -1 and the second raises it to 0.
    if (m_current >= Count()) m_current = Count() - 1;
    if (m_current < 0) m_current = 0;
}

std::string QXTipModel::Text() const {
    return m_tips.empty() ? std::string() : m_tips[size_t(m_current)];
}
