// Files read ahead on several threads come back in the order they were
// added, each with what the reader found: its bytes through the transform,
// a missing or unopenable file, one left to the consumer, one not regular.
#include "platform/QXFileReadAhead.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lies at the path of one index, and so which result the reader must report for it.
enum Kind { kFile, kMissing, kLoop, kFolder, kFifo, kLarge, kNoPath };

// The order matters: 0 is also a multiple of 97 and has to be caught first. The single indexes
// 1234, 1500, 1501 and 2000 are no multiples of 97, so they are reached.
Kind KindOf(size_t i) {
    if (i == 0) return kNoPath;
    if (i % 97 == 0) return kMissing;
    if (i == 1234) return kLoop;
    if (i == 1500) return kFolder;
    if (i == 1501) return kFifo;
    if (i == 2000) return kLarge;
    return kFile;
}

// The number at the end makes each content distinct; index 301 gives "p301". The longest is 303
// bytes, well below the limit for reading a file whole.
std::string Content(size_t i) { return std::string(i % 300, static_cast<char>('a' + i % 26)) + std::to_string(i); }

TEST(QXFileReadAhead, ItemsComeBackInOrderWithWhatWasFound) {
    qxtest::TempDir dir;
    constexpr size_t kFiles = 3000;  // several times the window
    constexpr std::uint64_t kWholeLimit = 4096;
    std::vector<std::string> paths(kFiles);
    for (size_t i = 0; i < kFiles; ++i) {
        const std::string path = dir.str() + "/f" + std::to_string(i);
        switch (KindOf(i)) {
        case kFile: qxtest::WriteFile(path, Content(i)); break;
        // A link to itself fails with ELOOP, an error other than ENOENT that also occurs when the
        // test runs as root.
        case kLoop: ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0); break;
        case kFolder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
        // Nothing ever writes to this pipe, so a reader that opened it in blocking mode would hang
        // the test.
        case kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case kLarge: qxtest::WriteFile(path, std::string(kWholeLimit + 1, 'L')); break;
        case kMissing:
        case kNoPath: break;
        }
        if (KindOf(i) != kNoPath) paths[i] = path;
    }
    // Atomic because the readers run on several threads. The final check expects one call of the
    // factory for each reader.
    std::atomic<int> transforms{0};
    {
        QXFileReadAhead ahead(kWholeLimit, [&] {
            ++transforms;
            return QXFileReadAhead::Transform([](QXFileReadAhead::Item& item) { item.data += "|t"; });
        });
        size_t added = 0;
        for (size_t i = 0; i < kFiles; ++i) {
            // Topped up before each Take, so many items are under way at once and a wrong order
            // could show. The vector must not grow meanwhile, since pointers to its elements
            // travel as ref.
            while (added < kFiles && !ahead.Full()) {
                ahead.Add(paths[added], added, &paths[added]);
                ++added;
            }
            const QXFileReadAhead::Item& item = ahead.Take();
            ASSERT_EQ(item.tag, i);
            ASSERT_EQ(item.ref, &paths[i]);
            ASSERT_EQ(item.path, paths[i]);
            switch (KindOf(i)) {
            case kFile:
                ASSERT_EQ(item.state, QXFileReadAhead::Item::kRead) << i;
                ASSERT_EQ(item.data, Content(i) + "|t");
                // The size is that of the file, before the transform adds its two bytes to the
                // data.
                ASSERT_EQ(item.size, Content(i).size());
                ASSERT_TRUE(S_ISREG(item.mode));
                break;
            case kMissing:
                ASSERT_EQ(item.state, QXFileReadAhead::Item::kMissing);
                ASSERT_EQ(item.error, ENOENT);
                break;
            case kLoop:
                ASSERT_EQ(item.state, QXFileReadAhead::Item::kMissing);
                ASSERT_EQ(item.error, ELOOP);
                break;
            case kFolder:
            case kFifo:
            case kNoPath:
                ASSERT_EQ(item.state, QXFileReadAhead::Item::kMissing) << i;
                // An error of 0 tells a path that is empty or no regular file from one that failed
                // with an errno.
                ASSERT_EQ(item.error, 0);
                break;
            case kLarge:
                ASSERT_EQ(item.state, QXFileReadAhead::Item::kDeferred);
                ASSERT_EQ(item.size, kWholeLimit + 1);
                // Empty even without the "|t": the transform is not applied to a file left to the
                // consumer.
                ASSERT_TRUE(item.data.empty());
                break;
            }
        }
        EXPECT_TRUE(ahead.Empty());
    }
    // Counted once the readers are joined: one may start after the last take.
    EXPECT_EQ(transforms.load(), static_cast<int>(QXFileReadAhead::ReaderCount()));
}

// Left with batches out and unread, the readers stop and are joined.
TEST(QXFileReadAhead, EndsWithWorkOutstanding) {
    qxtest::TempDir dir;
    for (int i = 0; i < 200; ++i) qxtest::WriteFile(dir.path() / ("f" + std::to_string(i)), Content(i));
    // Declared outside the block, because the readers may still count until the destructor has
    // joined them.
    std::atomic<int> read{0};
    {
        QXFileReadAhead ahead(1 << 20, [&] {
            return QXFileReadAhead::Transform([&](QXFileReadAhead::Item&) { ++read; });
        });
        // Offers the same 200 files up to ten times, 2000 items at most, and stops as soon as the
        // window is full.
        for (int round = 0; round < 10 && !ahead.Full(); ++round)
            for (int i = 0; i < 200 && !ahead.Full(); ++i) ahead.Add(dir.str() + "/f" + std::to_string(i));
        EXPECT_EQ(ahead.Take().data, Content(0));
    }
    // Only one read is certain, that of the item taken; how far the others got depends on timing.
    EXPECT_GE(read.load(), 1);
}

}  // namespace
