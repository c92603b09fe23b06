#include "utils/heap_settings.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QFile>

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

// The heap's free top is asked to be backed by 2 MiB pages, so the first lists of rows a process
// makes take one page fault per 2 MiB rather than one per 4 KiB.
TEST(HeapSettings, FreeTopIsMarkedForLargePages)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the settings are the GNU C library's";
#else
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "the system has no large pages for a process's memory";
    zavoriz::setUpHeap();
    QFile maps(QStringLiteral("/proc/self/smaps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    bool inHeap = false;
    bool marked = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.endsWith("[heap]"))
            inHeap = true;
        else if (line.startsWith("VmFlags:")) {
            marked = marked || (inHeap && line.split(' ').contains("hg"));
            inHeap = false;
        }
    }
    EXPECT_TRUE(marked);
#endif
}

}  // namespace
