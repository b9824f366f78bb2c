#include "model/QXHugeBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {
constexpr std::size_t kMiB = std::size_t{1} << 20;

struct HugeCase {
    std::size_t bytes;
    bool huge;
    std::size_t mapped; // what the buffer counts in use
    bool aligned;       // on a 2 MiB boundary (else anywhere)
};

class HugeBufferTest : public ::testing::TestWithParam<HugeCase> {};

// Every buffer is zeroed and writable to its last byte, counts what it maps,
// and gives all of it back: a free that unmapped more or less than the
// mapping would show in the count or fault on a neighbour.
TEST_P(HugeBufferTest, MapsZeroedAndGivesBackWhatItCounts)
{
    const HugeCase c = GetParam();
    const std::size_t before = QxHugeBytesInUse();
    auto* neighbour = static_cast<unsigned char*>(QxAllocHuge(c.bytes, c.huge));
    auto* p = static_cast<unsigned char*>(QxAllocHuge(c.bytes, c.huge));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(neighbour, nullptr);
    EXPECT_EQ(QxHugeBytesInUse() - before, 2 * c.mapped);
    if (c.aligned)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * kMiB), 0u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[c.bytes - 1], 0);
    std::memset(p, 0xAB, c.bytes);
    std::memset(neighbour, 0xCD, c.bytes);
    QxFreeHuge(p, c.bytes);
    EXPECT_EQ(neighbour[0], 0xCD);
    EXPECT_EQ(neighbour[c.bytes - 1], 0xCD);
    QxFreeHuge(neighbour, c.bytes);
    EXPECT_EQ(QxHugeBytesInUse(), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeBufferTest,
                         ::testing::Values(HugeCase{4096, true, 4096, false}, HugeCase{2 * kMiB, true, 2 * kMiB, true},
                                           HugeCase{3 * kMiB, true, 4 * kMiB, true},
                                           HugeCase{2 * kMiB, false, 2 * kMiB, false},
                                           HugeCase{3 * kMiB, false, 4 * kMiB, false}));
} // namespace
