/*
 * Maps large blocks directly from the kernel, aligned to 2 MiB, and advises huge pages for them.
 * allocate() and deallocate() derive the mapped length through the same rounding, so the caller's
 * byte count is enough to unmap a block.
 */
#include "utils/huge_page_allocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace zavoriz::huge_pages {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

size_t roundedUp(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void *allocate(size_t bytes)
{
    // One page more than asked, so a 2 MiB boundary falls inside; the ends are given back.
    const size_t length = roundedUp(bytes);
    void *mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = uintptr_t(mapped);
    // For 33 MiB, length is 34 and 36 are mapped; starting at 3 MiB, the block begins at 4, and 1
    // MiB is cut from each end.
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    advise(reinterpret_cast<void *>(aligned), length);
    return reinterpret_cast<void *>(aligned);
}

void advise(void *begin, size_t bytes)
{
    // Rounds inwards, so neighbouring memory is not advised: a range from 1 to 5 MiB gives 2 to 4.
    const uintptr_t first = (uintptr_t(begin) + kHugePage - 1) / kHugePage * kHugePage;
    const uintptr_t last = (uintptr_t(begin) + bytes) / kHugePage * kHugePage;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // no huge pages still works
}

void deallocate(void *block, size_t bytes)
{
    if (block)
        munmap(block, roundedUp(bytes));
}

}  // namespace zavoriz::huge_pages
