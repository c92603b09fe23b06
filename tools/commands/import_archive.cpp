/*
 * Turns the arguments into one of two option sets, Garmin or Polar, and runs the matching import
 * into the named database. The argument checks come first and return 2, so no sync is marked as
 * started and no database is opened until they have passed. During the import, callbacks print one
 * line per file on stdout and throttled progress on stderr. The counts that the import returns
 * decide the exit status, while an exception ends the run as a failed sync.
 */
#include "commands/tool_commands.h"

#include "data/database.h"
#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/history_import_results.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parse_and_save.h"
#include "integrations/sync_loading_controller.h"
#include "platform/preferences_store.h"
#include "settings/settings_repository.h"

#include <QDate>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace zavoriz::tool {

namespace {

void printArchiveLine(FILE *stream, const Value &value)
{
    // The flush hands each line on at once; a piped stdout is block buffered, so a reading program
    // would otherwise get the results late and in bursts.
    std::fprintf(stream, "%s\n", value.toJsonText().constData());
    std::fflush(stream);
}

} // namespace

// Imports a Garmin Connect export (ZIP file or folder), or with --polar a Polar Flow export
// (folder or ZIP file), into a database: one JSON line per file on stdout, then the counts (with
// "failed" and "rejected" for what could not be imported) or the error; progress lines on
// stderr. Exits 0 when everything read was imported, 1 when something failed or was refused, or
// an error ended the import, 2 for wrong arguments.
int importArchive(const QStringList &arguments)
{
    QString path, db, kindsText, from, to;
    bool polar = false;
    bool shouldOverride = false;
    // An option that needs a value matches only when another argument follows, so a trailing --db
    // ends in the last branch and is refused. The value is taken as it stands, even if it begins
    // with dashes. A repeated option keeps its last value, whereas a second path is an error.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--db") && hasValue)
            db = arguments[++i];
        else if (a == QLatin1String("--kinds") && hasValue)
            kindsText = arguments[++i];
        else if (a == QLatin1String("--from") && hasValue)
            from = arguments[++i];
        else if (a == QLatin1String("--to") && hasValue)
            to = arguments[++i];
        else if (a == QLatin1String("--polar"))
            polar = true;
        else if (a == QLatin1String("--override"))
            shouldOverride = true;
        else if (path.isEmpty() && !a.startsWith(QLatin1String("--")))
            path = a;
        else {
            std::fprintf(stderr, "import-archive: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (path.isEmpty() || db.isEmpty()) {
        std::fprintf(stderr, "import-archive: name the export and --db FILE\n");
        return 2;
    }
    // Only the directory part of --db reaches the database object further down, so a different
    // file name would be silently dropped. Refusing it here keeps the import from going to a file
    // the user did not name.
    if (QFileInfo(db).fileName() != getDatabaseFileName()) {
        std::fprintf(stderr, "import-archive: --db names a file called %s\n", qPrintable(getDatabaseFileName()));
        return 2;
    }
    // An empty text means the bound was not given and passes; the option sets then keep their own
    // default for it.
    for (const QString &date : {from, to}) {
        if (!date.isEmpty() && !QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid()) {
            std::fprintf(stderr, "import-archive: --from and --to are written yyyy-MM-dd\n");
            return 2;
        }
    }
    GarminHistoryImportOptions garmin;
    PolarHistoryImportOptions polarOptions;
    // Both option sets are filled alike, so the choice between the two integrations matters only
    // for the kinds and the call itself.
    garmin.path = polarOptions.path = path;
    garmin.shouldOverride = polarOptions.shouldOverride = shouldOverride;
    if (!from.isEmpty())
        garmin.start = polarOptions.start =
            QDate::fromString(from, QStringLiteral("yyyy-MM-dd")).startOfDay();
    if (!to.isEmpty())
        garmin.end = polarOptions.end = QDate::fromString(to, QStringLiteral("yyyy-MM-dd")).startOfDay();
    // Empty parts are dropped, so a text of only commas counts as no kinds and selects the
    // defaults, just as leaving out --kinds does.
    const QStringList kindNames = kindsText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (polar) {
        if (kindNames.isEmpty()) {
            // Everything the Polar import dialog offers.
            polarOptions.kinds = {PolarHistoryFileType::Activity, PolarHistoryFileType::TrainingSession,
                                  PolarHistoryFileType::Hr247, PolarHistoryFileType::SleepResult,
                                  PolarHistoryFileType::SleepScore};
        }
        for (const QString &name : kindNames) {
            const std::optional<PolarHistoryFileType> kind = polarHistoryFileTypeFromName(name.trimmed());
            // Unknown is a value of the enum, so a lookup can succeed and still name nothing to
            // import; both cases are refused. Names are trimmed first, which allows a space after
            // a comma.
            if (!kind || *kind == PolarHistoryFileType::Unknown) {
                std::fprintf(stderr, "import-archive: unknown kind %s\n", qPrintable(name));
                return 2;
            }
            polarOptions.kinds.append(*kind);
        }
    } else if (kindNames.isEmpty()) {
        garmin.kinds = {GarminHistoryFileType::TrainingSession, GarminHistoryFileType::DailyActivity,
                        GarminHistoryFileType::DailyWellness,   GarminHistoryFileType::HeartRateZones,
                        GarminHistoryFileType::PowerZones,      GarminHistoryFileType::SleepData};
    } else {
        for (const QString &name : kindNames) {
            const std::optional<GarminHistoryFileType> kind = garminHistoryFileTypeFromName(name.trimmed());
            if (!kind || *kind == GarminHistoryFileType::Unknown) {
                std::fprintf(stderr, "import-archive: unknown kind %s\n", qPrintable(name));
                return 2;
            }
            garmin.kinds.append(*kind);
        }
    }
    // Starts at a value no real percentage has, so that a first report of 0 is printed too.
    int lastPercent = -1;
    const auto onProgress = [&lastPercent](double progress) {
        // Progress is cut to whole percents and repeats are skipped: 0.374 prints 0.37, and a
        // following 0.379 also gives 37 and prints nothing.
        const int percent = int(std::floor(progress * 100.0));
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        printArchiveLine(stderr, Value::map({{QStringLiteral("progress"), double(percent) / 100.0}}));
    };
    uint64_t lastReported = 0;
    const auto onExtraction = [&lastReported](uint64_t bytes) {
        // Lets a line through once 16 MiB (16777216 bytes) have been added since the last one:
        // after a report at 1000000, the next comes at 17777216 or later. The zero test lets the
        // first report through however small it is. The subtraction is unsigned, so a count that
        // drops wraps to a huge difference and is printed as well.
        if (bytes - lastReported < (uint64_t(16) << 20) && lastReported != 0)
            return;
        lastReported = bytes;
        printArchiveLine(stderr, Value::map({{QStringLiteral("phase"), QStringLiteral("extraction")},
                                             {QStringLiteral("bytes"), qint64(bytes)}}));
    };
    const auto onFile = [](const HistoryImportFileResult &result) {
        printArchiveLine(stdout, Value::map({{QStringLiteral("file"), result.file},
                                             {QStringLiteral("kind"), result.kind},
                                             {QStringLiteral("result"), memberName(result.result)},
                                             {QStringLiteral("detail"), result.detail}}));
    };

    ZavorizDatabase database(QFileInfo(db).absolutePath());
    // The same steps as the app's import dialog: the run is marked as a synchronisation, and one
    // that ends without an error stores the integration's last-sync time in the user's settings.
    SyncLoadingController syncLoading(defaultPreferencesStore());
    const AvailableIntegration integration = polar ? AvailableIntegration::polar() : AvailableIntegration::garmin();
    // Stands before the try block, so the catch below can only finish a sync that was started.
    syncLoading.startSync(integration);
    try {
        // Opening is inside the try, so an exception from it is reported as an error line and
        // finishes the sync as failed.
        awaitResult(database.open());
        HistoryImportCounts counts;
        if (polar) {
            polarOptions.onProgress = onProgress;
            polarOptions.onExtraction = onExtraction;
            polarOptions.onFile = onFile;
            // The progress callbacks hold references to local variables of this function; waiting
            // here for the result keeps those alive while the import runs.
            counts = awaitResult(PolarHistoryDataParseAndSave::parseAndSaveHistoryData(database, polarOptions));
        } else {
            garmin.onProgress = onProgress;
            garmin.onExtraction = onExtraction;
            garmin.onFile = onFile;
            counts = awaitResult(GarminHistoryDataParseAndSave::parseAndSaveHistoryData(database, garmin));
        }
        // True means that the run reached its end, not that each file was imported: with three
        // failed files the sync still finishes this way, and the exit status becomes 1.
        syncLoading.finishSync(integration, true);
        ValueMap countMap;
        for (const auto &[kind, n] : counts)
            countMap.insert(kind, n);
        printArchiveLine(stdout, Value::map({{QStringLiteral("counts"), Value(std::move(countMap))}}));
        // An import that could not bring in all it read is no success, though it ran to its end.
        return unimportedCount(counts) > 0 ? 1 : 0;
    } catch (const std::exception &e) {
        syncLoading.finishSync(integration, false);
        // Takes the place of the counts line on stdout; lines already printed for single files
        // stay valid output before it.
        printArchiveLine(stdout, Value::map({{QStringLiteral("error"), QString::fromUtf8(e.what())}}));
        return 1;
    }
}

} // namespace zavoriz::tool
