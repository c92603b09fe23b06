#include "common_components/views/zavoriz_loading_dots.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

struct LiftCase {
    int index;
    int elapsedMs;
    double lift;
};
class LoadingDotsLift : public ::testing::TestWithParam<LiftCase> {};

// A dot rises 10 px in 200 ms and sinks in 200 ms; the next starts as the one before reaches the top.
TEST_P(LoadingDotsLift, FollowsTheCycle)
{
    EXPECT_DOUBLE_EQ(ZavorizLoadingDots::dotLift(GetParam().index, GetParam().elapsedMs), GetParam().lift);
}

INSTANTIATE_TEST_SUITE_P(Times, LoadingDotsLift,
                         ::testing::Values(LiftCase{0, 0, 0.0}, LiftCase{0, 100, 5.0}, LiftCase{0, 200, 10.0},
                                           LiftCase{0, 300, 5.0}, LiftCase{0, 400, 0.0},
                                           LiftCase{1, 199, 0.0}, LiftCase{1, 400, 10.0},
                                           LiftCase{2, 600, 10.0}, LiftCase{2, 799, 0.05},
                                           LiftCase{0, 800, 0.0}, LiftCase{0, 900, 5.0}));

TEST(LoadingDots, IsABoxOfFortyByThirtyTwo)
{
    ZavorizLoadingDots dots;
    EXPECT_EQ(dots.size(), QSize(40, 32));
}

} // namespace
} // namespace zavoriz
