// Test runs of the custom-scripts settings page: a stored session through the session template,
// the input checks of both script types, and that a run writes no store.
#include "settings_pages/custom_scripts/settings_custom_scripts_page_controller.h"

#include "data/database.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"
#include "training/training_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace zavoriz {
namespace {

const char *const sessionTemplateSource =
    "dynamic calculate_session_metric(Map<String, dynamic> session, List<Map<String, dynamic>> preCalculatedMetrics) {\n"
    "  return {\"session_metric\": session[\"distance\"] ?? 0};\n"
    "}";

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives a marker instead of empty bytes, so a deleted store does
    // not compare equal to an emptied one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Database, metric store and script store share one temporary folder, so each test starts from its
// own files and can compare them byte by byte.
class ScriptsPageTestRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Opening is asynchronous; waiting here means the tests can save sessions straight away.
        database.open().waitForFinished();
        context.database = &database;
        context.customMetrics = &metrics;
        context.scripts = &scripts;
        // A stored script and metric, so the files exist and can be compared after the runs.
        ASSERT_TRUE(scripts.saveScript("kept", "dynamic kept(Map m) => {};", ScriptType::Session, {},
                                       {ZavorizQuerableMetric{"custom.kept", "kept", false, false}})
                        .result()
                        .ok());
    }
    // Builds the script in memory only; nothing is stored, so a run with it can be checked for
    // leaving the script file alone.
    CustomZavorizScript script(ScriptType type, const QString &name, const QString &source, QStringList used = {})
    {
        CustomZavorizScript s;
        s.name = name;
        s.script = source;
        s.scriptType = type;
        s.usedMetrics = used;
        return s;
    }

    // Declared first because the members below take its path, and therefore destroyed last, when
    // the folder is removed. The metric store likewise has to come before the script store that is
    // built on it.
    QTemporaryDir dir;
    ZavorizDatabase database{dir.path()};
    FileCustomMetricRepository metrics{dir.path()};
    FileCustomScriptRepository scripts{metrics, dir.path()};
    MetricQueryContext context;
    // Constructed while the context is still empty, before SetUp fills it. Tests that need stored
    // sessions therefore build their own page controller from the filled context.
    SettingsCustomScriptsPageController controller{&scripts, &metrics, context};
};

TEST_F(ScriptsPageTestRuns, SessionTemplateOnAStoredSessionEndsWithoutErrors)
{
    const TrainingSession stored = testing_training::makeSession(QStringLiteral("run-1"));
    saveTrainingSession(database, stored).waitForFinished();
    SettingsCustomScriptsPageController page(&scripts, &metrics, context);
    // The run takes its session from the parameters under this key, in the same map form that a
    // stored session gives.
    const ValueMap parameters{{"selectedSession", stored.toMapDomainPrefixed()}};
    const CustomScriptEvaluateResult r =
        page.executeScript(script(ScriptType::Session, "calculate_session_metric", sessionTemplateSource,
                                  {"hrv_7day", "distance"}),
                           parameters)
            .result();
    ASSERT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    ASSERT_EQ(r.originalResult.size(), 1u);
    // The template returns only session_metric, so this flag must have been added by the test run
    // itself.
    EXPECT_EQ(r.originalResult.at(0)["test_mode"], Value(true));
    EXPECT_TRUE(r.originalResult.at(0).contains("session_metric"));
}

TEST_F(ScriptsPageTestRuns, TestSessionsAreSummariesAndTheChosenOneIsReadWhole)
{
    const TrainingSession stored = testing_training::makeSession(QStringLiteral("run-1"));
    saveTrainingSession(database, stored).waitForFinished();
    SettingsCustomScriptsPageController page(&scripts, &metrics, context);
    const QList<ScriptTestSession> sessions = page.loadTestSessions().result();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].id, "run-1");
    EXPECT_FALSE(sessions[0].label.isEmpty());
    EXPECT_TRUE(sessions[0].session.isNull());   // the list reads no session whole
    // The map a session script gets (read back, so zone values may differ from the saved model).
    const std::optional<Value> chosen = page.loadTestSession(QStringLiteral("run-1")).result();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->asMap().keys(), stored.toMapDomainPrefixed().asMap().keys());
    // An unknown id is an ordinary empty answer, not a failed future, which would throw from
    // result().
    EXPECT_FALSE(page.loadTestSession(QStringLiteral("missing")).result().has_value());
}

TEST_F(ScriptsPageTestRuns, TestSessionListIsOnePageOfTheNewest)
{
    // Three sessions more than a page holds, so run-0, run-1 and run-2 must fall off the list.
    const int stored = SettingsCustomScriptsPageController::testSessionPageSize + 3;
    for (int i = 0; i < stored; ++i) {
        TrainingSession s = testing_training::makeSession(QStringLiteral("run-%1").arg(i), 2);
        // Each session starts a day after the one before, which makes the highest number the
        // newest.
        s.startTime = QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::UTC).addDays(i);
        saveTrainingSession(database, s).waitForFinished();
    }
    SettingsCustomScriptsPageController page(&scripts, &metrics, context);
    const QList<ScriptTestSession> sessions = page.loadTestSessions().result();
    ASSERT_EQ(sessions.size(), SettingsCustomScriptsPageController::testSessionPageSize);
    // Newest first: with a page size of 20, for example, 23 sessions are stored and the list runs
    // from run-22 down to run-3.
    EXPECT_EQ(sessions.front().id, QStringLiteral("run-%1").arg(stored - 1));
    EXPECT_EQ(sessions.back().id, QStringLiteral("run-3"));
}

// One row of the input checks. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct InputCase {
    const char *name;
    ScriptType type;
    ValueMap parameters;
    QString error;   // empty: the run succeeds
};

class ScriptsPageInputs : public ScriptsPageTestRuns, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ScriptsPageInputs, CheckInputsAndWriteNoStore)
{
    const InputCase &c = GetParam();
    // Both stores are read before the run and compared afterwards as raw bytes, so even a rewrite
    // that changes only the formatting would be noticed.
    const QByteArray scriptsBefore = fileBytes(QDir(dir.path()).filePath("custom_scripts.json"));
    const QByteArray metricsBefore = fileBytes(QDir(dir.path()).filePath("custom_metrics.json"));
    // A date script receives a list of rows and a session script a single map, so the parameter
    // type has to follow the script type.
    const QString source = c.type == ScriptType::Date ? "dynamic d(List rows) => {'n': rows.length};"
                                                      : "dynamic d(Map m) => {'n': 1};";
    const CustomScriptEvaluateResult r = controller.executeScript(script(c.type, "d", source), c.parameters).result();
    if (c.error.isEmpty()) {
        EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    } else {
        // A refused input gives exactly one message, with an empty map as result and no logs.
        EXPECT_EQ(r.errors, QStringList{c.error});
        EXPECT_EQ(r.originalResult, Value(ValueMap{}));
        EXPECT_TRUE(r.logs.isEmpty());
    }
    EXPECT_EQ(fileBytes(QDir(dir.path()).filePath("custom_scripts.json")), scriptsBefore);
    EXPECT_EQ(fileBytes(QDir(dir.path()).filePath("custom_metrics.json")), metricsBefore);
    // Only the script stored by SetUp may be there; the script that was run must not have been
    // added.
    EXPECT_EQ(scripts.getScripts().result().size(), 1);
}

QDateTime day(int d)
{
    // Midnight in local time on a day of March 2024; d has to be a day of that month, 1 to 31, or
    // the date is invalid.
    return QDateTime(QDate(2024, 3, d), QTime(0, 0), Qt::LocalTime);
}

// The end may equal the start, as same_day shows, but may not lie before it. A missing end date
// has a message of its own, different from the one for a wrong order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptsPageInputs,
    ::testing::Values(InputCase{"no_session", ScriptType::Session, {}, "No training session selected for testing"},
                    InputCase{"end_before_start", ScriptType::Date, ValueMap{{"startDate", day(10)}, {"endDate", day(1)}},
                              "End date must be after start date"},
                    InputCase{"no_range", ScriptType::Date, ValueMap{{"startDate", day(10)}},
                              "Date range not properly configured for date-type script testing"},
                    InputCase{"same_day", ScriptType::Date, ValueMap{{"startDate", day(10)}, {"endDate", day(10)}}, {}},
                    InputCase{"one_week", ScriptType::Date, ValueMap{{"startDate", day(1)}, {"endDate", day(8)}}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A scripts file that cannot be read: saving and deleting fail, are logged, and the file is kept.
struct StoreFailureCase {
    const char *name;
    // Takes the controller as an argument because the cases are built before any fixture exists,
    // and returns the future so that the test can wait for the failure.
    std::function<QFuture<void>(SettingsCustomScriptsPageController &)> run;
    const char *logged;
};

class ScriptsPageStoreFailure : public ScriptsPageTestRuns, public ::testing::WithParamInterface<StoreFailureCase> {};

TEST_P(ScriptsPageStoreFailure, IsLoggedPassedOnAndKeepsTheFile)
{
    const QString path = QDir(dir.path()).filePath("custom_scripts.json");
    {
        // Replaces the script file stored by SetUp with JSON that breaks off. The inner block
        // closes the file, so the bytes are on disk before the controller reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[{");
    }
    // Must exist before the operation starts, or the message would be logged without being
    // captured.
    const testing::LogCapture log;
    QFuture<void> done = GetParam().run(controller);
    // Waiting on a future rethrows the exception stored in it, which shows that the failure
    // reaches the caller as well as the log.
    EXPECT_ANY_THROW(done.waitForFinished());
    EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logged))) << qPrintable(log.messages().join('\n'));
    // The broken text must survive: writing a fresh list over it would lose whatever could still
    // be recovered from the file.
    EXPECT_EQ(fileBytes(path), QByteArray("[{"));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ScriptsPageStoreFailure,
    ::testing::Values(StoreFailureCase{"save",
                                       [](SettingsCustomScriptsPageController &c) {
                                           // The script name matches its function, so the
                                           // unreadable store is what makes the save fail.
                                           CustomZavorizScript s;
                                           s.name = "n";
                                           s.script = "dynamic n(Map m) => {};";
                                           return c.saveScript(s);
                                       },
                                       "Error saving script in settings: "},
                      StoreFailureCase{"delete",
                                       [](SettingsCustomScriptsPageController &c) { return c.deleteScript("1"); },
                                       "Error deleting script in settings: "}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zavoriz
