#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"

#include "activity/garmin/garmin_activity_summary_saver.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/database_error.h"
#include "integrations/garmin/history_file_parsing/garmin_daily_activity_fit.h"
#include "integrations/garmin/history_file_parsing/garmin_daily_data_merger.h"
#include "integrations/garmin/history_file_parsing/garmin_dated_records.h"
#include "integrations/garmin/history_file_parsing/garmin_path_discovery.h"
#include "integrations/garmin/history_file_parsing/garmin_sleep_parser.h"
#include "integrations/garmin/history_file_parsing/garmin_uds_parser.h"
#include "integrations/garmin/history_file_parsing/garmin_zone_parser.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "training/data/save_training_session.h"
#include "training/fit/import/fit_parser.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

namespace {

Logger garminHistoryLog()
{
    return getLogger(QStringLiteral("garmin_history_import"));
}

using Result = HistoryImportFileResult::Result;

// A batch of sessions goes to the writer at 25,000 samples, some 400 KB as the model holds them
// (an hour's run with seven series is one such batch): the import holds two batches at once, one
// saving while the next fills, so a few sessions at most wait in memory.
constexpr size_t kSamplesPerBatch = 25'000;
// Dates merged and saved together in one commit (a day with its heart rate is some 30 KB).
constexpr size_t kDatesPerCommit = 16;

QString sessionIdOfFile(const QString &fileName)
{
    QString id = fileName.mid(fileName.lastIndexOf(QLatin1Char('_')) + 1);
    id.remove(QStringLiteral(".fit"), Qt::CaseInsensitive);
    return id;
}

// Rule 8 alone (a date in the name) made the file a wellness file.
bool isWellnessByDateOnly(const QString &fileName)
{
    const QString name = fileName.toLower();
    return getFileType(name) == GarminHistoryFileType::DailyActivity &&
           !name.contains(QLatin1String("monitoring")) && !name.contains(QLatin1String("_activity"));
}

// The FIT files of an export: activities and wellness files, as the activity import bounds them.
QByteArray readWholeFile(const QString &path)
{
    BoundedFileRead read = readFileUpTo(path, kMaxFitFileBytes);
    if (!read.ok())
        throw std::runtime_error(
            (read.error.isEmpty() ? QStringLiteral("Cannot read %1").arg(path) : read.error).toStdString());
    return std::move(read.bytes);
}

QString recordDate(const Value &record)
{
    const Value &date = record["calendarDate"];
    return date.isString() ? date.toQString() : QString();
}

// The files of an import, folder after folder, each folder's by name. Ten years of an export
// list thousands of files for the whole import: their names wait in one text, and each path is
// made (as QDir(folder).filePath(name) gives it) when its file is reached.
class WorkList {
public:
    qsizetype size() const { return qsizetype(m_entries.size()); }
    QString path(qsizetype i) const
    {
        const Entry &entry = m_entries[size_t(i)];
        return m_folders[size_t(entry.folder)].filePath(fileName(i).toString());
    }
    QStringView fileName(qsizetype i) const
    {
        const Entry &entry = m_entries[size_t(i)];
        return QStringView(m_names).mid(entry.start, entry.length);
    }
    bool isFit(qsizetype i) const { return fileName(i).endsWith(QLatin1String(".fit"), Qt::CaseInsensitive); }

    // The next files are of this folder (until the next call).
    void startFolder(const QString &folder) { m_folders.emplace_back(folder); }
    void add(QStringView name)
    {
        m_entries.push_back({qint32(m_folders.size() - 1), qint32(m_names.size()), qint32(name.size())});
        m_names += name;
    }
    void append(const WorkList &other)
    {
        const auto folders = qint32(m_folders.size());
        const auto names = qint32(m_names.size());
        m_folders.insert(m_folders.end(), other.m_folders.begin(), other.m_folders.end());
        m_names += other.m_names;
        for (const Entry &entry : other.m_entries)
            m_entries.push_back({entry.folder + folders, entry.start + names, entry.length});
    }
    // Gives back what the lists took beyond their size while they grew: the list lives for the
    // whole import.
    void squeeze()
    {
        m_names.squeeze();
        m_entries.shrink_to_fit();
    }

private:
    struct Entry {
        qint32 folder = 0;
        qint32 start = 0;
        qint32 length = 0;
    };
    std::vector<QDir> m_folders;
    QString m_names;
    std::vector<Entry> m_entries;
};

class GarminImportRun {
public:
    GarminImportRun(ZavorizDatabase &database, const GarminHistoryImportOptions &options)
        : m_database(database), m_options(options)
    {
    }

    HistoryImportCounts run()
    {
        ArchiveExtractionContext context;
        context.limits = m_options.limits;
        context.cancelled = m_options.cancelled;
        context.onBytesWritten = m_options.onExtraction;
        GarminPathDiscoveryResult discovery;
        try {
            garminHistoryLog().info(QStringLiteral("Starting path discovery for: %1").arg(m_options.path));
            discovery = GarminPathDiscovery::discoverFitFilePaths(m_options.path, context);
            reportArchiveProblems(context);
            garminHistoryLog().info(
                QStringLiteral("Found %1 directories with FIT files, %2 directories with JSON files")
                    .arg(discovery.fitDirectories.size())
                    .arg(discovery.jsonDirectories.size()));
            m_remover.emplace(context.createdDirectories);
            // An archive unpacked inside an archive the import unpacked is read no more.
            for (const QString &archive : context.unpackedArchives)
                m_remover->remove(archive);
            importFiles(workList(discovery));
            saveDailyRecords();
        } catch (const std::exception &e) {
            garminHistoryLog().error(QStringLiteral("Garmin archive import failed"),
                                     QString::fromUtf8(e.what()));
            cleanup(context);
            throw;
        }
        cleanup(context);
        return m_counts;
    }

private:
    bool chosen(GarminHistoryFileType type) const { return m_options.kinds.contains(type); }
    bool inDates(const QDate &day) const
    {
        return (!m_options.start || day >= m_options.start->date()) &&
               (!m_options.end || day <= m_options.end->date());
    }
    bool dailyChosen() const
    {
        return chosen(GarminHistoryFileType::DailyActivity) || chosen(GarminHistoryFileType::DailyWellness);
    }
    void cancelCheck() const
    {
        if (m_options.cancelled && m_options.cancelled->load())
            throw ArchiveCancelledError("The import was cancelled");
    }
    void report(const QString &file, const QString &kind, Result result, const QString &detail = {})
    {
        countUnimported(m_counts, result);
        if (m_options.onFile)
            m_options.onFile({file, kind, result, detail});
    }
    void count(const QString &kind, qint64 n = 1) { m_counts[kind] += n; }
    void step(HistoryImportStep::Stage stage, qint64 done, qint64 total, const QString &kind = {}) const
    {
        if (m_options.onStep)
            m_options.onStep({stage, kind, done, total});
    }
    // A session of the archive that the database holds already, left as it is. A session is
    // counted once, however many copies the export holds: not when this import saved it, nor
    // again for a second copy.
    void alreadyStored(const QString &path, const QString &kind, const QString &id)
    {
        if (m_sessionTally.kept(id))
            count(kind + QStringLiteral("AlreadyStored"));
        report(path, kind, Result::Skipped, QStringLiteral("already stored"));
    }

    void reportArchiveProblems(const ArchiveExtractionContext &context)
    {
        for (const ArchiveRejection &rejection : context.rejections)
            report(rejection.archive + QStringLiteral("!") + rejection.entry, QStringLiteral("archive"),
                   Result::Rejected, rejection.reason);
        for (const ArchiveRejection &failure : context.failedArchives)
            report(failure.archive, QStringLiteral("archive"), Result::Failed, failure.reason);
    }

    void cleanup(const ArchiveExtractionContext &context)
    {
        if (m_remover)
            m_remover->finish();
        if (!context.createdDirectories.isEmpty()) {
            garminHistoryLog().info(QStringLiteral("Cleaning up %1 temporary directories")
                                        .arg(context.createdDirectories.size()));
            GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        }
    }

    // Whether a file of this name enters the work list.
    bool wanted(const QString &fileName) const
    {
        const GarminHistoryFileType type = getFileType(fileName);
        switch (type) {
        case GarminHistoryFileType::Unknown:
            return false;
        case GarminHistoryFileType::DailyActivity:
            // A wellness file feeds sleep as well as the daily kinds; a dated name may hide an activity.
            return dailyChosen() || chosen(GarminHistoryFileType::SleepData) ||
                   (isWellnessByDateOnly(fileName) && chosen(GarminHistoryFileType::TrainingSession));
        default:
            return chosen(type);
        }
    }

    WorkList workList(const GarminPathDiscoveryResult &discovery) const
    {
        WorkList fitFiles;
        WorkList jsonFiles;
        auto collect = [this](const QStringList &folders, const QString &ending, WorkList &into) {
            for (const QString &folder : folders) {
                into.startFolder(folder);
                for (const QString &name : GarminArchiveUtils::fileNamesByName(folder)) {
                    // The name as the path's last part: a name never holds a '/'.
                    if (name.endsWith(ending, Qt::CaseInsensitive) && wanted(name))
                        into.add(name);
                }
            }
        };
        collect(discovery.fitDirectories, QStringLiteral(".fit"), fitFiles);
        collect(discovery.jsonDirectories, QStringLiteral(".json"), jsonFiles);
        fitFiles.append(jsonFiles);
        fitFiles.squeeze();
        return fitFiles;
    }

    void importFiles(const WorkList &files)
    {
        try {
            importEachFile(files);
        } catch (const ArchiveCancelledError &) {
            m_sessions.flush(); // the sessions read before the cancel are kept
            throw;
        }
        m_sessions.flush();
    }

    void importEachFile(const WorkList &files)
    {
        const qsizetype total = files.size();
        for (qsizetype i = 0; i < total; ++i) {
            cancelCheck();
            const QString path = files.path(i);
            const QString fileName = QFileInfo(path).fileName();
            const GarminHistoryFileType type = getFileType(fileName);
            step(HistoryImportStep::Stage::Reading, i, total, memberName(type));
            try {
                importFile(path, fileName, type);
            } catch (const ArchiveCancelledError &) {
                throw;
            } catch (const std::exception &e) {
                garminHistoryLog().warning(QStringLiteral("Failed to process file: %1").arg(path),
                                           QString::fromUtf8(e.what()));
                report(path, memberName(type), Result::Failed, QString::fromUtf8(e.what()));
            }
            // Read (a session's samples wait in memory, not in its file): an unpacked file goes.
            m_remover->remove(path);
            // A failed file is done too: the progress of a finished import reaches 1, once the
            // last sessions are saved. Sessions come from FIT files alone, which the work list
            // holds first: the last of them are saved before the JSON files are read.
            if (i + 1 == total || (files.isFit(i) && !files.isFit(i + 1))) {
                step(HistoryImportStep::Stage::SavingSessions, 0, 0);
                m_sessions.flush();
            }
            if (m_options.onProgress)
                m_options.onProgress(double(i + 1) / double(total));
        }
    }

    void importFile(const QString &path, const QString &fileName, GarminHistoryFileType type)
    {
        switch (type) {
        case GarminHistoryFileType::TrainingSession:
            importTrainingSession(path, fileName, std::nullopt);
            return;
        case GarminHistoryFileType::DailyActivity:
            if (isWellnessByDateOnly(fileName)) {
                // The file's own type decides: an activity file named by its date is a session.
                const QByteArray bytes = readWholeFile(path);
                ActivityParseResult parsed =
                    parseFit(bytes, sessionIdOfFile(fileName), QStringLiteral("garmin"));
                if (parsed.session) {
                    if (chosen(GarminHistoryFileType::TrainingSession))
                        importTrainingSession(path, fileName, std::move(parsed));
                    else
                        report(path, memberName(GarminHistoryFileType::TrainingSession), Result::Skipped,
                               QStringLiteral("training sessions were not chosen"));
                    return;
                }
                importWellnessFit(path, bytes);
                return;
            }
            importWellnessFit(path, readWholeFile(path));
            return;
        case GarminHistoryFileType::HeartRateZones: {
            const std::optional<GarminHeartRateZonesResult> zones = parseGarminHeartRateZones(path);
            if (!zones)
                throw std::runtime_error("No heart rate zones could be read from the file");
            updateHeartRateZonesFromGarmin(zones->zones, zones->maxHeartRateUsed, m_options.settings)
                .waitForFinished();
            count(QStringLiteral("heartRateZones"));
            garminHistoryLog().info(
                QStringLiteral("Updated heart rate zones: Max HR %1").arg(zones->maxHeartRateUsed));
            report(path, memberName(type), Result::Saved);
            return;
        }
        case GarminHistoryFileType::PowerZones: {
            const std::optional<GarminPowerZonesResult> zones = parseGarminPowerZones(path);
            if (!zones)
                throw std::runtime_error("No power zones could be read from the file");
            updatePowerZonesFromGarmin(zones->zonesBySport, zones->ftp, m_options.settings).waitForFinished();
            count(QStringLiteral("powerZones"));
            garminHistoryLog().info(QStringLiteral("Updated power zones: FTP %1").arg(zones->ftp));
            report(path, memberName(type), Result::Saved);
            return;
        }
        case GarminHistoryFileType::SleepData: {
            // Each night waits as soon as it is read: the file's nights are never all held at once.
            const std::optional<qsizetype> records = parseGarminSleepData(path, [this](const Value &record) {
                if (const QString date = recordDate(record); !date.isEmpty())
                    m_jsonSleep.put(date, record);
            });
            if (!records)
                throw std::runtime_error("No sleep records could be read from the file");
            report(path, memberName(type), Result::Saved, QStringLiteral("%1 nights read").arg(*records));
            return;
        }
        case GarminHistoryFileType::DailyWellness: {
            const std::optional<qsizetype> records =
                parseGarminUdsJsonData(path, [this](const Value &record) {
                    if (const QString date = recordDate(record); !date.isEmpty())
                        m_jsonDaily.put(date, record);
                });
            if (!records)
                throw std::runtime_error("No daily summaries could be read from the file");
            count(QStringLiteral("dailyWellness"), qint64(*records));
            report(path, memberName(type), Result::Saved, QStringLiteral("%1 days read").arg(*records));
            return;
        }
        case GarminHistoryFileType::Unknown:
            return;
        }
    }

    void importTrainingSession(const QString &path, const QString &fileName,
                               std::optional<ActivityParseResult> parsed)
    {
        const QString id = sessionIdOfFile(fileName);
        const QString kind = memberName(GarminHistoryFileType::TrainingSession);
        if (!m_options.shouldOverride && isSessionStored(id)) {
            alreadyStored(path, kind, id);
            return;
        }
        if (!parsed)
            parsed = parseFit(readWholeFile(path), id, QStringLiteral("garmin"));
        if (parsed->failed())
            throw std::runtime_error(parsed->error.toStdString());
        if (!parsed->session) {
            report(path, kind, Result::Skipped,
                   parsed->skipReason.isEmpty() ? QStringLiteral("not an activity file")
                                                : parsed->skipReason);
            return;
        }
        if (!inDates(parsed->session->startTime.date())) {
            report(path, kind, Result::Skipped, QStringLiteral("outside the chosen dates"));
            return;
        }
        // Saved with the next files' sessions, one commit for a batch of them. As an import: the
        // activity stored by hand from its FIT file (under the id of its time of creation) is the
        // same activity, and an archive copy read from a damaged file never replaces a whole one.
        const SaveRules rules{
            .shouldOverride = m_options.shouldOverride, .fromImport = true, .recovered = parsed->damaged};
        m_sessions.add(std::make_shared<const TrainingSession>(std::move(*parsed->session)), rules,
                       [this, path, id, kind](const SessionSaveResult &saved) {
                           if (!saved.outcome) {
                               garminHistoryLog().warning(
                                   QStringLiteral("Failed to process file: %1").arg(path), saved.error);
                               report(path, kind, Result::Failed, saved.error);
                               return;
                           }
                           const QString stored = saved.storedId.isEmpty() ? id : saved.storedId;
                           if (*saved.outcome == SaveOutcome::AlreadyStored) {
                               alreadyStored(path, kind, stored);
                               return;
                           }
                           // An activity the export holds twice, the richer copy replacing the
                           // one this import saved first, is still one session.
                           if (m_sessionTally.saved(stored))
                               count(kind);
                           garminHistoryLog().info(QStringLiteral("Saved training session: %1").arg(id));
                           report(path, kind, Result::Saved, id);
                       });
    }

    // Whether the database held a session of this id when the import began: such a file is
    // left unread. The sessions this import saves go through the store's own rules for a copy
    // stored already (an export may hold one activity twice). The ids are read once, on the
    // writer, whose connection is open anyway.
    bool isSessionStored(const QString &id)
    {
        if (!m_storedSessionIds)
            m_storedSessionIds = m_database
                                     .write<QSet<QString>>([](Connection &c) {
                                         QSet<QString> ids;
                                         for (const ValueMap &row :
                                              c.query(QStringLiteral("SELECT id FROM training_sessions")))
                                             ids.insert(row.value(QStringLiteral("id")).toQString());
                                         return ids;
                                     })
                                     .result();
        return m_storedSessionIds->contains(id);
    }

    void importWellnessFit(const QString &path, const QByteArray &bytes)
    {
        const QString kind = memberName(GarminHistoryFileType::DailyActivity);
        // A file that defines no sleep_level message holds no night: it is not decoded as one.
        if (chosen(GarminHistoryFileType::SleepData) && mayHoldSleepLevels(bytes)) {
            std::optional<Value> sleep;
            try {
                sleep = parseSleepDataFromFitBytes(bytes);
            } catch (const std::exception &e) {
                garminHistoryLog().error(QStringLiteral("Failed to parse sleep FIT file: %1").arg(path),
                                         QString::fromUtf8(e.what()));
            }
            if (sleep) {
                if (const QString date = recordDate(*sleep); !date.isEmpty()) {
                    m_fitSleep.put(date, *sleep);
                    // Its line names the date the night is stored under, known once every
                    // file is read.
                    m_fitNightFiles.emplace_back(path, date);
                }
                return;
            }
        }
        if (dailyChosen()) {
            std::optional<DailyActivityFromFit> daily;
            try {
                daily = parseSplitDailyActivityFromFitBytes(bytes);
            } catch (const std::exception &e) {
                garminHistoryLog().error(
                    QStringLiteral("Failed to parse daily activity FIT file: %1").arg(path),
                    QString::fromUtf8(e.what()));
            }
            if (daily) {
                if (const QString date = recordDate(daily->record); !date.isEmpty()) {
                    m_fitDaily.put(date, daily->record, std::move(daily->heartRate));
                    report(path, kind, Result::Saved, QStringLiteral("day ") + date);
                }
                return;
            }
        }
        garminHistoryLog().debug(QStringLiteral("FIT file %1 did not contain monitoring data.").arg(path));
        report(path, kind, Result::Skipped,
               QStringLiteral("no sleep or monitoring data of the chosen kinds"));
    }

    // The date a FIT night is merged under: that of the JSON night whose window overlaps it. The
    // export dates a night by the morning it ends, the FIT file by the evening it starts, so
    // with a night each day the JSON night of the FIT night's own date is mostly the night
    // before: the own date, the next and the one before are tried first, then every night. A
    // FIT night that overlaps none keeps its own date.
    QString jsonDateOverlapping(const std::optional<std::pair<qint64, qint64>> &window,
                                const QString &ownDate) const
    {
        if (!window)
            return ownDate;
        const auto overlaps = [&window](const std::optional<std::pair<qint64, qint64>> &other) {
            return other && other->first < window->second && window->first < other->second;
        };
        if (const QDate own = QDate::fromString(ownDate, Qt::ISODate); own.isValid()) {
            for (const int days : {0, 1, -1}) {
                const QString date = own.addDays(days).toString(Qt::ISODate);
                if (overlaps(m_jsonSleep.window(date)))
                    return date;
            }
        }
        for (qsizetype i = 0; i < m_jsonSleep.size(); ++i) {
            if (overlaps(m_jsonSleep.windowAt(i)))
                return m_jsonSleep.date(i);
        }
        return ownDate;
    }

    void saveDailyRecords()
    {
        cancelCheck();
        // FIT nights go under the date of the JSON night they overlap, and each file's line
        // names that date.
        GarminDatedRecords fitSleep(m_scratch);
        QHash<QString, QString> storedUnder;
        for (qsizetype i = 0; i < m_fitSleep.size(); ++i) {
            const QString date = m_fitSleep.date(i);
            const QString under = jsonDateOverlapping(m_fitSleep.windowAt(i), date);
            if (under != date)
                storedUnder.insert(date, under);
            fitSleep.putFrom(under, m_fitSleep, date);
        }
        for (const auto &[path, date] : std::exchange(m_fitNightFiles, {}))
            report(path, memberName(GarminHistoryFileType::SleepData), Result::Saved,
                   QStringLiteral("night of ") + storedUnder.value(date, date));
        saveMerged(m_jsonSleep, fitSleep, HistoryImportStep::Stage::SavingSleep, QStringLiteral("sleepData"),
                   QStringLiteral("sleep record"), &saveSleepRow, mergeSleepData);
        saveMerged(m_jsonDaily, m_fitDaily, HistoryImportStep::Stage::SavingDays,
                   QStringLiteral("dailyActivity"), QStringLiteral("daily activity"), &saveDailyActivityRow,
                   mergeDailyActivityData);
    }

    using SaveRow = void (*)(Connection &, const Value &);
    static void saveSleepRow(Connection &c, const Value &record)
    {
        saveGarminSleepEntityFromJsonSimple(c, record);
    }
    static void saveDailyActivityRow(Connection &c, const Value &record)
    {
        storeGarminActivitySummaryJson(c, record);
    }

    // One date of a kind on its way to the database.
    struct DateSave {
        QString date;
        QString sources;             // "json", "fit" or "json+fit"
        std::optional<Value> record; // none: it failed before (error)
        QString error;
    };
    // Dates saved in one commit, each in a savepoint of its own: a date whose save fails rolls
    // back alone, as if each had a transaction of its own, and the log is synced once for all.
    struct DateBatch {
        std::vector<DateSave> dates;
        QFuture<std::vector<std::optional<QString>>> saved; // per date with a record: its error
    };

    QFuture<std::vector<std::optional<QString>>> saveInOneCommit(const std::vector<DateSave> &dates,
                                                                 SaveRow saveRow)
    {
        ValueList records;
        for (const DateSave &save : dates)
            if (save.record)
                records.push_back(*save.record);
        return m_database.transaction<std::vector<std::optional<QString>>>([records = std::move(records),
                                                                            saveRow](Connection &c) {
            std::vector<std::optional<QString>> errors;
            errors.reserve(records.size());
            for (const Value &record : records) {
                c.execute(QStringLiteral("SAVEPOINT date_save"));
                std::optional<QString> error;
                try {
                    saveRow(c, record);
                } catch (const std::exception &e) {
                    error = QString::fromUtf8(e.what());
                }
                if (error) {
                    // Some errors (I/O, a full disk) end the whole transaction: the batch
                    // fails as a whole and its dates are saved one by one.
                    if (!c.inTransaction())
                        throw DatabaseError(QStringLiteral("The dates saved together were rolled back: ") +
                                            *error);
                    c.execute(QStringLiteral("ROLLBACK TO date_save"));
                }
                c.execute(QStringLiteral("RELEASE date_save"));
                errors.push_back(std::move(error));
            }
            return errors;
        });
    }

    // Waits for the batch's commit and reports each of its dates, in order.
    void finishDates(DateBatch &batch, SaveRow saveRow, const QString &countKey, const QString &what)
    {
        const DateBatch done = std::exchange(batch, DateBatch{});
        if (done.dates.empty())
            return;
        std::vector<std::optional<QString>> errors;
        try {
            errors = done.saved.result();
        } catch (const std::exception &e) {
            garminHistoryLog().warning(
                QStringLiteral("Saving %1 dates together failed (%2); saving them one by one")
                    .arg(done.dates.size())
                    .arg(QString::fromUtf8(e.what())));
            errors.clear();
            for (const DateSave &save : done.dates) {
                if (!save.record)
                    continue;
                try {
                    m_database
                        .transaction<void>(
                            [record = *save.record, saveRow](Connection &c) { saveRow(c, record); })
                        .waitForFinished();
                    errors.emplace_back();
                } catch (const std::exception &single) {
                    errors.emplace_back(QString::fromUtf8(single.what()));
                }
            }
        }
        size_t next = 0;
        for (const DateSave &save : done.dates) {
            std::optional<QString> error = save.error;
            if (save.record)
                error = next < errors.size() ? errors[next++]
                                             : std::optional<QString>(QStringLiteral("no result"));
            if (!save.record || error) {
                garminHistoryLog().warning(
                    QStringLiteral("Failed to save merged %1 for %2").arg(what, save.date), *error);
                report(save.date, countKey, Result::Failed, *error);
                continue;
            }
            count(countKey);
            garminHistoryLog().info(
                QStringLiteral("Saved %1 for %2 (sources: %3)").arg(what, save.date, save.sources));
            report(save.date, countKey, Result::Saved, QStringLiteral("sources: ") + save.sources);
        }
    }

    template <typename Merge>
    void saveMerged(const GarminDatedRecords &json, const GarminDatedRecords &fit,
                    HistoryImportStep::Stage stage, const QString &countKey, const QString &what,
                    SaveRow saveRow, Merge merge)
    {
        // The dates of both in order: the JSON's, then those only the FIT files have. Each text
        // is made when its date is reached (years of dates wait as numbers).
        std::vector<qint32> fitOnly;
        for (qsizetype i = 0; i < fit.size(); ++i)
            if (!json.contains(fit.date(i)))
                fitOnly.push_back(qint32(i));
        const qsizetype total = json.size() + qsizetype(fitOnly.size());
        const auto dateAt = [&](qsizetype i) {
            return i < json.size() ? json.date(i) : fit.date(fitOnly[size_t(i - json.size())]);
        };
        // One batch commits while the next is merged.
        DateBatch saving;
        DateBatch filling;
        const auto handOver = [&] {
            finishDates(saving, saveRow, countKey, what);
            saving = std::exchange(filling, DateBatch{});
            if (!saving.dates.empty())
                saving.saved = saveInOneCommit(saving.dates, saveRow);
        };
        try {
            for (qsizetype i = 0; i < total; ++i) {
                const QString date = dateAt(i);
                cancelCheck();
                step(stage, i, total);
                if ((m_options.start || m_options.end) && !inDates(QDate::fromString(date, Qt::ISODate)))
                    continue;
                QStringList sources;
                if (json.contains(date))
                    sources.append(QStringLiteral("json"));
                if (fit.contains(date))
                    sources.append(QStringLiteral("fit"));
                DateSave save{date, sources.join(QLatin1Char('+')), std::nullopt, {}};
                try {
                    save.record = merge(json.get(date), fit.get(date));
                    if (!save.record)
                        continue;
                } catch (const std::exception &e) {
                    save.error = QString::fromUtf8(e.what());
                }
                filling.dates.push_back(std::move(save));
                if (filling.dates.size() >= kDatesPerCommit)
                    handOver();
            }
        } catch (const ArchiveCancelledError &) {
            // The dates merged before the cancel are saved, as they would have been one by one.
            handOver();
            handOver();
            throw;
        }
        handOver();
        handOver();
    }

    ZavorizDatabase &m_database;
    const GarminHistoryImportOptions &m_options;
    std::optional<ExtractedFileRemover> m_remover; // the unpacked files read, once listed
    HistoryImportCounts m_counts;
    TrainingSessionBatchSaver m_sessions{m_database, kSamplesPerBatch};
    std::optional<QSet<QString>> m_storedSessionIds; // read at the first session file
    ImportedSessionTally m_sessionTally;             // the sessions saved, and found stored
    ScratchFile m_scratch;                           // where the dated records below wait
    GarminDatedRecords m_jsonSleep{m_scratch};
    GarminDatedRecords m_fitSleep{m_scratch};
    std::vector<std::pair<QString, QString>> m_fitNightFiles; // path, the night's own date
    GarminDatedRecords m_jsonDaily{m_scratch};
    GarminDatedRecords m_fitDaily{m_scratch};
};

} // namespace

HistoryImportCounts GarminHistoryDataParseAndSave::run(ZavorizDatabase &database,
                                                       const GarminHistoryImportOptions &options)
{
    return GarminImportRun(database, options).run();
}

QFuture<HistoryImportCounts>
GarminHistoryDataParseAndSave::parseAndSaveHistoryData(ZavorizDatabase &database,
                                                       GarminHistoryImportOptions options)
{
    return runHistoryImport([&database, options = std::move(options)] {
        return GarminHistoryDataParseAndSave::run(database, options);
    });
}

} // namespace zavoriz
