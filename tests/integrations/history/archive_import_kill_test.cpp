#include "data/connection.h"
#include "data/database.h"
#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/history/archive_fixture.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parse_and_save.h"
#include "packages/fit_codec/wellness_files.h"
#include "settings/storage_fixture.h"
#include "support/database_check.h"
#include "support/kill_trial.h"
#include "training/fit_import/fit_activity_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace zavoriz {
namespace {

using killtrial::checkDatabase;

using testing::ZipFixture;

// A Garmin or Polar export import killed (SIGKILL) at a random moment, then checked: the database passes
// the integrity and foreign key checks, every row it holds is a row of a clean import (no half
// session, no half day), every session has its laps, and an import run again after the kill
// gives the database of a clean import and removes the extraction folder the killed one left.
// The child is ArchiveImportKillChild, importing the archive again and again until killed.

const QList<GarminHistoryFileType> allKinds = {
    GarminHistoryFileType::TrainingSession, GarminHistoryFileType::DailyActivity, GarminHistoryFileType::DailyWellness,
    GarminHistoryFileType::HeartRateZones,  GarminHistoryFileType::PowerZones,    GarminHistoryFileType::SleepData};

QByteArray bytesOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// An export of a dozen runs of half an hour (a lap every 5 minutes), a week of daily summaries
// and nights as JSON, a monitoring day and both zone files: enough work for a kill to land in
// the unpacking, among the sessions or among the days.
void writeKillExport(const QString &path)
{
    using namespace wellness;
    constexpr int64_t day = 86400000;
    ZipFixture uploaded;
    for (int i = 0; i < 12; ++i) {
        fitwrite::FileIdParams file;
        file.timeCreated = fitwrite::kStartMs + i * day;
        uploaded.file(QStringLiteral("user_%1.fit").arg(2000 + i),
                      bytesOf(fitwrite::runActivity(1800, 300, true, false, file, fitwrite::kStartMs + i * day)));
    }
    const int64_t dayTime = localMs(2024, 3, 5, 8, 0);
    uploaded.file(QStringLiteral("7_monitoring.FIT"),
                  bytesOf(encode({monitoring(dayTime, {{5, 6}, {3, 9000}, {27, 60}}),
                                  monitoring(dayTime + 60000, {{5, 6}, {3, 9500}, {27, 66}})})));
    QStringList summaries, nights;
    for (int d = 1; d <= 7; ++d) {
        const QString date = QStringLiteral("2024-03-%1").arg(d, 2, 10, QLatin1Char('0'));
        const QString before = QStringLiteral("2024-03-%1").arg(d - 1, 2, 10, QLatin1Char('0'));
        summaries.append(QStringLiteral(R"({"calendarDate": "%1", "totalSteps": %2, "minHeartRate": 50, "maxHeartRate": 150})")
                             .arg(date)
                             .arg(4000 + d));
        nights.append(QStringLiteral(R"({"calendarDate": "%1", "sleepStartTimestampGMT": "%2T22:30:00.0",
                   "sleepEndTimestampGMT": "%1T06:00:00.0", "deepSleepSeconds": 3600, "lightSleepSeconds": 14000,
                   "remSleepSeconds": 5000, "awakeSleepSeconds": 300})")
                          .arg(date, d == 1 ? QStringLiteral("2024-02-29") : before));
    }
    ZipFixture()
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip"), uploaded.bytes())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/1_sleepData.json"),
              QStringLiteral("[%1]").arg(nights.join(QLatin1Char(','))).toUtf8())
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Wellness/user_heartRateZones.json"),
              R"([{"zone1Floor": 100, "zone2Floor": 120, "zone3Floor": 140, "zone4Floor": 160, "zone5Floor": 175, "maxHeartRateUsed": 190}])")
        .file(QStringLiteral("DI_CONNECT/DI-Connect-Aggregator/UDSFile_1.json"),
              QStringLiteral("[%1]").arg(summaries.join(QLatin1Char(','))).toUtf8())
        .write(path);
}

GarminHistoryImportOptions killImportOptions(const QString &archive, StorageEnvironment settings)
{
    GarminHistoryImportOptions o;
    o.path = archive;
    o.kinds = allKinds;
    o.shouldOverride = true;
    o.settings = settings;
    return o;
}

// A Polar export of 40 sessions of an hour (saved in batches), 40 days of activity and 24/7 heart
// rate and 40 nights, at the top of its ZIP file.
void writePolarKillExport(const QString &path)
{
    ZipFixture archive;
    QStringList heartRate;
    for (int n = 0; n < 40; ++n) {
        const QString date = QDate(2024, 3, 1).addDays(n).toString(Qt::ISODate);
        const QString before = QDate(2024, 3, 1).addDays(n - 1).toString(Qt::ISODate);
        QStringList samples;
        for (int i = 0; i < 300; ++i)
            samples.append(QStringLiteral(R"({"dateTime": "%1T10:%2:%3.000", "value": %4})")
                               .arg(date)
                               .arg(i / 60, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0'))
                               .arg(120 + i % 50));
        archive.file(QStringLiteral("training-session-%1-00000000-0000-0000-0000-%2.json").arg(date).arg(n, 12, 10, QLatin1Char('0')),
                     QStringLiteral(R"({"startTime": "%1T10:00:00.000", "stopTime": "%1T11:00:00.000", "duration": "PT1H",
                        "exercises": [{"startTime": "%1T10:00:00.000", "stopTime": "%1T11:00:00.000", "sport": "RUNNING",
                        "distance": 10000, "samples": {"heartRate": [%2]}}]})")
                         .arg(date, samples.join(QLatin1Char(',')))
                         .toUtf8());
        archive.file(QStringLiteral("activity-%1-1.json").arg(date),
                     QStringLiteral(R"({"date": "%1", "summary": {"stepCount": %2, "calories": 2000},
                        "samples": {"steps": [{"localTime": "08:00:00", "value": 40}]}})")
                         .arg(date)
                         .arg(5000 + n)
                         .toUtf8());
        heartRate.append(QStringLiteral(R"({"date": "%1", "samples": [{"heartRate": 50, "secondsFromDayStart": 1800},
                                                {"heartRate": 70, "secondsFromDayStart": 3600}]})")
                             .arg(date));
        archive.file(QStringLiteral("sleep_result_%1.json").arg(date),
                     QStringLiteral(R"([{"night": "%2",
                        "evaluation": {"sleepType": "SLEEP_TYPE_PRIMARY", "sleepSpan": "PT7H30M",
                                       "phaseDurations": {"rem": "PT1H30M", "deep": "PT1H", "light": "PT4H", "wake": "PT10M"}},
                        "sleepResult": {"hypnogram": {"sleepStart": "%2T23:30:00.000", "sleepEnd": "%1T07:00:00.000",
                                        "sleepStateChanges": [{"offsetFromStart": "PT0S", "state": "NONREM2"}]}}}])")
                         .arg(date, before)
                         .toUtf8());
    }
    archive.file(QStringLiteral("247ohr_2024_03.json"),
                 QStringLiteral(R"({"deviceDays": [%1]})").arg(heartRate.join(QLatin1Char(','))).toUtf8());
    archive.write(path);
}

// What a trial needs of one kind of export.
struct KillExport {
    const char *name;   // "garmin" or "polar", also the child's ZAVORIZ_KILL_KIND
    void (*write)(const QString &path);
    int sessions;       // in a clean import
    QString folders;    // the pattern of its extraction folders
};

const KillExport garminExport{"garmin", writeKillExport, 12, QStringLiteral("garmin_extract_*")};
const KillExport polarExport{"polar", writePolarKillExport, 40, QStringLiteral("polar_extract_*")};

// One import of the archive of `kind`, `onFile` told of each file.
void runKillImport(const QString &kind, ZavorizDatabase &db, const QString &archive, StorageEnvironment settings,
                   std::function<void(const HistoryImportFileResult &)> onFile)
{
    if (kind == QLatin1String("polar")) {
        PolarHistoryImportOptions o;
        o.path = archive;
        o.kinds = {PolarHistoryFileType::Activity, PolarHistoryFileType::TrainingSession, PolarHistoryFileType::Hr247,
                   PolarHistoryFileType::SleepResult, PolarHistoryFileType::SleepScore};
        o.shouldOverride = true;
        o.onFile = std::move(onFile);
        PolarHistoryDataParseAndSave::run(db, o);
        return;
    }
    GarminHistoryImportOptions o = killImportOptions(archive, settings);
    o.onFile = std::move(onFile);
    GarminHistoryDataParseAndSave::run(db, o);
}

// Every row of every table as text ("table: 'a',1,NULL"), sorted; without the columns that hold
// when a row was written ("*" in their place), which differ from one import to the next.
QStringList allRows(Connection &c)
{
    const QStringList writeTimes = {QStringLiteral("polar_activity_summary.created")};
    QStringList rows;
    for (const ValueMap &table : c.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.value(QStringLiteral("name")).toQString();
        QStringList columns;
        for (const ValueMap &column : c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name}))
        {
            const QString columnName = column.value(QStringLiteral("name")).toQString();
            columns.append(writeTimes.contains(name + QLatin1Char('.') + columnName)
                               ? QStringLiteral("'*'")
                               : QStringLiteral("quote(\"%1\")").arg(columnName));
        }
        const QString sql = QStringLiteral("SELECT %1 AS row FROM \"%2\"").arg(columns.join(QStringLiteral("||','||")), name);
        for (const ValueMap &row : c.query(sql))
            rows.append(name + QStringLiteral(": ") + row.value(QStringLiteral("row")).toQString());
    }
    rows.sort();
    return rows;
}

qint64 count(Connection &c, const QString &sql)
{
    return c.queryValue(sql).toInt(-1);
}

// The child's part: tells the parent it starts, then imports the archive again and again.
TEST(ArchiveImportKillChild, ImportsUntilKilled)
{
    const QString archive = qEnvironmentVariable("ZAVORIZ_KILL_ARCHIVE");
    if (archive.isEmpty())
        GTEST_SKIP() << "runs only as the child of an ArchiveImportKill trial";
    // Unpacks where the parent looks, not in the folder of this test run.
    qputenv("TMPDIR", qgetenv("ZAVORIZ_KILL_TMP"));
    ZavorizDatabase db(qEnvironmentVariable("ZAVORIZ_KILL_APP"));
    db.execute(QStringLiteral("SELECT 1")).waitForFinished(); // opened before the work begins
    testing::StorageFixture storage;
    // "started" before the import, or (ZAVORIZ_KILL_FROM=files) when its first file is read:
    // the unpacking takes most of an import, and these trials aim at the writes.
    const bool fromFiles = qEnvironmentVariable("ZAVORIZ_KILL_FROM") == QLatin1String("files");
    bool told = false;
    const auto tell = [&told] {
        if (told)
            return;
        told = true;
        std::printf("started\n");
        std::fflush(stdout);
    };
    if (!fromFiles)
        tell();
    const QString kind = qEnvironmentVariable("ZAVORIZ_KILL_KIND");
    for (;;)
        runKillImport(kind, db, archive, storage.environment(), [&tell](const HistoryImportFileResult &) { tell(); });
}

class ArchiveImportKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The imports of the parent and of its children unpack into a folder of this test.
        m_oldTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(m_tmp));
        qputenv("TMPDIR", m_tmp.toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    // Imports the archive once in this process into the database in `folder`; gives the
    // milliseconds from its first file read to its end.
    qint64 import(const KillExport &kind, const QString &folder)
    {
        ZavorizDatabase db(folder);
        testing::StorageFixture storage;
        QElapsedTimer files;
        runKillImport(QString::fromLatin1(kind.name), db, m_archive, storage.environment(),
                      [&files](const HistoryImportFileResult &) {
                          if (!files.isValid())
                              files.start();
                      });
        return files.isValid() ? files.elapsed() : 0;
    }

    void killTrials(const KillExport &kind);

    QTemporaryDir m_home;
    QString m_tmp = m_home.filePath(QStringLiteral("tmp"));
    QString m_archive = m_home.filePath(QStringLiteral("export.zip"));
    QByteArray m_oldTmp;
    std::mt19937 m_random{20240305};
};

void ArchiveImportKill::killTrials(const KillExport &kind)
{
    kind.write(m_archive);
    // Sessions without a lap or a part: a half session.
    const QString withoutParts = QStringLiteral(
        "SELECT count(*) FROM training_sessions s WHERE NOT EXISTS "
        "(SELECT 1 FROM training_session_laps l WHERE l.session_id = s.id) OR NOT EXISTS "
        "(SELECT 1 FROM training_session_sessions p WHERE p.session_id = s.id)");
    const QString cleanFolder = m_home.filePath(QStringLiteral("clean"));
    ASSERT_TRUE(QDir().mkpath(cleanFolder));
    QElapsedTimer importTime;
    importTime.start();
    const qint64 filesMs = import(kind, cleanFolder);
    const qint64 cleanMs = importTime.elapsed();
    // The kills land in the child's first import, or in a later one that replaces the sessions.
    const int window = int(std::max<qint64>(300, 2 * cleanMs));
    const int filesWindow = int(std::max<qint64>(100, 2 * filesMs));
    QStringList clean;
    {
        Connection c;
        c.open(QDir(cleanFolder).filePath(getDatabaseFileName()));
        clean = allRows(c);
        ASSERT_EQ(count(c, QStringLiteral("SELECT count(*) FROM training_sessions")), kind.sessions);
        ASSERT_EQ(count(c, withoutParts), 0);
    }
    ASSERT_TRUE(testing::extractionFolders(kind.folders).isEmpty());

    // Where the kills found the import.
    int empty = 0, someSessions = 0, allSessions = 0, whole = 0, foldersLeft = 0;
    for (int trial = 0; trial < killtrial::killTrialCount(); ++trial) {
        SCOPED_TRACE(trial);
        const QString app = m_home.filePath(QStringLiteral("app%1").arg(trial));
        ASSERT_TRUE(QDir().mkpath(app));
        {
            // The schema, as the app makes it before an import.
            ZavorizDatabase created(app);
            created.execute(QStringLiteral("SELECT 1")).waitForFinished();
        }
        ASSERT_TRUE(killtrial::runChildAndKill(QStringLiteral("ArchiveImportKillChild.*"),
                                               {{QStringLiteral("ZAVORIZ_KILL_ARCHIVE"), m_archive},
                                                {QStringLiteral("ZAVORIZ_KILL_APP"), app},
                                                {QStringLiteral("ZAVORIZ_KILL_TMP"), m_tmp},
                                                {QStringLiteral("ZAVORIZ_KILL_KIND"), QString::fromLatin1(kind.name)},
                                                {QStringLiteral("ZAVORIZ_KILL_FROM"),
                                                 trial % 2 ? QStringLiteral("files") : QStringLiteral("start")}},
                                               trial % 2 ? filesWindow : window, m_random));
        foldersLeft += int(!testing::extractionFolders(kind.folders).isEmpty());
        {
            Connection c;
            c.open(QDir(app).filePath(getDatabaseFileName()));
            ASSERT_EQ(checkDatabase(c), "ok");
            EXPECT_EQ(count(c, withoutParts), 0);
            const QStringList killed = allRows(c);
            for (const QString &row : killed)
                EXPECT_TRUE(clean.contains(row)) << "not a row of a clean import: " << row.left(300).toStdString();
            const qint64 sessions = count(c, QStringLiteral("SELECT count(*) FROM training_sessions"));
            ++(killed == clean ? whole : sessions == 0 ? empty : sessions < kind.sessions ? someSessions : allSessions);
        }
        // Run again, the import ends where a clean one does and leaves no extraction folder.
        import(kind, app);
        EXPECT_TRUE(testing::extractionFolders(kind.folders).isEmpty())
            << testing::extractionFolders(kind.folders).join(u' ').toStdString();
        Connection c;
        c.open(QDir(app).filePath(getDatabaseFileName()));
        EXPECT_EQ(checkDatabase(c), "ok");
        EXPECT_EQ(allRows(c), clean);
    }
    std::printf("%s import (%lld ms, %lld ms from its first file) killed %d times within %d ms of its start or "
                "%d ms of its first file: with no session stored %d, some sessions %d, "
                "every session but not every day %d, every row %d; an extraction folder left %d times\n",
                kind.name, static_cast<long long>(cleanMs), static_cast<long long>(filesMs), killtrial::killTrialCount(),
                window, filesWindow, empty, someSessions,
                allSessions, whole, foldersLeft);
}

TEST_F(ArchiveImportKill, AGarminImportKilledAtAnyMomentLeavesWholeRowsAndResumesToACleanImport)
{
    killTrials(garminExport);
}

TEST_F(ArchiveImportKill, APolarImportKilledAtAnyMomentLeavesWholeRowsAndResumesToACleanImport)
{
    killTrials(polarExport);
}

} // namespace
} // namespace zavoriz
