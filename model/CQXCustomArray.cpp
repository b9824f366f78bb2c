/*
 * Keeps fixed-size records as raw bytes in one heap block that grows by a settable step. Records
 * are moved and copied bytewise and no destructors run, so they must be plain data. Allocate does
 * all the resizing, and Add and InsertAt reach it through Reserve1 when the count meets the
 * capacity. Growth can move the block, which ends the validity of pointers obtained from GetAt.
 * The int-returning methods give 1 for success and 0 for a refused or failed call.
 */
#include "model/CQXCustomArray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

CQXCustomArray::CQXCustomArray(int recordSize)
{
    // A size of zero or less is ignored, as later code divides by the record size.
    if (recordSize > 0)
        m_recordSize = recordSize;
}

CQXCustomArray::~CQXCustomArray() { RemoveAll(); }

CQXCustomArray::CQXCustomArray(const CQXCustomArray& other) { Copy(other); }

CQXCustomArray& CQXCustomArray::operator=(const CQXCustomArray& other)
{
    Copy(other);
    return *this;
}

CQXCustomArray::CQXCustomArray(CQXCustomArray&& other) noexcept
    : m_recordSize(other.m_recordSize), m_capacity(other.m_capacity),
      m_growStep(other.m_growStep), m_count(other.m_count), m_data(other.m_data)
{
    // The source must give up its pointer, or both destructors would free the same block.
    other.m_data = nullptr;
    other.m_capacity = 0;
    other.m_count = 0;
    other.m_growStep = 10;
}

CQXCustomArray& CQXCustomArray::operator=(CQXCustomArray&& other) noexcept
{
    if (this != &other) {
        // Releasing the own block first means the swap leaves the source empty, though it receives
        // this array's record size.
        RemoveAll();
        std::swap(m_recordSize, other.m_recordSize);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_growStep, other.m_growStep);
        std::swap(m_count, other.m_count);
        std::swap(m_data, other.m_data);
    }
    return *this;
}

int CQXCustomArray::Copy(const CQXCustomArray& other)
{
    if (this == &other)
        return 1;
    if (other.m_capacity <= 0 || !other.m_data) {
        RemoveAll();
        m_recordSize = other.m_recordSize;
        m_growStep = other.m_growStep;
        return 1;
    }
    // Allocate measures the old block with the current record size, so a block of another size
    // must go first. Ten 4-byte records counted as 8-byte ones would seem to fill 80 bytes instead
    // of 40, and part of the new space would stay unzeroed.
    if (m_recordSize != other.m_recordSize)
        RemoveAll();
    int savedSize = m_recordSize;
    m_recordSize = other.m_recordSize;
    if (!Allocate(other.m_capacity)) {
        m_recordSize = savedSize;
        return 0;
    }
    m_growStep = other.m_growStep;
    m_count = other.m_count;
    std::memcpy(m_data, other.m_data, size_t(m_count) * size_t(m_recordSize));
    return 1;
}

int CQXCustomArray::SetRecordSize(int n)
{
    if (n <= 0)
        return 0;
    // Existing bytes cannot be reinterpreted at another size, so the records are dropped, and
    // RemoveAll also puts the grow step back to 10.
    if (n != m_recordSize && m_data)
        RemoveAll();
    m_recordSize = n;
    return 1;
}

int CQXCustomArray::SetGrowStep(int n)
{
    if (n <= 0)
        return 0;
    m_growStep = n;
    return 1;
}

int CQXCustomArray::Allocate(int n)
{
    if (n <= 0)
        return 0;
    size_t bytes = size_t(n) * size_t(m_recordSize);
    // Dividing back detects a product that wrapped around in size_t.
    if (bytes / size_t(m_recordSize) != size_t(n))
        return 0;
    // The result goes to a separate pointer because a failed realloc leaves the old block valid
    // and still owned here.
    void* block = std::realloc(m_data, bytes);
    if (!block)
        return 0;
    m_data = static_cast<unsigned char*>(block);
    // The capacity still holds the old value here, which marks where the new, uninitialized bytes
    // begin.
    size_t oldBytes = size_t(m_capacity) * size_t(m_recordSize);
    if (bytes > oldBytes)
        std::memset(m_data + oldBytes, 0, bytes - oldBytes);
    m_capacity = n;
    if (m_count > n)
        m_count = n;
    return 1;
}

int CQXCustomArray::SetSize(int n)
{
    if (n < 0)
        return 0;
    // Shrinking only lowers the count and keeps the block, so raising it again within the capacity
    // brings the old bytes back.
    if (n > m_capacity && !Allocate(n))
        return 0;
    m_count = n;
    return 1;
}

namespace {
// Room for one more record: grows by the grow step when full.
bool Reserve1(CQXCustomArray& a, int count, int capacity, int step)
{
    if (count < capacity)
        return true;
    // Comparing this way round avoids overflowing int in count + step.
    if (count > std::numeric_limits<int>::max() - step)
        return false;
    return a.Allocate(count + step) != 0;
}
} // namespace

int CQXCustomArray::Add(const void* record)
{
    // A record of this array may move when the block grows: copy it first.
    std::vector<unsigned char> own;
    if (record && OwnsAddress(record)) {
        own.assign(static_cast<const unsigned char*>(record),
                   static_cast<const unsigned char*>(record) + m_recordSize);
        record = own.data();
    }
    if (!record || !Reserve1(*this, m_count, m_capacity, m_growStep))
        return 0;
    std::memcpy(m_data + size_t(m_count) * m_recordSize, record, size_t(m_recordSize));
    ++m_count;
    return 1;
}

int CQXCustomArray::InsertAt(int i, const void* record)
{
    // The copy is needed even without growth, since opening the gap would shift a source record at
    // or after i.
    std::vector<unsigned char> own;
    if (record && OwnsAddress(record)) {
        own.assign(static_cast<const unsigned char*>(record),
                   static_cast<const unsigned char*>(record) + m_recordSize);
        record = own.data();
    }
    if (!record || i < 0 || i > m_count || !Reserve1(*this, m_count, m_capacity, m_growStep))
        return 0;
    unsigned char* at = m_data + size_t(i) * m_recordSize;
    // With five records and i = 2, three records move up by one; i equal to the count moves none
    // and appends.
    std::memmove(at + m_recordSize, at, size_t(m_count - i) * m_recordSize);
    std::memcpy(at, record, size_t(m_recordSize));
    ++m_count;
    return 1;
}

int CQXCustomArray::RemoveAt(int i)
{
    if (i < 0 || i >= m_count)
        return 0;
    unsigned char* at = m_data + size_t(i) * m_recordSize;
    std::memmove(at, at + m_recordSize, size_t(m_count - i - 1) * m_recordSize);
    --m_count;
    // The vacated last slot is cleared so that a later SetSize does not expose the removed record.
    std::memset(m_data + size_t(m_count) * m_recordSize, 0, size_t(m_recordSize));
    return 1;
}

int CQXCustomArray::SetAt(int i, const void* record)
{
    if (!record || i < 0 || i >= m_count)
        return 0;
    std::memmove(m_data + size_t(i) * m_recordSize, record, size_t(m_recordSize));
    return 1;
}

// Overwrites the destination and leaves the count alone; source slots outside the overlap keep
// their bytes.
int CQXCustomArray::MoveRecords(int from, int n, int by)
{
    if (n <= 0 || from < 0 || from > m_count - n)
        return 0;
    // The wider type keeps from + by from overflowing. With six records, moving three from index 2
    // by 2 would end at 7 and is refused.
    long long to = static_cast<long long>(from) + by;
    if (to < 0 || to + n > m_count)
        return 0;
    std::memmove(m_data + size_t(to) * m_recordSize, m_data + size_t(from) * m_recordSize,
                 size_t(n) * m_recordSize);
    return 1;
}

void* CQXCustomArray::GetAt(int i) const
{
    if (!m_data || i < 0 || i >= m_count)
        return nullptr;
    return m_data + size_t(i) * m_recordSize;
}

bool CQXCustomArray::FindIndex(const void* address, int& index) const
{
    // A failed search also leaves 0 here, so only the return value tells it from the first record.
    index = 0;
    if (!m_data || !address)
        return false;
    auto a = reinterpret_cast<std::uintptr_t>(address);
    auto base = reinterpret_cast<std::uintptr_t>(m_data);
    if (a < base)
        return false;
    std::uintptr_t off = a - base;
    // Only the start of a record counts: with 8-byte records, offset 24 is index 3 and offset 20
    // is refused.
    if (off % size_t(m_recordSize) != 0)
        return false;
    std::uintptr_t i = off / size_t(m_recordSize);
    if (i >= std::uintptr_t(m_count))
        return false;
    index = static_cast<int>(i);
    return true;
}

bool CQXCustomArray::OwnsAddress(const void* address) const
{
    auto a = reinterpret_cast<std::uintptr_t>(address);
    auto base = reinterpret_cast<std::uintptr_t>(m_data);
    // Unlike FindIndex, this accepts any byte up to the capacity, because spare slots move with
    // the block too.
    return m_data && a >= base && a - base < size_t(m_capacity) * size_t(m_recordSize);
}

void CQXCustomArray::RemoveAll()
{
    std::free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    // The grow step returns to its default while the record size stays, which is why Copy sets the
    // step after calling this.
    m_growStep = 10;
    m_count = 0;
}
