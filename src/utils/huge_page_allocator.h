#pragma once

#include <cstddef>
#include <memory>

namespace zavoriz {

// Storage of large blocks in 2 MiB pages (transparent huge pages, Linux): glibc maps every
// block past its 32 MiB ceiling afresh at each allocation, in 4 KiB pages, and gives it back
// when freed, so a million-point chart series faulted some 17,000 pages at every build and
// copy (most of a build's time). A block of kHugePageMinimum bytes or more is mapped 2 MiB
// aligned and advised for huge pages (about 35 faults for the same series); it is unmapped
// when freed, so nothing is held once the storage goes. Smaller blocks use the ordinary heap.
// Where the kernel gives no huge pages, the block is an ordinary mapping.
namespace huge_pages {
inline constexpr size_t kHugePageMinimum = size_t(32) << 20;
void *allocate(size_t bytes);                 // bytes >= kHugePageMinimum; throws std::bad_alloc
void deallocate(void *block, size_t bytes);   // the same bytes as allocated
// Asks for the whole 2 MiB pages within [begin, begin + bytes) to be backed by huge pages: a
// hint, mapped memory only.
void advise(void *begin, size_t bytes);
}  // namespace huge_pages

template <typename T> class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U> &) noexcept {}

    T *allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (count > size_t(-1) / sizeof(T) || bytes < huge_pages::kHugePageMinimum)
            return std::allocator<T>().allocate(count);
        return static_cast<T *>(huge_pages::allocate(bytes));
    }
    void deallocate(T *block, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < huge_pages::kHugePageMinimum)
            std::allocator<T>().deallocate(block, count);
        else
            huge_pages::deallocate(block, bytes);
    }

    template <typename U> bool operator==(const HugePageAllocator<U> &) const noexcept { return true; }
};

}  // namespace zavoriz
