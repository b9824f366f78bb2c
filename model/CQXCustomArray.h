#pragma once
// A growable array of fixed-size records in one zero-filled block.
// Operations that can fail return 1 on success and 0 on failure; a failed
// allocation leaves the array as it was.
#include <cstddef>

class CQXCustomArray {
public:
    CQXCustomArray() = default;
    explicit CQXCustomArray(int recordSize);
    virtual ~CQXCustomArray();
    // Value copies go through Copy.
    CQXCustomArray(const CQXCustomArray& other);
    CQXCustomArray& operator=(const CQXCustomArray& other);
    CQXCustomArray(CQXCustomArray&& other) noexcept;
    CQXCustomArray& operator=(CQXCustomArray&& other) noexcept;

    // Takes record size, capacity, grow step and count from other and copies
    // its records.
    int Copy(const CQXCustomArray& other);
    // Record size := n (n > 0). A held block of another record size is
    // freed first, since its records cannot be read with the new size.
    int SetRecordSize(int n);
    int SetGrowStep(int n);
    // (Re)allocates the block for n > 0 records, zero-filling new space.
    int Allocate(int n);
    // Grows the block to n records when needed, then count := n (n >= 0).
    int SetSize(int n);
    int Add(const void* record);
    // 0 <= i <= count.
    int InsertAt(int i, const void* record);
    int RemoveAt(int i);
    int SetAt(int i, const void* record);
    // Moves n records starting at from by `by` places; source and target
    // range must lie inside 0..count-1 and n > 0.
    int MoveRecords(int from, int n, int by);
    // Address of record i, or null when i is out of range.
    void* GetAt(int i) const;
    void* GetData() const { return m_data; }
    int GetSize() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetRecordSize() const { return m_recordSize; }
    int GetGrowStep() const { return m_growStep; }
    // Index of the record that starts at address (identity, not contents);
    // false and index 0 when none does.
    bool FindIndex(const void* address, int& index) const;
    // Frees the block: capacity 0, grow step 10, count 0.
    void RemoveAll();

private:
    bool OwnsAddress(const void* address) const;

    int m_recordSize = 4;
    int m_capacity = 0;
    int m_growStep = 10;
    int m_count = 0;
    unsigned char* m_data = nullptr;
};
