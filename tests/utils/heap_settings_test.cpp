#include "utils/heap_settings.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <memory>
#include <vector>

namespace {

// The heap keeps what a large list of rows frees for the next one, until it is released.
TEST(HeapSettings, FreedRowsStayForTheNextOnesUntilReleased)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the settings are the GNU C library's";
#else
    zavoriz::setUpHeap();
    {
        // 64 MiB in blocks of a row's size, freed in order as a list frees its rows: they join
        // the free top of the heap.
        std::vector<std::unique_ptr<char[]>> rows(256 * 1024);
        for (auto &row : rows) {
            row.reset(new char[256]);
            row[0] = 1;
        }
        rows.clear();
    }
    EXPECT_GE(mallinfo2().keepcost, size_t(48) << 20);
    zavoriz::releaseFreeHeap();
    EXPECT_LT(mallinfo2().keepcost, size_t(1) << 20);
#endif
}

}  // namespace
