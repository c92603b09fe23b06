/*
 * Checks that a vector using the huge page allocator keeps its contents while its storage is
 * copied, grown, shrunk and freed, on both sides of the size at which huge pages begin.
 */
#include "utils/huge_page_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace zavoriz;

namespace {

struct Point {
    double x = 0;
    double y = 0;
    double spare[4] = {};
};
using Points = std::vector<Point, HugePageAllocator<Point>>;

// A little more than the size from which blocks are mapped in huge pages.
constexpr size_t kLarge = huge_pages::kHugePageMinimum / sizeof(Point) + 1000;

void expectFilled(const Points &points, size_t count)
{
    ASSERT_EQ(points.size(), count);
    // Looks at every 997th point to stay quick on large vectors; with 10 points only the first and
    // the last are checked.
    for (size_t i = 0; i < count; i += 997)
        ASSERT_EQ(points[i].x, double(i)) << i;
    EXPECT_EQ(points.back().y, double(count - 1) / 2);
}

Points filled(size_t count)
{
    Points points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i)
        points.push_back({double(i), double(i) / 2, {}});
    return points;
}

TEST(HugePageAllocator, LargeStorageHoldsItsPointsThroughCopiesAndGrowth)
{
    Points points = filled(kLarge);
    // Huge pages are 2 MiB here, so a large block has to start on a multiple of that.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(points.data()) % (uintptr_t(2) << 20), 0u);
    expectFilled(points, kLarge);

    Points copy = points;
    expectFilled(copy, kLarge);
    copy.push_back({double(kLarge), double(kLarge) / 2, {}});   // grows into a new block
    expectFilled(copy, kLarge + 1);

    copy.resize(10);   // a small block from the heap again
    copy.shrink_to_fit();
    expectFilled(copy, 10);
    copy = points;
    expectFilled(copy, kLarge);
    // Frees the original's block; the copy must own separate storage and stay intact.
    points.clear();
    points.shrink_to_fit();
    expectFilled(copy, kLarge);
}

TEST(HugePageAllocator, SmallStorageIsOrdinary)
{
    Points points = filled(1000);
    expectFilled(points, 1000);
    Points moved = std::move(points);
    expectFilled(moved, 1000);
}

}  // namespace
