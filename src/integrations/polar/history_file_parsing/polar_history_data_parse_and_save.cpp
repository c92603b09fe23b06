/*
 * Runs one import of a Polar export from start to end: it opens or unpacks the folder, sorts the
 * JSON files by the kind their names show, parses them on a thread pool and stores the results in
 * name order. Each pass goes through parseInOrder, which leaves only reading and parsing to the
 * pool and hands the results to the thread that called run(). Heart rate, nightly recovery and
 * sleep scores come first, because the activity and sleep files look their data up in the maps
 * those passes fill. Sessions are gathered in a batch saver and reported by its callbacks, so the
 * batch has to be flushed before the counts are returned.
 */
#include "integrations/polar/history_file_parsing/polar_history_data_parse_and_save.h"

#include "activity/continuous_hr_data.h"
#include "activity/polar/polar_activity_saver.h"
#include "data/database.h"
#include "data/generic_periods.h"
#include "core/shared_enums.h"
#include "integrations/polar/history_file_parsing/polar_export_values.h"
#include "integrations/polar/history_file_parsing/polar_history_activity_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_hr_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_nightly_recovery_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_sleep_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_training_data_parser.h"
#include "sleep/polar/polar_sleep_entity.h"
#include "training/data/save_training_session.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <deque>
#include <variant>

namespace zavoriz {

namespace {

using Result = HistoryImportFileResult::Result;
using polar_export::PolarExportError;

Logger polarHistoryLog()
{
    return getLogger(QStringLiteral("polar_history_import"));
}

// A path without a slash comes back whole, since lastIndexOf() then gives -1 and mid(0) takes
// everything.
QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A parser's result or the error that failed its file.
template <typename R> struct Parsed {
    // Empty only when reading or parsing threw. A parser that found nothing to import still sets
    // it, with an empty result inside.
    std::optional<R> value;
    QString error;
};

// One entry of the work list. Only files of a known and chosen kind get one.
struct ExportFile {
    QString path;
    PolarHistoryFileType type = PolarHistoryFileType::Unknown;
};

// The day in an activity file's name ("activity-2024-03-05-…"), none without one.
std::optional<QDate> activityDayOfFileName(const QString &fileName)
{
    // Not anchored: the first date-like group of digits anywhere in the name counts.
    static const QRegularExpression dayPattern(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})"));
    const QRegularExpressionMatch m = dayPattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    // Digits of the right shape may still be no date: 2024-02-30 matches the pattern but gives an
    // invalid QDate, and so none.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// The state of a single import. The counts, the progress and the shared maps start empty and are
// not reset, so an object serves one run() call. The database and the options are held by
// reference and must outlive it.
class PolarImportRun {
public:
    PolarImportRun(ZavorizDatabase &database, const PolarHistoryImportOptions &options)
        : m_database(database), m_options(options)
    {
        // A worker count of zero or less still gives one thread. Without a thread the queued
        // parses would not start, and parseInOrder would wait for their results.
        m_pool.setMaxThreadCount(std::max(1, options.workers));
    }

    // Both ways out wait for the pool before the extraction folders are removed, since tasks in
    // flight may still be reading files there. On an error the exception is passed on, and the
    // counts gathered so far do not reach the caller.
    HistoryImportCounts run()
    {
        // Declared outside the try block, so that folders created before a failed extraction are
        // still known to the cleanup.
        ArchiveExtractionContext context;
        context.limits = m_options.limits;
        context.cancelled = m_options.cancelled;
        context.onBytesWritten = m_options.onExtraction;
        try {
            const QString folder = exportFolder(context);
            importFolder(folder);
        } catch (const std::exception &e) {
            polarHistoryLog().error(QStringLiteral("Polar archive import failed"), QString::fromUtf8(e.what()));
            // A cancel leaves parseInOrder while files queued ahead are still being read.
            m_pool.waitForDone();
            GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
            throw;
        }
        m_pool.waitForDone();
        GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
        return m_counts;
    }

private:
    // Asks the working list, which may hold kinds added for the sleep data. What the caller picked
    // is in m_options.kinds.
    bool chosen(PolarHistoryFileType type) const { return m_kinds.contains(type); }
    // report() compares the detail with this text to recognise a session that was kept, so the
    // skip reason for a stored session has to come from here.
    static QString alreadyStored() { return QStringLiteral("already stored"); }
    // Throws instead of returning a flag, so that a cancel leaves all passes at once and reaches
    // the cleanup in run(). A null flag means that the import cannot be cancelled.
    void cancelCheck() const
    {
        if (m_options.cancelled && m_options.cancelled->load())
            throw ArchiveCancelledError("The import was cancelled");
    }
    // `sessionId`: the id a session file's activity is stored under, when not its file's own.
    void report(const QString &file, PolarHistoryFileType type, Result result, const QString &detail = {},
                const QString &sessionId = {})
    {
        // Called for results of all kinds. The counts of saved days, nights and sessions are
        // raised where they are saved, not here.
        countUnimported(m_counts, result);
        // The summary tells a session left as it was apart from one that was never read, once
        // for each activity however many copies of it the export holds.
        if (type == PolarHistoryFileType::TrainingSession && result == Result::Skipped &&
            detail == alreadyStored() &&
            m_sessionTally.kept(sessionId.isEmpty() ? PolarHistoryDataParser::extractIdFromFilePath(file)
                                                    : sessionId))
            m_counts[QStringLiteral("trainingSessionAlreadyStored")] += 1;
        if (m_options.onFile)
            m_options.onFile({file, memberName(type), result, detail});
    }
    // parseInOrder calls this once for each file. m_done runs on across the passes, so with four
    // files in the whole list the progress goes 0.25, 0.5, 0.75 and 1.
    void fileDone()
    {
        // The progress of a finished import reaches 1 once the last sessions are saved.
        if (m_done + 1 == m_total)
            m_sessions.flush();
        ++m_done;
        if (m_options.onStep)
            m_options.onStep({HistoryImportStep::Stage::Reading, {}, m_done, m_total});
        if (m_options.onProgress && m_total > 0)
            m_options.onProgress(double(m_done) / double(m_total));
    }
    // Logs and reports a file that failed on its own; the import goes on with the next one.
    void failed(const ExportFile &file, const QString &error)
    {
        polarHistoryLog().warning(QStringLiteral("Failed to process file: %1").arg(file.path), error);
        report(file.path, file.type, Result::Failed, error);
    }

    // The folder whose files are imported: the chosen folder, or a ZIP file unpacked.
    QString exportFolder(ArchiveExtractionContext &context)
    {
        // A folder is used in place and adds nothing to the created directories, so the cleanup in
        // run() does not touch the user's own folder.
        const GarminArchiveUtils::PathType type = GarminArchiveUtils::getPathType(m_options.path);
        if (type == GarminArchiveUtils::PathType::Directory)
            return m_options.path;
        if (type == GarminArchiveUtils::PathType::NotFound)
            throw std::runtime_error(QStringLiteral("The selected path does not exist: %1").arg(m_options.path).toStdString());
        if (!GarminArchiveUtils::isZipFile(m_options.path))
            throw std::runtime_error(
                "Selected file is not a zip file. Please select a .zip file or a directory.");
        const QString folder =
            GarminArchiveUtils::extractZipToTemp(m_options.path, 1, context, QStringLiteral("polar_extract_"));
        // Entries refused while unpacking do not end the import. Each is reported as archive and
        // entry joined by "!", such as "export.zip!a.json". They are not part of m_total and so do
        // not move the progress.
        for (const ArchiveRejection &rejection : context.rejections) {
            countUnimported(m_counts, Result::Rejected);
            if (m_options.onFile)
                m_options.onFile({rejection.archive + QStringLiteral("!") + rejection.entry, QStringLiteral("archive"),
                                  Result::Rejected, rejection.reason});
        }
        return folder;
    }

    // Lists the folder once, then gives each pass the files of its kinds. Together the passes
    // cover each kind that can be in the list, which is what brings m_done up to m_total.
    void importFolder(const QString &folder)
    {
        // A copy, because the sleep data may need kinds that the caller did not choose.
        m_kinds = m_options.kinds;
        if (chosen(PolarHistoryFileType::SleepResult)) {
            // A night takes its heart rate and HRV from these files.
            for (PolarHistoryFileType needed : {PolarHistoryFileType::Hr247, PolarHistoryFileType::NightlyRecovery}) {
                if (!chosen(needed)) {
                    m_kinds.append(needed);
                    polarHistoryLog().debug(QStringLiteral("Added %1 for the sleep data").arg(memberName(needed)));
                }
            }
        }
        // Loaded once, so that skipReason() can pass over stored sessions by file name without
        // parsing them. When stored sessions are to be replaced, the set is not needed and starts
        // empty.
        if (chosen(PolarHistoryFileType::TrainingSession) && !m_options.shouldOverride) {
            for (const ValueMap &row : m_database
                                           .select(QStringLiteral("SELECT id FROM training_sessions WHERE integration = ?"),
                                                   {QStringLiteral("polar")})
                                           .result())
                m_storedSessionIds.insert(row.value(QStringLiteral("id")).toQString());
        }

        // Checked first, because an unreadable folder would list no files and the import would
        // seem to have finished with nothing to do.
        const QFileInfo folderInfo(folder);
        if (!folderInfo.isDir() || !folderInfo.isReadable())
            throw std::runtime_error(QStringLiteral("Cannot read the folder %1").arg(folder).toStdString());
        std::vector<ExportFile> files;
        // Only files directly in the folder are seen. The name order fixes the order of saves and
        // reports, and so which file wins when two hold the same night.
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            // The ending may be in upper or lower case, while the name parts that
            // getPolarFileType() looks for have to be in lower case.
            if (!entry.fileName().endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
                continue;
            const PolarHistoryFileType type = getPolarFileType(entry.fileName());
            if (type != PolarHistoryFileType::Unknown && chosen(type))
                files.push_back({entry.filePath(), type});
        }
        // Set before the first pass, since each pass reports its progress against the whole list.
        m_total = qsizetype(files.size());
        polarHistoryLog().info(QStringLiteral("Importing %1 files of the Polar export %2").arg(m_total).arg(m_options.path));

        // Picks by a scan over the full list, so files of different kinds stay in name order
        // within one pass.
        auto ofType = [&files](std::initializer_list<PolarHistoryFileType> types) {
            std::vector<ExportFile> picked;
            for (const ExportFile &file : files) {
                if (std::find(types.begin(), types.end(), file.type) != types.end())
                    picked.push_back(file);
            }
            return picked;
        };
        importHeartRateAndRecovery(ofType({PolarHistoryFileType::Hr247}),
                                   ofType({PolarHistoryFileType::NightlyRecovery}));
        readSleepScores(ofType({PolarHistoryFileType::SleepScore}));
        // The PPI files go along only to be reported: skipReason() answers "not imported" for
        // them.
        importOtherFiles(ofType({PolarHistoryFileType::Activity, PolarHistoryFileType::TrainingSession,
                                 PolarHistoryFileType::SleepResult, PolarHistoryFileType::PpiSamples}));

        // Kinds read only for the sleep data are dropped from the totals, so that the result
        // speaks of what the caller asked for. Their files have been reported by then all the
        // same.
        if (!m_options.kinds.contains(PolarHistoryFileType::Hr247))
            m_counts.erase(QStringLiteral("hr247"));
        if (!m_options.kinds.contains(PolarHistoryFileType::NightlyRecovery))
            m_counts.erase(QStringLiteral("nightlyRecovery"));
    }

    // Runs on the pool's threads. Both failures throw, and parseInOrder turns them into the error
    // of this one file.
    QByteArray readFile(const QString &path) const
    {
        BoundedFileRead read = readFileUpTo(path, m_options.maxFileBytes);
        if (read.status == BoundedFileRead::Status::TooLarge)
            throw PolarExportError(
                QStringLiteral("The file is larger than %1").arg(byteSizeText(m_options.maxFileBytes)));
        if (!read.ok())
            throw std::runtime_error(QStringLiteral("Cannot read %1").arg(path).toStdString());
        return std::move(read.bytes);
    }

    // Parses the files on the pool, a few ahead, and hands each result to `consume` on this
    // thread in the files' order. `skip` gives the reason a file is not parsed at all, if any.
    template <typename R, typename Parse, typename Consume, typename Skip>
    void parseInOrder(const std::vector<ExportFile> &files, Parse parse, Consume consume, Skip skip)
    {
        // Two files for each worker: with 4 workers at most 8 files are queued, which bounds the
        // parsed results held in memory while a worker that ends early still finds work.
        const size_t window = size_t(std::max(1, m_options.workers)) * 2;
        // Each entry pairs an index into `files` with its future. Taking from the front keeps the
        // listing order even when a later file is parsed first.
        std::deque<std::pair<size_t, QFuture<Parsed<R>>>> inFlight;
        size_t next = 0;
        auto submit = [&] {
            while (next < files.size() && inFlight.size() < window) {
                const size_t i = next++;
                // A skipped file takes its place in the queue with an empty future, so that it is
                // reported in its turn.
                if (!skip(files[i]).isEmpty()) {
                    inFlight.emplace_back(i, QFuture<Parsed<R>>());
                    continue;
                }
                // The task gets its own copies of the path and of `parse`: a cancel can leave this
                // function, and end the life of `files`, while the task still runs.
                const QString path = files[i].path;
                inFlight.emplace_back(i, QtConcurrent::run(&m_pool, [this, path, parse]() -> Parsed<R> {
                    Parsed<R> out;
                    try {
                        // Reading and parsing both happen here. An exception is turned into text
                        // within the task, so that result() below returns normally for a bad file.
                        out.value.emplace(parse(path, readFile(path)));
                    } catch (const std::exception &e) {
                        out.error = QString::fromUtf8(e.what());
                    }
                    return out;
                }));
            }
        };
        submit();
        while (!inFlight.empty()) {
            auto [i, future] = std::move(inFlight.front());
            inFlight.pop_front();
            const ExportFile &file = files[i];
            // Asked a second time, because a session saved since the file was queued may have
            // added its id to the stored ones; the parsed result is then dropped. The answer must
            // not change the other way, from skip to parse, as the entry then holds an empty
            // future with no result. It does not, since ids are only added to the set.
            if (const QString reason = skip(file); !reason.isEmpty()) {
                report(file.path, file.type, Result::Skipped, reason);
            } else {
                // Blocks until this file is parsed, even when later ones are ready.
                Parsed<R> parsed = future.result();
                if (!parsed.value) {
                    failed(file, parsed.error);
                } else {
                    // An error while storing fails this file alone, just like an error while
                    // parsing.
                    try {
                        consume(file, std::move(*parsed.value));
                    } catch (const std::exception &e) {
                        failed(file, QString::fromUtf8(e.what()));
                    }
                }
            }
            // A failed or skipped file is done too: the progress of a finished import reaches 1.
            fileDone();
            // Comes before submit(), so that a cancelled import queues no more files.
            cancelCheck();
            submit();
        }
    }

    // An empty reason means that the file is parsed.
    static QString noSkip(const ExportFile &) { return {}; }

    // Has to return before importOtherFiles() starts its tasks, since it fills m_hrPoints and
    // m_recovery without a lock.
    void importHeartRateAndRecovery(const std::vector<ExportFile> &hrFiles, const std::vector<ExportFile> &recoveryFiles)
    {
        const std::optional<QDateTime> start = m_options.start;
        const std::optional<QDateTime> end = m_options.end;
        const IntegrationTypeConverter converter;
        parseInOrder<std::vector<ContinuousHrData>>(
            hrFiles,
            [start, end](const QString &, const QByteArray &text) {
                return PolarHistoryHrDataParser::parseHrDataFromJsonString(text, start, end);
            },
            [this, &converter](const ExportFile &file, std::vector<ContinuousHrData> days) {
                qint64 saved = 0;
                for (const ContinuousHrData &day : days) {
                    std::vector<GenericPeriodEntity> points = continuousHrToGenericPeriodEntities(day, converter);
                    // A day with nothing to store is left out of the statistics, the points for
                    // the sleeps and the count alike.
                    if (points.empty())
                        continue;
                    addDayStatistics(day);
                    for (const auto &[ms, bpm] : day.data)
                        m_hrPoints->emplace_back(ms, double(bpm));
                    // Waits, so that the days are written one after another and a day is counted
                    // only once its write has ended.
                    saveGenericPeriod(m_database, std::move(points)).waitForFinished();
                    m_counts[QStringLiteral("hr247")] += 1;
                    ++saved;
                }
                report(file.path, file.type, Result::Saved, QStringLiteral("%1 days").arg(saved));
            },
            noSkip);
        // Sleeps look their heart rate up by time.
        std::stable_sort(m_hrPoints->begin(), m_hrPoints->end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        if (!hrFiles.empty())
            polarHistoryLog().debug(QStringLiteral("Processed %1 HR data points for analysis").arg(m_hrPoints->size()));

        parseInOrder<PolarNightlyRecoveryMaps>(
            recoveryFiles,
            [start, end](const QString &, const QByteArray &text) {
                return PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(text, start, end);
            },
            [this](const ExportFile &file, PolarNightlyRecoveryMaps maps) {
                polarHistoryLog().debug(
                    QStringLiteral("Processed %1 Nightly Recovery data points and %2 sample sets from file %3")
                        .arg(maps.recoveryDataPoints.size())
                        .arg(maps.recoverySamples.size())
                        .arg(fileNameOf(file.path)));
                // A night found in two files takes the values of the later one in name order.
                // Nights that this file does not hold stay as they are.
                for (auto &[night, point] : maps.recoveryDataPoints)
                    m_recovery->recoveryDataPoints[night] = std::move(point);
                for (auto &[night, samples] : maps.recoverySamples)
                    m_recovery->recoverySamples[night] = std::move(samples);
                // Counts files, where the heart-rate total above counts days.
                m_counts[QStringLiteral("nightlyRecovery")] += 1;
                report(file.path, file.type, Result::Saved,
                       QStringLiteral("%1 nights").arg(maps.recoveryDataPoints.size()));
            },
            noSkip);
        if (!recoveryFiles.empty())
            polarHistoryLog().debug(
                QStringLiteral("Processed %1 Nightly Recovery data points and %2 sample sets for analysis")
                    .arg(m_recovery->recoveryDataPoints.size())
                    .arg(m_recovery->recoverySamples.size()));
    }

    // Works out the average, maximum and minimum for the day's activity record. Readings of 0, 60,
    // 61 and 80 give a sum of 201 over 3 readings, so 67, 80 and 60.
    void addDayStatistics(const ContinuousHrData &day)
    {
        double sum = 0;
        qint64 count = 0, maximum = 0, minimum = 0;
        for (const auto &[ms, bpm] : day.data) {
            // A zero reading would pull the average down and would clash with the use of 0 as "no
            // minimum yet" below.
            if (bpm < 1)
                continue;
            sum += double(bpm);
            ++count;
            maximum = std::max(maximum, bpm);
            minimum = minimum == 0 ? bpm : std::min(minimum, bpm);
        }
        // A day without a usable reading gets no entry instead of zeros. The key is the local
        // date, because saveActivity() looks the day up by its local date too.
        if (count > 0)
            m_dailyHrStats[day.date.toLocalTime().date()] = {qint64(std::llround(sum / double(count))), maximum, minimum};
    }

    void readSleepScores(const std::vector<ExportFile> &scoreFiles)
    {
        // Score files are listed only when they were chosen, so for them this turns false when the
        // sleep results were not. They still go through the pass, each reported as skipped, to
        // keep the progress right.
        const bool wanted = chosen(PolarHistoryFileType::SleepResult) && chosen(PolarHistoryFileType::SleepScore);
        parseInOrder<PolarSleepScores>(
            scoreFiles,
            [](const QString &, const QByteArray &text) {
                const Value list = polar_export::parseJsonText(text);
                if (!list.isList())
                    throw PolarExportError(QStringLiteral("A sleep-score file holds a JSON list"));
                PolarSleepScores scores;
                // An element without a night or a result is passed over and does not fail the
                // file. Of two elements for the same night the later one stays.
                for (const Value &element : list.asList()) {
                    if (element.isMap() && element.contains(QStringLiteral("night")) &&
                        element.contains(QStringLiteral("sleepScoreResult")) && element["night"].isString())
                        scores[element["night"].toQString()] = element;
                }
                return scores;
            },
            [this](const ExportFile &file, PolarSleepScores scores) {
                const size_t n = scores.size();
                for (auto &[night, score] : scores)
                    m_scores->insert_or_assign(night, std::move(score));
                // Nothing has gone to the database yet: the scores wait in m_scores for the sleep
                // files.
                report(file.path, file.type, Result::Saved, QStringLiteral("%1 nights").arg(n));
            },
            [wanted](const ExportFile &) {
                return wanted ? QString() : QStringLiteral("sleep scores are read with the sleep data only");
            });
    }

    // The parsed result of an activity, session or sleep file.
    using OtherResult = std::variant<std::monostate, std::optional<DailyActivity>, std::optional<TrainingSession>,
                                     std::vector<Sleep>>;

    // Decides from the file's name and the options, without opening the file. An empty text means
    // that it has to be parsed.
    QString skipReason(const ExportFile &file) const
    {
        switch (file.type) {
        case PolarHistoryFileType::Activity: {
            const std::optional<QDate> day = activityDayOfFileName(fileNameOf(file.path));
            if (!day)
                return {};   // fails when parsed, with the reason
            // Compares whole local days and includes both ends: a start of 2024-03-05 18:00 still
            // lets the file of 2024-03-05 through.
            if ((m_options.start && *day < m_options.start->toLocalTime().date()) ||
                (m_options.end && *day > m_options.end->toLocalTime().date()))
                return QStringLiteral("outside the chosen dates");
            return {};
        }
        // The set also grows with the sessions this run saves, so a later file with an id from it
        // is skipped as well.
        case PolarHistoryFileType::TrainingSession:
            if (!m_options.shouldOverride &&
                m_storedSessionIds.contains(PolarHistoryDataParser::extractIdFromFilePath(file.path)))
                return alreadyStored();
            return {};
        // A sleep file can hold several nights, so stored ones are looked up night by night in
        // saveSleeps().
        case PolarHistoryFileType::SleepResult:
            return {};
        default:
            return QStringLiteral("not imported");
        }
    }

    void importOtherFiles(const std::vector<ExportFile> &files)
    {
        // The maps are passed on as shared pointers, so the copy of the inputs that each task
        // takes does not copy the points themselves.
        PolarSleepInputs inputs;
        inputs.start = m_options.start;
        inputs.end = m_options.end;
        inputs.hrPoints = m_hrPoints;
        inputs.recovery = m_recovery;
        inputs.scores = m_scores;
        try {
            parseOtherFiles(files, inputs);
        } catch (const ArchiveCancelledError &) {
            m_sessions.flush(); // the sessions read before the cancel are kept
            throw;
        }
        // Sessions still waiting in the batch are written here, before run() returns the counts.
        m_sessions.flush();
    }

    void parseOtherFiles(const std::vector<ExportFile> &files, const PolarSleepInputs &inputs)
    {
        parseInOrder<OtherResult>(
            files,
            [inputs](const QString &path, const QByteArray &text) -> OtherResult {
                // A task gets only the path, so the kind is worked out again. It agrees with the
                // work list, since both apply getPolarFileType() to the file name.
                switch (getPolarFileType(fileNameOf(path))) {
                case PolarHistoryFileType::Activity:
                    if (!activityDayOfFileName(fileNameOf(path)))
                        throw PolarExportError(QStringLiteral("The file name holds no date"));
                {
                    // The parser logs a file it cannot read; the import counts it as failed.
                    QString error;
                    std::optional<DailyActivity> day = PolarHistoryActivityParser::parseActivityFromJsonString(text, &error);
                    // The parser gives none both for a day without activity and for a text it
                    // cannot read, and only the error tells them apart. Without this check a
                    // broken file would be reported as "no activity that day".
                    if (!error.isEmpty())
                        throw PolarExportError(error);
                    return day;
                }
                case PolarHistoryFileType::TrainingSession:
                    return PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(text, path, inputs.start,
                                                                                          inputs.end);
                case PolarHistoryFileType::SleepResult:
                    // The scores are complete by now, so the choice comes out the same for each
                    // sleep file of a run.
                    return inputs.scores->empty()
                               ? PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(text, inputs)
                               : PolarHistorySleepDataParser::parseSleepEntriesWithScoresMapAndHrFromJsonString(text,
                                                                                                                inputs);
                default:
                    // skipReason() keeps the other kinds from being parsed. The consumer below
                    // would ignore this value.
                    return std::monostate();
                }
            },
            [this](const ExportFile &file, OtherResult result) {
                // get_if() gives null for a type the variant does not hold, so at most one branch
                // runs. The optionals inside may still be empty, which the save methods report as
                // skipped.
                if (auto *activity = std::get_if<std::optional<DailyActivity>>(&result))
                    saveActivity(file, *activity);
                else if (auto *session = std::get_if<std::optional<TrainingSession>>(&result))
                    saveSession(file, std::move(*session));
                else if (auto *sleeps = std::get_if<std::vector<Sleep>>(&result))
                    saveSleeps(file, *sleeps);
            },
            [this](const ExportFile &file) { return skipReason(file); });
    }

    void saveActivity(const ExportFile &file, const std::optional<DailyActivity> &activity)
    {
        if (!activity) {
            report(file.path, file.type, Result::Skipped, QStringLiteral("no activity that day"));
            return;
        }
        // The day and its heart rate in one write: a day stored without it would stay so when
        // the import ends early (killed, or the app quit).
        const QDate day = activity->date.toLocalTime().date();
        std::optional<PolarHrAverages> heartRate;
        // Without an entry the day is stored with no averages, either because no heart rate was
        // read for it or because it had no usable reading.
        if (const auto stats = m_dailyHrStats.find(day); stats != m_dailyHrStats.end())
            heartRate = stats->second;
        // result() waits for the write and passes its error on, which then fails this file alone.
        const PolarDaySave saved =
            storePolarDailyActivity(m_database, *activity, m_options.shouldOverride, heartRate).result();
        if (saved == PolarDaySave::KeptStoredDay) {
            // The synced day of that date stays: told apart from a day imported.
            m_counts[QStringLiteral("activityAlreadyStored")] += 1;
            report(file.path, file.type, Result::Skipped, alreadyStored());
            return;
        }
        m_counts[QStringLiteral("activity")] += 1;
        report(file.path, file.type, Result::Saved, day.toString(Qt::ISODate));
    }

    // Only queues the session. The file's result comes from the callback once the batch is
    // written, which can be after fileDone() has counted the file.
    void saveSession(const ExportFile &file, std::optional<TrainingSession> session)
    {
        if (!session) {
            report(file.path, file.type, Result::Skipped, QStringLiteral("outside the chosen dates"));
            return;
        }
        // Taken before the session is moved away below. The callback holds copies of the id and
        // the file, as it may run when later files are already being handled.
        const QString id = session->id;
        // Saved with the next files' sessions, one commit for a batch of them.
        m_sessions.add(std::make_shared<const TrainingSession>(std::move(*session)), m_options.shouldOverride,
                       [this, file, id](const SessionSaveResult &saved) {
                           if (!saved.outcome) {
                               failed(file, saved.error);
                               return;
                           }
                           // The session can be stored under another id than its own; an empty
                           // storedId stands for its own. The tally goes by the stored id, so that
                           // two copies of one activity meet there.
                           const QString stored = saved.storedId.isEmpty() ? id : saved.storedId;
                           if (*saved.outcome == SaveOutcome::AlreadyStored) {
                               report(file.path, file.type, Result::Skipped, alreadyStored(), stored);
                               return;
                           }
                           // The session's own id, not the stored one, joins the set that
                           // skipReason() checks for the files still to come.
                           m_storedSessionIds.insert(id);
                           // An activity the export holds twice, the richer copy replacing the
                           // one this import saved first, is still one session.
                           if (m_sessionTally.saved(stored))
                               m_counts[QStringLiteral("trainingSession")] += 1;
                           report(file.path, file.type, Result::Saved, id);
                       });
    }

    void saveSleeps(const ExportFile &file, const std::vector<Sleep> &sleeps)
    {
        qint64 saved = 0;
        qint64 kept = 0;
        for (const Sleep &sleep : sleeps) {
            const QString date = sleep.date.date().toString(QStringLiteral("yyyy-MM-dd"));
            // Looked up for each night instead of being loaded ahead, so that rows written earlier
            // in this run are found too.
            if (!m_options.shouldOverride &&
                !m_database.select(QStringLiteral("SELECT 1 FROM polar_sleeps WHERE date = ? LIMIT 1"), {date})
                     .result()
                     .empty()) {
                ++kept;   // the stored night stays as it is
                continue;
            }
            saveSleep(m_database, sleep, m_options.shouldOverride).waitForFinished();
            m_counts[QStringLiteral("sleepResult")] += 1;
            ++saved;
        }
        QString detail = QStringLiteral("%1 nights").arg(saved);
        if (kept > 0) {
            // Set only when a night was kept; otherwise the key is not added.
            m_counts[QStringLiteral("sleepResultAlreadyStored")] += kept;
            detail += QStringLiteral(", %1 already stored").arg(kept);
        }
        // Skipped only when the file had nights and all of them were kept. With 2 saved and 1 kept
        // it is Saved with "2 nights, 1 already stored", with 0 saved and 3 kept it is Skipped,
        // and a file without nights is Saved with "0 nights".
        report(file.path, file.type, saved > 0 || kept == 0 ? Result::Saved : Result::Skipped, detail);
    }

    ZavorizDatabase &m_database;
    const PolarHistoryImportOptions &m_options;
    QThreadPool m_pool;
    QList<PolarHistoryFileType> m_kinds;
    QSet<QString> m_storedSessionIds;
    ImportedSessionTally m_sessionTally;
    HistoryImportCounts m_counts;
    qsizetype m_total = 0;
    qsizetype m_done = 0;
    // What later files need; the sleep tasks share them read-only once they are complete.
    std::shared_ptr<PolarHrPoints> m_hrPoints = std::make_shared<PolarHrPoints>();
    std::shared_ptr<PolarNightlyRecoveryMaps> m_recovery = std::make_shared<PolarNightlyRecoveryMaps>();
    std::shared_ptr<PolarSleepScores> m_scores = std::make_shared<PolarSleepScores>();
    // Average, maximum and minimum by local date. Written and read only by the consuming side of
    // parseInOrder, so it needs no lock.
    std::map<QDate, PolarHrAverages> m_dailyHrStats;
    // Declared last and so destroyed first, while the counts, the tally and the id set that its
    // callbacks write to still exist.
    TrainingSessionBatchSaver m_sessions{m_database};
};

} // namespace

// Each call builds an object of its own, so two imports share no counts, maps or parser threads.
HistoryImportCounts PolarHistoryDataParseAndSave::run(ZavorizDatabase &database, const PolarHistoryImportOptions &options)
{
    return PolarImportRun(database, options).run();
}

// The options move into the task, so the caller need not keep them. The database is captured by
// reference and has to live until the returned future has finished.
QFuture<HistoryImportCounts> PolarHistoryDataParseAndSave::parseAndSaveHistoryData(ZavorizDatabase &database,
                                                                                 PolarHistoryImportOptions options)
{
    // The import's parsers have a pool of their own.
    return runHistoryImport([&database, options = std::move(options)] {
        return PolarHistoryDataParseAndSave::run(database, options);
    });
}

} // namespace zavoriz
