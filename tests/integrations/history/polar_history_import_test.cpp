/*
 * Runs Polar history imports from folders and zip archives into a real database in a temporary
 * directory, then checks the stored rows, the counts, the result reported for a file and the
 * progress. Most tests write a small export, build options whose callbacks record into the
 * fixture, run the import to its end and read the tables back. Database triggers stand in for rows
 * that cannot be saved. The last tests take the same export through the controller and through the
 * command-line tool, which runs as a separate process with its own database file.
 */
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/generic_period_entity.h"
#include "data/tables/polar_activity.h"
#include "data/tables/polar_sleep.h"
#include "data/tables/session_lap.h"
#include "data/tables/training_session_entity.h"
#include "integrations/history/archive_fixture.h"
#include "integrations/history_import_controller.h"
#include "integrations/integration_test_support.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parse_and_save.h"
#include "integrations/sync_loading_controller.h"
#include "support/log_capture.h"
#include "training/data/save_training_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>

namespace zavoriz::polar_import_test {
namespace {

using testing::ZipFixture;
using Result = HistoryImportFileResult::Result;

// Nightly recovery is not among these kinds, yet its values still reach the stored night: the
// import reads it to fill in the sleep result.
const QList<PolarHistoryFileType> dialogKinds = {PolarHistoryFileType::Activity, PolarHistoryFileType::TrainingSession,
                                                 PolarHistoryFileType::Hr247, PolarHistoryFileType::SleepResult,
                                                 PolarHistoryFileType::SleepScore};

// The id of the stored session is the UUID at the end of this name; the text of the file carries
// none. Two files with the same tail are therefore one session.
const QString sessionFile = QStringLiteral("training-session-2024-03-05-0a1b2c3d-1234-5678-9abc-def012345678.json");

// A night of 2024-03-04 from 23:30 to 07:00.
const QByteArray nightFile = R"([{"night": "2024-03-04",
    "evaluation": {"sleepType": "SLEEP_TYPE_PRIMARY", "sleepSpan": "PT7H30M",
                   "phaseDurations": {"rem": "PT1H30M", "deep": "PT1H", "light": "PT4H", "wake": "PT10M"}},
    "sleepResult": {"hypnogram": {"sleepStart": "2024-03-04T23:30:00.000", "sleepEnd": "2024-03-05T07:00:00.000",
                                  "sleepStateChanges": [{"offsetFromStart": "PT0S", "state": "NONREM2"}]}}}])";

// One hour with a single heart-rate sample. Tests edit copies of this text by replacing exact
// substrings, so a change of spacing or wording here can turn those replacements into no-ops.
const QByteArray sessionText = R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000",
    "duration": "PT1H", "exercises": [{"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000",
    "sport": "RUNNING", "distance": 10000, "samples": {"heartRate": [{"dateTime": "2024-03-05T10:30:00.000", "value": 150}]}}]})";

// The files of a small export: heart rate of two days, one night with its score and recovery,
// one day of activity, one session, a broken activity file, a file of no kind and one in a
// sub-folder.
std::vector<std::pair<QString, QByteArray>> exportFiles()
{
    // Heart rate is given in seconds from the start of its day: 84600 is 23:30 on the 4th, 1800
    // and 3600 are 00:30 and 01:00 on the 5th. All three fall in the night from 23:30 to 07:00,
    // but only the last two belong to the day of the 5th. The expected averages below rest on
    // these numbers.
    return {
        {QStringLiteral("247ohr_2024_03.json"),
         R"({"deviceDays": [{"date": "2024-03-04", "samples": [{"heartRate": 60, "secondsFromDayStart": 84600}]},
                            {"date": "2024-03-05", "samples": [{"heartRate": 50, "secondsFromDayStart": 1800},
                                                                 {"heartRate": 70, "secondsFromDayStart": 3600}]}]})"},
        {QStringLiteral("nightly_recovery_2024.json"),
         R"([{"night": "2024-03-04", "meanNightlyRecoveryRmssd": 42},
             {"hrvData": [{"startTime": "2024-03-04T23:50:00.000", "samples": [40, 44]}]}])"},
        {QStringLiteral("sleep_scores_2024.json"), R"([{"night": "2024-03-04", "sleepScoreResult": {"sleepScore": 80}}])"},
        {QStringLiteral("sleep_result_2024.json"), nightFile},
        {QStringLiteral("activity-2024-03-05-1.json"),
         R"({"date": "2024-03-05", "summary": {"stepCount": 5000, "calories": 2000},
             "samples": {"steps": [{"localTime": "08:00:00", "value": 40}]}})"},
        {QStringLiteral("activity-2024-03-06-1.json"), "{"},
        {sessionFile, sessionText},
        {QStringLiteral("notes.json"), "[]"},
        {QStringLiteral("sub/activity-2024-03-07-1.json"), R"({"date": "2024-03-07", "summary": {"stepCount": 1}})"},
    };
}

// Creates sub-folders as needed and replaces a file that already exists. A failed ASSERT leaves
// only this helper: the calling test is marked as failed but goes on.
void writeFiles(const QString &folder, const std::vector<std::pair<QString, QByteArray>> &files)
{
    for (const auto &[name, content] : files) {
        const QString path = folder + QLatin1Char('/') + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
}

// Gives each test its own temporary folder, work folder and database, and keeps what the callbacks
// of the latest import reported.
class PolarHistoryImportTest : public ::testing::Test {
protected:
    // On Unix Qt takes its temporary folder from TMPDIR. Pointing it at m_tmp lets the zip tests
    // look for leftover extraction folders without meeting those of other programs.
    void SetUp() override
    {
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    // Writes the export on the first call only. Later calls return the folder as it stands, so a
    // file that a test has changed stays changed for its next import.
    QString exportFolder()
    {
        const QString folder = m_work.filePath(QStringLiteral("export"));
        if (!QFileInfo::exists(folder))
            writeFiles(folder, exportFiles());
        return folder;
    }
    // The callbacks hold the fixture by pointer, so the options must not be used after the test
    // has ended. No date range is set, and stored data is replaced only where a test sets
    // shouldOverride.
    PolarHistoryImportOptions options(const QString &path, QList<PolarHistoryFileType> kinds = dialogKinds)
    {
        PolarHistoryImportOptions o;
        o.path = path;
        o.kinds = std::move(kinds);
        o.onProgress = [this](double p) { m_progress.push_back(p); };
        o.onFile = [this](const HistoryImportFileResult &r) { m_files.push_back(r); };
        return o;
    }
    // Clears the records first, so resultFor() and m_progress speak of this run alone. result()
    // returns the counts once the import is done, or throws its error, which the tests of bad
    // paths and archives rely on.
    HistoryImportCounts import(const PolarHistoryImportOptions &o)
    {
        m_files.clear();
        m_progress.clear();
        return PolarHistoryDataParseAndSave::parseAndSaveHistoryData(m_db, o).result();
    }
    // Compares the end of the path, so a bare file name or just an id with its extension will do.
    // The first match wins; nullopt means that the import reported nothing about such a file,
    // which is not the same as Skipped.
    std::optional<Result> resultFor(const QString &ending) const
    {
        for (const HistoryImportFileResult &r : m_files) {
            if (r.file.endsWith(ending))
                return r.result;
        }
        return std::nullopt;
    }
    std::vector<PolarSleep> nights() { return selectRows(m_db, polarSleepsTable()).result(); }
    std::vector<PolarActivity> days() { return selectRows(m_db, polarActivitySummaryTable()).result(); }
    size_t sessionCount() { return selectRows(m_db, trainingSessionsTable()).result().size(); }
    size_t pointCount() { return selectRows(m_db, genericPeriodEntitiesTable()).result().size(); }

    QTemporaryDir m_tmp;
    QTemporaryDir m_work;
    // Has to stay above m_db: members are built in this order and destroyed in reverse, so the
    // folder exists before the database opens and is removed only after it has closed.
    QTemporaryDir m_dbDir;
    QByteArray m_oldTmp;
    ZavorizDatabase m_db{m_dbDir.path()};
    std::vector<double> m_progress;
    std::vector<HistoryImportFileResult> m_files;
};

TEST_F(PolarHistoryImportTest, WholeExportJoinsHeartRateIntoDaysAndNights)
{
    // The hr247 count is of days, not files: one file holds two days. The score and recovery files
    // get no count of their own, as their values end up in the night.
    const HistoryImportCounts counts = import(options(exportFolder()));
    // The broken day of activity is counted as failed, beside what was saved.
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("activity"), 1},
                                           {QStringLiteral("failed"), 1},
                                           {QStringLiteral("hr247"), 2},
                                           {QStringLiteral("sleepResult"), 1},
                                           {QStringLiteral("trainingSession"), 1}}));
    ASSERT_FALSE(m_progress.empty());
    EXPECT_DOUBLE_EQ(m_progress.back(), 1.0);   // the broken file counts too
    EXPECT_EQ(resultFor(QStringLiteral("activity-2024-03-06-1.json")), Result::Failed);
    // A file of unknown kind and a file in a sub-folder are passed over without a report, rather
    // than reported as skipped.
    EXPECT_FALSE(resultFor(QStringLiteral("notes.json")).has_value());
    EXPECT_FALSE(resultFor(QStringLiteral("activity-2024-03-07-1.json")).has_value());

    const std::vector<PolarActivity> stored = days();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].activeSteps, 5000);
    // The mean of 50 and 70, the two samples dated the 5th. The summary in the activity file has
    // no heart rate, so these three values can only come from the hr247 file.
    EXPECT_EQ(stored[0].averageHeartRate, 60);
    EXPECT_EQ(stored[0].maxHeartRate, 70);
    EXPECT_EQ(stored[0].minHeartRate, 50);

    const std::vector<PolarSleep> night = nights();
    ASSERT_EQ(night.size(), 1u);
    EXPECT_EQ(night[0].date, QStringLiteral("2024-03-04"));
    EXPECT_EQ(night[0].sleepScore, 80);
    EXPECT_EQ(night[0].hrvAvg, 42);
    // The larger of the samples 40 and 44. Their entry names no night; it only has a start time,
    // 23:50, which lies inside this one.
    EXPECT_EQ(night[0].hrvMax, 44);
    EXPECT_EQ(night[0].heartRateAvg, 60);   // 60 at 23:30, 50 at 00:30 and 70 at 01:00

    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_EQ(pointCount(), 4u);   // three heart-rate points and one step sample
}

// An import that ends between a day's summary and its heart rate (killed, the app quit) would
// leave the day without it: both go in one commit.
TEST_F(PolarHistoryImportTest, ADayIsStoredWithItsHeartRateInOneCommit)
{
    // Atomic, so the count also holds if the listener is called from another thread than the
    // test's.
    std::atomic<int> dayCommits{0};
    m_db.addChangeListener([&dayCommits](const QStringList &tables) {
        // The listener gets the tables touched by one commit. A summary saved first and given its
        // heart rate in a second commit would be counted twice here.
        if (tables.contains(QStringLiteral("polar_activity_summary")))
            ++dayCommits;
    });
    import(options(exportFolder()));
    ASSERT_EQ(days().size(), 1u);
    EXPECT_EQ(days()[0].averageHeartRate, 60);
    EXPECT_EQ(dayCommits.load(), 1);
}

TEST_F(PolarHistoryImportTest, WithoutOverrideStoredSessionsAndNightsStay)
{
    import(options(exportFolder()));
    const std::vector<PolarSleep> before = nights();
    // Activity and heart rate are imported again even without override, and so counted again,
    // while the session and the night are left alone. The same four points afterwards show that
    // rewriting them adds no duplicates.
    const HistoryImportCounts again = import(options(exportFolder()));
    // The session and the night left as they were are counted as such, not as imported.
    EXPECT_EQ(again, (HistoryImportCounts{{QStringLiteral("activity"), 1},
                                          {QStringLiteral("failed"), 1},
                                          {QStringLiteral("hr247"), 2},
                                          {QStringLiteral("sleepResultAlreadyStored"), 1},
                                          {QStringLiteral("trainingSessionAlreadyStored"), 1}}));
    EXPECT_EQ(resultFor(sessionFile), Result::Skipped);
    EXPECT_EQ(resultFor(QStringLiteral("sleep_result_2024.json")), Result::Skipped);
    // Compares whole rows, so a night that was quietly rewritten with other values would show.
    EXPECT_EQ(nights(), before);
    EXPECT_EQ(days().size(), 1u);
    EXPECT_EQ(pointCount(), 4u);

    // Replacing stored data: the night is written again; the session, the same as the stored
    // one, changes nothing (nothing of it is written) until its file says something else.
    PolarHistoryImportOptions overriding = options(exportFolder());
    overriding.shouldOverride = true;
    const HistoryImportCounts replaced = import(overriding);
    // A key is left out of the counts when there is nothing to count, hence the check for its
    // absence instead of for a zero.
    EXPECT_EQ(replaced.count(QStringLiteral("trainingSession")), 0u);
    EXPECT_EQ(replaced.at(QStringLiteral("trainingSessionAlreadyStored")), 1);
    EXPECT_EQ(replaced.count(QStringLiteral("sleepResultAlreadyStored")), 0u);
    EXPECT_EQ(resultFor(sessionFile), Result::Skipped);
    EXPECT_EQ(replaced.at(QStringLiteral("sleepResult")), 1);
    EXPECT_EQ(sessionCount(), 1u);
    // Any difference in the content is enough to have the session written again; here only the
    // distance changes, and the id in the file name stays the same. The row is replaced, so there
    // is still one session at the end.
    QByteArray changed = sessionText;
    changed.replace("\"distance\": 10000", "\"distance\": 10500");
    writeFiles(exportFolder(), {{sessionFile, changed}});
    EXPECT_EQ(import(overriding).at(QStringLiteral("trainingSession")), 1);
    EXPECT_EQ(resultFor(sessionFile), Result::Saved);
    EXPECT_EQ(sessionCount(), 1u);
}

// A day the AccessLink sync stored under Polar's own id stays without override: the summary says
// it was kept, not imported. A day the database refuses is counted as failed, not as saved.
TEST_F(PolarHistoryImportTest, ADayKeptOrRefusedIsNotCountedAsImported)
{
    // Midnight of the day named in the first file, so the stored row and the file describe the
    // same day under different ids.
    const QDateTime synced(QDate(2024, 3, 5), QTime(0, 0));
    PolarActivity row;
    row.id = 42;
    row.date = synced;
    row.created = synced;
    row.duration = QStringLiteral("PT1S");
    insertRow(m_db, polarActivitySummaryTable(), row).result();
    const QString folder = m_work.filePath(QStringLiteral("days"));
    writeFiles(folder, {{QStringLiteral("activity-2024-03-05-1.json"),
                         R"({"date": "2024-03-05", "summary": {"stepCount": 5000}})"},
                        {QStringLiteral("activity-2024-03-06-1.json"),
                         R"({"date": "2024-03-06", "summary": {"stepCount": 6000}})"}});
    // Makes SQLite refuse the row of the 6th, known by its 6000 steps, while the 5th with 5000
    // steps gets through. The files themselves are valid, so the failure can only come from
    // saving.
    m_db.execute(QStringLiteral("CREATE TRIGGER refuse_day BEFORE INSERT ON polar_activity_summary WHEN "
                                "NEW.active_steps = 6000 BEGIN SELECT RAISE(ABORT, 'day refused'); END"))
        .result();

    const HistoryImportCounts counts = import(options(folder, {PolarHistoryFileType::Activity}));
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("activityAlreadyStored"), 1},
                                           {QStringLiteral("failed"), 1}}));
    EXPECT_EQ(resultFor(QStringLiteral("activity-2024-03-05-1.json")), Result::Skipped);
    EXPECT_EQ(resultFor(QStringLiteral("activity-2024-03-06-1.json")), Result::Failed);
    EXPECT_EQ(alreadyStoredText(counts), QStringLiteral("1 activity record was already stored"));
    ASSERT_EQ(days().size(), 1u);
    // The id shows that the synced row itself was kept, not replaced by one from the export.
    EXPECT_EQ(days()[0].id, 42);

    // With override the day of the 5th is replaced and counted as activity. The trigger is still
    // in place, so the 6th is refused again and there is one row in the end.
    PolarHistoryImportOptions overriding = options(folder, {PolarHistoryFileType::Activity});
    overriding.shouldOverride = true;
    EXPECT_EQ(import(overriding).at(QStringLiteral("activity")), 1);
    EXPECT_EQ(resultFor(QStringLiteral("activity-2024-03-05-1.json")), Result::Saved);
    ASSERT_EQ(days().size(), 1u);
    EXPECT_EQ(days()[0].activeSteps, 5000);
}

// An export that holds one activity twice (two files of one session id, the later and richer
// copy replacing the first) imported one session, and imported again, found one stored.
TEST_F(PolarHistoryImportTest, AnActivityGivenTwiceCountsOnce)
{
    QByteArray bare = sessionText;
    bare.replace(R"("samples": {"heartRate": [{"dateTime": "2024-03-05T10:30:00.000", "value": 150}]})",
                 R"("samples": {})");
    // Guards the replacement above: had it matched nothing, both files would be alike and the test
    // could not tell which copy was kept.
    ASSERT_NE(bare, sessionText);
    // The bare copy has no date in its name, so its id follows the prefix directly, and "0" sorts
    // before the "2" of "2024". Both names end in the same UUID.
    const QString folder = m_work.filePath(QStringLiteral("twice"));
    // Read in name order: the bare copy first, then the one with its heart rate.
    writeFiles(folder, {{QStringLiteral("training-session-0a1b2c3d-1234-5678-9abc-def012345678.json"), bare},
                        {sessionFile, sessionText}});
    const QList<PolarHistoryFileType> sessions{PolarHistoryFileType::TrainingSession};
    const HistoryImportCounts first = import(options(folder, sessions));
    EXPECT_EQ(sessionCount(), 1u);
    // Two files were read, but the count is of sessions, so it is 1 and nothing is reported as
    // already stored, although the second file met the first one's session.
    EXPECT_EQ(first, (HistoryImportCounts{{QStringLiteral("trainingSession"), 1}}));
    const std::vector<SessionLap> laps = selectRows(m_db, trainingSessionLapsTable()).result();
    ASSERT_EQ(laps.size(), 1u);
    // Only the second file contains the value 150, so finding it in the lap proves that the later
    // copy replaced the first.
    EXPECT_TRUE(laps[0].hrSamples && laps[0].hrSamples->contains(QStringLiteral("150"))); // the richer copy

    const HistoryImportCounts again = import(options(folder, sessions));
    EXPECT_EQ(again, (HistoryImportCounts{{QStringLiteral("trainingSessionAlreadyStored"), 1}}));
    EXPECT_EQ(alreadyStoredText(again), QStringLiteral("1 training session was already stored"));
    EXPECT_EQ(sessionCount(), 1u);
}

TEST_F(PolarHistoryImportTest, HostileFilesFailAloneAndLoseNothingStored)
{
    import(options(exportFolder()));
    const std::vector<PolarSleep> nightsBefore = nights();
    const std::vector<PolarActivity> daysBefore = days();

    const QString hostile = m_work.filePath(QStringLiteral("hostile"));
    // Each file breaks in its own way: a number where a text belongs, values such as 1e300 and
    // 1e40 far beyond any integer type, an offset of 9e18 seconds that still fits 64 bits but
    // overflows once scaled to milliseconds, and arrays nested 100000 deep, which would exhaust
    // the stack of a plain recursive parser.
    writeFiles(hostile, {
        {QStringLiteral("sleep_result_bad.json"), R"([{"night": "2024-03-04", "evaluation": {"sleepType": 7}}])"},
        {QStringLiteral("247ohr_huge.json"),
         R"({"deviceDays": [{"date": "2024-03-05", "samples": [{"heartRate": 1e300, "secondsFromDayStart": 1}]}]})"},
        {QStringLiteral("247ohr_far.json"),
         R"({"deviceDays": [{"date": "2024-03-05", "samples": [{"heartRate": 60, "secondsFromDayStart": 9000000000000000000}]}]})"},
        {QStringLiteral("activity-2024-03-05-2.json"), R"({"date": "2024-03-05", "summary": {"stepCount": 1e40}})"},
        {QStringLiteral("training-session-2024-03-05-bad.json"),
         R"({"startTime": "2024-03-05T10:00:00.000", "stopTime": "2024-03-05T11:00:00.000", "kiloCalories": 1e300,
             "exercises": [{}]})"},
        {QStringLiteral("training-session-2024-03-06-deep.json"), QByteArray(100000, '[') + QByteArray(100000, ']')},
        {QStringLiteral("nightly_recovery_bad.json"), R"({"not": "a list"})"},
    });
    PolarHistoryImportOptions o = options(hostile);
    // With override on, the import is allowed to replace stored rows. That makes the later
    // comparison meaningful: a file that fails must not have removed the old data first.
    o.shouldOverride = true;
    testing::LogCapture log;
    const HistoryImportCounts counts = import(o);
    // Seven files were written but six count as failed. The nightly recovery file only supplies
    // values for nights, so a bad one is not counted as a failed record.
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("failed"), 6}}));
    for (const QString &name :
         {QStringLiteral("sleep_result_bad.json"), QStringLiteral("247ohr_huge.json"),
          QStringLiteral("247ohr_far.json"), QStringLiteral("activity-2024-03-05-2.json"),
          QStringLiteral("training-session-2024-03-05-bad.json"),
          QStringLiteral("training-session-2024-03-06-deep.json")}) {
        EXPECT_EQ(resultFor(name), Result::Failed) << name.toStdString();
        // The log names the full path, so a user can find the file that failed.
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to process file: ") + QDir(hostile).filePath(name)))
            << name.toStdString();
    }
    ASSERT_FALSE(m_progress.empty());
    // Failed files still move the progress on; otherwise an import with bad files would never
    // reach 1.0.
    EXPECT_DOUBLE_EQ(m_progress.back(), 1.0);
    // Whole rows again: the bad files speak of the same night and day as the stored ones, so a
    // partial write would show up here.
    EXPECT_EQ(nights(), nightsBefore);
    EXPECT_EQ(days(), daysBefore);
    EXPECT_EQ(sessionCount(), 1u);
    EXPECT_EQ(pointCount(), 4u);
}

TEST_F(PolarHistoryImportTest, DateRangeKeepsWholeDays)
{
    PolarHistoryImportOptions o = options(exportFolder());
    // Both ends are midnight of the same day, and the range still covers all of the 5th. Taken as
    // exact moments it would be empty of the session from 10:00 to 11:00. Of the two days of heart
    // rate only the 5th remains.
    o.start = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    o.end = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    const HistoryImportCounts counts = import(o);
    // The session ends after the end date's midnight but on its day; the night of the 4th is out.
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("activity"), 1},
                                           {QStringLiteral("hr247"), 1},
                                           {QStringLiteral("trainingSession"), 1}}));
    // The text of this file is a lone brace, which fails without a date range. Skipped instead of
    // Failed shows that the date in the name is enough to leave it out.
    EXPECT_EQ(resultFor(QStringLiteral("activity-2024-03-06-1.json")), Result::Skipped);
    EXPECT_TRUE(nights().empty());
}

TEST_F(PolarHistoryImportTest, SleepAloneStillReadsHeartRateAndRecovery)
{
    const HistoryImportCounts counts = import(options(exportFolder(), {PolarHistoryFileType::SleepResult}));
    // Heart rate is read for the night's sake but does not appear in the counts, because it was
    // not among the chosen kinds.
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("sleepResult"), 1}}));
    const std::vector<PolarSleep> night = nights();
    ASSERT_EQ(night.size(), 1u);
    EXPECT_EQ(night[0].heartRateAvg, 60);
    EXPECT_EQ(night[0].hrvAvg, 42);
    EXPECT_NE(night[0].sleepScore, 80);   // scores were not chosen: estimated
}

TEST_F(PolarHistoryImportTest, ZipWithHostileEntriesImportsTheRestAndWritesNothingOutside)
{
    const QString path = m_work.filePath(QStringLiteral("polar.zip"));
    // Three entries try to leave the extraction folder: by a parent path, by an absolute path and
    // by a symbolic link. Their names contain those of importable files, so they cannot be passed
    // over just for being of no known kind.
    ZipFixture()
        .file(QStringLiteral("../evil_activity-2024-03-05-1.json"), "{}")
        .file(QStringLiteral("/tmp/absolute_activity-2024-03-05-1.json"), "{}")
        .link(QStringLiteral("247ohr_link.json"), QStringLiteral("/etc/passwd"))
        .file(QStringLiteral("activity-2024-03-05-1.json"), R"({"date": "2024-03-05", "summary": {"stepCount": 5000}})")
        .write(path);
    const HistoryImportCounts counts = import(options(path));
    EXPECT_EQ(counts,
              (HistoryImportCounts{{QStringLiteral("activity"), 1}, {QStringLiteral("rejected"), 3}}));
    // The rejected entries must be reported one by one as well as in the total, so that a user can
    // see which ones were left out.
    int rejected = 0;
    for (const HistoryImportFileResult &r : m_files)
        rejected += r.result == Result::Rejected ? 1 : 0;
    EXPECT_EQ(rejected, 3);
    // An entry that climbs one level from an extraction folder in the temporary directory would
    // land exactly here.
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath(QStringLiteral("evil_activity-2024-03-05-1.json"))));
    // The extraction folder is removed once the import has ended, also when some entries were
    // rejected.
    EXPECT_TRUE(testing::extractionFolders(QStringLiteral("polar_extract_*")).isEmpty());
    EXPECT_EQ(pointCount(), 0u);
}

TEST_F(PolarHistoryImportTest, ZipBombEndsTheImportWithNothingSaved)
{
    const QString path = m_work.filePath(QStringLiteral("bomb.zip"));
    // 32 << 20 is 33,554,432 bytes of blanks, a run that deflate shrinks to very little. The
    // ordinary activity file comes first, to show that even an entry before the oversized one is
    // not saved.
    ZipFixture()
        .file(QStringLiteral("activity-2024-03-05-1.json"), R"({"date": "2024-03-05", "summary": {"stepCount": 5000}})")
        .file(QStringLiteral("sleep_result_zeros.json"), QByteArray(32 << 20, ' '))
        .write(path);
    // Written as try and catch instead of EXPECT_THROW because the message is checked too: it has
    // to name the entry that broke the limit. An exception of another type leaves the test and
    // fails it.
    try {
        import(options(path));
        FAIL() << "the import went through";
    } catch (const ArchiveLimitError &e) {
        EXPECT_NE(std::string(e.what()).find("sleep_result_zeros.json"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(days().empty());
    // No progress at all means that the limit is met while unpacking, before the first file is
    // imported. That is why there is nothing to undo in the database.
    EXPECT_TRUE(m_progress.empty());
    EXPECT_TRUE(testing::extractionFolders(QStringLiteral("polar_extract_*")).isEmpty());
}

TEST_F(PolarHistoryImportTest, UnreadablePathsEndTheImportWithAnError)
{
    const QString notAZip = m_work.filePath(QStringLiteral("notes.txt"));
    writeFiles(m_work.path(), {{QStringLiteral("notes.txt"), "hello"}});
    // A path that exists but is neither a folder nor a zip is an error of the whole import, as is
    // a missing one. Neither comes back as a count of failed files.
    EXPECT_THROW(import(options(notAZip)), std::runtime_error);
    EXPECT_THROW(import(options(m_work.filePath(QStringLiteral("missing")))), std::runtime_error);
    // Files in sub-folders only: nothing to import.
    writeFiles(m_work.filePath(QStringLiteral("nested")), {{QStringLiteral("inner/activity-2024-03-05-1.json"), "{}"}});
    // A readable folder with nothing to import is no error: the counts are simply empty.
    EXPECT_EQ(import(options(m_work.filePath(QStringLiteral("nested")))), HistoryImportCounts{});
}

TEST_F(PolarHistoryImportTest, ControllerMarksPolarAsSynchronising)
{
    // The store, the sync state and the import controller build on one another in this order, so
    // they are destroyed in reverse and none outlives what it refers to.
    testing::MemoryPreferencesStore preferences;
    SyncLoadingController syncLoading{preferences};
    HistoryImportController controller{m_db, syncLoading};
    // Connected before the import starts, so the signal cannot be emitted unseen.
    QSignalSpy finished(&controller, &HistoryImportController::finished);
    ASSERT_TRUE(controller.startPolarImport(exportFolder(), dialogKinds, std::nullopt, std::nullopt, false));
    // The mark is already set when startPolarImport() returns, without waiting for the event loop,
    // so the interface can show it at once.
    EXPECT_TRUE(syncLoading.isSyncingIntegration(QStringLiteral("polar")));
    // wait() runs the event loop, which the controller needs to receive results from other
    // threads, and gives up after 30 seconds.
    ASSERT_TRUE(finished.wait(30000));
    // By the time finished is emitted the mark is gone, so whoever handles the signal already sees
    // the final state.
    EXPECT_FALSE(syncLoading.isSyncingIntegration(QStringLiteral("polar")));
    EXPECT_FALSE(controller.error().has_value());
    EXPECT_EQ(controller.counts().at(QStringLiteral("activity")), 1);
    EXPECT_DOUBLE_EQ(controller.progress(), 1.0);
    EXPECT_TRUE(syncLoading.lastSyncTime(QStringLiteral("polar")).has_value());
}

TEST_F(PolarHistoryImportTest, ToolImportsAPolarFolder)
{
    // A file in a folder of its own, apart from the database the fixture holds open. The folder
    // does not exist yet; the tool has to create it.
    const QString db = m_dbDir.filePath(QStringLiteral("tool/") + getDatabaseFileName());
    QProcess process;
    process.start(QStringLiteral(ZAVORIZ_TOOL_PATH),
                  {QStringLiteral("import-archive"), exportFolder(), QStringLiteral("--db"), db, QStringLiteral("--polar"),
                   QStringLiteral("--kinds"), QStringLiteral("activity,hr247"), QStringLiteral("--from"),
                   QStringLiteral("2024-03-05"), QStringLiteral("--to"), QStringLiteral("2024-03-05")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    // The range takes in the 5th alone, so the broken file of the 6th is left out and the exit
    // code is 0. Without a range the same export ends with 1, as the next test shows.
    EXPECT_EQ(process.exitCode(), 0) << errors.constData();
    QList<Value> lines;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // A line that is not JSON is kept as plain text instead of being dropped, so unexpected
        // output still shows up in the checks.
        if (!line.isEmpty())
            lines.append(Value::parseJson(line).value_or(Value(QString::fromUtf8(line))));
    }
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back()["counts"]["activity"], Value(1));
    EXPECT_EQ(lines.back()["counts"]["hr247"], Value(1));
    // Progress goes to standard error and the result to standard output, so a script can read the
    // counts without filtering.
    EXPECT_TRUE(errors.contains("\"progress\":1.0")) << errors.constData();

    QProcess badKind;
    badKind.start(QStringLiteral(ZAVORIZ_TOOL_PATH), {QStringLiteral("import-archive"), exportFolder(),
                                                      QStringLiteral("--db"), db, QStringLiteral("--polar"),
                                                      QStringLiteral("--kinds"), QStringLiteral("sleepData")});
    ASSERT_TRUE(badKind.waitForFinished(60000));
    // An unknown kind is a usage error with a code of its own, 2, apart from the 1 for an import
    // in which a file failed.
    EXPECT_EQ(badKind.exitCode(), 2);
}

// An export's day of activity reaches the metric query of another process, day-combined with
// the session of that day; the night is dated by its start, the evening before.
TEST_F(PolarHistoryImportTest, ToolQueriesTheImportedActivityWithTheDaysSessionAndNight)
{
    const QString db = m_dbDir.filePath(QStringLiteral("tool/") + getDatabaseFileName());
    // Runs the tool to its end, checks the exit code and appends each output line to the list,
    // which must not be null. The checks are EXPECTs, so the lines are gathered even after a wrong
    // exit code; callers therefore test that the list is not empty before they take its last
    // entry.
    auto run = [](const QStringList &arguments, QList<Value> *lines, int exitCode = 0) {
        QProcess process;
        process.start(QStringLiteral(ZAVORIZ_TOOL_PATH), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), exitCode) << process.readAllStandardError().constData();
        for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                lines->append(Value::parseJson(line).value_or(Value(QString::fromUtf8(line))));
    };
    QList<Value> imported;
    // The export's broken day of activity fails: the import exits 1, with the rest imported.
    run({QStringLiteral("import-archive"), exportFolder(), QStringLiteral("--db"), db,
         QStringLiteral("--polar")},
        &imported, 1);
    ASSERT_FALSE(imported.isEmpty());
    ASSERT_EQ(imported.back()["counts"]["activity"], Value(1));
    EXPECT_EQ(imported.back()["counts"]["failed"], Value(1));

    QList<Value> rows;
    run({QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("--from"), QStringLiteral("2024-03-01"),
         QStringLiteral("--to"), QStringLiteral("2024-03-31"), QStringLiteral("polar.activity.steps"),
         QStringLiteral("polar.training.duration"), QStringLiteral("polar.sleep.duration")},
        &rows);
    // Three metrics give two rows: steps and training share the 5th, and the sleep stands on the
    // 4th, the evening it began.
    ASSERT_EQ(rows.size(), 2);
    // The days in the order they first appear: the domains are fetched in the variables' order.
    EXPECT_EQ(rows[0]["date"], Value(QStringLiteral("2024-03-05T00:00:00.000")));
    EXPECT_EQ(rows[0]["polar.activity.steps"], Value(5000));
    // Durations come out in seconds: PT1H is 3600, and the night's PT7H30M is 7.5 * 3600 = 27000.
    EXPECT_EQ(rows[0]["polar.training.duration"], Value(3600));
    EXPECT_EQ(rows[1]["date"], Value(QStringLiteral("2024-03-04T00:00:00.000")));
    EXPECT_EQ(rows[1]["polar.sleep.duration"], Value(27000));
}

// Many sessions are saved a batch at a time; one whose save is refused fails alone.
TEST_F(PolarHistoryImportTest, ManySessionsAreSavedInBatchesAndOneThatCannotBeSavedFailsAlone)
{
    // At most 31, since the number is also used as the day of March in the names and times.
    constexpr int sessions = 20;
    // Pads the number to twelve digits, so 7 ends in 000000000007 and the whole has the shape of a
    // UUID, which is what the import looks for in the file name.
    auto idOf = [](int n) { return QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')); };
    std::vector<std::pair<QString, QByteArray>> files;
    for (int n = 1; n <= sessions; ++n) {
        QByteArray text = sessionText;
        // Replaces every occurrence of the date, so start, stop and sample times move together and
        // each session lies on a day of its own.
        text.replace("2024-03-05", QStringLiteral("2024-03-%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1());
        files.emplace_back(QStringLiteral("training-session-2024-03-%1-%2.json").arg(n, 2, 10, QLatin1Char('0')).arg(idOf(n)),
                           text);
    }
    const QString folder = m_work.filePath(QStringLiteral("many"));
    writeFiles(folder, files);
    // Refuses a row in the table of sub-sessions, not the one in training_sessions. The save of
    // session 7 thus fails partway, and whatever was already written for it has to be taken back.
    m_db.execute(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON training_session_sessions WHEN "
                                "NEW.session_id = '%1' BEGIN SELECT RAISE(ABORT, 'sub-sessions refused'); END")
                     .arg(idOf(7)))
        .result();
    std::atomic<int> sessionCommits{0};
    m_db.addChangeListener([&sessionCommits](const QStringList &tables) {
        if (tables.contains(QStringLiteral("training_sessions")))
            ++sessionCommits;
    });

    const HistoryImportCounts counts = import(options(folder, {PolarHistoryFileType::TrainingSession}));
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("failed"), 1},
                                           {QStringLiteral("trainingSession"), sessions - 1}}));
    EXPECT_EQ(sessionCount(), size_t(sessions - 1));
    // Rounds the division up. With batches of 8, for example, it would be (20 + 7) / 8 = 3
    // commits. The refused session must neither split its batch into more commits nor cancel it.
    EXPECT_EQ(sessionCommits.load(), int((sessions + TrainingSessionBatchSaver::filesPerBatch - 1) /
                                         TrainingSessionBatchSaver::filesPerBatch));
    ASSERT_FALSE(m_progress.empty());
    EXPECT_DOUBLE_EQ(m_progress.back(), 1.0);
    // Every file gets its own result although they are saved together: only number 7 fails, and
    // its neighbours in the batch are still reported as saved.
    for (int n = 1; n <= sessions; ++n)
        EXPECT_EQ(resultFor(idOf(n) + QStringLiteral(".json")), n == 7 ? Result::Failed : Result::Saved) << n;
    // No main row without its sub-sessions may stay behind, or a later import would take session 7
    // for one already stored.
    EXPECT_TRUE(m_db.select(QStringLiteral("SELECT 1 FROM training_sessions WHERE id = ?"), {idOf(7)}).result().empty());
}

} // namespace
} // namespace zavoriz::polar_import_test
