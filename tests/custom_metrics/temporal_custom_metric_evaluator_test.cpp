// Custom metrics over days: the day rows, formulas per day, the evaluation order, the history
// windows of date scripts, session scripts fed by one batched query, and the per-date and
// test-run operations. Real stores in a temporary directory; history comes from a recording
// query in place of the database.
#include "custom_metrics/temporal_custom_metric_evaluator.h"

#include "core/query_rows.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace zavoriz {
namespace {

// Local time, because the evaluator divides ranges into local days. Tests compare these values
// directly with the dates of returned rows. The year comes last so that most calls can leave it
// out.
QDateTime midnight(int month, int day, int year = 2024)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
}

// A calculation metric with no script attached. The update test also uses it with an empty
// expression to say which stored metric is meant.
CustomMetric formulaMetric(const QString &name, const QString &expression)
{
    CustomMetric m;
    m.name = name;
    m.expression = expression;
    m.type = CustomMetricType::Calculation;
    return m;
}

ZavorizQuerableMetric result(const QString &variable)
{
    return ZavorizQuerableMetric{variable, variable, false, true};
}

// The order of the members matters. The script store is built on the metric store, and the
// evaluator holds pointers to both, so they must be constructed first and destroyed after it. The
// temporary directory comes before them all and is removed last, once nothing uses its files.
class TemporalEvaluator : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FileCustomMetricRepository metrics{dir.path()};
    FileCustomScriptRepository scripts{metrics, dir.path()};
    TemporalCustomMetricEvaluator evaluator{&metrics, &scripts};
    // Evaluations hand back futures, so the history query may be called from another thread than
    // the test's. The lock keeps the recording of calls in order.
    QMutex mutex;
    // The variable names and the range of each history query, in the order they were made. Tests
    // use its size to prove how many queries an operation needed.
    std::vector<std::pair<QStringList, DateTimeRange>> historyCalls;
    // Returned for every query, whatever variables or range it asks for. A test that needs rows
    // for certain days only has to rely on the evaluator matching them by date.
    ValueList historyRows;
    // When set and true for a range, the history query fails with "history store is gone".
    std::function<bool(const DateTimeRange &)> historyFailsFor;

    void SetUp() override
    {
        // Replaces the database as the source of history. It has to be set before the first
        // evaluation, which SetUp guarantees for all tests built on this fixture.
        evaluator.setHistoryQuery([this](const std::vector<ZavorizVariableString> &variables, const DateTimeRange &range) {
            QMutexLocker lock(&mutex);
            QStringList names;
            for (const auto &v : variables)
                names << v.toString();
            // Recorded before the failure check, so a query that throws is counted too.
            historyCalls.emplace_back(names, range);
            if (historyFailsFor && historyFailsFor(range))
                throw std::runtime_error("history store is gone");
            return historyRows;
        });
    }

    // Waits for the store to finish, so the metric is on disk before the next statement of the
    // test.
    void addMetric(const CustomMetric &m) { ASSERT_TRUE(metrics.saveCustomMetric(m).result().ok()); }
    // Saves a script and returns it as stored. saveScript is not given an id, so the stored list
    // is searched by name to obtain the complete script, and names must therefore be unique within
    // a test. Saving also makes the results known as metrics: tests evaluate "custom.fit" or
    // "custom.daily" without adding a metric for them.
    CustomZavorizScript addScript(const QString &name, const QString &source, ScriptType type, const QStringList &used,
                                  const QStringList &results)
    {
        QList<ZavorizQuerableMetric> vars;
        for (const QString &r : results)
            vars.append(result(r));
        EXPECT_TRUE(scripts.saveScript(name, source, type, used, vars).result().ok());
        for (const CustomZavorizScript &s : scripts.getScripts().result())
            if (s.name == name)
                return s;
        // ADD_FAILURE is used because FAIL returns without a value and so cannot be used in a
        // function that returns a script.
        ADD_FAILURE() << "script not stored";
        return {};
    }
    // Waits for the evaluation. An exception thrown inside it comes out of result() here, which is
    // what the tests with a try block depend on.
    ValueList evaluate(const QStringList &names, const DateTimeRange &range, const ValueList &rows = {})
    {
        return evaluator.evaluateTemporalMetricsForDateRange(names, range, rows).result();
    }
};

TEST_F(TemporalEvaluator, FormulaGivesARowPerDayOfTheRangeAndInputDatesComeFirst)
{
    addMetric(formulaMetric("custom.double", "garmin.training.calories * 2"));
    // The end of the range is exclusive: 1 to 4 January means the 1st, 2nd and 3rd. The input has
    // a row for the 2nd and one from the December before, so two days are left to be added.
    const ValueList rows = evaluate({"custom.double"}, {midnight(1, 1), midnight(1, 4)},
                                    {Value::map({{"date", midnight(1, 2)}, {"garmin.training.calories", 100}}),
                                     Value::map({{"date", midnight(12, 30, 2023)}, {"garmin.training.calories", 7}})});
    // Two input rows in the order given, followed by the added days 1 and 3 January. The result is
    // not sorted by date, so callers must not take the first row for the earliest.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["date"].toDateTime(), midnight(1, 2));
    // 100 calories times 2. Formula results are doubles even where all the numbers in them are
    // whole.
    EXPECT_EQ(rows[0]["custom.double"], Value(200.0));
    // Before the range: kept in its place, no value.
    EXPECT_EQ(rows[1]["date"].toDateTime(), midnight(12, 30, 2023));
    EXPECT_FALSE(rows[1].contains("custom.double"));
    // Days without an input row: every variable reads 0.
    EXPECT_EQ(rows[2]["date"].toDateTime(), midnight(1, 1));
    EXPECT_EQ(rows[2]["custom.double"], Value(0.0));
    EXPECT_EQ(rows[3]["date"].toDateTime(), midnight(1, 3));
}

TEST_F(TemporalEvaluator, DivisionByZeroAndTextValuesFollowTheFormulaRules)
{
    addMetric(formulaMetric("custom.ratio", "a / b"));
    const ValueList rows = evaluate({"custom.ratio"}, {midnight(3, 1), midnight(3, 3)},
                                    {Value::map({{"date", midnight(3, 1)}, {"a", 1}, {"b", 0}}),
                                     Value::map({{"date", midnight(3, 2)}, {"a", "x"}, {"b", 2}})});
    ASSERT_EQ(rows.size(), 2u);
    // 1 / 0 gives infinity and no error, so the value is present in the row and has to be tested
    // as a double.
    EXPECT_TRUE(std::isinf(rows[0]["custom.ratio"].toDouble()));
    // The text "x" reads as 0, and 0 / 2 is 0.
    EXPECT_EQ(rows[1]["custom.ratio"], Value(0.0));
}

// Rows of one day are merged into the first (later values win), rows without a date are left
// out, and the days of the range without a row follow the rows given.
TEST_F(TemporalEvaluator, RowsOfOneDayAreMergedAndRowsWithoutADateLeftOut)
{
    addMetric(formulaMetric("custom.sum", "a + b"));
    // Of six entries, two are left out: the map without a date and the bare 5, which is no map.
    // The two rows of 3 June become one, which leaves three rows, and 2 June is added for the
    // range.
    const ValueList rows =
        evaluate({"custom.sum"}, {midnight(6, 1), midnight(6, 4)},
                 {Value::map({{"date", midnight(6, 3)}, {"a", 1}}), Value::map({{"a", 100}}), Value(5),
                  Value::map({{"date", QDateTime(QDate(2024, 6, 3), QTime(18, 0), Qt::LocalTime)}, {"b", 2}, {"a", 4}}),
                  Value::map({{"date", midnight(1, 9)}, {"a", 3}}), Value::map({{"date", midnight(6, 1)}, {"b", 6}})});
    ASSERT_EQ(rows.size(), 4u);
    // The date is merged like any other key, so the later row's 18:00 replaces midnight while the
    // row keeps the first one's place.
    EXPECT_EQ(rows[0]["date"].toDateTime(), QDateTime(QDate(2024, 6, 3), QTime(18, 0), Qt::LocalTime));
    // The later a = 4 replaces a = 1, and b = 2 joins it: 4 + 2 = 6. The undated a = 100 has no
    // influence.
    EXPECT_EQ(rows[0]["custom.sum"], Value(6.0));
    EXPECT_EQ(rows[1]["date"].toDateTime(), midnight(1, 9));
    EXPECT_FALSE(rows[1].contains("custom.sum"));
    // Only b = 6 is given for 1 June. The missing a reads 0, so the sum is 6 as well.
    EXPECT_EQ(rows[2]["custom.sum"], Value(6.0));
    EXPECT_EQ(rows[3]["date"].toDateTime(), midnight(6, 2));
    EXPECT_EQ(rows[3]["custom.sum"], Value(0.0));
}

// The stored list is read for every evaluation: a change through the repository, also one still
// queued, and a change of the file by someone else (a synced copy written in place or replacing
// it, a removal, a broken text) are all seen by the next evaluation.
TEST_F(TemporalEvaluator, EveryEvaluationSeesTheStoredListAsItIsNow)
{
    // The file that the metric store keeps in its directory. The test changes it directly to act
    // as another program would.
    const QString path = QDir(dir.path()).filePath("custom_metrics.json");
    // Changes the file without the repository knowing, using the repository's own encoding so that
    // the text is valid. A failed ASSERT in here leaves only the lambda, and the value checked
    // after the call then shows the problem.
    const auto writeOutside = [&](const QList<CustomMetric> &list, bool replace) {
        const QByteArray text = FileCustomMetricRepository::encode(list);
        const QString target = replace ? path + ".synced" : path;
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        if (replace) {
            // QFile::rename does not overwrite an existing file, so the old one must be removed
            // first.
            QFile::remove(path);
            ASSERT_TRUE(QFile::rename(target, path));
        }
    };
    // Evaluates custom.x for one day with a = 10, so each formula gives a value of its own. A
    // wrong number of rows returns a text instead of null, since the checks for null further down
    // would otherwise pass without a row.
    const auto valueOnTheDay = [&]() -> Value {
        const ValueList rows = evaluate({"custom.x"}, {midnight(5, 1), midnight(5, 2)},
                                        {Value::map({{"date", midnight(5, 1)}, {"a", 10}})});
        return rows.size() == 1 ? rows[0]["custom.x"] : Value("no single row");
    };

    addMetric(formulaMetric("custom.x", "a * 2"));
    EXPECT_EQ(valueOnTheDay(), Value(20.0));
    // The stored expression is "a * 2" while the first argument has an empty one, so the update
    // finds the metric by its name.
    ASSERT_TRUE(metrics.updateCustomMetric(formulaMetric("custom.x", ""), formulaMetric("custom.x", "a * 3"))
                    .result()
                    .ok());
    EXPECT_EQ(valueOnTheDay(), Value(30.0));
    // Asked for and not waited for: the evaluation reads the list after it.
    const QFuture<CustomMetricStoreResult> queued =
        metrics.updateCustomMetric(formulaMetric("custom.x", ""), formulaMetric("custom.x", "a * 5"));
    // 10 * 5 = 50 shows that the queued update was applied first. Had the evaluation read the list
    // before it, the value would be 30.
    EXPECT_EQ(valueOnTheDay(), Value(50.0));
    EXPECT_TRUE(queued.result().ok());

    // Written in place with text of the same length, then replaced by another file.
    writeOutside({formulaMetric("custom.x", "a * 7")}, false);
    // "a * 7" is as long as the "a * 5" it replaces, so the size of the file cannot reveal the
    // change. Only reading the text again gives 70.
    EXPECT_EQ(valueOnTheDay(), Value(70.0));
    writeOutside({formulaMetric("custom.other", "1"), formulaMetric("custom.x", "a + 1")}, true);
    // 10 + 1 = 11. Another metric now stands first in the list, so custom.x has to be found by
    // name and not by position.
    EXPECT_EQ(valueOnTheDay(), Value(11.0));

    // Gone, then unreadable: no such metric; the broken file is left as it is.
    ASSERT_TRUE(QFile::remove(path));
    // A requested metric that is not in the store raises no error here. The day's row is still
    // returned, without a value for it.
    EXPECT_TRUE(valueOnTheDay().isNull());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[{\"name\":");
    }
    EXPECT_TRUE(valueOnTheDay().isNull());
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    // The bytes are the same after an evaluation, so a file that cannot be read is not replaced by
    // an empty list, and its contents can still be recovered.
    EXPECT_EQ(broken.readAll(), QByteArray("[{\"name\":"));
}

TEST_F(TemporalEvaluator, ScriptsUsingEachOtherFailWithTheCircle)
{
    // Each script uses what the other one produces. Starting from custom.a, the way leads to
    // custom.b and back to custom.a, and the message names the metric that was reached again.
    addScript("first", "dynamic first(Map m) => {'custom.a': 1};", ScriptType::Session, {"custom.b"}, {"custom.a"});
    addScript("second", "dynamic second(Map m) => {'custom.b': 1};", ScriptType::Session, {"custom.a"}, {"custom.b"});
    try {
        evaluate({"custom.a"}, {midnight(1, 1), midnight(1, 2)});
        // Reached only when no exception came. Without it the test would pass if the circle went
        // unnoticed.
        FAIL() << "no error";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Circular dependency detected involving metric: custom.a");
    }
}

// A date script without its history would compute from nothing: the whole evaluation fails,
// so the graph or widget that asked shows its error instead of empty days.
TEST_F(TemporalEvaluator, HistoryThatCannotBeReadFailsTheEvaluation)
{
    historyFailsFor = [](const DateTimeRange &) { return true; };
    // This metric needs no history and could be computed by itself. It is requested as well to
    // show that the exception ends the whole evaluation and not just the part of the date script.
    addMetric(formulaMetric("custom.ok", "1"));
    addScript("daily", "dynamic daily(List rows) => [];", ScriptType::Date, {"garmin.sleep.duration"},
              {"custom.daily"});
    try {
        evaluate({"custom.ok", "custom.daily"}, {midnight(6, 1), midnight(6, 3)});
        FAIL() << "no error";
    } catch (const MetricQueryError &e) {
        // The message gives the script's name first and then the text of the exception that the
        // query threw.
        EXPECT_EQ(e.message(), "Failed to fetch history for script daily: history store is gone");
    }
}

TEST_F(TemporalEvaluator, OrderPutsWhatAMetricReadsFirstWhateverTheFileOrder)
{
    // A script metric finds its script through scriptId, and its dependencies are that script's
    // used metrics. Its expression names the metric itself, which must not be taken for a
    // dependency, or it would count as a circle.
    CustomMetric reader;
    reader.name = "custom.reader";
    reader.expression = "custom.reader";
    reader.type = CustomMetricType::Script;
    reader.scriptId = "s1";
    CustomZavorizScript script;
    script.id = "s1";
    // custom.base is listed twice and garmin.sleep.duration is no custom metric. In the resulting
    // order, custom.base appears once and the data field not at all.
    script.usedMetrics = {"custom.base", "garmin.sleep.duration", "custom.base"};
    const CustomMetric base = formulaMetric("custom.base", "custom.inner + 1");
    const CustomMetric inner = formulaMetric("custom.inner", "2");
    // The list has each metric ahead of the one it reads, so keeping the list's order would give
    // the wrong result.
    const QList<CustomMetric> all{reader, base, inner};
    EXPECT_EQ(TemporalCustomMetricEvaluator::resolveDependencyOrder({reader}, all, {script}),
              (QStringList{"custom.inner", "custom.base", "custom.reader"}));
    // A formula over another custom metric reads it after its computation.
    addMetric(base);
    addMetric(inner);
    const ValueList rows = evaluate({"custom.base"}, {midnight(1, 1), midnight(1, 2)});
    ASSERT_EQ(rows.size(), 1u);
    // Only custom.base was requested, but the row also contains custom.inner, because it had to be
    // computed on the way: 2, then 2 + 1 = 3.
    EXPECT_EQ(rows[0]["custom.inner"], Value(2.0));
    EXPECT_EQ(rows[0]["custom.base"], Value(3.0));
}

struct HistoryCase {
    const char *name;
    QStringList used;
    // How many days before the start of the range the history must begin.
    int days;
};

class DateScriptHistory : public TemporalEvaluator, public ::testing::WithParamInterface<HistoryCase> {};

// A script that uses only data fields gets 90 days of history, and one that also uses a custom
// metric gets 180. The range from 1 to 8 June is queried once in both cases.
TEST_P(DateScriptHistory, WindowReachesBackNinetyOrOneHundredEightyDays)
{
    const HistoryCase &c = GetParam();
    addMetric(formulaMetric("custom.other", "1"));
    addScript("daily", "dynamic daily(List rows) => [];", ScriptType::Date, c.used, {"custom.daily"});
    evaluate({"custom.daily"}, {midnight(6, 1), midnight(6, 8)});
    ASSERT_EQ(historyCalls.size(), 1u);
    // Counted in seconds of 86400 per day and not in calendar days. Where the local clock changes
    // within the window, the start is an hour away from midnight, so addDays would not give the
    // same value.
    EXPECT_EQ(historyCalls[0].second.start, midnight(6, 1).addSecs(-qint64(c.days) * 86400));
    // The query ends a day after the end of the range, on 9 June for a range that ends on the 8th.
    EXPECT_EQ(historyCalls[0].second.end, midnight(6, 9));
    // Index 0 is enough because this test stores a single script.
    EXPECT_EQ(TemporalCustomMetricEvaluator::calculateRequiredHistoryDays(scripts.getScripts().result()[0]), c.days);
}

INSTANTIATE_TEST_SUITE_P(Used, DateScriptHistory,
                         ::testing::Values(HistoryCase{"data_only", {"garmin.sleep.duration"}, 90},
                                         HistoryCase{"with_custom", {"garmin.sleep.duration", "custom.other"}, 180}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TemporalEvaluator, DateScriptListFillsItsDaysAndASingleMapFillsNothing)
{
    // The script copies the date of its first row into its result, so it needs at least this one
    // history row to run without an error.
    historyRows = {Value::map({{"date", midnight(2, 1)}, {"garmin.sleep.duration", 400}})};
    addScript("fit",
              "dynamic fit(List rows) => [{'date': rows[0]['date'], 'custom.fit': 5, 'other': 1}];",
              ScriptType::Date, {"garmin.sleep.duration"}, {"custom.fit"});
    addScript("flat", "dynamic flat(List rows) => {'custom.flat': 9};", ScriptType::Date, {}, {"custom.flat"});
    const ValueList rows = evaluate({"custom.fit", "custom.flat"}, {midnight(2, 1), midnight(2, 3)});
    ASSERT_EQ(rows.size(), 2u);
    // The value lands on 1 February because the returned map carries that date. Of its keys, only
    // the script's declared result is taken over, so "other" is dropped.
    EXPECT_EQ(rows[0]["custom.fit"], Value(5));
    EXPECT_FALSE(rows[0].contains("other"));
    EXPECT_FALSE(rows[1].contains("custom.fit"));
    // A single map has no date that would assign it to a day, so its value appears in no row.
    EXPECT_FALSE(rows[0].contains("custom.flat"));
    // One history query for the script with used metrics; none for the other.
    EXPECT_EQ(historyCalls.size(), 1u);
}

TEST_F(TemporalEvaluator, ThousandSessionMapsAreFedByOneBatchedQuery)
{
    // The duration equals the day of the month, so a value in a result tells which day it was
    // taken from.
    for (int d = 1; d <= 20; ++d)
        historyRows.push_back(Value::map({{"date", midnight(4, d)}, {"garmin.sleep.duration", d}}));
    const CustomZavorizScript script = addScript(
        "calc", "dynamic calc(Map<String, dynamic> s) => {'out': s['garmin.sleep.duration']};", ScriptType::Session,
        {"garmin.sleep.duration", "distance"}, {"out"});
    QList<ValueMap> inputs;
    // The maps run through 1 to 20 April again and again. Their start_time lies after seven in the
    // morning while the history rows are at midnight, so the two must be matched by day and not by
    // exact time.
    for (int i = 0; i < 1000; ++i)
        inputs.append(ValueMap{{"start_time", QDateTime(QDate(2024, 4, 1 + i % 20), QTime(7, i % 60), Qt::LocalTime)}});
    const CustomScriptEvaluateResult r = evaluator.evaluateScriptReturningMapOnParameters(script, inputs);
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // A single query for 1000 maps. One query per map, or one per day, would fail here.
    ASSERT_EQ(historyCalls.size(), 1u);
    EXPECT_EQ(historyCalls[0].first, QStringList{"garmin.sleep.duration"});   // "distance" is no variable string
    EXPECT_EQ(historyCalls[0].second.start, midnight(4, 1));
    // The last map is from 20 April, and the range ends at the next midnight so that this day is
    // included.
    EXPECT_EQ(historyCalls[0].second.end, midnight(4, 21));
    ASSERT_EQ(r.originalResult.size(), 1000u);
    // Map 21 belongs to day 1 + 21 % 20 = 2, and its duration is therefore 2.
    EXPECT_EQ(r.originalResult.at(21)["out"], Value(2));
    // The fetched values are also written into the caller's own list, so inputs is changed by the
    // call.
    EXPECT_EQ(inputs[21].value("garmin.sleep.duration"), Value(2));
}

TEST_F(TemporalEvaluator, UsedCustomMetricReachesTheMapUnderBothNamesAndOncePreCalculated)
{
    addMetric(formulaMetric("custom.n", "5"));
    // The script reads the metric both as 'custom.n' and as 'n' without the prefix, and it counts
    // the list given to its second parameter.
    const CustomZavorizScript script = addScript(
        "s", "dynamic s(Map<String, dynamic> m, List pre) => {'a': m['custom.n'], 'b': m['n'], 'count': pre.length};",
        ScriptType::Session, {"custom.n"}, {"a"});
    QList<ValueMap> inputs{ValueMap{{"date", midnight(5, 3)}}};
    const CustomScriptEvaluateResult r = evaluator.evaluateScriptReturningMapOnParameters(script, inputs);
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    EXPECT_EQ(r.originalResult.at(0)["a"], Value(5.0));
    EXPECT_EQ(r.originalResult.at(0)["b"], Value(5.0));
    // One date and one metric make one pre-calculated entry, even though the map has the value
    // under two names.
    EXPECT_EQ(r.originalResult.at(0)["count"], Value(1));
}

// A metric that cannot be evaluated gets no value and a log line; the metric beside it is
// evaluated all the same.
struct FailingMetricCase {
    const char *name;
    // The start of a line the log must contain. What follows it, such as the parser's own text, is
    // left open.
    const char *logged;
};

class TemporalEvaluatorFailure : public TemporalEvaluator,
                                 public ::testing::WithParamInterface<FailingMetricCase> {};

TEST_P(TemporalEvaluatorFailure, LogsAndLeavesTheOtherMetricsAlone)
{
    // The case's name decides how custom.failing is set up, so a new case needs a branch here as
    // well. A name that matches none of them gets the failing date script.
    const std::string kind = GetParam().name;
    addMetric(formulaMetric("custom.ok", "a + 1"));
    if (kind == "formula_that_does_not_parse") {
        addMetric(formulaMetric("custom.failing", "a +"));
    } else if (kind == "script_that_is_gone") {
        // No script with the id "gone" is ever stored. The metric itself is valid, and the gap
        // shows up only when it is evaluated.
        CustomMetric orphan;
        orphan.name = QStringLiteral("custom.failing");
        orphan.expression = QStringLiteral("custom.failing");
        orphan.type = CustomMetricType::Script;
        orphan.scriptId = QStringLiteral("gone");
        addMetric(orphan);
    } else {
        // Reads a fourth day of an empty history: the script fails when it runs.
        addScript("broken", "dynamic broken(List rows) => [{'date': rows[3]['date'], 'custom.failing': 1}];",
                  ScriptType::Date, {}, {"custom.failing"});
    }
    // Created after the stores have been filled, so that lines written while saving are not part
    // of what is checked.
    const testing::LogCapture log;
    // The failing metric is named first, so a failure that ended the loop would also cost
    // custom.ok its value of 1 + 1 = 2.
    const ValueList rows = evaluate({"custom.failing", "custom.ok"}, {midnight(3, 1), midnight(3, 2)},
                                    {Value::map({{"date", midnight(3, 1)}, {"a", 1}})});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["custom.ok"], Value(2.0));
    EXPECT_TRUE(rows[0]["custom.failing"].isNull()) << rows[0]["custom.failing"].toString().toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logged))) << qPrintable(log.messages().join('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, TemporalEvaluatorFailure,
    ::testing::Values(FailingMetricCase{"formula_that_does_not_parse",
                                        "Failed to evaluate calculation metric custom.failing: "},
                      FailingMetricCase{"script_that_is_gone",
                                        "Failed to evaluate metric custom.failing: Script not found for metric "
                                        "custom.failing with script ID gone, "},
                      FailingMetricCase{"date_script_with_errors", "Date script evaluation errors: "}),
    [](const auto &info) { return std::string(info.param.name); });

// The failures of the session-script batch, the per-date evaluation and the date-range test run:
// each case sets the stores up, runs one operation, checks what it returned, and names the lines
// the log must have.
class TemporalEvaluationFailure;

struct EvaluationFailureCase {
    const char *name;
    // Receives the running fixture, because each case needs stores and an evaluator of its own.
    // The class is only declared at this point, which is enough for a reference.
    std::function<void(TemporalEvaluationFailure &)> run;
    QStringList logged;
};

// The cases are lambdas outside the class and cannot reach the protected members of the base
// fixture. The public methods here open up just what they need.
class TemporalEvaluationFailure : public TemporalEvaluator,
                                  public ::testing::WithParamInterface<EvaluationFailureCase> {
public:
    CustomZavorizScript script(const QString &name, const QString &source, ScriptType type, const QStringList &used,
                               const QStringList &results)
    {
        return addScript(name, source, type, used, results);
    }
    void metric(const CustomMetric &m) { addMetric(m); }
    // Adds a metric that points to a stored script by its id and has the given variable as its
    // expression. The script has to be saved first, since its id is only known after that.
    CustomMetric scriptMetric(const QString &name, const CustomZavorizScript &s, const QString &variable)
    {
        CustomMetric m;
        m.name = name;
        m.expression = variable;
        m.type = CustomMetricType::Script;
        m.scriptId = s.id;
        addMetric(m);
        return m;
    }
    void failHistory(std::function<bool(const DateTimeRange &)> when) { historyFailsFor = std::move(when); }
    void history(ValueList rows) { historyRows = std::move(rows); }
    TemporalCustomMetricEvaluator &evaluatorUnderTest() { return evaluator; }
};

TEST_P(TemporalEvaluationFailure, LogsTheFailureAndReturnsWhatItCould)
{
    const testing::LogCapture log;
    // An ASSERT that fails within a case leaves only its lambda, so the log lines below are still
    // checked afterwards.
    GetParam().run(*this);
    for (const QString &line : GetParam().logged)
        EXPECT_TRUE(log.contains(line)) << qPrintable(line) << "\nin:\n" << qPrintable(log.messages().join('\n'));
}

// Tells a batched query from one for a single day. The comparison is strict, so a day of exactly
// 86400 seconds is let through while a range over several days is not.
bool longerThanADay(const DateTimeRange &range)
{
    return range.start.secsTo(range.end) > 86400;
}

const EvaluationFailureCase evaluationFailureCases[] = {
    {"input_without_a_date",
     [](TemporalEvaluationFailure &t) {
         const CustomZavorizScript s = t.script("s", "dynamic s(Map<String, dynamic> m) => {'x': 1};",
                                                ScriptType::Session, {"garmin.sleep.duration"}, {"x"});
         // The undated map comes first to show that it does not stop the dated one behind it.
         QList<ValueMap> inputs{ValueMap{{"label", "undated"}}, ValueMap{{"date", midnight(5, 3)}}};
         const CustomScriptEvaluateResult r = t.evaluatorUnderTest().evaluateScriptReturningMapOnParameters(s, inputs);
         EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
         // Both maps are run through the script, so the undated one has a result too and positions
         // still match the inputs.
         EXPECT_EQ(r.originalResult.size(), 2u);
     },
     {"Could not extract date from parameter: ", "undated"}},
    {"batched_query_fails_and_each_date_is_asked_alone",
     [](TemporalEvaluationFailure &t) {
         // The batch for 2 to 5 April covers more than a day and fails, while the separate queries
         // for each date succeed.
         t.failHistory(longerThanADay);
         t.history({Value::map({{"date", midnight(4, 2)}, {"garmin.sleep.duration", 7}})});
         const CustomZavorizScript s =
             t.script("s", "dynamic s(Map<String, dynamic> m) => {'out': m['garmin.sleep.duration']};",
                      ScriptType::Session, {"garmin.sleep.duration"}, {"out"});
         QList<ValueMap> inputs{ValueMap{{"date", midnight(4, 2)}}, ValueMap{{"date", midnight(4, 5)}}};
         const CustomScriptEvaluateResult r = t.evaluatorUnderTest().evaluateScriptReturningMapOnParameters(s, inputs);
         ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
         // The second attempt fills the caller's map just as a successful batch would have done.
         EXPECT_EQ(inputs[0].value("garmin.sleep.duration"), Value(7));
         EXPECT_EQ(r.originalResult.at(0)["out"], Value(7));
     },
     {"Batched query failed, falling back to per-date queries: history store is gone"}},
    {"every_query_fails",
     [](TemporalEvaluationFailure &t) {
         // The separate queries fail as well, so nothing is left to fall back on.
         t.failHistory([](const DateTimeRange &) { return true; });
         const CustomZavorizScript s = t.script("s", "dynamic s(Map<String, dynamic> m) => {'x': 1};",
                                                ScriptType::Session, {"garmin.sleep.duration"}, {"x"});
         QList<ValueMap> inputs{ValueMap{{"date", midnight(4, 2)}}};
         const CustomScriptEvaluateResult r = t.evaluatorUnderTest().evaluateScriptReturningMapOnParameters(s, inputs);
         // The result is an empty list and not the unchanged inputs. The script never ran,
         // although it does not read the value that could not be fetched.
         EXPECT_EQ(r.originalResult, Value(ValueList{}));
         EXPECT_EQ(r.errors, QStringList{"Temporal script evaluation error: history store is gone"});
     },
     {"Batched query failed, falling back to per-date queries: history store is gone",
      "Error in temporal script evaluation: history store is gone"}},
    {"batched_custom_metrics_fail_and_each_date_is_evaluated_alone",
     [](TemporalEvaluationFailure &t) {
         // custom.a and custom.b read each other: the batch fails on the circle, and so does
         // each date, which leaves the maps as they were.
         const CustomZavorizScript a = t.script("a", "dynamic a(Map m) => {'custom.a': 1};", ScriptType::Session,
                                                {"custom.b"}, {"custom.a"});
         const CustomZavorizScript b = t.script("b", "dynamic b(Map m) => {'custom.b': 1};", ScriptType::Session,
                                                {"custom.a"}, {"custom.b"});
         t.scriptMetric("custom.a", a, "custom.a");
         t.scriptMetric("custom.b", b, "custom.b");
         // The script that is run stands outside the circle and only reads custom.a, so it can
         // still run when that value is missing.
         const CustomZavorizScript reader = t.script("reader", "dynamic reader(Map m) => {'seen': m['custom.a']};",
                                                     ScriptType::Session, {"custom.a"}, {"seen"});
         QList<ValueMap> inputs{ValueMap{{"date", midnight(4, 2)}}};
         const CustomScriptEvaluateResult r =
             t.evaluatorUnderTest().evaluateScriptReturningMapOnParameters(reader, inputs);
         // Unlike a failed history query, a used custom metric that cannot be computed is no error
         // of the run. It is visible only in the log.
         ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
         EXPECT_FALSE(inputs[0].contains("custom.a"));
         EXPECT_EQ(r.originalResult.at(0)["seen"], Value(0.0));   // a used metric without a value reads 0
     },
     {"Batched custom metric evaluation failed, falling back to per-date evaluation: Circular dependency detected "
      "involving metric: custom.a",
      "Circular dependency detected involving metric: custom.a"}},
    {"per_date_metric_that_does_not_exist",
     [](TemporalEvaluationFailure &t) {
         t.metric(formulaMetric("custom.f", "1"));
         // One unknown name empties the whole answer: custom.f exists and is named first, yet it
         // is missing as well.
         EXPECT_TRUE(t.evaluatorUnderTest()
                         .evaluateCustomMetricsForDate({"custom.f", "custom.none"}, midnight(1, 1))
                         .metricValues.isEmpty());
     },
     {"Metric not found: custom.none"}},
    {"per_date_session_script_that_fails",
     [](TemporalEvaluationFailure &t) {
         // The list has one element, so index 5 fails when the script runs and not when it is
         // compiled.
         const CustomZavorizScript s = t.script("broken", "dynamic broken(Map m) => {'custom.m': [1][5]};",
                                                ScriptType::Session, {}, {"custom.m"});
         t.scriptMetric("custom.m", s, "custom.m");
         t.metric(formulaMetric("custom.f", "1"));
         const ValueMap values =
             t.evaluatorUnderTest().evaluateCustomMetricsForDate({"custom.m", "custom.f"}, midnight(1, 1)).metricValues;
         // In contrast to an unknown name, a script that fails loses only its own value, and its
         // key is absent rather than null.
         EXPECT_FALSE(values.contains("custom.m"));
         EXPECT_TRUE(values.contains("custom.f"));   // the next metric follows
     },
     {"Script evaluation errors: [", "Error evaluating script metric custom.m: Script evaluation failed: ",
      "Failed to evaluate metric custom.m: Script evaluation failed: "}},
    {"per_date_base_data_cannot_be_fetched",
     [](TemporalEvaluationFailure &t) {
         t.failHistory([](const DateTimeRange &) { return true; });
         const CustomZavorizScript s =
             t.script("s", "dynamic s(Map m) => {'custom.m': 3};", ScriptType::Session,
                      {"garmin.sleep.duration"}, {"custom.m"});
         t.scriptMetric("custom.m", s, "custom.m");
         // The fetch fails, but the script returns a constant and does not depend on the data.
         // Here a failed query is logged and passed over, whereas the batch over maps gives up.
         const ValueMap values =
             t.evaluatorUnderTest().evaluateCustomMetricsForDate({"custom.m"}, midnight(1, 1)).metricValues;
         EXPECT_EQ(values.value("custom.m"), Value(3));   // evaluated without the base data
     },
     {"Could not fetch base data for script: history store is gone"}},
    {"per_date_date_script_that_fails",
     [](TemporalEvaluationFailure &t) {
         // The script asks for a fourth row, which a run for one date without any used metrics
         // does not have. The error passes through several levels, and each of them logs it with
         // its own beginning.
         const CustomZavorizScript s =
             t.script("daily", "dynamic daily(List rows) => [{'date': rows[3]['date'], 'custom.d': 1}];",
                      ScriptType::Date, {}, {"custom.d"});
         t.scriptMetric("custom.d", s, "custom.d");
         EXPECT_TRUE(
             t.evaluatorUnderTest().evaluateCustomMetricsForDate({"custom.d"}, midnight(1, 1)).metricValues.isEmpty());
     },
     {"Date script evaluation errors: [", "Error evaluating date script daily: Date script evaluation failed: ",
      "Error evaluating script metric custom.d: Date script evaluation failed: ",
      "Failed to evaluate metric custom.d: Date script evaluation failed: "}},
    {"date_range_run_without_history",
     [](TemporalEvaluationFailure &t) {
         t.failHistory([](const DateTimeRange &) { return true; });
         const CustomZavorizScript s =
             t.script("d", "dynamic d(List rows) => {};", ScriptType::Date, {"garmin.sleep.duration"}, {});
         const CustomScriptEvaluateResult r =
             t.evaluatorUnderTest().evaluateScriptForDateRange(s, {midnight(1, 1), midnight(1, 3)});
         // The same shape as a failed run over maps: an empty list and one error, not an
         // exception. evaluateTemporalMetricsForDateRange lets the exception out instead.
         EXPECT_EQ(r.originalResult, Value(ValueList{}));
         EXPECT_EQ(r.errors, QStringList{"Temporal script evaluation error: history store is gone"});
     },
     {"Error in temporal script evaluation: history store is gone"}},
    {"date_range_run_with_an_entry_that_is_no_variable",
     [](TemporalEvaluationFailure &t) {
         const CustomZavorizScript s = t.script("d", "dynamic d(List rows) => {'n': rows.length};", ScriptType::Date,
                                                {"distance", "garmin.sleep.duration"}, {"n"});
         const CustomScriptEvaluateResult r =
             t.evaluatorUnderTest().evaluateScriptForDateRange(s, {midnight(1, 1), midnight(1, 3)});
         ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
         // "distance" is left out of the query and the run goes on. No history rows were set, so
         // the two rows are the days of the range, 1 and 2 January.
         EXPECT_EQ(r.originalResult["n"], Value(2));
     },
     {"Could not parse variable string: distance"}},
};

INSTANTIATE_TEST_SUITE_P(Operations, TemporalEvaluationFailure, ::testing::ValuesIn(evaluationFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Ordering asked for a metric that is not among all metrics.
TEST_F(TemporalEvaluator, OrderingAMetricThatDoesNotExistFails)
{
    try {
        // Called without any store: the metric to be ordered must itself be in the second
        // argument, even if it depends on nothing.
        TemporalCustomMetricEvaluator::resolveDependencyOrder({formulaMetric("custom.gone", "1")},
                                                              {formulaMetric("custom.other", "1")}, {});
        FAIL() << "no error";
    } catch (const MetricQueryError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Metric not found: custom.gone");
    }
}

TEST_F(TemporalEvaluator, MapsWithoutDatesRunUnchangedWithoutQueries)
{
    const CustomZavorizScript script =
        addScript("s", "dynamic s(Map<String, dynamic> m) => {'x': 1};", ScriptType::Session, {"garmin.sleep.duration"}, {"x"});
    QList<ValueMap> inputs{ValueMap{{"k", 1}}};
    const CustomScriptEvaluateResult r = evaluator.evaluateScriptReturningMapOnParameters(script, inputs);
    EXPECT_TRUE(r.errors.isEmpty());
    // The script does use a data field, but without a date there is no range to ask for, so no
    // query is made.
    EXPECT_TRUE(historyCalls.empty());
}

TEST_F(TemporalEvaluator, PerDateEvaluationOfUnknownAndFormulaMetrics)
{
    addMetric(formulaMetric("custom.f", "1 + 1"));
    // An unknown metric gives an empty map here and no exception, although resolveDependencyOrder
    // throws for one.
    EXPECT_TRUE(evaluator.evaluateCustomMetricsForDate({"custom.none"}, midnight(1, 1)).metricValues.isEmpty());
    const ValueMap values = evaluator.evaluateCustomMetricsForDate({"custom.f"}, midnight(1, 1)).metricValues;
    ASSERT_EQ(values.size(), 1u);
    // The key is present but its value is null: the evaluation for a single date does not compute
    // formulas, not even the constant 1 + 1. Callers must not take the presence of a key for a
    // value.
    EXPECT_TRUE(values.value("custom.f").isNull());
}

TEST_F(TemporalEvaluator, DateRangeTestRunGetsARowPerDayAndRefusesSessionScripts)
{
    // The script reports the number of rows and the number of keys in the first one, which shows
    // what a test run feeds to a script that uses no metrics.
    const CustomZavorizScript date = addScript("d", "dynamic d(List rows) => {'n': rows.length, 'keys': rows[0].keys.length};",
                                               ScriptType::Date, {}, {"n"});
    const CustomScriptEvaluateResult r = evaluator.runScriptForDateRange(date, {midnight(1, 1), midnight(1, 3)}).result();
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    EXPECT_EQ(r.originalResult["n"], Value(2));
    // The only key is the date, since nothing was requested and nothing was added.
    EXPECT_EQ(r.originalResult["keys"], Value(1));
    const CustomZavorizScript session = addScript("s", "dynamic s(Map m) => {};", ScriptType::Session, {}, {});
    // The refusal comes back as an error in the result and not as an exception, so a caller can
    // show it like any script error.
    EXPECT_EQ(evaluator.evaluateScriptForDateRange(session, {midnight(1, 1), midnight(1, 3)}).errors,
              QStringList{"Script is not a date-type script"});
}

} // namespace
} // namespace zavoriz

#include "core/zavoriz_metric_query.h"
#include "data/database.h"

namespace zavoriz {
namespace {

// Through the metric query: a formula over another custom metric makes the query fetch that
// metric's data too, and the evaluator computes it first.
TEST_F(TemporalEvaluator, MetricQueryComputesAFormulaOverAnotherCustomMetric)
{
    ZavorizDatabase database(dir.path());
    // Each step is waited for: the tables have to be there before the inserts, and the device
    // before the session that refers to it by id 1.
    database.open().waitForFinished();
    database
        .execute("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', "
                 "'garmin', 'fr', 'watch')")
        .waitForFinished();
    database
        .execute("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id, "
                 "calories_total) VALUES ('a', 'running', 'garmin', ?, ?, 1, 300)",
                 {QDateTime(QDate(2024, 3, 2), QTime(8, 0), Qt::LocalTime), QDateTime(QDate(2024, 3, 2), QTime(9, 0), Qt::LocalTime)})
        .waitForFinished();
    // Stored ahead of the metric it reads, so following the order of the file would compute it
    // from a base that does not exist yet.
    addMetric(formulaMetric("custom.total", "custom.base * 2"));
    addMetric(formulaMetric("custom.base", "garmin.training.calories + 1"));
    MetricQueryContext context;
    context.database = &database;
    context.customMetrics = &metrics;
    context.scripts = &scripts;
    context.trainingZones = TrainingZones::defaults();
    // A separate evaluator is needed, because the fixture's own one takes its history from the
    // recording query and not from this database. It is built before the context is made to point
    // to it, and both have to outlive the query below.
    TemporalCustomMetricEvaluator real(&metrics, &scripts, context);
    context.temporalEvaluator = &real;
    // Only custom.total is named. Neither custom.base nor the calories are requested, so the query
    // has to find out by itself that it must fetch them.
    const ValueList rows = zavorizMetricQuery(context, {"custom.total"}, {midnight(3, 1), midnight(3, 4)}).result();
    ASSERT_EQ(rows.size(), 3u);
    // The row of 2 March may stand first, ahead of the added days, or second in the order of
    // dates, and the test accepts either.
    const Value &second = rows[0]["date"].toDateTime() == midnight(3, 2) ? rows[0] : rows[1];
    // 300 calories + 1 = 301, and custom.total doubles that to 602.
    EXPECT_EQ(second["custom.base"], Value(301.0));
    EXPECT_EQ(second["custom.total"], Value(602.0));
}

} // namespace
} // namespace zavoriz
