#include "extract/ByteScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* NaiveLetter(const char* p, const char* e, char lower) {
    for (; p < e; ++p)
        if (*p == lower || *p == lower - 32)
            return p;
    return e;
}

const char* NaiveByteOrLetter(const char* p, const char* e, char byte, char lower) {
    for (; p < e; ++p)
        if (*p == byte || *p == lower || *p == lower - 32)
            return p;
    return e;
}

// Every start and end inside a buffer holding one target among bytes that
// differ from it by one bit (0x20, 0x80) or sit next to it, at every
// position of a word and across word ends.
TEST(ByteScan, FindsTheFirstMatchAtEveryOffset) {
    const std::string fillers = std::string("Tv<=;\x1c\xbc\xd5\xf5\x55\x75\x00", 12);
    for (const char target : {'u', 'U', '<'}) {
        for (size_t at = 0; at < 40; ++at) {
            for (const char filler : fillers) {
                if (filler == target || (target != '<' && (filler | 0x20) == 'u'))
                    continue;
                std::string buf(40, filler);
                buf[at] = target;
                buf += "u<"; // past the end given below
                const char* b = buf.data();
                for (size_t from = 0; from <= 40; from += 3) {
                    for (size_t to : {size_t(40), size_t(at), size_t(at + 1)}) {
                        if (to < from || to > 40)
                            continue;
                        if (target != '<') {
                            ASSERT_EQ(qxscan::FindLetterNoCase(b + from, b + to, 'u'), NaiveLetter(b + from, b + to, 'u'))
                                << int(filler) << " " << at << " " << from << " " << to;
                        }
                        ASSERT_EQ(qxscan::FindByteOrLetterNoCase(b + from, b + to, '<', 'u'),
                                  NaiveByteOrLetter(b + from, b + to, '<', 'u'))
                            << int(filler) << " " << at << " " << from << " " << to;
                    }
                }
            }
        }
    }
}

// Two candidates in one word: the earlier one wins, whichever kind it is.
TEST(ByteScan, EarlierOfTwoCandidatesInAWord) {
    const std::pair<const char*, size_t> cases[] = {
        {"ab<dUfgh", 2}, {"abUd<fgh", 2}, {"abcdefg<u", 7}, {"\x75<", 0}, {"xxxxxxxxxxxxxxxx", 16},
    };
    for (auto [text, want] : cases) {
        const std::string s = text;
        EXPECT_EQ(size_t(qxscan::FindByteOrLetterNoCase(s.data(), s.data() + s.size(), '<', 'u') - s.data()), want)
            << text;
    }
}

} // namespace
