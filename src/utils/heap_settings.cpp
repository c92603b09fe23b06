#include "utils/heap_settings.h"

#include "utils/huge_page_allocator.h"

#include <cstddef> // first: it defines __GLIBC__
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace zavoriz {

namespace {

#if defined(__GLIBC__)
constexpr size_t kLargePageHeapBytes = size_t(64) << 20;
constexpr int kDefaultTopPad = 128 * 1024;

// Grows the heap so that its free top spans kLargePageHeapBytes, and asks for that span to be
// backed by 2 MiB pages where the system offers them (a no-op where it does not).
void reserveLargePageTop()
{
    mallopt(M_TOP_PAD, int(kLargePageHeapBytes));
    const size_t top = mallinfo2().keepcost;
    if (top < kLargePageHeapBytes) {
        // More than the top or any free block holds, below the mapping threshold: the heap grows
        // by it plus the pad. Held through a volatile pointer, since a compiler may drop a block
        // that is freed unused.
        void *volatile grow = malloc(top + (size_t(1) << 20));
        free(grow);
    }
    mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t freeTop = mallinfo2().keepcost;
    if (freeTop <= end)
        huge_pages::advise(reinterpret_cast<void *>(end - freeTop), freeTop);
}
#endif

} // namespace

void setUpHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    reserveLargePageTop();
#endif
}

void releaseFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace zavoriz
