/*
 * Checks that values stored by column come back just as they were put, first in a single
 * ChartColumn and then in ChartRows made from several layouts of keys. The column tests send
 * sample cells through append, set and keep and compare type, instant and text, not bare equality.
 * The layout test builds each row twice, once in the ChartRows and once as a plain ValueMap, then
 * reads both by key. That map is the reference, so the order in which mapOf inserts its keys
 * decides what ChartRows is held to.
 */
#include "core/chart_rows.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace zavoriz {
namespace {

// The same value of the same kind: 1 apart from 1.0, a local instant apart from a QDateTime.
void expectSame(const Value &got, const Value &want, const std::string &where)
{
    EXPECT_EQ(got.type(), want.type()) << where;
    EXPECT_EQ(got.localInstant(), want.localInstant()) << where;
    // Comparing the texts lets the NaN cell match itself, which a numeric == would not.
    EXPECT_EQ(got.toString(), want.toString()) << where;
    if (got.isDateTime() && want.isDateTime()) {
        EXPECT_EQ(got.toDateTime(), want.toDateTime()) << where;
        // QDateTime equality compares the moment alone, so a UTC and a local value of the same
        // instant pass the line above; the time spec tells them apart.
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << where;
    }
}

// Equal numbers, NaN equal to NaN.
bool sameNumber(const std::optional<double> &a, const std::optional<double> &b)
{
    // With either side empty the answer is whether both are, so the line below dereferences only
    // filled optionals. A missing number is therefore not equal to 0.
    if (!a || !b)
        return !a && !b;
    // 0.0 and -0.0 count as equal here, since == ignores the sign of zero.
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

// Gives cells that a column could easily mix up: 0 beside 0.0, an empty Value beside a null
// QString, and one instant held as a local date-time and as QDateTimes in UTC, at an offset of
// 3600 seconds and in local time.
std::vector<Value> everyKindOfCell()
{
    // Built from a local date and time, so the number depends on the zone of the machine and the
    // tests must not compare it with a fixed figure.
    const qint64 ms = QDateTime(QDate(2024, 3, 1), QTime(6, 30)).toMSecsSinceEpoch();
    return {Value(),
            Value(0),
            Value(-7),
            Value(qint64(1) << 62),
            Value(std::numeric_limits<qint64>::min()),
            Value(0.0),
            Value(-0.0),
            Value(2.5),
            Value(std::nan("")),
            Value(std::numeric_limits<double>::infinity()),
            Value(true),
            Value(QStringLiteral("text")),
            Value(QString()),
            Value::localDateTime(ms),
            Value::localDateTime(std::numeric_limits<qint64>::max()), // kept as a QDateTime
            Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)),
            Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 3600)),
            Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)),
            Value(QDateTime()),
            Value(Value::Duration(1500)),
            Value::list({1, 2.0}),
            Value::map({{"a", 1}})};
}

// Appends the sample cells and one absent cell after them, then reads each through has, at,
// number, instant and integer. The absent cell sits at index cells.size().
TEST(ChartColumn, GivesBackEveryCellAsItWasPut)
{
    ChartColumn column;
    const std::vector<Value> cells = everyKindOfCell();
    for (const Value &cell : cells)
        column.append(cell);
    column.appendAbsent();
    ASSERT_EQ(column.size(), cells.size() + 1);
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string where = "cell " + std::to_string(i) + " " + cells[i].toString().toStdString();
        // Cell 0 is a null Value, and it must still count as present because it was appended.
        EXPECT_TRUE(column.has(i)) << where;
        expectSame(column.at(i), cells[i], where);
        EXPECT_TRUE(sameNumber(column.number(i), cells[i].number())) << where;
        EXPECT_EQ(column.instant(i), cells[i].toMSecsSinceEpoch()) << where;
        EXPECT_EQ(column.integer(i),
                  cells[i].isInt() ? std::optional<qint64>(cells[i].toInt()) : std::nullopt)
            << where;
    }
    // An absent cell reads as null just like a stored null, so has() is what tells the two apart.
    EXPECT_FALSE(column.has(cells.size()));
    EXPECT_TRUE(column.at(cells.size()).isNull());
}

// Tries each ordered pair of sample cells, 22 by 22 or 484 columns, so a cell changes from each
// kind to each other kind and also to its own.
TEST(ChartColumn, ACellSetAgainTakesTheNewValueAndKeepsTheOthers)
{
    const std::vector<Value> cells = everyKindOfCell();
    for (const Value &first : cells) {
        for (const Value &second : cells) {
            ChartColumn column;
            column.append(first);
            // The neighbour shows whether changing the kind of cell 0 disturbs what is stored for
            // cell 1.
            column.append(Value(QStringLiteral("beside")));
            // Setting the value already there comes first, so an overwrite without a change of
            // kind is covered before the real change.
            column.set(0, first);
            column.set(0, second);
            const std::string where =
                first.toString().toStdString() + " then " + second.toString().toStdString();
            expectSame(column.at(0), second, where);
            expectSame(column.at(1), Value(QStringLiteral("beside")), where);
        }
    }
}

TEST(ChartColumn, ALocalDateTimeAppendedByItsInstantIsTheValueOfIt)
{
    // The two extremes matter because Value::localDateTime keeps the largest instant as a
    // QDateTime; appendLocalDateTime has to end with the same kind of value, not just the same
    // number.
    for (qint64 ms : {qint64(0), qint64(1'709'274'600'000), std::numeric_limits<qint64>::max(),
                      std::numeric_limits<qint64>::min()}) {
        ChartColumn column;
        column.appendLocalDateTime(ms);
        expectSame(column.at(0), Value::localDateTime(ms), std::to_string(ms));
    }
}

TEST(ChartColumn, KeepsTheListedCellsInTheirNewOrder)
{
    ChartColumn column;
    for (const Value &cell : {Value(1), Value(QStringLiteral("b")), Value(), Value(4.5)})
        column.append(cell);
    column.appendAbsent();
    // The list holds old indexes in their new order and need not ascend: 3 gives 4.5, 4 gives the
    // absent cell and 1 gives "b". Rows 0 and 2 are dropped, and absence moves along with its
    // cell.
    column.keep({3, 4, 1});
    ASSERT_EQ(column.size(), 3u);
    expectSame(column.at(0), Value(4.5), "0");
    EXPECT_FALSE(column.has(1));
    expectSame(column.at(2), Value(QStringLiteral("b")), "2");
}

// The row map as the series step made it before its rows were columns: the layout's keys with
// their values (a later key equal to an earlier one takes its value at the earlier place), then
// each range cell a row has inserted under its key.
struct LayoutCase {
    const char *name;
    QString xKey;
    QString valueKey;
    QString variable;
    // May repeat a key or equal one of the keys above. setRange addresses a range by its position
    // here, so two equal keys are still two ranges.
    std::vector<QString> rangeKeys;
};

// GoogleTest finds this by name lookup and prints the case's name in place of its raw bytes.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

// Makes the reference row. ranges runs parallel to c.rangeKeys, and an empty entry inserts
// nothing, so an earlier value under the same key stays.
ValueMap mapOf(const LayoutCase &c, const Value &x, const Value &value,
               const std::vector<std::optional<Value>> &ranges)
{
    ValueMap map;
    // The order of these inserts is the rule under test. With xKey and variable both "date", the
    // third insert replaces x by the value; with a variable named "variable", the fourth replaces
    // the value by that text.
    map.insert(c.xKey, x);
    map.insert(c.valueKey, value);
    map.insert(c.variable, value);
    map.insert(QStringLiteral("variable"), c.variable);
    for (size_t r = 0; r < ranges.size(); ++r)
        if (ranges[r])
            map.insert(c.rangeKeys[r], *ranges[r]);
    return map;
}

class ChartRowLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ChartRowLayouts, EachRowIsTheMapMadeAsBeforeAndItsCellsReadAsTheMap)
{
    const LayoutCase &c = GetParam();
    ChartRows rows(c.xKey, c.valueKey, c.variable, c.rangeKeys);
    const qint64 ms = QDateTime(QDate(2024, 3, 1), QTime()).toMSecsSinceEpoch();
    // Rows with every range cell, none, and every other one; values of several kinds.
    std::vector<ValueMap> expected;
    const Value values[] = {Value(3), Value(2.5), Value(), Value(QStringLiteral("t"))};
    for (int i = 0; i < 4; ++i) {
        // Steps by a fixed 24 hours in milliseconds, and both ways of appending below get the same
        // instant, so odd and even rows must give the same kind of x.
        const Value x = Value::localDateTime(ms + i * 86'400'000LL);
        std::vector<std::optional<Value>> ranges;
        if (i % 2)
            rows.appendAtLocalTime(ms + i * 86'400'000LL, values[i]);
        else
            rows.append(x, values[i]);
        for (size_t r = 0; r < c.rangeKeys.size(); ++r) {
            // Row 1 fills each range, row 2 those at even positions, rows 0 and 3 none. With the
            // keys g.e.min, g.e.min, g.f.max, row 1 puts 10, 11, 12 and g.e.min ends as 11; row 2
            // puts 20 and 22, so g.e.min stays 20.
            if (i == 1 || (i == 2 && r % 2 == 0)) {
                ranges.emplace_back(Value(int(10 * i + r)));
                rows.setRange(size_t(i), r, *ranges.back());
            } else {
                ranges.emplace_back();
            }
        }
        expected.push_back(mapOf(c, x, values[i], ranges));
    }
    // The keys are gathered over all the rows, because a row without range cells lacks those keys.
    std::vector<QString> keys;
    for (const ValueMap &map : expected)
        for (const auto &[key, value] : map)
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
    // A key that no row has must read as absent and null, not fail.
    keys.push_back(QStringLiteral("not.a.key"));
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ValueMap &want = expected[i];
        const Value row = rows.row(i);
        ASSERT_EQ(row.asMap().keys(), want.keys()) << "row " << i;
        for (const QString &key : keys) {
            const std::string where = "row " + std::to_string(i) + " key " + key.toStdString();
            const ChartRows::Cells cells = rows.cells(key);
            // Presence is checked apart from the value: row 2 stores a null under its value key,
            // which is present all the same.
            EXPECT_EQ(cells.has(i), want.contains(key)) << where;
            expectSame(cells.at(i), want.value(key), where);
            expectSame(row[key], want.value(key), where);
            EXPECT_TRUE(sameNumber(cells.number(i), want.value(key).number())) << where;
            EXPECT_EQ(cells.instant(i), want.value(key).toMSecsSinceEpoch()) << where;
        }
    }
    // Checked one way only: rows.keys() may name nothing beyond the keys gathered above.
    for (const QString &key : rows.keys())
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key.toStdString();
    // The rows kept in another order are the same rows.
    rows.keep({3, 0});
    // Row 3 now comes first, so keep has to move x, value and ranges together.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.row(0).asMap(), expected[3]);
    EXPECT_EQ(rows.row(1).asMap(), expected[0]);
}

// The last five layouts each make two keys collide, which is where reading by column and reading
// the map could part.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChartRowLayouts,
    ::testing::Values(
        LayoutCase{"plain", "date", "g.d.sum", "g.d", {}},
        LayoutCase{"range", "week", "g.d.average", "g.d", {"g.d_low.min", "g.d_high.max"}},
        LayoutCase{"variable_named_as_the_x", "date", "date.sum", "date", {}},
        LayoutCase{"variable_named_variable", "time", "variable.max", "variable", {}},
        LayoutCase{"range_key_is_the_value_key", "date", "g.d.max", "g.d", {"g.d.max", "g.d.min"}},
        LayoutCase{"range_key_is_the_variable", "month", "g.d.max.sum", "g.d.max", {"g.d.max"}},
        LayoutCase{"two_range_keys_alike", "category", "g.d.sum", "g.d", {"g.e.min", "g.e.min", "g.f.max"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A default-made ChartRows has no layout either, so it gives no keys as well as no rows.
TEST(ChartRows, NoRowsShowNothing)
{
    const ChartRows none;
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.toValueList().empty());
    EXPECT_TRUE(none.keys().empty());
}

} // namespace
} // namespace zavoriz
