// zavoriz-tool sleep-query, sleep-rows and apple-sleep: JSON lines on the application
// directory's database or an export file, {"error": ...} with exit status 1.
#include "core/value.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace zavoriz;

namespace {

// One finished tool process. Blank output lines are dropped, so lines is empty when nothing was
// printed and a test has to check its size before indexing. Standard error is kept apart because
// it carries the database path of db-open and the text shown when an assertion fails.
struct SleepToolRun {
    int exitCode = -1;
    QList<QByteArray> lines;
    QByteArray err;
};

// A moment in February 2024 in local time. run() leaves TZ alone, so the tool inherits the same
// zone and both sides read the stored times alike.
QDateTime sleepToolAt(int day, int h, int m)
{
    return QDateTime(QDate(2024, 2, day), QTime(h, m));
}

// Gives each test its own temporary home with one Polar and one Oura night in the database, both
// running from the evening of 4 February to 07:00 on the 5th.
class SleepTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tool opens (and creates) the application directory's database; the rows go in
        // through our own connection to that file.
        const SleepToolRun opened = run("db-open", {});
        ASSERT_EQ(opened.exitCode, 0) << opened.err.constData();
        // The path is the last line db-open writes to standard error; trimming first keeps the
        // final newline from producing an empty last element.
        const QString path = QString::fromUtf8(opened.err.trimmed().split('\n').last());
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        ZavorizDatabase db{QFileInfo(path).absolutePath()};

        // The night is dated by the morning it ends, 2024-02-05, while its start lies on the 4th.
        // The tests rely on that difference, and on the 900 of interruption.
        PolarSleep polar;
        polar.date = QStringLiteral("2024-02-05");
        polar.startTime = sleepToolAt(4, 23, 10);
        polar.endTime = sleepToolAt(5, 7, 0);
        polar.deviceId = QStringLiteral("dev");
        polar.totalInterruptionDuration = 900;
        polar.heartRateAvg = 52;
        insertRow(db, polarSleepsTable(), polar).waitForFinished();

        OuraSleep oura;
        oura.id = QStringLiteral("o1");
        oura.bedtimeStart = sleepToolAt(4, 23, 0);
        oura.bedtimeEnd = sleepToolAt(5, 7, 0);
        oura.day = QStringLiteral("2024-02-05");
        oura.totalSleepDuration = 25200;
        oura.type = QStringLiteral("long_sleep");
        insertRow(db, ouraSleepsTable(), oura).waitForFinished();
    }

    // HOME and both XDG folders point into m_dir, so documents and settings resolve there even if
    // the surrounding session sets its own XDG paths. The output is split at newlines and blank
    // pieces are skipped, which also removes the empty one after the last newline.
    SleepToolRun run(const QString &command, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("XDG_DOCUMENTS_DIR", m_dir.filePath("Documents"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath(".config"));
        process.setProcessEnvironment(env);
        process.start(ZAVORIZ_TOOL_PATH, QStringList{command} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        SleepToolRun r{process.exitCode(), {}, process.readAllStandardError()};
        for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                r.lines << line;
        return r;
    }

    // An unparsable line is recorded as a failure and yields a default Value, so the caller's
    // comparisons still run.
    Value lineValue(const QByteArray &line)
    {
        const std::optional<Value> v = Value::parseJson(line);
        EXPECT_TRUE(v) << line.constData();
        return v.value_or(Value());
    }

    // Uses EXPECT because a fatal ASSERT can only be used in functions returning void, and this
    // one returns the path.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(SleepTool, RowsCarryTheVariablesKeysAndLocalTimesWithMilliseconds)
{
    // The range holds only 4 February, the evening the Polar night starts, yet the row found has
    // the id 2024-02-05, the date stored with it.
    const SleepToolRun r = run("sleep-rows", {"--start", "2024-02-04", "--end", "2024-02-04",
                                         "polar.sleep.total_interruption_duration"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(r.lines.size(), 1);
    const Value row = lineValue(r.lines[0]);
    // The variable is asked for as total_interruption_duration but comes back under the key
    // awake_duration, with the stored 900; the requested name must not appear as well.
    EXPECT_EQ(row["polar.sleep.awake_duration"], Value(900));
    EXPECT_FALSE(row.contains("polar.sleep.total_interruption_duration"));
    EXPECT_EQ(row["polar.sleep.start_time"], Value("2024-02-04T23:10:00.000"));
    EXPECT_EQ(row["id"], Value("2024-02-05"));
}

TEST_F(SleepTool, GarminVariablesGiveNoRows)
{
    // Asking for a Garmin variable is not an error here: the exit status stays 0 and nothing is
    // printed.
    const SleepToolRun r = run("sleep-rows", {"--start", "2024-02-04", "--end", "2024-02-04", "garmin.sleep.duration"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.isEmpty());
}

TEST_F(SleepTool, QueriesByDateIdAndSearch)
{
    const SleepToolRun day = run("sleep-query", {"--date", "2024-02-05"});
    ASSERT_EQ(day.exitCode, 0) << day.err.constData();
    ASSERT_EQ(day.lines.size(), 2);   // Oura first, then Polar
    EXPECT_EQ(lineValue(day.lines[0])["integration"], Value("oura"));
    EXPECT_EQ(lineValue(day.lines[1])["integration"], Value("polar"));

    const SleepToolRun polarOnly = run("sleep-query", {"--date", "2024-02-05", "--integration", "polar"});
    ASSERT_EQ(polarOnly.lines.size(), 1);
    // The id is taken from the tool's own answer and fed back through --id, so the test does not
    // depend on how ids are built.
    const QString id = lineValue(polarOnly.lines[0])["id"].toQString();
    const SleepToolRun byId = run("sleep-query", {"--id", id, "--integration", "polar"});
    ASSERT_EQ(byId.lines.size(), 1);
    EXPECT_EQ(lineValue(byId.lines[0])["id"].toQString(), id);

    // With no further filter, --search returns both stored nights.
    const SleepToolRun search = run("sleep-query", {"--search"});
    EXPECT_EQ(search.exitCode, 0);
    EXPECT_EQ(search.lines.size(), 2);
}

// One failing command line. The name becomes the suffix of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct SleepToolErrorCase {
    const char *name;
    const char *command;
    QStringList arguments;
};
// Inherits the SleepTool set-up, so each case runs against a filled database and does not fail
// merely for want of one.
class SleepToolErrors : public SleepTool, public ::testing::WithParamInterface<SleepToolErrorCase> {};

TEST_P(SleepToolErrors, PrintOneErrorObject)
{
    // Works on a copy because GetParam() is const. value(0) returns an empty string for an empty
    // list, which the no_form case needs. BROKEN_FILE is a placeholder: the parameters exist
    // before the temporary folder does, so the truncated JSON file can only be written here and
    // its path put in.
    QStringList arguments = GetParam().arguments;
    if (arguments.value(0) == "BROKEN_FILE")
        arguments[0] = write("broken.json", "[{\"uuid\": ");
    const SleepToolRun r = run(GetParam().command, arguments);
    EXPECT_EQ(r.exitCode, 1);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_TRUE(lineValue(r.lines[0])["error"].isString()) << r.lines[0].constData();
}

// The cases cover two query forms at once, no form at all, a date that is not in ISO order, rows
// without a range, an export cut off in the middle, and two exports where one is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SleepToolErrors,
    ::testing::Values(SleepToolErrorCase{"two_forms", "sleep-query", {"--date", "2024-02-05", "--search"}},
                      SleepToolErrorCase{"no_form", "sleep-query", {}},
                      SleepToolErrorCase{"bad_date", "sleep-query", {"--date", "05.02.2024"}},
                      SleepToolErrorCase{"rows_without_range", "sleep-rows", {"polar.sleep.duration"}},
                      SleepToolErrorCase{"broken_export", "apple-sleep", {"BROKEN_FILE"}},
                      SleepToolErrorCase{"two_exports", "apple-sleep", {"a.json", "b.json"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SleepTool, AppleSleepPrintsOneRowPerSourceAndNight)
{
    // Local times, turned into milliseconds since the epoch as the export's dateFrom and dateTo
    // hold them.
    const qint64 from = QDateTime(QDate(2024, 3, 9), QTime(23, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2024, 3, 10), QTime(7, 0)).toMSecsSinceEpoch();
    // arg() replaces each occurrence of the lowest marker, so the first call fills %1 in both
    // records and the second fills %2. The heart rate record is there to show that it adds no row.
    const QString file = write(
        "export.json",
        QStringLiteral(R"([{"uuid":"u1","type":"SLEEP_IN_BED","value":480,"unit":"MINUTE","dateFrom":%1,"dateTo":%2,)"
                       R"("sourceId":"a.b.c","sourceName":"Watch","recordingMethod":2},)"
                       R"({"uuid":"u2","type":"HEART_RATE","value":50,"unit":"BPM","dateFrom":%1,"dateTo":%1,)"
                       R"("sourceId":"a.b.c","sourceName":"Watch"}])")
            .arg(from)
            .arg(to)
            .toUtf8());
    const SleepToolRun r = run("apple-sleep", {file});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    ASSERT_EQ(r.lines.size(), 1);
    const Value row = lineValue(r.lines[0]);
    // The id joins the source, with its dots turned into underscores, and the date on which the
    // night starts: a.b.c becomes a_b_c_2024-03-09.
    EXPECT_EQ(row["id"], Value("a_b_c_2024-03-09"));
    // 480 minutes, or 420 where the clocks go forward that night (New York).
    const Value minutes((to - from) / 60000);
    // The expected minutes come from the two timestamps, not from the record's value of 480. The
    // in-bed record is the only sleep data, and its full length appears as total, in-bed and light
    // sleep alike, which makes the efficiency 100.
    EXPECT_EQ(row["total_sleep_duration"], minutes);
    EXPECT_EQ(row["time_in_bed"], minutes);
    EXPECT_EQ(row["light_sleep_duration"], minutes);
    EXPECT_EQ(row["sleep_efficiency"], Value(100.0));
    EXPECT_EQ(row["source_name"], Value("Watch"));
}

} // namespace
