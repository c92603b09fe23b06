// The training fetch combines its rows per day as it reads them when they go straight to day
// combining. These checks hold its rows to those of the path that makes a row per session and
// combines them afterwards (a context's override of the fetch never combines), over every shape
// of query: with and without day combining, each roll-up timeframe and combiner, filters, a
// limit, empty ranges, and sessions that lack a value (absent, never 0).

#include "core/zavoriz_metric_query.h"
#include "data/database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace zavoriz;

namespace {

QDateTime localTime(const QDate &day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

struct Shape {
    std::string name;
    MetricQueryOptions options;
    bool filtered = false; // calories below 450 through the row filter
};

void PrintTo(const Shape &shape, std::ostream *os)
{
    *os << shape.name;
}

std::vector<Shape> shapes()
{
    std::vector<Shape> all{
        {"per_day", {}},
        {"per_session", {.performDateCombining = false}},
        {"limit", {.limit = 3}},
        {"filtered", {}, true},
        {"filtered_per_session", {.performDateCombining = false}, true},
    };
    const std::pair<const char *, RollupTimeframe> timeframes[] = {{"day", RollupTimeframe::Day},
                                                                   {"week", RollupTimeframe::Week},
                                                                   {"month", RollupTimeframe::Month},
                                                                   {"year", RollupTimeframe::Year}};
    const std::pair<const char *, RollupType> types[] = {{"avg", RollupType::Avg},
                                                         {"min", RollupType::Min},
                                                         {"max", RollupType::Max},
                                                         {"count", RollupType::Count},
                                                         {"sum", RollupType::Sum}};
    for (const auto &[timeframeName, timeframe] : timeframes) {
        for (const auto &[typeName, type] : types) {
            const std::string name = std::string(timeframeName) + "_" + typeName;
            all.push_back({name, {.rollupTimeframe = timeframe, .rollupType = type}});
            // Without day combining the roll-up runs over the sessions themselves.
            all.push_back(
                {name + "_of_sessions",
                 {.performDateCombining = false, .rollupTimeframe = timeframe, .rollupType = type}});
        }
    }
    return all;
}

class TrainingDayRows : public ::testing::TestWithParam<Shape> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_database = new ZavorizDatabase(s_dir->path());
        s_database->open().waitForFinished();
        s_database
            ->execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES "
                      "(1, 's', 'garmin', 'fr', 'watch'), (2, '', '', '', ''), (3, 't', 'polar', 'vantage', "
                      "'watch')")
            .waitForFinished();
        // Three weeks over a year's end, one to four sessions a day; some lack calories, load or
        // distance, two start at the same second, one sits just before midnight, and the devices
        // differ, a placeholder among them.
        const QDate first(2023, 12, 20);
        int n = 0;
        for (int day = 0; day < 21; ++day) {
            const QDate date = first.addDays(day);
            const int sessions = 1 + (day * 7) % 4;
            for (int s = 0; s < sessions; ++s, ++n) {
                QDateTime start = localTime(date, 6 + 5 * s, (n * 13) % 60);
                if (day == 5 && s == 1)
                    start = localTime(date, 6, (n - 1) * 13 % 60); // the same second as the one before
                if (day == 9 && s == sessions - 1)
                    start = localTime(date, 23, 59);
                const Value calories = n % 5 == 2 ? Value() : Value(200 + n * 17 % 300);
                const Value load = n % 3 == 1 ? Value() : Value(10.5 + n % 40);
                const Value distance = n % 4 == 0 ? Value(5000.0 + n * 100) : Value();
                const QString integration = n % 6 == 5 ? QStringLiteral("polar") : QStringLiteral("garmin");
                const int device = n % 7 == 3 ? 2 : n % 11 == 4 ? 3 : 1;
                s_database
                    ->execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, "
                              "device_id, calories_total, exercise_load, total_distance) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {QStringLiteral("s%1").arg(n), n % 2 ? "running" : "cycling", integration,
                               start, start.addSecs(2400), device, calories, load, distance})
                    .waitForFinished();
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete s_database;
        delete s_dir;
    }

    // The rows of the query, and those of the path that combines after a row per session.
    std::pair<ValueList, ValueList> bothRows(const QStringList &variables, const Shape &shape,
                                             const DateTimeRange &range)
    {
        MetricQueryContext context{.database = s_database, .trainingZones = TrainingZones::defaults()};
        MetricQueryOptions options = shape.options;
        if (shape.filtered) {
            options.filters = ZavorizFilters{ZavorizFilter(
                "garmin.training.calories", QuerableItemFilterComparison::LessThan, {"450"}, "f")};
            context.rowFilter = [](const ValueList &rows, const ZavorizFilters &) {
                ValueList kept;
                for (const Value &row : rows)
                    if (row["garmin.training.calories"].isNumber() &&
                        row["garmin.training.calories"].toInt() < 450)
                        kept.push_back(row);
                return kept;
            };
        }
        const ValueList rows = zavorizMetricQuery(context, variables, range, options).result();
        MetricQueryContext perSession = context;
        const DomainFetch registered = *findDomainFetch(context, "training");
        perSession.fetchOverrides["training"] = registered;
        return {rows, zavorizMetricQuery(perSession, variables, range, options).result()};
    }

    static QStringList keysOf(const Value &row)
    {
        QStringList keys;
        for (const auto &[key, value] : row.asMap())
            keys << key;
        return keys;
    }

    void expectSameRows(const ValueList &rows, const ValueList &expected)
    {
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "row " << i << ": " << expected[i].toString().toStdString());
            EXPECT_EQ(rows[i], expected[i]) << rows[i].toString().toStdString();
            EXPECT_EQ(keysOf(rows[i]), keysOf(expected[i])); // in the same order, too
        }
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline ZavorizDatabase *s_database = nullptr;
};

const DateTimeRange kAll{localTime(QDate(2023, 12, 1), 0), localTime(QDate(2024, 1, 31), 0)};

} // namespace

TEST_P(TrainingDayRows, AreThoseOfTheRowsPerSessionCombined)
{
    const Shape &shape = GetParam();
    const std::vector<QStringList> variableSets{
        {"garmin.training.calories"},
        {"garmin.training.exercise_load"},
        {"garmin.training.calories", "garmin.training.exercise_load", "polar.training.distance"},
        {"garmin.training.type", "polar.training.duration"},
        {"garmin.training.hr_zone_2"}, // reads lap samples: combined after the sessions are whole
    };
    for (const QStringList &variables : variableSets) {
        SCOPED_TRACE(variables.join(QStringLiteral(", ")).toStdString());
        const auto [rows, expected] = bothRows(variables, shape, kAll);
        EXPECT_FALSE(expected.empty());
        expectSameRows(rows, expected);
    }
}

TEST_P(TrainingDayRows, AreThoseOfTheRowsPerSessionCombinedOverPartsOfTheRange)
{
    const Shape &shape = GetParam();
    const std::vector<DateTimeRange> ranges{
        {localTime(QDate(2023, 12, 24), 12), localTime(QDate(2023, 12, 26), 0)}, // the fetch reads a day on
        {localTime(QDate(2023, 12, 29), 23, 59), localTime(QDate(2023, 12, 29), 23, 59)},
        {localTime(QDate(2022, 1, 1), 0), localTime(QDate(2022, 2, 1), 0)}, // no sessions
    };
    for (const DateTimeRange &range : ranges) {
        SCOPED_TRACE(range.start.toString(Qt::ISODate).toStdString());
        const auto [rows, expected] =
            bothRows({"garmin.training.calories", "garmin.training.exercise_load"}, shape, range);
        expectSameRows(rows, expected);
    }
}

TEST_P(TrainingDayRows, KeepAValueThatNoSessionOfTheDayHoldsAbsent)
{
    const auto [rows, expected] = bothRows({"polar.training.distance"}, GetParam(), kAll);
    expectSameRows(rows, expected);
    for (const Value &row : rows)
        if (row.contains("polar.training.distance"))
            EXPECT_TRUE(row["polar.training.distance"].isNumber());
    if (!GetParam().options.rollupType || GetParam().options.rollupType == RollupType::Count) {
        const bool anyWithout = std::any_of(rows.begin(), rows.end(), [](const Value &row) {
            return !row.contains("polar.training.distance");
        });
        EXPECT_TRUE(anyWithout || rows.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TrainingDayRows, ::testing::ValuesIn(shapes()),
                         [](const auto &info) { return info.param.name; });
