#pragma once
// The Tip of the Day's logic: the tip table, the current tip with wrap-round
// Next and Previous, and when the dialog opens at all.
#include <string>
#include <vector>

class QXTipModel {
public:
    // The tips' string ids in display order.
    static const std::vector<int>& TipIds();
    // One tip per line of fileText (the program's tips file); a tip whose
    // string the language file translates takes that text.
    static std::vector<std::string> LoadTips(const std::string& fileText);
    // Puts the names of the places in the window in use for "{help}" and
    // "{browser}": menus in the classic window, groups of the ribbon's Home tab.
    static std::string NamePlaces(std::string tip, bool ribbon);
    // Start-up (startup true) or the Tip of the Day command: never with "-D";
    // at start-up only when ShowTips is on.
    static bool ShouldShow(bool startup, bool cmdLineDownload, int showTips);

    explicit QXTipModel(std::vector<std::string> tips) : m_tips(std::move(tips)) {}
    // The first tip of an opening: random modulo 40, so never the last one.
    void Start(unsigned random);
    void Next();
    void Previous();
    int Count() const { return int(m_tips.size()); }
    int Current() const { return m_current; }
    std::string Text() const;

private:
    void Clamp();
    std::vector<std::string> m_tips;
    int m_current = 0;
};
