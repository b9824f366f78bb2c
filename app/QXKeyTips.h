#pragma once
// Key tips: the letters Alt shows over the ribbon's elements. Assign gives
// every target a tip of its own, none the start of another, so typing a
// tip's letters picks exactly one element.
#include <string>
#include <vector>

class QXKeyTips {
public:
    struct Target {
        std::string text;   // the element's caption ('&' marks its mnemonic)
        std::string keys;   // the tip the layout gives it; empty: derived
    };

    // Upper-case tips, one per target, in order: the layout's own when free,
    // else the mnemonic, a letter of the caption, two letters of it, a digit,
    // or Y or Z and a digit. Empty only when every such tip is taken.
    static std::vector<std::string> Assign(const std::vector<Target>& targets);

    enum class Typed { None, Partial, Exact };
    // What the letters typed so far pick: the index of the exact match in
    // tips, Partial while they begin one or more tips, None otherwise.
    static Typed Match(const std::vector<std::string>& tips, const std::string& typed, int& index);
};
