/*
 * Exercises an array of fixed-size raw records through its growth, bounds checks, moves, address
 * lookup and copying. Calls report success as 1 and refusal as 0, and a refused call must leave
 * contents and count alone. The helpers fill an array with records whose first field equals their
 * index, so a shifted or lost record shows up as a wrong number.
 */
#include "model/CQXCustomArray.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Rec {
    int a;
    int b;
};

int ValueAt(const CQXCustomArray& arr, int i)
{
    // GetAt returns null outside the count; -999 is a value that no test stores.
    auto* r = static_cast<const Rec*>(arr.GetAt(i));
    return r ? r->a : -999;
}

CQXCustomArray Filled(int n)
{
    CQXCustomArray arr(sizeof(Rec));
    for (int i = 0; i < n; ++i) {
        Rec r{i, i * 10};
        // EXPECT is needed here because the ASSERT macros return without a value, which a function
        // with a result can't do.
        EXPECT_EQ(arr.Add(&r), 1);
    }
    return arr;
}

} // namespace

TEST(CustomArray, DefaultsAndGrowthByStep)
{
    CQXCustomArray empty;
    EXPECT_EQ(empty.GetRecordSize(), 4);
    EXPECT_EQ(empty.GetGrowStep(), 10);
    EXPECT_EQ(empty.GetCapacity(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetAt(0), nullptr);

    // Ten records fill the first step exactly, so the eleventh raises the capacity from 10 to 20.
    CQXCustomArray arr = Filled(10);
    EXPECT_EQ(arr.GetCapacity(), 10);
    Rec r{10, 100};
    ASSERT_EQ(arr.Add(&r), 1);
    EXPECT_EQ(arr.GetCapacity(), 20);
    EXPECT_EQ(arr.GetSize(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(ValueAt(arr, i), i);

    ASSERT_EQ(arr.SetGrowStep(3), 1);
    EXPECT_EQ(arr.SetGrowStep(0), 0);
    // With count equal to capacity, the next Add must grow by the new step: 20 + 3 = 23.
    arr.SetSize(20);
    arr.Add(&r);
    EXPECT_EQ(arr.GetCapacity(), 23);

    // Space gained by growing is zero-filled.
    auto* fresh = static_cast<const Rec*>(arr.GetAt(21));
    EXPECT_EQ(fresh, nullptr); // beyond the count
    // Raising the count to the capacity exposes slots that no Add has written.
    arr.SetSize(23);
    fresh = static_cast<const Rec*>(arr.GetAt(22));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->a, 0);
    EXPECT_EQ(fresh->b, 0);
}

TEST(CustomArray, BoundsLeaveTheArrayUnchanged)
{
    CQXCustomArray arr = Filled(3);
    Rec r{7, 7};
    EXPECT_EQ(arr.GetAt(3), nullptr);
    EXPECT_EQ(arr.GetAt(-1), nullptr);
    EXPECT_EQ(arr.RemoveAt(3), 0);
    EXPECT_EQ(arr.RemoveAt(-1), 0);
    EXPECT_EQ(arr.SetAt(3, &r), 0);
    // Index 4 leaves a gap after three records; an index equal to the count would append.
    EXPECT_EQ(arr.InsertAt(4, &r), 0);
    EXPECT_EQ(arr.Allocate(0), 0);
    EXPECT_EQ(arr.SetRecordSize(0), 0);
    EXPECT_EQ(arr.SetSize(-1), 0);
    EXPECT_EQ(arr.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ValueAt(arr, i), i);
}

TEST(CustomArray, InsertRemoveSetAndMove)
{
    CQXCustomArray arr = Filled(4); // 0 1 2 3
    Rec r{9, 9};
    ASSERT_EQ(arr.InsertAt(1, &r), 1); // 0 9 1 2 3
    ASSERT_EQ(arr.InsertAt(5, &r), 1); // at the end
    EXPECT_EQ(arr.GetSize(), 6);
    ASSERT_EQ(arr.RemoveAt(0), 1);     // 9 1 2 3 9
    EXPECT_EQ(ValueAt(arr, 0), 9);
    EXPECT_EQ(ValueAt(arr, 4), 9);
    r.a = 5;
    ASSERT_EQ(arr.SetAt(2, &r), 1);    // 9 1 5 3 9
    // The arguments are first index, count and shift: records 1 and 2 land on 2 and 3, overwriting
    // the 3, while slot 1 keeps its old value.
    ASSERT_EQ(arr.MoveRecords(1, 2, 1), 1); // 9 1 1 5 9
    EXPECT_EQ(ValueAt(arr, 2), 1);
    EXPECT_EQ(ValueAt(arr, 3), 5);
    EXPECT_EQ(arr.MoveRecords(3, 2, 1), 0);  // target past the end
    EXPECT_EQ(arr.MoveRecords(0, 1, -1), 0); // target before the start
    EXPECT_EQ(arr.MoveRecords(0, 0, 1), 0);

    // Adding one of its own records while full must not read freed memory.
    CQXCustomArray full = Filled(10);
    ASSERT_EQ(full.Add(full.GetAt(3)), 1);
    EXPECT_EQ(ValueAt(full, 10), 3);
}

TEST(CustomArray, FindIndexByAddress)
{
    CQXCustomArray arr = Filled(3);
    int index = -1;
    EXPECT_TRUE(arr.FindIndex(arr.GetAt(2), index));
    EXPECT_EQ(index, 2);
    Rec same{1, 10}; // equal contents, other address
    index = -1;
    EXPECT_FALSE(arr.FindIndex(&same, index));
    // A failed search sets the index to 0, which is also a valid position, so callers must test
    // the result.
    EXPECT_EQ(index, 0);
    // An address one byte into a record is not a match.
    EXPECT_FALSE(arr.FindIndex(static_cast<char*>(arr.GetAt(1)) + 1, index));
}

TEST(CustomArray, CopyIsIndependent)
{
    CQXCustomArray src = Filled(12);
    src.SetGrowStep(4);
    // The different record size proves that Copy takes over the layout of the source.
    CQXCustomArray dst(16);
    ASSERT_EQ(dst.Copy(src), 1);
    EXPECT_EQ(dst.GetRecordSize(), int(sizeof(Rec)));
    EXPECT_EQ(dst.GetCapacity(), src.GetCapacity());
    EXPECT_EQ(dst.GetGrowStep(), 4);
    EXPECT_EQ(dst.GetSize(), 12);
    EXPECT_EQ(std::memcmp(dst.GetData(), src.GetData(), 12 * sizeof(Rec)), 0);
    src.RemoveAt(0);
    EXPECT_EQ(ValueAt(dst, 0), 0);

    // RemoveAll also gives up the storage and puts the grow step back from 4 to 10.
    src.RemoveAll();
    EXPECT_EQ(src.GetCapacity(), 0);
    EXPECT_EQ(src.GetGrowStep(), 10);
    dst = src;
    EXPECT_EQ(dst.GetSize(), 0);
    EXPECT_EQ(dst.GetAt(0), nullptr);
}
