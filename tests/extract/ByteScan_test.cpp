#include "extract/ByteScan.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

const char* NaiveLetter(const char* p, const char* e, char lower) {
    for (; p < e; ++p)
        if (*p == lower || *p == lower - 32)
            return p;
    return e;
}

const char* NaiveEither(const char* p, const char* e, char a, char b) {
    for (; p < e; ++p)
        if (*p == a || *p == b)
            return p;
    return e;
}

// Every start and end inside a buffer holding one target among bytes that
// differ from it by one bit (0x20, 0x80) or sit next to it, at every
// position of a word and across word ends.
TEST(ByteScan, FindsTheFirstMatchAtEveryOffset) {
    const std::string fillers = std::string("Tv<=;\x1c\xbc\xd5\xf5\x55\x75\x00()\x08\xa8h", 17);
    for (const char target : {'u', 'U', '<', '('}) {
        for (size_t at = 0; at < 40; ++at) {
            for (const char filler : fillers) {
                const bool letter = target == 'u' || target == 'U';
                if (filler == target || (letter ? (filler | 0x20) == 'u' : filler == '<' || filler == '('))
                    continue;
                std::string buf(40, filler);
                buf[at] = target;
                buf += "u<("; // past the end given below
                const char* b = buf.data();
                for (size_t from = 0; from <= 40; from += 3) {
                    for (size_t to : {size_t(40), size_t(at), size_t(at + 1)}) {
                        if (to < from || to > 40)
                            continue;
                        if (letter) {
                            ASSERT_EQ(qxscan::FindLetterNoCase(b + from, b + to, 'u'), NaiveLetter(b + from, b + to, 'u'))
                                << int(filler) << " " << at << " " << from << " " << to;
                        } else {
                            ASSERT_EQ(qxscan::FindEitherByte(b + from, b + to, '<', '('), NaiveEither(b + from, b + to, '<', '('))
                                << int(filler) << " " << at << " " << from << " " << to;
                        }
                    }
                }
            }
        }
    }
}

// Two candidates in one word: the earlier one wins, whichever it is.
TEST(ByteScan, EarlierOfTwoBytesInAWord) {
    const std::pair<const char*, size_t> cases[] = {
        {"ab<d(fgh", 2}, {"ab(d<fgh", 2}, {"abcdefg<(", 7}, {"(<", 0}, {"xxxxxxxxxxxxxxxx", 16},
    };
    for (auto [text, want] : cases) {
        const std::string s = text;
        EXPECT_EQ(size_t(qxscan::FindEitherByte(s.data(), s.data() + s.size(), '<', '(') - s.data()), want) << text;
    }
}

} // namespace
