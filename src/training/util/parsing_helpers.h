#pragma once

#include "core/value.h"
#include "training/model/training_session_model.h"

#include <optional>
#include <vector>

namespace zavoriz {

// Aggregates over sub-sessions or laps that the file parsers use to fill summary values. The
// selector gives a number (an integer or a real Value) for one item. Every aggregate of an empty
// list is nullopt: it has no first number.

// The sum: an integer when every selected number is one, else a real.
template <typename T, typename Selector>
std::optional<Value> sum(const std::vector<T> &items, Selector select)
{
    if (items.empty())
        return std::nullopt;
    bool allInts = true;
    qint64 intSum = 0;
    double realSum = 0;
    for (const T &item : items) {
        const Value v = select(item);
        if (v.isInt() && allInts) {
            intSum += v.toInt();
        } else {
            if (allInts) {
                realSum = double(intSum);
                allInts = false;
            }
            realSum += v.toDouble();
        }
    }
    return allInts ? Value(intSum) : Value(realSum);
}

// The largest number, of the kind it has; on a tie (or a NaN) the later number wins.
template <typename T, typename Selector>
std::optional<Value> findHighest(const std::vector<T> &items, Selector select)
{
    if (items.empty())
        return std::nullopt;
    Value highest = select(items.front());
    for (size_t i = 1; i < items.size(); ++i) {
        Value next = select(items[i]);
        if (!(highest.toDouble() > next.toDouble()))
            highest = std::move(next);
    }
    return highest;
}

// The sum divided by the number of items, as a real; every item counts, zeros included.
template <typename T, typename Selector>
std::optional<double> calcAverage(const std::vector<T> &items, Selector select)
{
    const std::optional<Value> total = sum(items, select);
    if (!total)
        return std::nullopt;
    return total->toDouble() / double(items.size());
}

template <typename Selector> std::optional<Value> sumFromLaps(const std::vector<Lap> &laps, Selector select)
{
    return sum(laps, select);
}

template <typename Selector>
std::optional<double> findHighestFromLaps(const std::vector<Lap> &laps, Selector select)
{
    const std::optional<Value> highest = findHighest(laps, select);
    if (!highest)
        return std::nullopt;
    return highest->toDouble();
}

template <typename Selector>
std::optional<double> calcAverageFromLaps(const std::vector<Lap> &laps, Selector select)
{
    return calcAverage(laps, select);
}

} // namespace zavoriz
