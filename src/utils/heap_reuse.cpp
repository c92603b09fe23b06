/*
 * Sets two process-wide glibc malloc thresholds, given in bytes.
 */
#include "utils/heap_reuse.h"

#include <malloc.h>

namespace zavoriz {

void keepFreedHeapForReuse()
{
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace zavoriz
