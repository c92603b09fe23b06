#include "core/query_rows.h"

#include "core/value_keys.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <utility>

namespace zavoriz {

namespace {

// The bucket start of an instant as local calendar fields (milliseconds 0).
struct BucketKey {
    int year, month, day, hour, minute, second;
    bool operator==(const BucketKey &) const = default;
};

BucketKey bucketOf(const LocalTimeCache::Fields &f, RollupTimeframe timeframe)
{
    switch (timeframe) {
    case RollupTimeframe::Second: return {f.year, f.month, f.day, f.hour, f.minute, f.second};
    case RollupTimeframe::FiveSecond: return {f.year, f.month, f.day, f.hour, f.minute, f.second / 5 * 5};
    case RollupTimeframe::Min: return {f.year, f.month, f.day, f.hour, f.minute, 0};
    case RollupTimeframe::FiveMin: return {f.year, f.month, f.day, f.hour, f.minute / 5 * 5, 0};
    case RollupTimeframe::Hour: return {f.year, f.month, f.day, f.hour, 0, 0};
    case RollupTimeframe::Day: return {f.year, f.month, f.day, 0, 0, 0};
    case RollupTimeframe::Week: {
        const QDate monday = f.date().addDays(-(f.weekday - 1));
        return {monday.year(), monday.month(), monday.day(), 0, 0, 0};
    }
    case RollupTimeframe::Month: return {f.year, f.month, 1, 0, 0, 0};
    case RollupTimeframe::Year: return {f.year, 1, 1, 0, 0, 0};
    }
    return {f.year, f.month, f.day, 0, 0, 0};
}

size_t qHash(const BucketKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.year, k.month, k.day, k.hour, k.minute, k.second);
}

Value bucketStart(LocalTimeCache &cache, const BucketKey &k)
{
    return cache.localDateTimeValue(QDate(k.year, k.month, k.day), k.hour, k.minute, k.second);
}

bool isNumber(const Value &v)
{
    return v.isInt() || v.isDouble();
}

// The value of `key` in `row`, looked up first at `position`: rows of one query mostly hold
// their keys in the same order.
const Value *findAt(const ValueMap &row, const QString &key, size_t position)
{
    if (position < row.size()) {
        const auto &entry = *(row.begin() + ptrdiff_t(position));
        if (isSameKey(entry.first, key))
            return &entry.second;
    }
    return row.find(key);
}

// Every entry of `from` written over `to` (replacing a value in place, or appended).
void copyEntriesOver(ValueMap &to, const ValueMap &from)
{
    size_t position = 0;
    for (const auto &[key, value] : from) {
        if (position < to.size()) {
            auto &entry = *(to.begin() + ptrdiff_t(position));
            if (isSameKey(entry.first, key)) {
                entry.second = value;
                ++position;
                continue;
            }
        }
        to.insert(key, value);
        ++position;
    }
}

// Combines the numbers of one key over a bucket's rows.
Value combine(const std::vector<const Value *> &numbers, RollupType type)
{
    switch (type) {
    case RollupType::Count:
        return qint64(numbers.size());
    case RollupType::Avg: {
        double sum = 0;
        for (const Value *v : numbers)
            sum += v->toDouble();
        return sum / double(numbers.size());
    }
    case RollupType::Sum: {
        bool allInts = true;
        qint64 intSum = 0;
        double realSum = 0;
        for (const Value *v : numbers) {
            if (v->isInt() && allInts) {
                intSum += v->toInt();
            } else {
                if (allInts) {
                    realSum = double(intSum);
                    allInts = false;
                }
                realSum += v->toDouble();
            }
        }
        return allInts ? Value(intSum) : Value(realSum);
    }
    case RollupType::Min:
    case RollupType::Max: {
        const Value *best = numbers.front();
        for (const Value *v : numbers) {
            const double a = v->toDouble(), b = best->toDouble();
            if (type == RollupType::Min ? a < b : a > b)
                best = v;
        }
        return *best;
    }
    }
    return Value();
}

} // namespace

ValueList applyRollup(ValueList rows, RollupType type, RollupTimeframe timeframe)
{
    if (rows.size() < 2)
        return rows;
    LocalTimeCache cache;
    std::vector<BucketKey> order;
    std::vector<std::vector<size_t>> buckets;   // row indices
    QHash<BucketKey, size_t> indexOf;
    std::optional<BucketKey> lastKey;
    size_t lastIndex = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const ValueMap &map = std::as_const(rows[r]).asMap();
        const std::optional<LocalTimeCache::Fields> fields = getSuitableLocalFieldsFromDataPoint(map, cache);
        if (!fields)
            continue;
        const BucketKey key = bucketOf(*fields, timeframe);
        size_t index = 0;
        if (lastKey && *lastKey == key) {
            index = lastIndex;   // consecutive rows mostly share a bucket
        } else if (auto it = indexOf.constFind(key); it != indexOf.constEnd()) {
            index = it.value();
        } else {
            index = buckets.size();
            indexOf.insert(key, index);
            order.push_back(key);
            buckets.emplace_back();
        }
        lastKey = key;
        lastIndex = index;
        buckets[index].push_back(r);
    }
    ValueList result;
    result.reserve(buckets.size());
    std::vector<const Value *> numbers;
    std::vector<const ValueMap *> members;
    for (size_t b = 0; b < buckets.size(); ++b) {
        // The first row's map becomes the bucket's row (a detaching copy only when shared); the
        // others are read where they are.
        ValueMap out = std::move(rows[buckets[b].front()].asMap());
        members.clear();
        members.push_back(&out);
        for (size_t m = 1; m < buckets[b].size(); ++m)
            members.push_back(&std::as_const(rows[buckets[b][m]]).asMap());
        size_t position = 0;
        for (auto &[key, value] : out) {
            const size_t at = position++;
            if (key == QLatin1String("date") || key == QLatin1String("domainType"))
                continue;
            numbers.clear();
            for (const ValueMap *member : members) {
                const Value *v = findAt(*member, key, at);
                if (v && isNumber(*v))
                    numbers.push_back(v);
            }
            // Read before the value is replaced (the first member is `out` itself).
            if (!numbers.empty())
                value = combine(numbers, type);
        }
        out.insert(QStringLiteral("date"), bucketStart(cache, order[b]));
        result.push_back(Value(std::move(out)));
    }
    return result;
}

ValueList expandSampleResponse(const ValueList &rows)
{
    return expandSampleResponse(ValueList(rows));
}

ValueList expandSampleResponse(ValueList &&rows)
{
    ValueList result;
    result.reserve(rows.size());
    const QString domainTypeKey = QStringLiteral("domainType");
    const Value activity(QStringLiteral("activity"));
    for (Value &row : rows) {
        ValueMap kept;
        // The row's entries and samples are moved on where this list holds them alone; a shared
        // one is copied as its value is changed.
        for (auto &[key, value] : row.asMap()) {
            const bool isSeries = key.contains(QLatin1String("hr_samples")) && value.isList() &&
                                  std::all_of(value.asList().begin(), value.asList().end(),
                                              [](const Value &s) { return s.isMap(); });
            if (!isSeries) {
                // Also sample text of sleep rows: not a list of maps, so an ordinary value.
                kept.insert(key, std::move(value));
                continue;
            }
            for (Value &sample : value.asList()) {
                ValueMap &map = sample.asMap();
                map.reserve(map.size() + 1);
                map.insert(domainTypeKey, activity);
                result.push_back(std::move(sample));
            }
        }
        result.push_back(Value(std::move(kept)));
    }
    return result;
}

ValueList combineRowsPerDay(ValueList rows)
{
    LocalTimeCache cache;
    // The day rows are the rows that open each day, kept as they are (their maps are this
    // list's alone, so nothing is copied) and given their "date".
    ValueList days;
    // Julian day number to its row. Not sized by the rows: ten sessions a day would make a table
    // ten times the days, written afresh at every query.
    QHash<qint64, size_t> indexOfDay;
    qint64 lastDay = std::numeric_limits<qint64>::min();
    size_t lastIndex = 0;
    const QString dateKey = QStringLiteral("date");
    for (Value &row : rows) {
        const std::optional<LocalTimeCache::Fields> fields =
            getSuitableLocalFieldsFromDataPoint(std::as_const(row).asMap(), cache);
        if (!fields)
            continue;
        const QDate day = fields->date();
        const qint64 julianDay = day.toJulianDay();
        size_t index = 0;
        if (julianDay == lastDay) {
            index = lastIndex;   // sorted rows mostly follow their day's first row
        } else if (auto it = indexOfDay.constFind(julianDay); it != indexOfDay.constEnd()) {
            index = it.value();
        } else {
            index = days.size();
            indexOfDay.insert(julianDay, index);
            Value &opening = days.emplace_back(std::move(row));
            ValueMap &first = opening.asMap();
            first.reserve(first.size() + 1);
            first.insert(dateKey, cache.localDateTimeValue(day));
            lastDay = julianDay;
            lastIndex = index;
            continue;
        }
        lastDay = julianDay;
        lastIndex = index;
        copyEntriesOver(days[index].asMap(), std::as_const(row).asMap());
    }
    return days;
}

} // namespace zavoriz
