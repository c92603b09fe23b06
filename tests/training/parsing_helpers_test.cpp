/*
 * Runs the list aggregates over laps, sub-sessions and plain values, each time passing a small
 * function that picks the figure out of an item. The cases pin three rules: a zero counts as a
 * reading, a sum of ints stays an int, and an empty list has no result at all.
 */
#include "training/util/parsing_helpers.h"

#include <gtest/gtest.h>

using namespace zavoriz;

TEST(ParsingHelpers, AggregatesOverLapsAndSubSessions)
{
    std::vector<Lap> laps(3);
    laps[0].hrAverage = 150;
    laps[1].hrAverage = 0;
    laps[2].hrAverage = 120;
    auto hr = [](const Lap &l) { return Value(l.hrAverage); };
    // The lap with 0 still counts in the divisor: (150 + 0 + 120) / 3 = 90, where leaving it out
    // would give 135.
    EXPECT_EQ(calcAverageFromLaps(laps, hr), std::optional<double>(90));
    EXPECT_EQ(sumFromLaps(laps, hr), std::optional<Value>(Value(270)));
    const std::optional<double> highest = findHighestFromLaps(laps, hr);
    ASSERT_TRUE(highest);
    EXPECT_EQ(*highest, 150.0);

    std::vector<TrainingSubSession> subs(2);
    subs[0].caloriesTotal = 300;
    subs[1].caloriesTotal = 450;
    subs[0].totalDistance = 5.0;
    subs[1].totalDistance = 2.5;
    const std::optional<Value> calories =
        sum(subs, [](const TrainingSubSession &s) { return Value(s.caloriesTotal); });
    ASSERT_TRUE(calories);
    EXPECT_TRUE(calories->isInt());
    EXPECT_EQ(calories->toInt(), 750);
    const std::optional<Value> distance =
        sum(subs, [](const TrainingSubSession &s) { return Value(s.totalDistance); });
    EXPECT_TRUE(distance->isDouble());
    EXPECT_EQ(distance->toDouble(), 7.5);
}

TEST(ParsingHelpers, HighestPrefersTheLaterOfATie)
{
    // 7 and 7.0 are equal in size, so the type of the result tells which of them won.
    const std::vector<Value> numbers{Value(3), Value(7), Value(7.0)};
    const std::optional<Value> highest = findHighest(numbers, [](const Value &v) { return v; });
    ASSERT_TRUE(highest);
    EXPECT_TRUE(highest->isDouble());
    EXPECT_EQ(highest->toDouble(), 7.0);
}

TEST(ParsingHelpers, EmptyListsHaveNoAggregate)
{
    const std::vector<Lap> none;
    auto hr = [](const Lap &l) { return Value(l.hrAverage); };
    EXPECT_FALSE(sumFromLaps(none, hr));
    EXPECT_FALSE(findHighestFromLaps(none, hr));
    EXPECT_FALSE(calcAverageFromLaps(none, hr));
}
