/*
 * Gives targets key tips of which none is the start of another, and compares typed keys with them.
 * That rule lets Match accept a complete tip at once, without waiting for a further key. Assign
 * places the targets' own keys first, so a tip made from a caption cannot take a key that a later
 * target asks for.
 */
#include "app/QXKeyTips.h"

#include "platform/AsciiCase.h"

namespace {

bool IsKey(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Free when no tip given so far starts with it and it starts with none.
bool IsFree(const std::vector<std::string>& tips, const std::string& tip)
{
    if (tip.empty())
        return false;
    for (const std::string& t : tips) {
        // Targets without a tip so far are still empty, and comparing zero characters would make
        // each of them a clash.
        if (t.empty())
            continue;
        // Compares over the shorter length: "F" and "FS" clash, while "FS" and "FO" can stand
        // together.
        const size_t n = std::min(t.size(), tip.size());
        if (t.compare(0, n, tip, 0, n) == 0)
            return false;
    }
    return true;
}

// Lists tips by preference: "&Find" gives F for the mnemonic, then F, I, N, D, then pairs such as
// FI and FN, then 1 to 9 and Y1 to Z9. The repeated F is harmless, as IsFree decides.
std::vector<std::string> Candidates(const std::string& caption)
{
    std::string letters;
    std::string mnemonic;
    for (size_t i = 0; i < caption.size(); ++i) {
        const char c = QxToUpper(caption[i]);
        if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&')
            mnemonic = std::string(1, QxToUpper(caption[i + 1]));
        else if (IsKey(c) && letters.find(c) == std::string::npos)
            letters += c;
    }
    std::vector<std::string> out;
    if (!mnemonic.empty() && IsKey(mnemonic[0]))
        out.push_back(mnemonic);
    for (char c : letters)
        out.emplace_back(1, c);
    for (size_t i = 0; i < letters.size(); ++i)
        for (size_t j = 0; j < letters.size(); ++j)
            if (i != j)
                out.push_back(std::string{letters[i], letters[j]});
    for (char d = '1'; d <= '9'; ++d)
        out.emplace_back(1, d);
    for (char l = 'Y'; l <= 'Z'; ++l)
        for (char d = '1'; d <= '9'; ++d)
            out.push_back(std::string{l, d});
    return out;
}

} // namespace

std::vector<std::string> QXKeyTips::Assign(const std::vector<Target>& targets)
{
    std::vector<std::string> tips(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::string own = ToUpperAscii(targets[i].keys);
        if (IsFree(tips, own))
            tips[i] = own;
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!tips[i].empty())
            continue;
        // If no candidate is free the tip stays empty, and Match passes over it.
        for (const std::string& c : Candidates(targets[i].text))
            if (IsFree(tips, c)) {
                tips[i] = c;
                break;
            }
    }
    return tips;
}

// With the tips FS and FO, "f" is Partial, "fs" is Exact with index 0, and "x" is None with index
// -1. Empty input is Partial as long as a tip exists.
QXKeyTips::Typed QXKeyTips::Match(const std::vector<std::string>& tips, const std::string& typed, int& index)
{
    index = -1;
    const std::string t = ToUpperAscii(typed);
    bool partial = false;
    for (size_t i = 0; i < tips.size(); ++i) {
        if (tips[i].empty() || tips[i].compare(0, t.size(), t) != 0)
            continue;
        if (tips[i].size() == t.size()) {
            index = static_cast<int>(i);
            return Typed::Exact;
        }
        partial = true;
    }
    return partial ? Typed::Partial : Typed::None;
}
