/*
 * Runs the metric query pipeline against a real database in a temporary directory and checks the
 * rows that come back. The fixture stores sessions, nights or custom metrics, fills a query
 * context, and blocks on the query's future, so each check sees finished rows. Where a test needs
 * to see what the pipeline asks for, it puts its own fetch, filter or evaluator into the context
 * before querying. The later suites call the row helpers directly, without a database: rollup into
 * time buckets, combining per calendar day, and expansion of sample series. Expected dates are in
 * the process's local zone, so the day boundary cases skip themselves unless that zone is theirs.
 */
#include "core/query_rows.h"
#include "core/temporal_metric_evaluator.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string_query.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/apple_health_sleep.h"
#include "data/tables/polar_sleep.h"
#include "custom_metrics/custom_metric_manual_input_repository.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "utils/when_done.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace zavoriz;

namespace {

// Gives a moment in March 2024 in the process's local zone. 4 March 2024 is a Monday, so days 4 to
// 10 form one week in the rollup tests. Dates in other months have to be built by hand.
QDateTime localTime(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// Wraps a value in a future that has already finished, so a replaced fetch or evaluator can answer
// without a thread of its own. The future shares its state with the promise and stays valid after
// the promise goes out of scope. The result must be added before finish(), or waiting for it would
// find nothing.
template <typename T> QFuture<T> readyValue(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Records what the pipelines ask of it and gives back fixed rows per day.
class RecordingEvaluator final : public TemporalMetricEvaluator {
public:
    // The answer is fixed and does not depend on the rows handed in, so a test checks the input
    // through `given` and `askedNames` and the output through the query's rows. A second call
    // overwrites what the first recorded.
    QFuture<ValueList> evaluateTemporalMetricsForDateRange(const QStringList &names, const DateTimeRange &,
                                                           ValueList rows) override
    {
        QMutexLocker lock(&mutex);
        askedNames = names;
        given = rows;
        return readyValue(answer);
    }
    // Held while the call records its arguments. The test reads the fields without it, which works
    // because it does so after the query's result has arrived.
    QMutex mutex;
    QStringList askedNames;
    ValueList given;
    // Set by the test before the query runs; left alone, the evaluator gives back no rows.
    ValueList answer;
};

class MetricQueryTest : public ::testing::Test {
protected:
    // Opens a new database for each test and waits for every step, so a test body starts with the
    // tables in place. The device with id 1 is inserted here because addSession refers to it in
    // each row it writes.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database = std::make_unique<ZavorizDatabase>(m_dir.path());
        m_database->open().waitForFinished();
        m_database
            ->execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
                      "'garmin', 'fr', 'watch')")
            .waitForFinished();
        m_metrics = std::make_unique<FileCustomMetricRepository>(m_dir.path());
        // The context holds plain pointers; the fixture's unique_ptrs stay the owners and must
        // outlive any query made with it.
        m_context.database = m_database.get();
        m_context.customMetrics = m_metrics.get();
        m_context.trainingZones = TrainingZones::defaults();
    }

    // Stores a one-hour running session of the garmin integration, which is what makes it visible
    // to the "garmin.training" variables. Ids should differ within a test, since the combining
    // tests use them to tell which session a row came from.
    void addSession(const QString &id, const QDateTime &start, qint64 calories)
    {
        m_database
            ->execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, "
                      "calories_total) VALUES (?, 'running', 'garmin', ?, ?, 1, ?)",
                      {id, start, start.addSecs(3600), calories})
            .waitForFinished();
    }

    // Blocks until the query is done. The default range runs from 1 March 00:00 to 20 March 00:00,
    // so a test can place a value outside it simply by using a later day such as the 25th. With
    // default options the rows are combined per day.
    ValueList query(const QStringList &variables, const MetricQueryOptions &options = {},
                    DateTimeRange range = {localTime(1, 0), localTime(20, 0)})
    {
        return zavorizMetricQuery(m_context, variables, range, options).result();
    }

    // Gives the text of the error the query fails with, or an empty string when it succeeds. It
    // relies on result() rethrowing the exception stored in the future, and current_exception()
    // has to be taken inside the handler, while the exception is still active.
    QString failureOf(const QStringList &variables)
    {
        try {
            query(variables);
        } catch (...) {
            return describeException(std::current_exception());
        }
        return QString();
    }

    // Declared first so that it is destroyed last: members go in reverse order, so the database
    // and the metric repository are gone before the directory under them is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<ZavorizDatabase> m_database;
    std::unique_ptr<FileCustomMetricRepository> m_metrics;
    MetricQueryContext m_context;
};

// "Later" means later in the order of reading, not later in the day. Sessions are read newest
// first, so the second row is the morning one and its 300 calories replace the evening's 500;
// nothing is added up. The test compares with the uncombined rows and so does not spell out that
// order.
TEST_F(MetricQueryTest, TwoSessionsOfADayGiveOneRowWithTheLaterFetchedValues)
{
    addSession("morning", localTime(4, 7), 300);
    addSession("evening", localTime(4, 19), 500);
    const ValueList perSession = query({"garmin.training.calories"}, {.performDateCombining = false});
    ASSERT_EQ(perSession.size(), 2u);
    // Uncombined rows have no "date" key; the day combining adds it, as the local midnight checked
    // below.
    EXPECT_FALSE(perSession[0].contains("date"));
    EXPECT_FALSE(perSession[1].contains("date"));

    const ValueList combined = query({"garmin.training.calories"});
    ASSERT_EQ(combined.size(), 1u);
    EXPECT_EQ(combined[0]["garmin.training.calories"], perSession[1]["garmin.training.calories"]);
    // The id is checked along with the calories to show that both values come from the same
    // session.
    EXPECT_EQ(combined[0]["garmin.training.id"], perSession[1]["garmin.training.id"]);
    EXPECT_EQ(combined[0]["date"].toDateTime(), QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::LocalTime));
}

TEST_F(MetricQueryTest, LimitCutsTheDays)
{
    // Places one session on each day from 2 to 6 March, so that every session makes a day row of
    // its own and the limit counts days.
    for (int day = 1; day <= 5; ++day)
        addSession(QStringLiteral("s%1").arg(day), localTime(day + 1, 12), day * 100);
    EXPECT_EQ(query({"garmin.training.calories"}).size(), 5u);
    EXPECT_EQ(query({"garmin.training.calories"}, {.limit = 2}).size(), 2u);
}

TEST_F(MetricQueryTest, RollsUpTheCombinedRows)
{
    addSession("a", localTime(4, 12), 100);   // Monday
    addSession("b", localTime(6, 12), 300);   // Wednesday
    addSession("c", localTime(11, 12), 50);   // next Monday
    // The rollup works on rows already combined per day. The sessions of the 4th and the 6th fall
    // into the week starting on the 4th, 100 + 300 = 400, and the one of the 11th opens the next
    // week with 50.
    const ValueList weeks = query({"garmin.training.calories"},
                                  {.rollupTimeframe = RollupTimeframe::Week, .rollupType = RollupType::Sum});
    ASSERT_EQ(weeks.size(), 2u);
    // Looking the weeks up by their start date keeps the test independent of the order in which
    // they are returned. A week that is not there yields a default Value, which fails the
    // comparison.
    std::map<QDate, Value> byWeek;
    for (const Value &w : weeks)
        byWeek[w["date"].toDateTime().date()] = w["garmin.training.calories"];
    EXPECT_EQ(byWeek[QDate(2024, 3, 4)], Value(400));
    EXPECT_EQ(byWeek[QDate(2024, 3, 11)], Value(50));
}

TEST_F(MetricQueryTest, EmptyVariablesGiveNoRows)
{
    // A session inside the range is stored first, so that the empty result comes from the empty
    // variable list and not from an empty table.
    addSession("a", localTime(4, 12), 100);
    EXPECT_TRUE(query({}).empty());
}

TEST_F(MetricQueryTest, UnknownCustomMetricFailsTheQuery)
{
    // One unknown name fails the whole query, even though the other variable could be read. No
    // session is needed for that.
    EXPECT_EQ(failureOf({"garmin.training.calories", "custom.nothing"}), "No custom metric named custom.nothing");
}

// Only "custom.load" is asked for, yet the evaluator must receive a row with the calories, because
// the metric's expression names them. The 200.0 is the recorder's fixed answer; the expression
// itself is not computed here.
TEST_F(MetricQueryTest, CalculationMetricAddsItsVariablesAndIsEvaluated)
{
    addSession("a", localTime(4, 12), 100);
    CustomMetric load{.name = "custom.load", .expression = "garmin.training.calories * 2"};
    ASSERT_TRUE(m_metrics->saveCustomMetric(load).result().ok());
    RecordingEvaluator evaluator;
    // Two rows are answered while the query has a limit of 1. One row coming out shows that the
    // limit is applied to the evaluator's result as well.
    evaluator.answer = {Value::map({{"date", localTime(4, 0)}, {"custom.load", 200.0}}),
                        Value::map({{"date", localTime(5, 0)}})};
    // The evaluator is a local object and the context keeps its address, so the query has to
    // finish before the test ends; query() sees to that by blocking.
    m_context.temporalEvaluator = &evaluator;
    const ValueList rows = query({"custom.load"}, {.limit = 1});
    EXPECT_EQ(evaluator.askedNames, QStringList{"custom.load"});
    ASSERT_EQ(evaluator.given.size(), 1u);
    EXPECT_EQ(evaluator.given[0]["garmin.training.calories"], Value(100));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["custom.load"], Value(200.0));
}

// The value of the 5th lies in the default range and the one of the 25th lies after its end on the
// 20th, so a single row remains. The value is saved as the text "72.5" with the type "number" and
// must come back as a number.
TEST_F(MetricQueryTest, ManualValuesAreCutToTheRange)
{
    CustomMetric weight{.name = "custom.weight", .expression = "", .type = CustomMetricType::ManualInput};
    ASSERT_TRUE(m_metrics->saveCustomMetric(weight).result().ok());
    saveCustomMetricManualInputValue(*m_database, localTime(5, 8), "custom.weight", "number", "72.5", std::nullopt)
        .waitForFinished();
    saveCustomMetricManualInputValue(*m_database, localTime(25, 8), "custom.weight", "number", "71", std::nullopt)
        .waitForFinished();
    const ValueList rows = query({"custom.weight"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["custom.weight"], Value(72.5));
    EXPECT_EQ(rows[0]["date"].toDateTime().date(), QDate(2024, 3, 5));
}

// The query asks for the duration while the filter looks at the calories, so the filter's field
// has to be added to the fetch or the filter would have nothing to compare. The variables asked
// for come first in the fetch list, the filter's field after them.
TEST_F(MetricQueryTest, FiltersGoThroughTheRowFilterWithTheirFieldsFetched)
{
    addSession("a", localTime(4, 12), 100);
    addSession("b", localTime(5, 12), 900);
    QStringList fetched;
    // Notes the requested variables and then passes the call on to the regular training fetch. The
    // lookup is given a new context without overrides, so that it cannot find this very function
    // again and recurse without end.
    m_context.fetchOverrides["training"] = [&fetched](const MetricQueryContext &c, const DomainFetchRequest &r) {
        fetched = r.fetchVariables;
        return findDomainFetch(MetricQueryContext{.database = c.database, .trainingZones = c.trainingZones}, "training")
            ->operator()(c, r);
    };
    // A stand-alone filter that handles just the one comparison the test uses: it keeps rows whose
    // field is below the first filter value. With 500 as the bound, session "a" with 100 stays and
    // "b" with 900 goes.
    m_context.rowFilter = [](const ValueList &rows, const ZavorizFilters &filters) {
        ValueList kept;
        for (const Value &row : rows)
            if (row[filters[0].dataField()].toInt() < filters[0].values()[0].toQString().toInt())
                kept.push_back(row);
        return kept;
    };
    const ZavorizFilter below("garmin.training.calories", QuerableItemFilterComparison::LessThan, {"500"}, "f");
    const ValueList rows = query({"garmin.training.duration"}, {.filters = ZavorizFilters{below}});
    EXPECT_EQ(fetched, (QStringList{"garmin.training.duration", "garmin.training.calories"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["garmin.training.id"], Value("a"));
}

// Contrasts two shapes of a heart-rate variable: a list of sample maps, which is expanded into one
// row per sample, and a text, which stays a plain value in its row.
TEST_F(MetricQueryTest, HeartRateSeriesExpandWhileSampleTextStaysAValue)
{
    m_context.fetchOverrides["activity"] = [](const MetricQueryContext &, const DomainFetchRequest &) {
        ValueList samples;
        // Samples at 10:00, 10:01 and 10:02 with the values 100, 101 and 102, all inside the five
        // minutes from 10:00, so their average is 101.
        for (int i = 0; i < 3; ++i)
            samples.push_back(Value::map({{"time", qint64(localTime(4, 10, i).toMSecsSinceEpoch())}, {"value", 100 + i}}));
        return readyValue(ValueList{Value::map({{"domainType", "activity"}, {"date", "2024-03-04"},
                                                {"garmin.activity.hr_samples", Value(samples)}})});
    };
    m_context.fetchOverrides["sleep"] = [](const MetricQueryContext &, const DomainFetchRequest &r) {
        // Naming a sleep sample variable must switch on the reading of sleep samples in the
        // request.
        EXPECT_TRUE(r.sleepSamples);
        return readyValue(ValueList{Value::map({{"domainType", "sleep"}, {"date", "2024-03-04"},
                                                {"oura.sleep.hr_samples", "2024-03-04 01:00:00;55"}})});
    };
    const ValueList rows = query({"garmin.activity.hr_samples", "oura.sleep.hr_samples"},
                                 {.performDateCombining = false,
                                  .rollupTimeframe = RollupTimeframe::FiveMin,
                                  .rollupType = RollupType::Avg});
    // The three samples share one five-minute bucket; the two day rows share midnight.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["value"], Value(101.0));
    // The same query without a rollup shows the expanded rows themselves. Samples come ahead of
    // the row they were taken from, so indexes 0 to 2 are samples, 3 is the activity row with its
    // series removed, and 4 is the sleep row with its text intact.
    const ValueList plain = query({"garmin.activity.hr_samples", "oura.sleep.hr_samples"}, {.performDateCombining = false});
    ASSERT_EQ(plain.size(), 5u);   // three samples, the activity row, the sleep row
    EXPECT_EQ(plain[0]["domainType"], Value("activity"));
    EXPECT_FALSE(plain[3].contains("garmin.activity.hr_samples"));
    EXPECT_EQ(plain[4]["oura.sleep.hr_samples"], Value("2024-03-04 01:00:00;55"));
}

// One set of variables and what must follow from it. The order of `variables` matters, because it
// sets the order of the fetches and so decides which domain's values are left in the day row.
struct DomainsCase {
    const char *name;
    QStringList variables;
    QStringList fetched; // the domains fetched, in the order they were asked for
    // Whether the sleep fetch was told to read samples; it stays false when sleep is not fetched
    // at all.
    bool sleepSamples;
    size_t perRecordRows;  // without day combining
    const char *dayDomain; // the "domainType" of the one day row, or nullptr for none
    // Lets GoogleTest print the case's name in its messages instead of the raw bytes of the
    // struct.
    friend void PrintTo(const DomainsCase &c, std::ostream *os) { *os << c.name; }
};
// Builds on the query fixture, so the cases can use query() and replace fetches in the context.
class MetricQueryDomains : public MetricQueryTest, public ::testing::WithParamInterface<DomainsCase> {};

// Each fetch gives one record on the same day; the variables decide which domains are read,
// whether sleep samples are, and which domain's values the day row ends with.
TEST_P(MetricQueryDomains, FetchOnlyWhatTheVariablesName)
{
    const DomainsCase &c = GetParam();
    QStringList fetched;
    bool sleepSamples = false;
    // Guards `fetched` and `sleepSamples`, which all the replaced fetches write to, in case they
    // run on other threads.
    QMutex mutex;
    for (const char *domain : {"training", "sleep", "activity", "stress", "sensing", "apple_health"}) {
        // The locals are captured by reference, which holds because both queries finish inside
        // this test. The domain name is copied into each function, since the loop variable changes
        // with every round.
        m_context.fetchOverrides[domain] = [&, domain = QString::fromLatin1(domain)](
                                               const MetricQueryContext &, const DomainFetchRequest &r) {
            QMutexLocker lock(&mutex);
            // A domain is noted once, at its first fetch, so the list gives the order of first
            // requests and not the number of calls.
            if (!fetched.contains(domain))
                fetched << domain;
            if (domain == "sleep")
                sleepSamples = r.sleepSamples;
            // Every domain returns a variability series along with its record. Were it expanded
            // like a heart-rate series, the row count of each case would be higher by the number
            // of samples.
            ValueList samples{
                Value::map({{"time", qint64(localTime(4, 3).toMSecsSinceEpoch())}, {"value", 40}})};
            return readyValue(ValueList{Value::map({{"domainType", domain},
                                                    {"date", localTime(4, 12)},
                                                    {"shared", domain},
                                                    {"oura.sleep.hrv_samples", Value(samples)}})});
        };
    }
    // Runs before the day query, so the checks on `fetched` and `sleepSamples` describe this one
    // query alone.
    const ValueList perRecord = query(c.variables, {.performDateCombining = false});
    EXPECT_EQ(fetched, c.fetched);
    EXPECT_EQ(sleepSamples, c.sleepSamples);
    EXPECT_EQ(perRecord.size(), c.perRecordRows);
    const ValueList days = query(c.variables);
    if (!c.dayDomain) {
        EXPECT_TRUE(days.empty());
        return;
    }
    // All records lie on 4 March, so they merge into one row, and the domain fetched last
    // overwrites the keys they share. For "training_then_sleep" both "domainType" and "shared" end
    // as "sleep"; with the variables swapped, they end as "training".
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0]["domainType"], Value(c.dayDomain));
    EXPECT_EQ(days[0]["shared"], Value(c.dayDomain));
}

// The two cases with both domains differ in nothing but the order of the variables, which turns
// the surviving domain around. "unknown_domain" expects that none of the replaced fetches is
// called and that no row comes back. "apple_health" shows that a "health_" source is sent to its
// own domain although the second part of the variable says sleep.
INSTANTIATE_TEST_SUITE_P(
    Variables, MetricQueryDomains,
    ::testing::Values(
        DomainsCase{"sleep_alone", {"polar.sleep.duration"}, {"sleep"}, false, 1, "sleep"},
        DomainsCase{"training_then_sleep",
                    {"garmin.training.calories", "polar.sleep.duration"},
                    {"training", "sleep"},
                    false,
                    2,
                    "sleep"},
        DomainsCase{"sleep_then_training",
                    {"polar.sleep.duration", "garmin.training.calories"},
                    {"sleep", "training"},
                    false,
                    2,
                    "training"},
        // The variability series is read with the night but is not a heart-rate series.
        DomainsCase{"hrv_samples", {"oura.sleep.hrv_samples"}, {"sleep"}, true, 1, "sleep"},
        DomainsCase{"unknown_domain", {"oura.tag.name"}, {}, false, 0, nullptr},
        DomainsCase{
            "apple_health", {"health_watch.sleep.time_in_bed"}, {"apple_health"}, false, 1, "apple_health"}),
    [](const auto &info) { return std::string(info.param.name); });

// Reads nights from the real tables, with no fetch replaced. Each night crosses midnight: the
// Polar one is stored under the day it ends on, the Apple Health one under the day it begins on.
TEST_F(MetricQueryTest, SleepAndAppleHealthVariablesReadTheStoredNights)
{
    PolarSleep polar;
    polar.date = QStringLiteral("2024-03-05");
    polar.startTime = localTime(4, 23, 10);
    polar.endTime = localTime(5, 7);
    polar.deviceId = QStringLiteral("dev");
    polar.heartRateAvg = 52;
    insertRow(*m_database, polarSleepsTable(), polar).waitForFinished();
    AppleHealthSleep apple;
    apple.id = QStringLiteral("watch_2024-03-08");
    apple.bedtimeStart = localTime(8, 23);
    apple.bedtimeEnd = localTime(9, 6);
    apple.day = QStringLiteral("2024-03-08");
    apple.totalSleepDuration = 400;
    apple.timeInBed = 420;
    apple.sourceName = QStringLiteral("Apple Watch");
    insertRow(*m_database, appleHealthSleepsTable(), apple).waitForFinished();

    // Rows are kept per record, so index 0 is the Polar night and index 1 the Apple Health night.
    const ValueList rows = query({"polar.sleep.hr_average", "health_apple_watch.sleep.time_in_bed"},
                                 {.performDateCombining = false});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["polar.sleep.hr_average"], Value(52));
    EXPECT_EQ(rows[0]["integration"], Value("polar"));
    EXPECT_EQ(rows[1]["health_apple_watch.sleep.time_in_bed"], Value(420));
    EXPECT_EQ(rows[1]["domainType"], Value("sleep"));
    // The history query of scripts reads the same nights.
    const ValueList history =
        zavorizVariableStringQuery(m_context, {ZavorizVariableString::fromString("polar.sleep.hr_average")},
                                   {localTime(1, 0), localTime(20, 0)})
            .result();
    ASSERT_FALSE(history.empty());
    // Compared as a double, so the check holds whether the history query gives the average back as
    // an integer or as a floating-point value.
    EXPECT_EQ(history[0]["polar.sleep.hr_average"].toDouble(), 52.0);
}

// The two sessions of one day are averaged by the history query, (100 + 300) / 2 = 200, whereas
// the metric query would keep the value of one session.
TEST_F(MetricQueryTest, HistoryQueryRollsEachVariableAndAlwaysAsksForTags)
{
    addSession("a", localTime(4, 8), 100);
    addSession("b", localTime(4, 18), 300);
    bool tagsAsked = false;
    // The variable names no tag, so this fetch runs only because the history query asks for tags
    // on its own. The pipeline in the request is checked too, as it tells the fetch which kind of
    // query is calling.
    m_context.fetchOverrides["tag"] = [&tagsAsked](const MetricQueryContext &, const DomainFetchRequest &r) {
        tagsAsked = r.pipeline == QueryPipeline::VariableStringQuery;
        return readyValue(ValueList{Value::map({{"domainType", "tag"}, {"tag.start_day", "2024-03-06"}})});
    };
    const ValueList rows = zavorizVariableStringQuery(m_context, {ZavorizVariableString::fromString("garmin.training.calories")},
                                                      {localTime(1, 0), localTime(20, 0)})
                               .result();
    EXPECT_TRUE(tagsAsked);
    ASSERT_EQ(rows.size(), 1u);   // the tag row carries no key of the variable
    EXPECT_EQ(rows[0]["garmin.training.calories"], Value(200.0));
}

// Input rows and the buckets they must give. Both lists are ordered: the buckets are expected in
// the order in which their first rows appear, not sorted by time.
struct RollupCase {
    const char *name;
    std::vector<std::pair<QDateTime, Value>> rows;
    RollupType type;
    RollupTimeframe timeframe;
    std::vector<std::pair<QDateTime, Value>> expected;   // bucket start and "v"
};
class Rollup : public ::testing::TestWithParam<RollupCase> {};

// Each value is put into a row with a "time" and a constant text. The rollup answers with the
// bucket's start under "date", and the text must survive, since it cannot be combined.
TEST_P(Rollup, CombinesBuckets)
{
    ValueList rows;
    for (const auto &[t, v] : GetParam().rows)
        rows.push_back(Value::map({{"time", t}, {"v", v}, {"label", "x"}}));
    const ValueList out = applyRollup(rows, GetParam().type, GetParam().timeframe);
    ASSERT_EQ(out.size(), GetParam().expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i]["date"].toDateTime(), GetParam().expected[i].first) << i;
        EXPECT_EQ(out[i]["v"], GetParam().expected[i].second) << i;
        EXPECT_EQ(out[i]["label"], Value("x"));
    }
}

// Weeks start on Monday: 1 September 2024 is a Sunday and belongs to the week of 26 August.
// Five-minute buckets include their start and exclude their end, so 10:04:59 joins 10:00 (1 + 3 =
// 4) while 10:05 opens a new one. In "a_bucket_seen_again_after_others" the 10th, 4th and 9th give
// 1 + 4 + 8 = 13, and the two rows of the 3rd give 2 + 16 = 18; the later week stays first because
// its row came first.
INSTANTIATE_TEST_SUITE_P(
    Buckets, Rollup,
    ::testing::Values(
        RollupCase{"day_average", {{localTime(4, 8), 1}, {localTime(4, 20), 2}}, RollupType::Avg, RollupTimeframe::Day,
                   {{localTime(4, 0), 1.5}}},
        RollupCase{"count_skips_texts", {{localTime(4, 8), 1}, {localTime(4, 9), "a"}, {localTime(4, 10), 3}},
                   RollupType::Count, RollupTimeframe::Day, {{localTime(4, 0), 2}}},
        RollupCase{"sunday_to_monday_across_month", {{QDateTime(QDate(2024, 9, 1), QTime(12, 0)), 1}, {localTime(3, 12), 2}},
                   RollupType::Max, RollupTimeframe::Week,
                   {{QDateTime(QDate(2024, 8, 26), QTime(0, 0)), 1}, {QDateTime(QDate(2024, 2, 26), QTime(0, 0)), 2}}},
        RollupCase{"five_minutes", {{QDateTime(QDate(2024, 3, 4), QTime(10, 4, 59)), 1}, {localTime(4, 10), 3}, {localTime(4, 10, 5), 5}},
                   RollupType::Sum, RollupTimeframe::FiveMin, {{localTime(4, 10), 4}, {localTime(4, 10, 5), 5}}},
        RollupCase{"a_bucket_seen_again_after_others",
                   {{localTime(10, 9), 1}, {localTime(3, 9), 2}, {localTime(4, 9), 4}, {localTime(9, 9), 8}, {localTime(3, 20), 16}},
                   RollupType::Sum, RollupTimeframe::Week,
                   {{localTime(4, 0), 13}, {QDateTime(QDate(2024, 2, 26), QTime(0, 0)), 18}}},
        RollupCase{"years", {{QDateTime(QDate(2024, 12, 31), QTime(23, 0)), 1}, {QDateTime(QDate(2025, 1, 1), QTime(1, 0)), 2}, {QDateTime(QDate(2024, 2, 29), QTime(12, 0)), 4}},
                   RollupType::Sum, RollupTimeframe::Year,
                   {{QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 5}, {QDateTime(QDate(2025, 1, 1), QTime(0, 0)), 2}}},
        RollupCase{"months", {{QDateTime(QDate(2024, 3, 31), QTime(23, 0)), 1}, {QDateTime(QDate(2024, 4, 1), QTime(0, 0)), 2}, {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 4}},
                   RollupType::Sum, RollupTimeframe::Month,
                   {{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 5}, {QDateTime(QDate(2024, 4, 1), QTime(0, 0)), 2}}},
        RollupCase{"berlin_spring_forward_day", {{QDateTime(QDate(2024, 3, 31), QTime(1, 30)), 1}, {QDateTime(QDate(2024, 3, 31), QTime(23, 30)), 3}},
                   RollupType::Min, RollupTimeframe::Day, {{QDateTime(QDate(2024, 3, 31), QTime(0, 0)), 1}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The row has no time at all, and it must come back without a "date" being added: a lone row is
// returned as it is and is not put into a bucket. Empty input gives empty output.
TEST(RollupRows, SingleRowComesBackUnchanged)
{
    const ValueList one{Value::map({{"v", 1}})};
    EXPECT_EQ(applyRollup(one, RollupType::Avg, RollupTimeframe::Day), one);
    EXPECT_TRUE(applyRollup({}, RollupType::Avg, RollupTimeframe::Day).empty());
}

TEST(RollupRows, TheCallersRowsStayAsTheyWere)
{
    const ValueList rows{Value::map({{"time", localTime(4, 1)}, {"v", 1}}),
                         Value::map({{"time", localTime(4, 2)}, {"v", 2}}),
                         Value::map({{"time", localTime(5, 2)}, {"v", 4}})};
    const ValueList before = rows;
    ValueList kept = rows;
    // Passed as an lvalue, so the rollup works on a copy of the vector. The first two rows share a
    // day and give 1 + 2 = 3; the third makes a day of its own.
    const ValueList out = applyRollup(kept, RollupType::Sum, RollupTimeframe::Day);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["v"], Value(3));
    EXPECT_EQ(out[1]["v"], Value(4));
    EXPECT_EQ(kept, before);   // the maps are shared with the copy given, and detach on change
    // Moved in, the rows' own maps are used.
    const ValueList moved = applyRollup(std::move(kept), RollupType::Sum, RollupTimeframe::Day);
    EXPECT_EQ(moved, out);
    // The original rows still refer to the same maps, so even the call that takes its argument by
    // move must leave them unchanged. `kept` is not read again after the move.
    EXPECT_EQ(rows, before);
}

// A week of three sessions from two devices: the distances add up, the ids and codes keep the
// first session's (a sum of device ids names no device).
TEST(RollupRows, IdentifiersAndCodesAreNeverCombined)
{
    // Builds a row with several spellings of an identifier: endings in "_id", "Id" and "Code", and
    // the bare key "code". The distance is the one figure that may be combined.
    const auto session = [](int day, double metres, qint64 device, qint64 tagType) {
        return Value::map({{"time", localTime(day, 9)},
                           {"garmin.training.device_id", device},
                           {"garmin.training.distance", metres},
                           {"tag.abstractTagId", tagType},
                           {"tag.tagTypeCode", tagType + 100},
                           {"polar.training.sport_id", device * 10},
                           {"code", device}});
    };
    const ValueList rows{session(4, 5000.0, 7, 1), session(5, 8000.0, 12, 2), session(6, 2000.0, 7, 3)};
    // Runs through every kind of rollup, because each would spoil an identifier in its own way:
    // for the devices 7, 12 and 7, a sum would give 26 and a count 3, while the first row's 7 is
    // expected each time.
    for (RollupType type :
         {RollupType::Sum, RollupType::Avg, RollupType::Max, RollupType::Min, RollupType::Count}) {
        const ValueList out = applyRollup(rows, type, RollupTimeframe::Week);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]["garmin.training.device_id"], Value(7));
        EXPECT_EQ(out[0]["tag.abstractTagId"], Value(1));
        EXPECT_EQ(out[0]["tag.tagTypeCode"], Value(101));
        EXPECT_EQ(out[0]["polar.training.sport_id"], Value(70));
        EXPECT_EQ(out[0]["code"], Value(7));
    }
    EXPECT_EQ(applyRollup(rows, RollupType::Sum, RollupTimeframe::Week)[0]["garmin.training.distance"],
              Value(15000.0));
}

// A row leaves out what its session does not hold, so a number only later rows of a bucket carry
// is combined over the rows that carry it; a text or an id only they carry stays out.
TEST(RollupRows, NumbersOnlyLaterRowsCarryAreCombinedOverThoseRows)
{
    const ValueList rows{
        Value::map({{"time", localTime(4, 1)}, {"v", 1}}),
        Value::map({{"time", localTime(4, 2)}, {"v", 2}, {"w", 5}, {"note", "easy"}, {"device_id", 3}}),
        Value::map({{"time", localTime(4, 3)}, {"w", 8}})};
    // "w" is held by two of the three rows, with 5 and 8. The average is therefore 13 / 2 = 6.5
    // and the count 2; dividing by all the rows of the bucket would give about 4.33.
    const struct {
        RollupType type;
        Value w;
    } cases[] = {{RollupType::Avg, Value(6.5)},
                 {RollupType::Sum, Value(13)},
                 {RollupType::Max, Value(8)},
                 {RollupType::Min, Value(5)},
                 {RollupType::Count, Value(2)}};
    for (const auto &c : cases) {
        const ValueList out = applyRollup(rows, c.type, RollupTimeframe::Day);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]["w"], c.w) << int(c.type);
        EXPECT_FALSE(out[0].contains("note"));
        EXPECT_FALSE(out[0].contains("device_id"));
    }
}

// A week whose latest session has no power meter and no heart rate still sums the others'.
TEST(RollupRows, AWeeksTotalCountsEverySessionThatHoldsTheFigure)
{
    // The row without a power value comes first, so the bucket starts from a row that lacks the
    // key, and the figure has to be picked up from the later ones: 210 + 190 = 400. The distance
    // is summed over all three, 1500 + 40000 + 10000 = 51500.
    const ValueList rows{Value::map({{"time", localTime(6, 9)}, {"garmin.training.distance", 1500.0}}),
                         Value::map({{"time", localTime(5, 9)},
                                     {"garmin.training.distance", 40000.0},
                                     {"garmin.training.power_average", 210.0}}),
                         Value::map({{"time", localTime(4, 9)},
                                     {"garmin.training.distance", 10000.0},
                                     {"garmin.training.power_average", 190.0}})};
    const ValueList out = applyRollup(rows, RollupType::Sum, RollupTimeframe::Week);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["garmin.training.distance"], Value(51500.0));
    EXPECT_EQ(out[0]["garmin.training.power_average"], Value(400.0));
}

// Day combining on the days a zone changes its offset. Instants are given in UTC, so the hour a
// change repeats has two distinct rows; each case runs where the process's zone is its zone
// (the test binary runs once per zone).
struct DayBoundaryCase {
    // Used as the first part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    const char *zone;
    std::vector<const char *> rows;   // UTC instants, in the order the rows come
    struct Day {
        const char *day;
        const char *midnightUtc;   // the instant of the day's local midnight
        int lastRow;               // index of the day's last row, whose "v" it keeps
    };
    // Expected days in the order in which their first rows appear, which need not be the order of
    // the calendar.
    std::vector<Day> days;
};
void PrintTo(const DayBoundaryCase &c, std::ostream *os)
{
    *os << c.name;
}
// The forms in which a row can carry its start time. Each case runs with all of them, since the
// same instant must land on the same day whichever form is used.
enum class DateForm { EpochMilliseconds, LocalDateTime, LocalInstant };
class DayBoundaries : public ::testing::TestWithParam<std::tuple<DayBoundaryCase, DateForm>> {};

// Reads an ISO text; its trailing "Z" makes the result UTC, so the instant does not depend on the
// process's zone.
QDateTime utcInstant(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODate);
}

TEST_P(DayBoundaries, CombinesRowsByTheLocalCalendarDay)
{
    const auto &[c, form] = GetParam();
    // The comparison is by zone id, so a system set to another name for the same zone skips the
    // case as well.
    if (QTimeZone::systemTimeZoneId() != QByteArray(c.zone))
        GTEST_SKIP() << "runs in " << c.zone;
    ValueList rows;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const qint64 ms = utcInstant(c.rows[i]).toMSecsSinceEpoch();
        const Value at = form == DateForm::EpochMilliseconds ? Value(ms)
                         : form == DateForm::LocalInstant    ? Value::localDateTime(ms)
                                                             : Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
        // Each row's "v" is its own index, so the "v" left in a day row tells which input row was
        // the last to write to it.
        rows.push_back(Value::map({{"garmin.training.start_time", at}, {"v", qint64(i)}}));
    }
    const ValueList out = combineRowsPerDay(rows);
    ASSERT_EQ(out.size(), c.days.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const QDateTime date = out[i]["date"].toDateTime();
        EXPECT_EQ(date.timeSpec(), Qt::LocalTime) << i;
        EXPECT_EQ(date, QDateTime(QDate::fromString(QLatin1String(c.days[i].day), Qt::ISODate), QTime(0, 0), Qt::LocalTime)) << i;
        // Checks the absolute instant in addition to the calendar date above, which pins down the
        // offset in force at that midnight: on 31 March in Berlin it is 23:00 UTC of the day
        // before, on 1 April 22:00 UTC.
        EXPECT_EQ(date.toMSecsSinceEpoch(), utcInstant(c.days[i].midnightUtc).toMSecsSinceEpoch()) << i;
        EXPECT_EQ(out[i]["v"], Value(qint64(c.days[i].lastRow))) << i;
    }
}

// Rows sit one second either side of a midnight to catch a day computed with the wrong offset. In
// "berlin_23_hour_day" 22:59:59 UTC is still 30 March, and 21:59:59 UTC a day later is 23:59:59 on
// 31 March, as summer time has begun. In "new_york_range_out_of_order" the last row is 23:59:59 on
// 4 November, so it joins the day row opened by the first one, which keeps its place at the front.
INSTANTIATE_TEST_SUITE_P(
    ChangeDays, DayBoundaries,
    ::testing::Combine(
        ::testing::Values(
            // 31 March 2024 has 23 hours: 02:00 CET becomes 03:00 CEST.
            DayBoundaryCase{"berlin_23_hour_day", "Europe/Berlin",
                            {"2024-03-30T22:59:59Z", "2024-03-30T23:00:00Z", "2024-03-31T00:59:59Z",
                             "2024-03-31T01:00:00Z", "2024-03-31T21:59:59Z", "2024-03-31T22:00:00Z"},
                            {{"2024-03-30", "2024-03-29T23:00:00Z", 0},
                             {"2024-03-31", "2024-03-30T23:00:00Z", 4},
                             {"2024-04-01", "2024-03-31T22:00:00Z", 5}}},
            // 27 October 2024 has 25 hours; 02:30 comes twice (the rows at 00:30 and 01:30 UTC).
            DayBoundaryCase{"berlin_25_hour_day", "Europe/Berlin",
                            {"2024-10-26T21:59:59Z", "2024-10-26T22:00:00Z", "2024-10-27T00:30:00Z",
                             "2024-10-27T01:30:00Z", "2024-10-27T22:59:59Z", "2024-10-27T23:00:00Z"},
                            {{"2024-10-26", "2024-10-25T22:00:00Z", 0},
                             {"2024-10-27", "2024-10-26T22:00:00Z", 4},
                             {"2024-10-28", "2024-10-27T23:00:00Z", 5}}},
            // Newest first, as the training read gives them, across the spring change.
            DayBoundaryCase{"berlin_range_newest_first", "Europe/Berlin",
                            {"2024-04-02T10:00:00Z", "2024-04-01T21:59:59Z", "2024-03-31T22:00:00Z",
                             "2024-03-31T12:00:00Z", "2024-03-30T23:00:00Z", "2024-03-30T22:59:59Z",
                             "2024-03-29T23:00:00Z"},
                            {{"2024-04-02", "2024-04-01T22:00:00Z", 0},
                             {"2024-04-01", "2024-03-31T22:00:00Z", 2},
                             {"2024-03-31", "2024-03-30T23:00:00Z", 4},
                             {"2024-03-30", "2024-03-29T23:00:00Z", 6}}},
            // 10 March 2024 has 23 hours: 02:00 EST becomes 03:00 EDT.
            DayBoundaryCase{"new_york_23_hour_day", "America/New_York",
                            {"2024-03-10T04:59:59Z", "2024-03-10T05:00:00Z", "2024-03-10T06:59:59Z",
                             "2024-03-10T07:00:00Z", "2024-03-11T03:59:59Z", "2024-03-11T04:00:00Z"},
                            {{"2024-03-09", "2024-03-09T05:00:00Z", 0},
                             {"2024-03-10", "2024-03-10T05:00:00Z", 4},
                             {"2024-03-11", "2024-03-11T04:00:00Z", 5}}},
            // 3 November 2024 has 25 hours; 01:30 comes twice (05:30 and 06:30 UTC).
            DayBoundaryCase{"new_york_25_hour_day", "America/New_York",
                            {"2024-11-03T03:59:59Z", "2024-11-03T04:00:00Z", "2024-11-03T05:30:00Z",
                             "2024-11-03T06:30:00Z", "2024-11-04T04:59:59Z", "2024-11-04T05:00:00Z"},
                            {{"2024-11-02", "2024-11-02T04:00:00Z", 0},
                             {"2024-11-03", "2024-11-03T04:00:00Z", 4},
                             {"2024-11-04", "2024-11-04T05:00:00Z", 5}}},
            // Rows out of order across the autumn change: a day seen again later joins its row.
            DayBoundaryCase{"new_york_range_out_of_order", "America/New_York",
                            {"2024-11-04T05:00:00Z", "2024-11-02T12:00:00Z", "2024-11-03T04:00:00Z",
                             "2024-11-04T04:59:59Z", "2024-11-05T04:59:59Z"},
                            {{"2024-11-04", "2024-11-04T05:00:00Z", 4},
                             {"2024-11-02", "2024-11-02T04:00:00Z", 1},
                             {"2024-11-03", "2024-11-03T04:00:00Z", 3}}}),
        ::testing::Values(DateForm::EpochMilliseconds, DateForm::LocalDateTime, DateForm::LocalInstant)),
    [](const auto &info) {
        // The form is added to the name because GoogleTest needs unique names, and every case
        // occurs once per form.
        const DateForm form = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) +
               (form == DateForm::EpochMilliseconds ? "_ms" : form == DateForm::LocalDateTime ? "_local" : "_instant");
    });

// The training read across a change of offset: sessions at local midnight and late in the day,
// one row per calendar day, each day's "date" its local midnight.
TEST_F(MetricQueryTest, DaysAcrossAnOffsetChangeEachGiveOneRowAtLocalMidnight)
{
    const QDate first(2024, 3, 5), last(2024, 4, 5);   // both zones change in this span
    // Counts the days and numbers the sessions; after the loop it is the number of day rows to
    // expect, 32.
    int n = 0;
    for (QDate d = first; d <= last; d = d.addDays(1), ++n) {
        // Midnight sessions get values from 100 and evening sessions from 1000, so the ranges do
        // not overlap and a day's value shows which session it came from.
        addSession(QStringLiteral("m%1").arg(n), QDateTime(d, QTime(0, 0), Qt::LocalTime), 100 + n);
        addSession(QStringLiteral("e%1").arg(n), QDateTime(d, QTime(23, 0), Qt::LocalTime), 1000 + n);
    }
    // The range ends at 23:59 on the last day so that its 23:00 session is included.
    const ValueList days = query({"garmin.training.calories"}, {},
                                 {QDateTime(first, QTime(0, 0), Qt::LocalTime), QDateTime(last, QTime(23, 59), Qt::LocalTime)});
    ASSERT_EQ(days.size(), size_t(n));
    std::map<QDate, Value> byDay;
    for (const Value &row : days) {
        const QDateTime date = row["date"].toDateTime();
        EXPECT_EQ(date.time(), QTime(0, 0)) << date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
        byDay[date.date()] = row["garmin.training.calories"];
    }
    n = 0;
    for (QDate d = first; d <= last; d = d.addDays(1), ++n) {
        // Newest first: the evening session is read first, the midnight one last.
        EXPECT_EQ(byDay[d], Value(100 + n)) << d.toString(Qt::ISODate).toStdString();
    }
}

// A series of three samples gives four rows: the samples in front, marked with the domain
// "activity", then the row they came from. That row must equal a map holding just the id, so the
// series key is removed and nothing is added to it.
TEST(SampleExpansion, SamplesBeforeTheirRow)
{
    const ValueList rows{Value::map({{"id", "r"}, {"a.hr_samples", Value::list({Value::map({{"t", 1}}), Value::map({{"t", 2}}),
                                                                                  Value::map({{"t", 3}})})}})};
    const ValueList out = expandSampleResponse(rows);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]["domainType"], Value("activity"));
    EXPECT_EQ(out[3], Value::map({{"id", "r"}}));
}

} // namespace
