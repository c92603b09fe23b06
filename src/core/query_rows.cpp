#include "core/query_rows.h"

#include "core/value_keys.h"
#include "utils/time_utils.h"
#include "utils/util.h"

#include <QHash>

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>
#include <utility>

namespace zavoriz {

namespace {

// The bucket start of an instant: its local day (counted from 1 January 1970) and time of day.
struct BucketKey {
    qint64 day = 0;
    int hour = 0, minute = 0, second = 0;
    auto operator<=>(const BucketKey &) const = default;
};

int dayOfYear(const LocalTimeCache::Fields &f)
{
    static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    return before[f.month - 1] + f.day + (leap && f.month > 2 ? 1 : 0);
}

BucketKey bucketOf(const LocalTimeCache::Fields &f, RollupTimeframe timeframe)
{
    switch (timeframe) {
    case RollupTimeframe::Second: return {f.days, f.hour, f.minute, f.second};
    case RollupTimeframe::FiveSecond: return {f.days, f.hour, f.minute, f.second / 5 * 5};
    case RollupTimeframe::Min: return {f.days, f.hour, f.minute, 0};
    case RollupTimeframe::FiveMin: return {f.days, f.hour, f.minute / 5 * 5, 0};
    case RollupTimeframe::Hour: return {f.days, f.hour, 0, 0};
    case RollupTimeframe::Day: return {f.days, 0, 0, 0};
    case RollupTimeframe::Week: return {f.days - (f.weekday - 1), 0, 0, 0};   // its Monday
    case RollupTimeframe::Month: return {f.days - (f.day - 1), 0, 0, 0};
    case RollupTimeframe::Year: return {f.days - (dayOfYear(f) - 1), 0, 0, 0};
    }
    return {f.days, 0, 0, 0};
}

size_t qHash(const BucketKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.day, k.hour, k.minute, k.second);
}

// Numbers the distinct keys of a query's rows in the order they first come. Rows mostly come in
// time order, one way or the other, and mostly several to a key in a row: a key like the last
// one, or beyond every key seen so far, is told without a look-up, and the table of keys is made
// only once a row falls among them.
template <typename Key> class FirstSeenKeys {
public:
    struct Found {
        size_t index;
        bool isNew;
    };

    Found find(const Key &key)
    {
        if (!m_keys.empty() && key == m_keys[m_last])
            return {m_last, false};
        if (!m_table && !m_keys.empty() && !(key < m_lowest) && !(m_highest < key)) {
            m_table.emplace();
            m_table->reserve(qsizetype(m_keys.size()) * 2);
            for (size_t i = 0; i < m_keys.size(); ++i)
                m_table->insert(m_keys[i], i);
        }
        if (m_table) {
            if (auto it = m_table->constFind(key); it != m_table->constEnd()) {
                m_last = it.value();
                return {m_last, false};
            }
            m_table->insert(key, m_keys.size());
        }
        if (m_keys.empty() || key < m_lowest)
            m_lowest = key;
        if (m_keys.empty() || m_highest < key)
            m_highest = key;
        m_last = m_keys.size();
        m_keys.push_back(key);
        return {m_last, true};
    }

    const std::vector<Key> &keys() const { return m_keys; }

private:
    std::vector<Key> m_keys;   // in the order first seen
    std::optional<QHash<Key, size_t>> m_table;
    Key m_lowest{}, m_highest{};
    size_t m_last = 0;
};

Value bucketStart(LocalTimeCache &cache, const BucketKey &k)
{
    constexpr qint64 epochJulianDay = 2'440'588;   // 1 January 1970
    return cache.localDateTimeValue(QDate::fromJulianDay(epochJulianDay + k.day), k.hour, k.minute, k.second);
}

bool isNumber(const Value &v)
{
    return v.isInt() || v.isDouble();
}

// Whether a row key holds an identifier or a code (an id, a device id, a tag type code): numbers
// that name something rather than measure it, which no roll-up adds up or averages. The field is
// the key's last "." part: "id", "code", or one ending in "_id", "Id", "_code" or "Code".
bool isIdentifierKey(const QString &key)
{
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    const QStringView field = QStringView(key).mid(dot + 1);
    for (const char *name : {"id", "code"})
        if (field == QLatin1String(name))
            return true;
    for (const char *suffix : {"_id", "Id", "_code", "Code"})
        if (field.endsWith(QLatin1String(suffix)))
            return true;
    return false;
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

// The same, moving the values of `from`, which is left with what the caller clears.
void moveEntriesOver(ValueMap &to, ValueMap &from)
{
    size_t position = 0;
    for (auto &[key, value] : from) {
        if (position < to.size()) {
            auto &entry = *(to.begin() + ptrdiff_t(position));
            if (isSameKey(entry.first, key)) {
                entry.second = std::move(value);
                ++position;
                continue;
            }
        }
        to.insert(key, std::move(value));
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
    RowDateKeys dateKeys;
    // Each row's bucket, numbered in the order the buckets first appear; rows without a date
    // belong to none.
    constexpr uint32_t noBucket = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> bucketOfRow(rows.size(), noBucket);
    FirstSeenKeys<BucketKey> buckets;
    std::vector<uint32_t> sizes;
    for (size_t r = 0; r < rows.size(); ++r) {
        const ValueMap &map = std::as_const(rows[r]).asMap();
        const std::optional<LocalTimeCache::Fields> fields = getSuitableLocalFieldsFromDataPoint(map, cache, &dateKeys);
        if (!fields)
            continue;
        const auto [index, isNew] = buckets.find(bucketOf(*fields, timeframe));
        if (isNew)
            sizes.push_back(0);
        bucketOfRow[r] = uint32_t(index);
        ++sizes[index];
    }
    const std::vector<BucketKey> &order = buckets.keys();
    // The rows of each bucket in row order, bucket after bucket, in one list.
    std::vector<size_t> firstOf(order.size() + 1, 0);
    for (size_t b = 0; b < order.size(); ++b)
        firstOf[b + 1] = firstOf[b] + sizes[b];
    std::vector<size_t> members(firstOf.back());
    {
        std::vector<size_t> next(firstOf.begin(), firstOf.end() - 1);
        for (size_t r = 0; r < rows.size(); ++r)
            if (bucketOfRow[r] != noBucket)
                members[next[bucketOfRow[r]]++] = r;
    }
    ValueList result;
    result.reserve(order.size());
    std::vector<const Value *> numbers;
    std::vector<const ValueMap *> maps;
    const QString dateKey = QStringLiteral("date");
    for (size_t b = 0; b < order.size(); ++b) {
        // The first row's map becomes the bucket's row (a detaching copy only when shared); the
        // others are read where they are.
        ValueMap out = std::move(rows[members[firstOf[b]]].asMap());
        maps.clear();
        maps.push_back(&out);
        for (size_t m = firstOf[b] + 1; m < firstOf[b + 1]; ++m)
            maps.push_back(&std::as_const(rows[members[m]]).asMap());
        const auto combinable = [&](const QString &key) {
            return key != QLatin1String("date") && key != QLatin1String("domainType") &&
                   !isIdentifierKey(key);
        };
        const auto gather = [&](const QString &key, size_t at) {
            numbers.clear();
            for (const ValueMap *member : maps) {
                const Value *v = findAt(*member, key, at);
                if (v && isNumber(*v))
                    numbers.push_back(v);
            }
        };
        size_t position = 0;
        for (auto &[key, value] : out) {
            const size_t at = position++;
            if (!combinable(key))
                continue;
            gather(key, at);
            // Read before the value is replaced (the first member is `out` itself).
            if (!numbers.empty())
                value = combine(numbers, type);
        }
        // A row leaves out what its session does not hold, so a number that only later rows
        // carry is combined over the rows that hold it: a week's total power stays a total when
        // its first session had no power meter.
        for (size_t m = 1; m < maps.size(); ++m) {
            size_t at = 0;
            for (const auto &[key, value] : *maps[m]) {
                const size_t here = at++;
                if (!isNumber(value) || !combinable(key) || findAt(out, key, here) != nullptr)
                    continue;
                gather(key, here);
                out.append(key, combine(numbers, type));
            }
        }
        out.insert(dateKey, bucketStart(cache, order[b]));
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

struct RowsPerDay::State {
    LocalTimeCache cache;
    // The day rows are the rows that open each day, kept as they are (their maps are this
    // list's alone, so nothing is copied) and given their "date".
    ValueList days;
    FirstSeenKeys<qint64> dayNumbers;   // days counted from 1 January 1970
    const QString dateKey = QStringLiteral("date");
    RowDateKeys dateKeys;
};

RowsPerDay::RowsPerDay() : m_state(std::make_unique<State>()) {}

RowsPerDay::~RowsPerDay() = default;

std::optional<RowsPerDay::Day> RowsPerDay::dayOf(const ValueMap &row)
{
    State &s = *m_state;
    const std::optional<LocalTimeCache::Fields> fields =
        getSuitableLocalFieldsFromDataPoint(row, s.cache, &s.dateKeys);
    if (!fields)
        return std::nullopt;
    const auto [index, isNew] = s.dayNumbers.find(fields->days);
    return Day{index, isNew, isNew ? fields->date() : QDate()};
}

void RowsPerDay::open(Value &day, const QDate &date)
{
    ValueMap &first = day.asMap();
    first.reserve(first.size() + 1);
    first.insert(m_state->dateKey, m_state->cache.localDateTimeValue(date));
}

bool RowsPerDay::add(Value &row)
{
    const std::optional<Day> day = dayOf(std::as_const(row).asMap());
    if (!day)
        return false;
    if (day->isNew) {
        open(m_state->days.emplace_back(std::move(row)), day->date);
        row = Value();
        return true;
    }
    copyEntriesOver(m_state->days[day->index].asMap(), std::as_const(row).asMap());
    return false;
}

void RowsPerDay::add(ValueMap &&row)
{
    const std::optional<Day> day = dayOf(row);
    if (!day)
        return;
    if (day->isNew) {
        open(m_state->days.emplace_back(std::move(row)), day->date);
        return;
    }
    moveEntriesOver(m_state->days[day->index].asMap(), row);
}

ValueList RowsPerDay::take()
{
    return std::move(m_state->days);
}

ValueList combineRowsPerDay(ValueList rows)
{
    RowsPerDay days;
    for (Value &row : rows)
        days.add(row);
    return days.take();
}

} // namespace zavoriz
