#pragma once
// Large zeroed buffers for the contents tree and the URL index. Buffers of
// 2 MiB and more are aligned to 2 MiB and offered to the kernel for huge
// pages, which keeps random look-ups over millions of nodes from missing the
// TLB on every step. With huge false the buffer gets ordinary pages, zeroed
// as they are first touched. Null on failure.
#include <cstddef>

void* QxAllocHuge(std::size_t bytes, bool huge = true) noexcept;
void QxFreeHuge(void* p, std::size_t bytes) noexcept;
// Bytes currently mapped through QxAllocHuge (all threads).
std::size_t QxHugeBytesInUse() noexcept;

