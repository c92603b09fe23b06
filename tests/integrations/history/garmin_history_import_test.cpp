/*
 * Runs whole Garmin history imports against real archives and checks what ends up in the database,
 * the settings, the log and the temporary folder. Archives are built in memory, written to a work
 * folder and given to the importer in one of three ways: by a direct call, through the controller
 * that drives it for the window, or by starting the command line tool as a separate process. The
 * fixtures share one database per test, and the direct imports also collect progress and per-file
 * results through callbacks. The expected counts, dates and averages follow from the numbers
 * written into the generated files, so a change to a generated file moves the expectations of each
 * test that uses it.
 */
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/training_session_entity.h"
#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/garmin/history_file_parsing/garmin_daily_activity_fit.h"
#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/history/archive_fixture.h"
#include "integrations/history_import_controller.h"
#include "integrations/integration_test_support.h"
#include "integrations/sync_loading_controller.h"
#include "packages/fit_codec/wellness_files.h"
#include "platform/preferences_store.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "settings/storage_fixture.h"
#include "support/database_check.h"
#include "support/log_capture.h"
#include "support/stored_rows.h"
#include "support/test_support.h"
#include "training/data/save_training_session.h"
#include "training/fit_import/fit_activity_writer.h"
#include "utils/iso_date_time.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <functional>
#include <iterator>
#include <map>

namespace zavoriz {
namespace {

using testing::ZipFixture;

// The QByteArray constructor copies the data, so the result stays valid after a temporary vector
// passed in is gone, which is how most callers use it.
QByteArray bytesOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Default selection of options(). Tests that pass fewer kinds check that files of the other kinds
// leave no rows or counts behind.
const QList<GarminHistoryFileType> allKinds = {
    GarminHistoryFileType::TrainingSession, GarminHistoryFileType::DailyActivity,
    GarminHistoryFileType::DailyWellness,   GarminHistoryFileType::HeartRateZones,
    GarminHistoryFileType::PowerZones,      GarminHistoryFileType::SleepData};

// A small export: two activities (one named by its date), a monitoring day and a sleep night
// as FIT files, the daily summaries and nights as JSON, both zone files, and one broken file
// of each kind.
ZipFixture exportWithEverything()
{
    using namespace wellness;
    // The second activity gets a creation time one day (86400000 ms) after the first, and the same
    // instant is passed as its start. Its entry name says 2015, but the date limits go by the
    // contents: a range ending on 1 May 2024 takes the first activity and leaves this one, which
    // starts on 2 May.
    fitwrite::FileIdParams second;
    second.timeCreated = fitwrite::kStartMs + 86400000;
    // The night is the JSON night's own instants (FIT times are UTC), so it overlaps it in every
    // zone, whatever local date its start falls on.
    const int64_t nightStart = QDateTime(QDate(2024, 3, 4), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch();
    // Two monitoring messages one minute apart in local time. Their step values are 9000 and then
    // 9500, and the stored day is expected to hold 9500, so the values are a running total and not
    // amounts to add up.
    const int64_t dayTime = localMs(2024, 3, 5, 8, 0);
    // The FIT files sit in an archive of their own inside the export, so an import has to unpack
    // twice to reach them.
    const QByteArray uploaded =
        ZipFixture()
            .file(QStringLiteral("user_1001.fit"), bytesOf(fitwrite::runActivity(120, 60)))
            .file(QStringLiteral("2015-10-13-08-43-15.fit"),
                  bytesOf(fitwrite::runActivity(60, 60, false, false, second, *second.timeCreated)))
            .file(QStringLiteral("user_1002.fit"), "not a FIT file at all")
            .file(QStringLiteral("7_monitoring.FIT"),
                  bytesOf(encode({monitoring(dayTime, {{5, 6}, {3, 9000}, {27, 60}}),
                                  monitoring(dayTime + 60000, {{5, 6}, {3, 9500}, {27, 66}})})))
            .file(QStringLiteral("8_sleep_monitoring.fit"),
                  bytesOf(encode({sleepLevel(nightStart, 2), sleepLevel(nightStart + 3600000, 3),
                                  sleepLevel(nightStart + 7200000, 1)})))
            .bytes();
    // The outer archive has six entries: the nested archive and five JSON files. Three things in
    // the whole export must fail: user_1002.fit, which is plain text; the night of 2024-03-09,
    // whose deep sleep of 3600.5 is not a whole number; and UDSFile_2.json, which stops in the
    // middle of an object. The last is a failure of a whole file, the night only of one record in
    // a file that is otherwise read.
    return ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"), uploaded)
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/1_sleepData.json"),
              R"([{"calendarDate": "2024-03-05", "sleepStartTimestampGMT": "2024-03-04T22:30:00.0",
                   "sleepEndTimestampGMT": "2024-03-05T06:00:00.0", "deepSleepSeconds": 3600, "lightSleepSeconds": 14000,
                   "remSleepSeconds": 5000, "awakeSleepSeconds": 300, "sleepWindowConfirmationType": "ENHANCED_CONFIRMED"},
                  {"calendarDate": "2024-03-09", "sleepStartTimestampGMT": "2024-03-08T22:30:00.0",
                   "sleepEndTimestampGMT": "2024-03-09T06:00:00.0", "deepSleepSeconds": 3600.5}])")
        .file(
            QStringLiteral("DI_CONNECT/DI-Connect-Wellness/user_heartRateZones.json"),
            R"([{"zone1Floor": 100, "zone2Floor": 120, "zone3Floor": 140, "zone4Floor": 160, "zone5Floor": 175, "maxHeartRateUsed": 190}])")
        .file(
            QStringLiteral("DI_CONNECT/DI-Connect-Wellness/user_powerZones.json"),
            R"([{"sport": "RUNNING", "functionalThresholdPower": 300, "zone1Floor": 0, "zone2Floor": 1, "zone3Floor": 2,
                   "zone4Floor": 3, "zone5Floor": 4, "zone6Floor": 5, "zone7Floor": 6},
                  {"sport": "CYCLING", "functionalThresholdPower": 250.0, "zone1Floor": 0, "zone2Floor": 1, "zone3Floor": 2,
                   "zone4Floor": 3, "zone5Floor": 4, "zone6Floor": 5, "zone7Floor": 6}])")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_1.json"),
              R"([{"calendarDate": "2024-03-05", "totalSteps": 0, "minHeartRate": 50, "maxHeartRate": 150},
                  {"calendarDate": "2024-03-06", "totalSteps": 4000}])")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2.json"), R"([{"calendarDate": )");
}

// Gives each test its own temporary, work and database folders and gathers what the import
// reports. Progress values and file results pile up over all imports of one test, so a test that
// imports twice must clear them before it looks at the second run.
class GarminHistoryImportTest : public ::testing::Test {
protected:
    // TMPDIR is where Qt looks for the temporary folder on Unix, and child processes inherit it.
    // Pointing it at a folder of the test's own keeps the folders of other processes out of the
    // checks for leftovers.
    void SetUp() override
    {
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }
    // Runs before the members are destroyed, so TMPDIR no longer names m_tmp when that folder is
    // removed.
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    // Builds the usual options. The callbacks write to the fixture's vectors from the import's
    // thread without a lock, which holds only because the tests read them after import() has
    // returned. A test that sets its own onProgress replaces the one here, and m_progress then
    // stays empty unless the new callback fills it.
    GarminHistoryImportOptions options(const QString &path, QList<GarminHistoryFileType> kinds = allKinds)
    {
        GarminHistoryImportOptions o;
        o.path = path;
        o.kinds = std::move(kinds);
        o.settings = m_storage.environment();
        o.onProgress = [this](double p) { m_progress.push_back(p); };
        o.onFile = [this](const HistoryImportFileResult &r) { m_files.push_back(r); };
        return o;
    }
    // Blocks until the import is over. result() also throws again what the import threw, so the
    // tests can expect the archive exceptions from this call directly.
    HistoryImportCounts import(const GarminHistoryImportOptions &o)
    {
        return GarminHistoryDataParseAndSave::parseAndSaveHistoryData(m_db, o).result();
    }
    // Writes the archive on the first call in a test and returns the same file afterwards.
    // Repeated imports therefore see identical bytes, which the tests of already stored sessions
    // rely on.
    QString exportPath()
    {
        const QString path = m_work.filePath(QStringLiteral("export.zip"));
        if (!QFileInfo::exists(path))
            exportWithEverything().write(path);
        return path;
    }
    size_t sessionCount() { return selectRows(m_db, trainingSessionsTable()).result().size(); }
    // Finds the first result whose file name has the given ending, or null. For a night that is
    // reported by its date, the date itself serves as the ending. With results of two imports in
    // m_files the older one wins, and the pointer is good only until m_files changes.
    const HistoryImportFileResult *resultFor(const QString &ending) const
    {
        for (const HistoryImportFileResult &r : m_files) {
            if (r.file.endsWith(ending))
                return &r;
        }
        return nullptr;
    }

    QTemporaryDir m_tmp;
    QTemporaryDir m_work;
    QTemporaryDir m_dbDir;
    QByteArray m_oldTmp;
    testing::StorageFixture m_storage;
    // Declared after m_dbDir because it is built from that folder's path. Members are destroyed in
    // reverse order, so the database goes before its folder does.
    ZavorizDatabase m_db{m_dbDir.path()};
    std::vector<double> m_progress;
    std::vector<HistoryImportFileResult> m_files;
};

// Days wait in memory until every file is read; a day's heart rate every minute (a long text)
// is stored as the FIT parser made it, whether the day has a JSON summary to merge with or not.
TEST_F(GarminHistoryImportTest, LongSampleTextsOfDaysAreStoredAsParsed)
{
    using namespace wellness;
    // Makes one monitoring file with 1440 messages, one a minute. The heart rate is 50 + (m * 13 +
    // dayOfMonth) % 70, which stays within 50 to 119: day 5 begins 55, 68 and day 6 begins 56, 69.
    // Because the day enters the formula, samples stored under the wrong day would not match.
    const auto day = [](int dayOfMonth) {
        std::vector<fit::DataMessage> minutes;
        const int64_t midnight = localMs(2024, 3, dayOfMonth, 0, 0);
        for (int m = 0; m < 1440; ++m)
            minutes.push_back(
                monitoring(midnight + int64_t(m) * 60000,
                           {{5, 6}, {3, double(m * 7)}, {27, double(50 + (m * 13 + dayOfMonth) % 70)}}));
        return bytesOf(encode(minutes));
    };
    const QByteArray merged = day(5);
    const QByteArray alone = day(6);
    const QByteArray uploaded = ZipFixture()
                                    .file(QStringLiteral("1_monitoring.fit"), merged)
                                    .file(QStringLiteral("2_monitoring.fit"), alone)
                                    .bytes();
    const QString path = m_work.filePath(QStringLiteral("days.zip"));
    // Only 5 March has a JSON summary. Its samples go through a merge, while those of 6 March are
    // stored from the FIT file alone.
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"), uploaded)
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_1.json"),
              R"([{"calendarDate": "2024-03-05", "totalSteps": 0, "minHeartRate": 50, "maxHeartRate": 150}])")
        .write(path);
    import(options(path, {GarminHistoryFileType::DailyActivity, GarminHistoryFileType::DailyWellness}));

    const std::vector<GarminDailyActivity> days =
        selectRows(m_db, garminDailyActivityEntitiesTable(), QStringLiteral("ORDER BY day")).result();
    ASSERT_EQ(days.size(), 2u);
    for (const auto &[stored, bytes] : {std::pair{days[0], merged}, std::pair{days[1], alone}}) {
        // The expected text comes from running the parser on the same bytes, so the test asks only
        // whether waiting in memory and merging changed it. The check for more than 10000
        // characters makes sure that two short or empty texts cannot pass as equal.
        const std::optional<Value> parsed = parseDailyActivityFromFitBytes(bytes);
        ASSERT_TRUE(parsed);
        const QString expected = (*parsed)["timeOffsetHeartRateSamples"].toQString();
        EXPECT_GT(expected.size(), 10000);
        EXPECT_EQ(stored.timeOffsetHeartRateSamples, expected) << stored.summaryId.toStdString();
    }
}

// Nights and days are saved several to a commit: a date whose save fails (a value of the wrong
// type, a row the database refuses, a refusal that ends the whole transaction) fails alone, every
// other date is saved, and each date is reported in the order of the dates.
TEST_F(GarminHistoryImportTest, ADateThatCannotBeSavedFailsAloneAmongManySavedTogether)
{
    // Builds 40 nights in a row. Each starts at 22:00 on the eve of its date and ends at 06:00:
    // the first is dated 2024-01-01 and starts on 2023-12-31. The seventh (i = 6, 2024-01-07) gets
    // a deep sleep of 100.5, a value of the wrong type, while the others get 3000 + i.
    QString nights = QStringLiteral("[");
    const QDate first(2024, 1, 1);
    constexpr int nightCount = 40;
    for (int i = 0; i < nightCount; ++i) {
        const QDate date = first.addDays(i);
        nights +=
            QStringLiteral(R"(%1{"calendarDate": "%2", "sleepStartTimestampGMT": "%3T22:00:00.0",
            "sleepEndTimestampGMT": "%2T06:00:00.0", "deepSleepSeconds": %4, "lightSleepSeconds": 14000})")
                .arg(i == 0 ? "" : ",", date.toString(Qt::ISODate), date.addDays(-1).toString(Qt::ISODate),
                     i == 6 ? QStringLiteral("100.5") : QString::number(3000 + i));
    }
    nights += QStringLiteral("]");
    const QString path = m_work.filePath(QStringLiteral("nights.zip"));
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/1_sleepData.json"), nights.toUtf8())
        .write(path);
    // The database has to be open before the triggers are created, since they refer to the
    // garmin_sleeps table. The import then works on this same database object and meets them.
    m_db.open().waitForFinished();
    // In SQLite, RAISE(ABORT) undoes only the statement that hit it and leaves the transaction
    // open, so the nights written before it in the same commit are still pending.
    m_db
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse_a_night BEFORE INSERT ON garmin_sleeps WHEN "
            "NEW.summary_id = 'garmin_sleep_2024-01-20' BEGIN SELECT RAISE(ABORT, 'night refused'); END"))
        .result();
    // RAISE(ROLLBACK) ends the whole transaction and takes with it the nights already written in
    // it. They are expected in the table all the same, so the importer must write them again after
    // such a refusal.
    m_db
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse_a_batch BEFORE INSERT ON garmin_sleeps WHEN "
            "NEW.summary_id = 'garmin_sleep_2024-02-05' BEGIN SELECT RAISE(ROLLBACK, 'batch refused'); END"))
        .result();
    testing::LogCapture log;
    const HistoryImportCounts counts = import(options(path, {GarminHistoryFileType::SleepData}));

    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("sleepData"), nightCount - 3},
                                           {QStringLiteral("failed"), 3}}));
    EXPECT_EQ(selectRows(m_db, garminSleepsTable()).result().size(), size_t(nightCount - 3));
    // The JSON file itself also has a result of kind sleepData, so entries that end in .json are
    // left out to keep one entry for each date. The pointers into m_files hold because the import
    // is over and the vector no longer grows.
    std::vector<const HistoryImportFileResult *> dates;
    for (const HistoryImportFileResult &r : m_files)
        if (r.kind == QLatin1String("sleepData") && !r.file.endsWith(QLatin1String(".json")))
            dates.push_back(&r);
    ASSERT_EQ(dates.size(), size_t(nightCount));
    // Walking by index checks the order as well as the outcome: entry i must be the date i days
    // after 1 January, whether that date was saved at the first attempt, saved after a rollback or
    // not saved.
    for (int i = 0; i < nightCount; ++i) {
        const QString date = first.addDays(i).toString(Qt::ISODate);
        EXPECT_EQ(dates[size_t(i)]->file, date);
        const bool fails = date == QLatin1String("2024-01-07") || date == QLatin1String("2024-01-20") ||
                           date == QLatin1String("2024-02-05");
        EXPECT_EQ(dates[size_t(i)]->result,
                  fails ? HistoryImportFileResult::Result::Failed : HistoryImportFileResult::Result::Saved)
            << date.toStdString();
        if (fails)
            EXPECT_TRUE(log.contains(QStringLiteral("Failed to save merged sleep record for ") + date))
                << date.toStdString();
    }
    // Index 19 is 2024-01-20 and index 35 is 2024-02-05, as January takes the indexes 0 to 30. The
    // detail must carry the database's own message, so that each failure shows its own cause and
    // not that of another date in the batch.
    EXPECT_TRUE(dates[19]->detail.contains(QStringLiteral("night refused")))
        << dates[19]->detail.toStdString();
    EXPECT_TRUE(dates[35]->detail.contains(QStringLiteral("batch refused")))
        << dates[35]->detail.toStdString();
}

// Follows the shared export through each store. The counts are by record and not by file: the
// sleep FIT file and the JSON night of the 5th make one sleepData, and the two days of
// UDSFile_1.json count under both dailyActivity and dailyWellness.
TEST_F(GarminHistoryImportTest, WholeExportFillsTheStoresAndLeavesNoFolder)
{
    testing::LogCapture log;
    const HistoryImportCounts counts = import(options(exportPath()));
    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("trainingSession"), 2},
                                           {QStringLiteral("heartRateZones"), 1},
                                           {QStringLiteral("powerZones"), 1},
                                           {QStringLiteral("dailyWellness"), 2},
                                           {QStringLiteral("sleepData"), 1},
                                           {QStringLiteral("dailyActivity"), 2},
                                           {QStringLiteral("failed"), 3}}));
    EXPECT_TRUE(testing::extractionFolders().isEmpty());
    // The chosen archive stays; only what the import unpacked from it went.
    EXPECT_TRUE(QFileInfo::exists(m_work.filePath(QStringLiteral("export.zip"))));
    ASSERT_FALSE(m_progress.empty());
    EXPECT_DOUBLE_EQ(m_progress.back(), 1.0);

    const std::vector<TrainingSessionEntity> sessions = selectRows(m_db, trainingSessionsTable()).result();
    ASSERT_EQ(sessions.size(), 2u);
    // The rows come back in no promised order, so the ids are sorted first. An id is taken from
    // the file name: user_1001.fit becomes 1001, and the name that is a date is kept whole.
    QStringList ids;
    for (const TrainingSessionEntity &s : sessions)
        ids.append(s.id);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1001"), QStringLiteral("2015-10-13-08-43-15")}));

    // The FIT night (starting 23:00 UTC on the 4th) joins the JSON night of the 5th it overlaps.
    const std::vector<GarminSleep> nights = selectRows(m_db, garminSleepsTable()).result();
    ASSERT_EQ(nights.size(), 1u);
    EXPECT_EQ(nights[0].summaryId, QStringLiteral("garmin_sleep_2024-03-05"));
    EXPECT_EQ(nights[0].validation, QStringLiteral("ENHANCED_CONFIRMED"));
    // A night that cannot be saved is reported under its date, as one record of the file, while
    // the night of the 5th from the same file is stored.
    const HistoryImportFileResult *realNight = resultFor(QStringLiteral("2024-03-09"));
    ASSERT_NE(realNight, nullptr);
    EXPECT_EQ(realNight->result, HistoryImportFileResult::Result::Failed);

    const std::vector<GarminDailyActivity> days =
        selectRows(m_db, garminDailyActivityEntitiesTable(), QStringLiteral("ORDER BY summary_id")).result();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].summaryId, QStringLiteral("garmin_uds_2024-03-05"));
    EXPECT_EQ(days[0].steps, 9500); // the JSON 0 gives way to the FIT steps
    // 100 is the midpoint of the summary's lowest and highest heart rate, (50 + 150) / 2. The two
    // FIT samples, 60 and 66, would average 63, so the merge keeps the figure from the JSON side
    // and takes only the samples from the FIT file.
    EXPECT_EQ(days[0].averageHeartRateInBeatsPerMinute, 100);
    EXPECT_NE(days[0].timeOffsetHeartRateSamples, QStringLiteral("{}"));
    EXPECT_EQ(days[1].steps, 4000);

    // The zone files go to the athlete settings and not to the database. The threshold power is
    // the cycling entry's 250, although the running entry with 300 comes first in the file.
    const AthleteSettings settings = loadAthleteSettings(m_storage.environment()).result();
    EXPECT_EQ(settings.maxHeartRate, 190);
    EXPECT_EQ(settings.ftp, 250);

    const HistoryImportFileResult *broken = resultFor(QStringLiteral("user_1002.fit"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->result, HistoryImportFileResult::Result::Failed);
    const HistoryImportFileResult *brokenJson = resultFor(QStringLiteral("UDSFile_2.json"));
    ASSERT_NE(brokenJson, nullptr);
    EXPECT_EQ(brokenJson->result, HistoryImportFileResult::Result::Failed);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to process file: ") + broken->file));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to process file: ") + brokenJson->file));
}

// The dialog's dates limit what comes in: a session by the day it starts, a night or a day by its
// date, both ends' days included; the zones are not dated and come in all the same.
// An export the athlete unpacked is imported as the archive is, and every file of it stays where
// it was: only the files the import unpacked itself (the uploaded files' archive) are removed.
TEST_F(GarminHistoryImportTest, AnUnpackedExportKeepsEveryFileOfIt)
{
    // The export is unpacked one level deep with the importer's own helper, which leaves the
    // nested archive as a file. The rename then moves the folder to a known path in m_work, and
    // that folder is what the import is given.
    ArchiveExtractionContext context;
    const QString unpacked = m_work.filePath(QStringLiteral("unpacked"));
    ASSERT_TRUE(QDir().rename(
        GarminArchiveUtils::extractZipToTemp(exportPath(), 1, context, QStringLiteral("by_hand_")),
        unpacked));
    // Keeps the contents and not just the names, so that a file rewritten in place would be
    // noticed as well as one that was removed.
    std::map<QString, QByteArray> before;
    QDirIterator files(unpacked, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before.emplace(file.fileName(), file.readAll());
    }
    ASSERT_EQ(before.size(), 6u); // the uploaded files' archive and five JSON files

    const HistoryImportCounts counts = import(options(unpacked));
    EXPECT_EQ(counts.at(QStringLiteral("trainingSession")), 2);
    EXPECT_EQ(counts.at(QStringLiteral("dailyActivity")), 2);
    EXPECT_EQ(counts.at(QStringLiteral("sleepData")), 1);
    for (const auto &[path, bytes] : before) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), bytes) << path.toStdString();
    }
    EXPECT_TRUE(testing::extractionFolders().isEmpty());
}

// The range runs from 6 March 00:00 to 1 May 00:05. It takes in the session of 1 May and the
// summary of 6 March, and leaves out the session of 2 May and both the day and the night of 5
// March.
TEST_F(GarminHistoryImportTest, TheChosenDatesLimitSessionsNightsAndDays)
{
    GarminHistoryImportOptions o = options(exportPath());
    o.start = QDate(2024, 3, 6).startOfDay();
    o.end = QDateTime(QDate(2024, 5, 1), QTime(0, 5)); // the end's whole day counts
    const HistoryImportCounts counts = import(o);
    // A kind of which nothing was saved may have no entry in the counts, and at() would throw for
    // it. The lookup turns an absent entry into 0.
    const auto countOf = [&counts](const char *kind) {
        const auto it = counts.find(QString::fromLatin1(kind));
        return it == counts.end() ? 0 : it->second;
    };
    EXPECT_EQ(countOf("trainingSession"), 1);
    EXPECT_EQ(countOf("dailyActivity"), 1);
    EXPECT_EQ(countOf("sleepData"), 0);
    EXPECT_EQ(countOf("heartRateZones"), 1);

    const std::vector<TrainingSessionEntity> sessions = selectRows(m_db, trainingSessionsTable()).result();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, QStringLiteral("1001")); // of 1 May; the other starts on 2 May
    // A session outside the range still gets a result, with its reason in the detail, so the list
    // of files stays complete for the athlete.
    const HistoryImportFileResult *later = resultFor(QStringLiteral("2015-10-13-08-43-15.fit"));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->result, HistoryImportFileResult::Result::Skipped);
    EXPECT_EQ(later->detail, QStringLiteral("outside the chosen dates"));

    const std::vector<GarminDailyActivity> days =
        selectRows(m_db, garminDailyActivityEntitiesTable()).result();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].summaryId, QStringLiteral("garmin_uds_2024-03-06"));
    EXPECT_TRUE(selectRows(m_db, garminSleepsTable()).result().empty()); // the night of 5 March stays out

    // Without dates, everything comes in as before.
    EXPECT_EQ(import(options(exportPath())).at(QStringLiteral("dailyActivity")), 2);
}

// Four imports run one after the other into the same database, each building on the rows of the
// one before, so their order matters.
TEST_F(GarminHistoryImportTest, WithoutOverrideStoredSessionsAreSkipped)
{
    const QList<GarminHistoryFileType> sessionsOnly = {GarminHistoryFileType::TrainingSession};
    // The export's broken activity file fails each time.
    const HistoryImportCounts saved{{QStringLiteral("trainingSession"), 2}, {QStringLiteral("failed"), 1}};
    EXPECT_EQ(import(options(exportPath(), sessionsOnly)), saved);
    // Without this, resultFor would find the line of the first import, which says saved, and not
    // that of the second.
    m_files.clear();
    // The second import stores nothing and says so; the broken file fails again.
    EXPECT_EQ(import(options(exportPath(), sessionsOnly)),
              (HistoryImportCounts{{QStringLiteral("trainingSessionAlreadyStored"), 2},
                                   {QStringLiteral("failed"), 1}}));
    const HistoryImportFileResult *again = resultFor(QStringLiteral("user_1001.fit"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->result, HistoryImportFileResult::Result::Skipped);
    // Replacing stored sessions: the same copies change nothing (nothing of them is written); a
    // copy that differs from the stored one replaces it.
    GarminHistoryImportOptions overriding = options(exportPath(), sessionsOnly);
    overriding.shouldOverride = true;
    m_files.clear();
    EXPECT_EQ(import(overriding), (HistoryImportCounts{{QStringLiteral("trainingSessionAlreadyStored"), 2},
                                                       {QStringLiteral("failed"), 1}}));
    ASSERT_NE(resultFor(QStringLiteral("user_1001.fit")), nullptr);
    EXPECT_EQ(resultFor(QStringLiteral("user_1001.fit"))->result, HistoryImportFileResult::Result::Skipped);
    // The new archive holds an activity of 90 seconds under the name of the stored one of 120, so
    // both have the id 1001. With shouldOverride set, even a shorter copy takes the stored one's
    // place.
    const QString changed = m_work.filePath(QStringLiteral("changed.zip"));
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
              ZipFixture()
                  .file(QStringLiteral("user_1001.fit"), bytesOf(fitwrite::runActivity(90, 60)))
                  .bytes())
        .write(changed);
    overriding.path = changed;
    EXPECT_EQ(import(overriding), (HistoryImportCounts{{QStringLiteral("trainingSession"), 1}}));
    // Still two sessions: 1001 was replaced and not added, and the other one, which the new
    // archive does not hold, was left alone.
    EXPECT_EQ(sessionCount(), 2u);
}

// An activity an export holds twice (in two of its archives) goes through the store's rules for
// a copy stored already, whatever the timing of the commits: the same copy again is kept as it
// is, a copy that holds more takes the place of the first.
TEST_F(GarminHistoryImportTest, AnActivityGivenTwiceByOneExportFollowsTheStoresRules)
{
    const QList<GarminHistoryFileType> sessionsOnly = {GarminHistoryFileType::TrainingSession};
    // Puts two FIT files with the same name into two nested archives of one export. The name
    // decides the session id, so both claim 1001 within a single import, possibly before the first
    // copy has been committed.
    const auto exportWith = [this](const QString &name, const QByteArray &first, const QByteArray &second) {
        const QString path = m_work.filePath(name);
        ZipFixture()
            .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
                  ZipFixture().file(QStringLiteral("user_1001.fit"), first).bytes())
            .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_1-_Part2.zip"),
                  ZipFixture().file(QStringLiteral("user_1001.fit"), second).bytes())
            .write(path);
        return path;
    };
    const QByteArray shorter = bytesOf(fitwrite::runActivity(60, 60));
    const QByteArray longer = bytesOf(fitwrite::runActivity(120, 60));
    // One activity is one session in the counts, however many copies the export holds.
    const QString same = exportWith(QStringLiteral("same.zip"), shorter, shorter);
    EXPECT_EQ(import(options(same, sessionsOnly)),
              (HistoryImportCounts{{QStringLiteral("trainingSession"), 1}}));
    ASSERT_EQ(sessionCount(), 1u);
    EXPECT_EQ(import(options(same, sessionsOnly)),
              (HistoryImportCounts{{QStringLiteral("trainingSessionAlreadyStored"), 1}}));
    // Empties the table so that the next import starts without a stored session, and the copies
    // compete only with each other.
    m_db.execute(QStringLiteral("DELETE FROM training_sessions")).result();
    // The richer copy replaces the first: one session, counted once.
    EXPECT_EQ(import(options(exportWith(QStringLiteral("richer.zip"), shorter, longer), sessionsOnly)),
              (HistoryImportCounts{{QStringLiteral("trainingSession"), 1}}));
    const std::vector<TrainingSessionEntity> sessions = selectRows(m_db, trainingSessionsTable()).result();
    ASSERT_EQ(sessions.size(), 1u);
    // 120 seconds is the length of the second, longer copy. shouldOverride is not set here, so the
    // store replaced the first copy because the second holds more.
    EXPECT_EQ(sessions[0].durationSeconds, std::optional<qint64>(120));
}

// The import tells where it is before each file (of all files, with the file's kind) and each
// saved night and day (of all of them), from its own thread.
TEST_F(GarminHistoryImportTest, StepsTellTheFileOfAllWithItsKindThenTheNightsAndDaysSaved)
{
    // The callback fills this vector from the import's thread. Capturing it by reference works
    // because import() returns only when the import is over, and no step is read before that.
    std::vector<HistoryImportStep> steps;
    GarminHistoryImportOptions o = options(exportPath());
    o.onStep = [&](const HistoryImportStep &step) { steps.push_back(step); };
    import(o);

    using Stage = HistoryImportStep::Stage;
    std::vector<HistoryImportStep> reading;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(reading),
                 [](const HistoryImportStep &s) { return s.stage == Stage::Reading; });
    ASSERT_FALSE(reading.empty());
    QStringList kinds;
    for (size_t i = 0; i < reading.size(); ++i) {
        // done is the number of files finished before this one: the first step says 0 and the last
        // says one less than the total. The total must be the same in each step, so it has to be
        // known before the first file is read.
        EXPECT_EQ(reading[i].done, qint64(i));
        EXPECT_EQ(reading[i].total, qint64(reading.size()));
        if (!kinds.contains(reading[i].kind))
            kinds << reading[i].kind;
    }
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"dailyActivity", "dailyWellness", "heartRateZones", "powerZones",
                                  "sleepData", "trainingSession"}));
    // Saving follows reading: the sessions, then each night, then each day.
    const auto firstOf = [&](Stage stage) {
        return std::find_if(steps.begin(), steps.end(),
                            [stage](const HistoryImportStep &s) { return s.stage == stage; });
    };
    ASSERT_NE(firstOf(Stage::SavingSessions), steps.end());
    ASSERT_NE(firstOf(Stage::SavingSleep), steps.end());
    ASSERT_NE(firstOf(Stage::SavingDays), steps.end());
    EXPECT_LT(firstOf(Stage::SavingSessions), firstOf(Stage::SavingSleep));
    EXPECT_LT(firstOf(Stage::SavingSleep), firstOf(Stage::SavingDays));
    EXPECT_EQ(steps.back().stage, Stage::SavingDays);
    EXPECT_EQ(steps.back().total, 2); // the 5th (JSON and FIT) and the 6th (JSON)
    // The saving stage counts as the reading stage does, by what came before: the step of the
    // second and last day says 1 of 2.
    EXPECT_EQ(steps.back().done, 1);
    EXPECT_EQ(historyImportStatusLine(steps.back(), 0), "Saving daily activity records: 1 of 2");
    EXPECT_EQ(
        historyImportStatusLine(reading.front(), 0),
        QStringLiteral("Reading files: 0 of %1 (wellness files)").arg(reading.size())); // a dated FIT name
}

// The export dates a night by the morning it ends, a sleep FIT file by the evening it starts: with
// a night each day, the JSON night of the FIT night's own date is the night before. The FIT
// night joins the JSON night it overlaps, and the night before keeps only its own record.
TEST_F(GarminHistoryImportTest, AFitNightJoinsTheJsonNightItOverlapsNotTheNightBefore)
{
    using namespace wellness;
    // With local times, the FIT night starts at 23:00 on 4 March. The JSON night of the 4th runs
    // from 23:00 on the 3rd to 06:00 on the 4th and ends before that; the JSON night of the 5th
    // runs from 22:30 on the 4th to 06:00 on the 5th and contains it. A match by the FIT file's
    // own date would pick the first of them.
    const int64_t nightStart = localMs(2024, 3, 4, 23, 0);
    const auto gmt = [](int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.0"));
    };
    const int64_t hour = 3600000;
    const QString nights =
        QStringLiteral(
            R"([{"calendarDate": "2024-03-04", "sleepStartTimestampGMT": "%1", "sleepEndTimestampGMT": "%2"},
                           {"calendarDate": "2024-03-05", "sleepStartTimestampGMT": "%3", "sleepEndTimestampGMT": "%4"}])")
            .arg(gmt(nightStart - 24 * hour), gmt(nightStart - 17 * hour), gmt(nightStart - hour / 2),
                 gmt(nightStart + 7 * hour));
    const QString path = m_work.filePath(QStringLiteral("nights.zip"));
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
              ZipFixture()
                  .file(QStringLiteral("8_sleep_monitoring.fit"),
                        bytesOf(encode({sleepLevel(nightStart, 2), sleepLevel(nightStart + hour, 3),
                                        sleepLevel(nightStart + 2 * hour, 1)})))
                  .bytes())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/1_sleepData.json"), nights.toUtf8())
        .write(path);
    // Two nights, although three records came in: the FIT night is counted as part of the JSON
    // night it joined.
    EXPECT_EQ(import(options(path, {GarminHistoryFileType::SleepData})),
              (HistoryImportCounts{{QStringLiteral("sleepData"), 2}}));
    const std::vector<GarminSleep> stored =
        selectRows(m_db, garminSleepsTable(), QStringLiteral("ORDER BY summary_id")).result();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].summaryId, QStringLiteral("garmin_sleep_2024-03-04"));
    // An empty JSON object as the level map shows that no FIT night was merged into this record.
    // The night of the 5th must have something else there.
    EXPECT_EQ(stored[0].sleepLevelsMap, QStringLiteral("{}"));
    EXPECT_EQ(stored[1].summaryId, QStringLiteral("garmin_sleep_2024-03-05"));
    EXPECT_NE(stored[1].sleepLevelsMap, QStringLiteral("{}"));
    // The FIT file's line names the night it is stored as, not its own evening's date.
    const HistoryImportFileResult *fitNight = resultFor(QStringLiteral("8_sleep_monitoring.fit"));
    ASSERT_NE(fitNight, nullptr);
    EXPECT_EQ(fitNight->result, HistoryImportFileResult::Result::Saved);
    EXPECT_EQ(fitNight->detail, QStringLiteral("night of 2024-03-05"));
}

// The export holds sleep both as JSON and as a FIT file lying among the chosen monitoring files.
// Neither may store a night or show up in the counts when sleep is left out of the kinds.
TEST_F(GarminHistoryImportTest, SleepFitFilesCountOnlyWhenSleepIsChosen)
{
    const HistoryImportCounts counts = import(
        options(exportPath(), {GarminHistoryFileType::DailyActivity, GarminHistoryFileType::DailyWellness}));
    EXPECT_EQ(counts.count(QStringLiteral("sleepData")), 0u);
    EXPECT_TRUE(selectRows(m_db, garminSleepsTable()).result().empty());
    EXPECT_EQ(counts.at(QStringLiteral("dailyActivity")), 2);
    EXPECT_EQ(sessionCount(), 0u);
}

// The entry of 32 << 20 spaces unpacks to 32 MiB but takes little room in the archive. A good
// activity stands before it, so finding no session and no progress shows that the limit ends the
// import while it is unpacking, before anything is read or saved.
TEST_F(GarminHistoryImportTest, LimitBreachEndsTheImportWithNothingSaved)
{
    const QString path = m_work.filePath(QStringLiteral("bomb.zip"));
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/a.zip"),
              ZipFixture().file(QStringLiteral("1001.fit"), bytesOf(fitwrite::runActivity(60, 60))).bytes())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/zeros_sleepData.json"),
              QByteArray(32 << 20, ' '))
        .write(path);
    // A plain EXPECT_THROW would not give access to the message, which has to name the entry that
    // broke the limit.
    try {
        import(options(path));
        FAIL() << "the import went through";
    } catch (const ArchiveLimitError &e) {
        EXPECT_NE(std::string(e.what()).find("zeros_sleepData.json"), std::string::npos) << e.what();
    }
    EXPECT_EQ(sessionCount(), 0u);
    EXPECT_TRUE(m_progress.empty());
    EXPECT_TRUE(testing::extractionFolders().isEmpty());
}

// The flag is atomic because the import's thread reads it while a callback sets it. At most one
// session can be stored, as the first file read need not be an activity. Nights and days are
// written only after all files are read, so a cancelled import leaves none of them.
TEST_F(GarminHistoryImportTest, CancelAfterTheFirstFileKeepsWhatWasWhole)
{
    std::atomic<bool> cancelled{false};
    GarminHistoryImportOptions o = options(exportPath());
    o.cancelled = &cancelled;
    o.onProgress = [&](double) { cancelled = true; };
    EXPECT_THROW(import(o), ArchiveCancelledError);
    EXPECT_LE(sessionCount(), 1u);
    EXPECT_TRUE(selectRows(m_db, garminSleepsTable()).result().empty());
    EXPECT_TRUE(selectRows(m_db, garminDailyActivityEntitiesTable()).result().empty());
    EXPECT_TRUE(testing::extractionFolders().isEmpty());
}

// An export of many activities, whose sessions are saved a batch at a time.
class ManyActivities : public GarminHistoryImportTest {
protected:
    // Activities are numbered from 1, which gives the file names user_2001.fit to user_2020.fit
    // and the session ids 2001 to 2020.
    static constexpr int activityCount = 20;
    static QString fileName(int n) { return QStringLiteral("user_%1.fit").arg(2000 + n); }
    // Puts each activity on a day of its own, n days after the common start, so that no two of
    // them look like copies of one session.
    QString manyPath()
    {
        const QString path = m_work.filePath(QStringLiteral("many.zip"));
        ZipFixture uploaded;
        for (int n = 1; n <= activityCount; ++n) {
            fitwrite::FileIdParams id;
            id.timeCreated = fitwrite::kStartMs + qint64(n) * 86400000;
            uploaded.file(fileName(n),
                          bytesOf(fitwrite::runActivity(120, 60, true, false, id, *id.timeCreated)));
        }
        ZipFixture()
            .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
                  uploaded.bytes())
            .write(path);
        return path;
    }
    // The writes that committed rows of training sessions.
    int sessionCommits() const { return m_sessionCommits; }
    // Counts change notices that name the training_sessions table. It has to be called after a
    // test's own preparations and before the import, so that only the import's writes are counted.
    // The counter is atomic, so the listener may run on another thread than the test.
    void countCommits()
    {
        m_db.addChangeListener([this](const QStringList &tables) {
            if (tables.contains(QStringLiteral("training_sessions")))
                ++m_sessionCommits;
        });
    }
    // Table and column names cannot be bound as SQL parameters, so they are put into the text,
    // while the id is bound. Only the number of rows matters, hence SELECT 1.
    size_t rowsOf(const QString &table, const QString &sessionColumn, const QString &id)
    {
        return m_db.select(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, sessionColumn), {id})
            .result()
            .size();
    }

    std::atomic<int> m_sessionCommits{0};
};

// One refused session must cost neither the others of its batch nor an extra commit. The trigger
// fires on the laps, so the session's own row is already written and has to be undone with them.
TEST_F(ManyActivities, AreSavedInBatchesAndASessionThatCannotBeSavedFailsAlone)
{
    // The laps of the seventh activity are refused after its session row went in.
    m_db.execute(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON training_session_laps WHEN "
                                "NEW.session_id = '2007' BEGIN SELECT RAISE(ABORT, 'laps refused'); END"))
        .result();
    countCommits();
    size_t storedAtTheEnd = 0;
    GarminHistoryImportOptions o = options(manyPath(), {GarminHistoryFileType::TrainingSession});
    // Looks at the database from inside the progress callback. Finding all 19 sessions there at
    // 1.0 means that the last batch is committed before the import calls itself done.
    o.onProgress = [&](double p) {
        m_progress.push_back(p);
        if (p == 1.0)
            storedAtTheEnd = sessionCount();
    };
    testing::LogCapture log;
    const HistoryImportCounts counts = import(o);

    EXPECT_EQ(counts, (HistoryImportCounts{{QStringLiteral("trainingSession"), activityCount - 1},
                                           {QStringLiteral("failed"), 1}}));
    EXPECT_EQ(sessionCount(), size_t(activityCount - 1));
    EXPECT_EQ(storedAtTheEnd, size_t(activityCount - 1)); // the import is done when its progress is
    // Division rounded up, so a last batch that is not full counts too: with 8 files to a batch,
    // for example, 20 activities would give (20 + 7) / 8 = 3.
    const int batches = int((activityCount + TrainingSessionBatchSaver::filesPerBatch - 1) /
                            TrainingSessionBatchSaver::filesPerBatch);
    EXPECT_EQ(sessionCommits(), batches);
    for (int n = 1; n <= activityCount; ++n) {
        const QString id = QString::number(2000 + n);
        const HistoryImportFileResult *r = resultFor(fileName(n));
        ASSERT_NE(r, nullptr) << n;
        if (n == 7) {
            EXPECT_EQ(r->result, HistoryImportFileResult::Result::Failed);
            EXPECT_TRUE(r->detail.contains(QStringLiteral("laps refused"))) << r->detail.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("Failed to process file: ") + r->file));
            // All three tables are checked, because a session row without its laps would look like
            // a complete session to whoever reads the table.
            EXPECT_EQ(rowsOf(QStringLiteral("training_sessions"), QStringLiteral("id"), id), 0u);
            EXPECT_EQ(rowsOf(QStringLiteral("training_session_sessions"), QStringLiteral("session_id"), id),
                      0u);
            EXPECT_EQ(rowsOf(QStringLiteral("training_session_laps"), QStringLiteral("session_id"), id), 0u);
        } else {
            EXPECT_EQ(r->result, HistoryImportFileResult::Result::Saved) << n;
            EXPECT_EQ(r->detail, id);
            EXPECT_EQ(rowsOf(QStringLiteral("training_session_laps"), QStringLiteral("session_id"), id), 2u)
                << n;
        }
    }
}

// The flag is set in the fifth progress report and the import stops before a sixth file. The five
// sessions read by then are stored and reported as saved even if they do not fill a batch, so the
// waiting batch has to be written out before the cancellation is thrown.
TEST_F(ManyActivities, ACancelledImportKeepsTheSessionsReadBeforeIt)
{
    std::atomic<bool> cancelled{false};
    GarminHistoryImportOptions o = options(manyPath(), {GarminHistoryFileType::TrainingSession});
    o.cancelled = &cancelled;
    o.onProgress = [&](double p) {
        m_progress.push_back(p);
        if (m_progress.size() == 5)
            cancelled = true;
    };
    EXPECT_THROW(import(o), ArchiveCancelledError);
    EXPECT_EQ(sessionCount(), 5u);
    EXPECT_EQ(m_files.size(), 5u);
    for (const HistoryImportFileResult &r : m_files)
        EXPECT_EQ(r.result, HistoryImportFileResult::Result::Saved) << r.file.toStdString();
    EXPECT_TRUE(testing::extractionFolders().isEmpty());
}

} // namespace
} // namespace zavoriz

namespace zavoriz {
namespace {

// Drives imports through the controller, with preferences kept in memory. The members are declared
// in the order they depend on each other, so the controller is destroyed first and the database of
// the base class outlives it.
class HistoryImportControllerTest : public GarminHistoryImportTest {
protected:
    testing::MemoryPreferencesStore m_preferences;
    SyncLoadingController m_syncLoading{m_preferences};
    HistoryImportController m_controller{m_db, m_syncLoading};

    // Call it right after a start that returned true. It waits up to 30 seconds in an event loop
    // for the finished signal, and checks that the Garmin sync state is on during the run and off
    // after it. An ASSERT that fails here leaves only this helper, not the test that called it.
    void runToEnd()
    {
        QSignalSpy finished(&m_controller, &HistoryImportController::finished);
        ASSERT_TRUE(m_controller.isRunning());
        EXPECT_TRUE(m_syncLoading.isSyncingIntegration(QStringLiteral("garmin")));
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_FALSE(m_controller.isRunning());
        EXPECT_FALSE(m_syncLoading.isSyncingIntegration(QStringLiteral("garmin")));
    }
};

// A file of the wrong type is not refused by the start call, which returns true; the error comes
// with the finished signal. The sync time must still be unset after that run, so that the later
// check can only pass because of the successful one.
TEST_F(HistoryImportControllerTest, FinishedImportStoresTheLastSyncTimeAFailedOneDoesNot)
{
    const QString notAZip = m_work.filePath(QStringLiteral("notes.txt"));
    QFile file(notAZip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(m_controller.startGarminImport(notAZip, allKinds, false));
    runToEnd();
    EXPECT_EQ(m_controller.error(),
              std::optional<QString>(QStringLiteral(
                  "Selected file is not a zip file. Please select a .zip file or a directory.")));
    EXPECT_FALSE(m_syncLoading.lastSyncTime(QStringLiteral("garmin")).has_value());

    ASSERT_TRUE(
        m_controller.startGarminImport(exportPath(), {GarminHistoryFileType::TrainingSession}, false));
    // A second start during a run is turned down and must not disturb the first. The counts
    // checked afterwards are those of the first import.
    EXPECT_FALSE(m_controller.startGarminImport(exportPath(), allKinds, false));
    runToEnd();
    EXPECT_FALSE(m_controller.error().has_value());
    EXPECT_EQ(m_controller.counts().at(QStringLiteral("trainingSession")), 2);
    EXPECT_DOUBLE_EQ(m_controller.progress(), 1.0);
    EXPECT_FALSE(m_controller.fileResults().empty());
    EXPECT_TRUE(m_syncLoading.lastSyncTime(QStringLiteral("garmin")).has_value());
}

// An import reports thousands of times a second; the window hears it a few dozen times a
// second at most, every file's result all the same.
TEST_F(HistoryImportControllerTest, ReportsReachTheWindowAtAFewDozenASecond)
{
    // The spies are attached before the start, so that not even the first signal can be missed.
    QSignalSpy moved(&m_controller, &HistoryImportController::progressChanged);
    QSignalSpy files(&m_controller, &HistoryImportController::fileImported);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(m_controller.startGarminImport(exportPath(), allKinds, false));
    runToEnd();
    const qint64 elapsed = took.elapsed();
    EXPECT_FALSE(m_controller.error().has_value());
    EXPECT_EQ(size_t(files.count()), m_controller.fileResults().size());
    EXPECT_GE(files.count(), 10);
    // Allows one report for every 40 ms of the run, and two more for the first and the last: a run
    // of 200 ms may give at most 2 + 5 = 7. The bound grows with the measured time, so a slow
    // machine does not fail it.
    EXPECT_LE(moved.count(), 2 + elapsed / 40) << moved.count() << " reports in " << elapsed << " ms";
    EXPECT_DOUBLE_EQ(m_controller.progress(), 1.0);
    ASSERT_TRUE(m_controller.step().has_value());
    // Holding reports back must not lose the final state: after the end, the controller still has
    // the very last step.
    EXPECT_EQ(m_controller.statusLine(), "Saving daily activity records: 1 of 2");
}

// What one run of the tool left behind. lines holds its standard output, one value for each line
// that is not empty, and errors holds its standard error as it came. exitCode is -1 until the run
// has been read.
struct ToolRun {
    int exitCode = -1;
    QList<Value> lines;
    QByteArray errors;
};

// `inChild` runs in the tool's process before it starts (a resource limit, say).
ToolRun runToolCommand(const QStringList &arguments, const QString &home = {},
                       std::function<void()> inChild = {})
{
    QProcess process;
    // The modifier runs in the child between fork and exec, so it should call only functions that
    // are allowed there, such as signal and setrlimit.
    if (inChild)
        process.setChildProcessModifier(inChild);
    // With a home folder given, the tool's settings land under its .config. XDG_CONFIG_HOME would
    // take precedence over that, so it is removed. Without one, the child simply inherits the
    // environment, including the fixture's TMPDIR.
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(ZAVORIZ_TOOL_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    ToolRun run;
    run.exitCode = process.exitCode();
    // The tool writes one JSON value to a line. A line that does not parse is kept as a string, so
    // that unexpected output still shows up in the number of lines.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.lines.append(Value::parseJson(line).value_or(Value(QString::fromUtf8(line))));
    }
    run.errors = process.readAllStandardError();
    return run;
}

ToolRun runTool(const QStringList &arguments, const QString &home = {}, std::function<void()> inChild = {})
{
    return runToolCommand(QStringList{QStringLiteral("import-archive")} + arguments, home,
                          std::move(inChild));
}

// Reads of a database file another process wrote.
size_t sessionCountIn(const QString &db)
{
    Connection c;
    c.open(db);
    return size_t(c.queryValue(QStringLiteral("SELECT count(*) FROM training_sessions")).toInt());
}

// The tests expect two laps for a session stored whole. An id that is not in the table gives 0.
size_t lapCountIn(const QString &db, const QString &sessionId)
{
    Connection c;
    c.open(db);
    return c.query(QStringLiteral("SELECT 1 FROM training_session_laps WHERE session_id = ?"), {sessionId})
        .size();
}

// Of the archive's three entries, one has a path that leads out of the folder and one is a link.
// Both are rejected one by one, and the daily summary next to them is still imported.
TEST_F(GarminHistoryImportTest, ToolReportsEachFileThenTheCounts)
{
    const QString path = m_work.filePath(QStringLiteral("hostile.zip"));
    ZipFixture()
        .file(QStringLiteral("../evil_outside.json"), "[]")
        .link(QStringLiteral("DI_CONNECT/link"), QStringLiteral("/etc"))
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_1.json"),
              R"([{"calendarDate": "2024-03-06", "totalSteps": 4000}])")
        .write(path);
    // A database apart from the fixture's own, in a subfolder that no step of the test creates, so
    // the tool has to make the folder itself.
    const QString db = m_dbDir.filePath(QStringLiteral("tool/") + getDatabaseFileName());
    // A failed import stores no last-sync time; a finished one stores it, as the app's dialog does.
    QTemporaryDir home;
    const QString settingsFile = home.filePath(QStringLiteral(".config/zavoriz/zavoriz.ini"));
    const ToolRun failedFirst =
        runTool({m_work.filePath(QStringLiteral("missing.zip")), QStringLiteral("--db"), db}, home.path());
    EXPECT_EQ(failedFirst.exitCode, 1);
    EXPECT_FALSE(QSettingsPreferencesStore(settingsFile).contains(lastSyncKey(QStringLiteral("garmin"))));
    // The refused entries make the run exit 1, though it ran to its end and imported the rest.
    const ToolRun run = runTool({path, QStringLiteral("--db"), db}, home.path());
    EXPECT_EQ(run.exitCode, 1) << run.errors.constData();
    const std::optional<QString> lastSync =
        QSettingsPreferencesStore(settingsFile).string(lastSyncKey(QStringLiteral("garmin")));
    ASSERT_TRUE(lastSync.has_value());
    EXPECT_TRUE(parseIsoDateTime(*lastSync).has_value()) << lastSync->toStdString();
    ASSERT_GE(run.lines.size(), 4);
    QStringList results;
    for (const Value &line : run.lines)
        results.append(line["result"].toQString());
    EXPECT_EQ(results.count(QStringLiteral("rejected")), 2);
    // The counts come on the last line. The single daily summary appears in them twice, once as
    // dailyActivity and once as dailyWellness.
    EXPECT_EQ(run.lines.back()["counts"]["rejected"], Value(2));
    EXPECT_EQ(run.lines.back()["counts"]["dailyActivity"], Value(1));
    EXPECT_EQ(run.lines.back()["counts"]["dailyWellness"], Value(1));
    // From an extraction folder directly under TMPDIR, a path that starts with ../ would end up in
    // m_tmp, so this is the place to look.
    EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath(QStringLiteral("evil_outside.json"))));
    // Progress goes to standard error, so standard output holds nothing but results and can be
    // read line by line.
    EXPECT_TRUE(run.errors.contains("\"progress\":1.0"));
    EXPECT_TRUE(run.errors.contains("\"phase\":\"extraction\""));

    // When the path does not exist, no counts follow: the output is a single line with the error.
    const ToolRun failed =
        runTool({m_work.filePath(QStringLiteral("missing.zip")), QStringLiteral("--db"), db});
    EXPECT_EQ(failed.exitCode, 1);
    ASSERT_EQ(failed.lines.size(), 1);
    EXPECT_TRUE(failed.lines[0]["error"].toQString().startsWith(QStringLiteral("Invalid path type: ")));
}

// An import onto a full disk: the database can grow by a few pages only, so the sessions saved
// after those fail. The run says so by its exit code and counts, and the database stays whole,
// with each session either stored in full or not at all.
TEST_F(ManyActivities, AnImportOntoAFullDiskExitsWithAnErrorAndCountsWhatFailed)
{
    const QString folder = m_dbDir.filePath(QStringLiteral("tool"));
    const QString db = folder + QLatin1Char('/') + getDatabaseFileName();
    {
        ZavorizDatabase created(folder);
        created.open().waitForFinished();
    }
    const qint64 roomLeft = 48 * 1024;
    const rlim_t fileSizeLimit = rlim_t(QFileInfo(db).size() + roomLeft);
    // RLIMIT_FSIZE limits the size of each file the process writes, not their sum. The database
    // file may therefore grow by at most 48 * 1024 = 49152 bytes. Both the limit and the ignored
    // signal survive exec and so apply to the tool itself.
    const ToolRun run = runTool({manyPath(), QStringLiteral("--db"), db, QStringLiteral("--kinds"),
                                 QStringLiteral("trainingSession")},
                                {}, [fileSizeLimit] {
                                    // A write past the limit then fails with EFBIG, as on a full disk.
                                    ::signal(SIGXFSZ, SIG_IGN);
                                    const rlimit limit{fileSizeLimit, fileSizeLimit};
                                    ::setrlimit(RLIMIT_FSIZE, &limit);
                                });

    EXPECT_EQ(run.exitCode, 1) << run.errors.constData();
    ASSERT_FALSE(run.lines.isEmpty());
    const Value counts = run.lines.back()["counts"];
    const qint64 failed = counts["failed"].toInt();
    const qint64 saved = counts["trainingSession"].toInt();
    EXPECT_GT(failed, 0) << run.lines.back().toJsonText().constData();
    // Each of the 20 activities must be counted either as saved or as failed. How many fall on
    // each side depends on how the rows fill the file, so the test fixes only the sum and that at
    // least one failed.
    EXPECT_EQ(saved + failed, activityCount);
    int failedLines = 0;
    for (const Value &line : run.lines)
        failedLines += line["result"] == Value(QStringLiteral("failed")) ? 1 : 0;
    EXPECT_EQ(failedLines, failed);
    // The counts are compared with the file on disk after the process has ended, so a session
    // reported as saved but never committed would show here.
    EXPECT_EQ(killtrial::checkDatabase(db), QStringLiteral("ok"));
    EXPECT_EQ(sessionCountIn(db), size_t(saved));
    for (int n = 1; n <= activityCount; ++n) {
        const QString id = QString::number(2000 + n);
        const size_t laps = lapCountIn(db, id);
        // Two laps mean a session stored whole and none a session that was left out. A single lap
        // would mean that a failed write was not undone completely.
        EXPECT_TRUE(laps == 0 || laps == 2) << id.toStdString() << " has " << laps << " laps";
    }
}

// An export's daily summaries and nights reach the metric query of another process: the tool
// imports the export into a database, then queries it as the app's graphs do.
TEST_F(GarminHistoryImportTest, ToolQueriesTheImportedDailySummariesAndNights)
{
    // A night is dated by its local start: the GMT times below are those of a zone near UTC.
    const zavoriz::testing::LocalZoneForTest zone("UTC");
    const QString path = m_work.filePath(QStringLiteral("daily.zip"));
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2024-03-01_2024-06-09.json"),
              R"([{"calendarDate": "2024-03-05", "totalSteps": 9321, "restingHeartRate": 47,
                   "allDayStress": {"aggregatorList": [{"type": "TOTAL", "averageStressLevel": 31, "maxStressLevel": 88}]}},
                  {"calendarDate": "2024-03-06", "totalSteps": 4012, "restingHeartRate": 49}])")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/2024-03-01_2024-06-09_1_sleepData.json"),
              R"([{"calendarDate": "2024-03-06", "sleepStartTimestampGMT": "2024-03-05T22:30:00.0",
                   "sleepEndTimestampGMT": "2024-03-06T06:00:00.0", "deepSleepSeconds": 3600, "lightSleepSeconds": 14000,
                   "remSleepSeconds": 5000, "awakeSleepSeconds": 300}])")
        .write(path);
    const QString db = m_dbDir.filePath(QStringLiteral("tool/") + getDatabaseFileName());
    const ToolRun imported = runTool({path, QStringLiteral("--db"), db});
    // The import has to succeed before the queries mean anything, hence ASSERT and not EXPECT.
    ASSERT_EQ(imported.exitCode, 0) << imported.errors.constData();
    ASSERT_EQ(imported.lines.back()["counts"]["dailyActivity"], Value(2));

    const QStringList range{QStringLiteral("--db"),   db,
                            QStringLiteral("--from"), QStringLiteral("2024-03-01"),
                            QStringLiteral("--to"),   QStringLiteral("2024-03-31")};
    const ToolRun steps = runToolCommand(QStringList{QStringLiteral("query")} + range +
                                         QStringList{QStringLiteral("garmin.activity.steps")});
    ASSERT_EQ(steps.exitCode, 0) << steps.errors.constData();
    // The range covers 31 days but only two have a value, so a date without data gives no line and
    // the lines come in the order of the dates.
    ASSERT_EQ(steps.lines.size(), 2);
    EXPECT_EQ(steps.lines[0]["garmin.activity.steps"], Value(9321));
    EXPECT_EQ(steps.lines[1]["garmin.activity.steps"], Value(4012));

    // Metrics from two tables are asked for at once and come joined by date, one line for each.
    // The stress average of 31 is nested in the summary under the entry of type TOTAL.
    const ToolRun daily = runToolCommand(QStringList{QStringLiteral("query")} + range +
                                         QStringList{QStringLiteral("garmin.activity.stress_average"),
                                                     QStringLiteral("garmin.activity.hr_resting"),
                                                     QStringLiteral("garmin.sleep.deep_sleep_duration")});
    ASSERT_EQ(daily.exitCode, 0) << daily.errors.constData();
    ASSERT_EQ(daily.lines.size(), 2);
    EXPECT_EQ(daily.lines[0]["garmin.activity.stress_average"], Value(31));
    EXPECT_EQ(daily.lines[0]["garmin.activity.hr_resting"], Value(47));
    // The night that ends on the 6th begins on the 5th, and is dated by its start.
    EXPECT_EQ(daily.lines[0]["garmin.sleep.deep_sleep_duration"], Value(3600));
    EXPECT_EQ(daily.lines[1]["garmin.activity.hr_resting"], Value(49));
}

// Every row of every table after importing an export of a few weeks: activities, monitoring days
// with a heart rate every minute, nights from FIT files (one overlapping a JSON night of another
// date, one alone), daily summaries in two files with a date given twice, and zones. The rows are
// compared with those the import stored before the daily records were kept in their packed form.
// Set ZAVORIZ_STORED_ROWS_OUT to a path to write the rows this build stores there.
TEST_F(GarminHistoryImportTest, EveryStoredRowOfAnExportStaysAsBefore)
{
    // Local dates and offsets go into the rows: the rows are those of one zone.
    const zavoriz::testing::LocalZoneForTest zone("UTC");

    using namespace wellness;
    // Collects the FIT files of a few weeks. The formulas below decide the rows in the stored text
    // file, so changing any number here means that file no longer matches.
    ZipFixture uploaded;
    for (int day = 1; day <= 12; ++day) {
        std::vector<fit::DataMessage> minutes;
        const int64_t midnight = localMs(2024, 4, day, 0, 0);
        const int step = day % 3 == 0 ? 1 : 15; // every third day a heart rate each minute
        // Days 3, 6, 9 and 12 get 1440 messages, the others 96, one every 15 minutes. This covers
        // both long and short sample texts.
        for (int m = 0; m < 1440; m += step)
            minutes.push_back(
                monitoring(midnight + int64_t(m) * 60000,
                           {{5, 6}, {3, double(m * 7 + day)}, {27, double(50 + (m * 13 + day) % 70)}}));
        uploaded.file(QStringLiteral("%1_monitoring.fit").arg(100 + day), bytesOf(encode(minutes)));
    }
    // Five FIT nights, for 2, 4, 6, 8 and 10 April, each starting on the evening before at 22:30
    // plus the night's number in minutes: the first on 1 April at 22:32, the last on 9 April at
    // 22:40. The eight levels, an hour apart, run through 1 to 4: the night of the 2nd begins 3,
    // 4, 1, 2.
    for (int night = 2; night <= 10; night += 2) {
        const int64_t start = localMs(2024, 4, night - 1, 22, 30 + night);
        std::vector<fit::DataMessage> levels;
        for (int i = 0; i < 8; ++i)
            levels.push_back(sleepLevel(start + int64_t(i) * 3600000, 1 + (i + night) % 4));
        uploaded.file(QStringLiteral("%1_sleep_monitoring.fit").arg(200 + night), bytesOf(encode(levels)));
    }
    // Four activities a day apart, 60, 90, 120 and 150 seconds long, with the ids 3000 to 3003.
    for (int run = 0; run < 4; ++run) {
        fitwrite::FileIdParams id;
        id.timeCreated = fitwrite::kStartMs + int64_t(run) * 86400000;
        uploaded.file(QStringLiteral("user_%1.fit").arg(3000 + run),
                      bytesOf(fitwrite::runActivity(60 + run * 30, 60, false, false, id, *id.timeCreated)));
    }
    QString nights = QStringLiteral("[");
    // JSON nights for 2, 5, 8 and 11 April, from 22:00 to 06:10. Those of the 2nd and the 8th
    // overlap a FIT night; the FIT nights of the 4th, 6th and 10th find none and stand alone. Day
    // numbers are padded to two digits because the dates are ISO text.
    for (int night = 2; night <= 12; night += 3) {
        nights += QStringLiteral(
                      R"(%1{"calendarDate": "2024-04-%2", "sleepStartTimestampGMT": "2024-04-%3T22:00:00.0",
            "sleepEndTimestampGMT": "2024-04-%2T06:10:00.0", "deepSleepSeconds": %4, "lightSleepSeconds": 14000,
            "remSleepSeconds": 5000, "awakeSleepSeconds": 300, "sleepWindowConfirmationType": "ENHANCED_CONFIRMED"})")
                      .arg(night == 2 ? "" : ",")
                      .arg(night, 2, 10, QLatin1Char('0'))
                      .arg(night - 1, 2, 10, QLatin1Char('0'))
                      .arg(3000 + night * 10);
    }
    nights += QStringLiteral("]");
    const QString path = m_work.filePath(QStringLiteral("weeks.zip"));
    // 3 April is in both summary files with different steps, 5000 and 6100, so the stored row also
    // pins down how two summaries of one date are combined. 20 and 21 April have no FIT file, and
    // the 21st has 0 steps.
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"),
              uploaded.bytes())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/1_sleepData.json"), nights.toUtf8())
        .file(
            QStringLiteral("DI_CONNECT/DI-Connect-Wellness/user_heartRateZones.json"),
            R"([{"zone1Floor": 100, "zone2Floor": 120, "zone3Floor": 140, "zone4Floor": 160, "zone5Floor": 175, "maxHeartRateUsed": 190}])")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_1.json"),
              R"([{"calendarDate": "2024-04-01", "totalSteps": 0, "minHeartRate": 50, "maxHeartRate": 150,
                   "totalKilocalories": 2500.5, "activeKilocalories": 600, "restingHeartRate": 48},
                  {"calendarDate": "2024-04-03", "totalSteps": 5000, "averageStressLevel": 31},
                  {"calendarDate": "2024-04-20", "totalSteps": 4000, "floorsAscendedInMeters": 30.5}])")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_2.json"),
              R"([{"calendarDate": "2024-04-03", "totalSteps": 6100, "minHeartRate": 47},
                  {"calendarDate": "2024-04-21", "totalSteps": 0}])")
        .write(path);
    const HistoryImportCounts counts = import(options(path));
    // Twelve days from the monitoring files, and the 20th and 21st from JSON alone. The 1st and
    // the 3rd are in both sources and count once; the 21st counts in spite of its 0 steps.
    EXPECT_EQ(counts.at(QStringLiteral("dailyActivity")), 14);

    const QString actual = testing::storedRowsText(m_db.filePath());
    // The rows are written out before the comparison, so the file is there even when the test then
    // fails.
    if (const QByteArray out = qgetenv("ZAVORIZ_STORED_ROWS_OUT"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(actual.toUtf8());
    }
    QFile golden(testing::fixturePath(QStringLiteral("garmin_history/weeks_export_stored_rows.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QStringList expectedLines = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
    const QStringList actualLines = actual.split(QLatin1Char('\n'));
    // A different number of lines is noted without stopping, so that the loop can still show where
    // the texts part. The loop ends with the shorter list and stops at the first difference, since
    // one inserted row would otherwise make each line after it fail too.
    EXPECT_EQ(actualLines.size(), expectedLines.size());
    for (qsizetype i = 0; i < std::min(actualLines.size(), expectedLines.size()); ++i)
        ASSERT_EQ(actualLines[i].toStdString(), expectedLines[i].toStdString()) << "line " << i + 1;
}

} // namespace
} // namespace zavoriz
