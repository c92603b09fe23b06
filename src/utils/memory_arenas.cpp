/*
 * Caps glibc's malloc at a single arena through mallopt.
 */
#include "utils/memory_arenas.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zavoriz {

void useOneHeapForAllThreads()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace zavoriz
