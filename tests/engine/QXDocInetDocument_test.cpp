// The project's side of the Internet client: size texts of its log lines.
#include "engine/QXDocInetDocument.h"
#include "model/CQXDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

TEST(QXDocInetDocument, SizesOfLogLinesHaveOneDecimal) {
    CQXDoc doc;
    QXDocInetDocument inet(&doc);
    EXPECT_EQ(inet.FormatByteSize(1023, false), "1023 bytes");
    EXPECT_EQ(inet.FormatByteSize(1536, false), "1.5 KB");
    EXPECT_EQ(inet.FormatByteSize(5u << 20, false), "5.0 MB");
    EXPECT_EQ(inet.FormatByteSize(0, true), "unknown");
}

} // namespace

// The counters' sizes read as printf's "%.2f" of the exact quotient: ties
// to even, every unit boundary.
TEST(QXDocInetDocument, RunByteSizesRoundAsPrintf) {
    std::vector<std::uint64_t> sizes{0, 1, 1023, 1024, 1029, 1030, 1034, 1035, 1536, 1048575, 1048576,
                                     1073741823, 1073741824, 5368709120ull, (1ull << 53) - 1};
    // Exact halves of a hundredth, in each unit.
    for (int shift : {10, 20, 30})
        for (std::uint64_t k : {1ull, 3ull, 5ull, 7ull, 101ull})
            sizes.push_back((k << shift) / 200 + (std::uint64_t(1) << shift));
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20000; ++i) sizes.push_back((rng() >> 11) >> (rng() % 53));
    for (const std::uint64_t size : sizes) {
        const int unit = size < 1024 ? 0 : size < 1024 * 1024 ? 1 : size < 1024ull * 1024 * 1024 ? 2 : 3;
        char expected[64];
        if (unit == 0) std::snprintf(expected, sizeof expected, "%llu ", static_cast<unsigned long long>(size));
        else std::snprintf(expected, sizeof expected, "%.2f ", static_cast<double>(size) / static_cast<double>(1ull << (10 * unit)));
        ASSERT_EQ(FormatRunByteSize(size, false).rfind(expected, 0), 0u) << size << " " << FormatRunByteSize(size, false);
    }
}
