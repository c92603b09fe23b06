// Arbitrary bytes as the ZIP file of a Garmin Connect or Polar Flow export (the first byte picks
// which): unpacked as the import unpacks it, with its limits, then every JSON file it holds goes
// through the readers of its kind. Each run unpacks into a folder of its own that it removes.

#include "fuzz_log.h"
#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/garmin/history_file_parsing/garmin_path_discovery.h"
#include "integrations/garmin/history_file_parsing/garmin_sleep_parser.h"
#include "integrations/garmin/history_file_parsing/garmin_uds_parser.h"
#include "integrations/garmin/history_file_parsing/garmin_zone_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_activity_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_hr_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_nightly_recovery_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_sleep_data_parser.h"
#include "integrations/polar/history_file_parsing/polar_history_training_data_parser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace zavoriz;

namespace {

// Small limits: a fuzzed archive may claim anything, the run must stay fast.
ArchiveLimits fuzzLimits()
{
    ArchiveLimits limits;
    // The cast comes before the shift, so the arithmetic is done in 64 bits: 8 << 20 is 8,388,608
    // bytes (8 MiB) for one entry. The total of 32 MiB leaves room for four entries of that full
    // size.
    limits.maxEntryBytes = uint64_t(8) << 20;
    limits.maxTotalBytes = uint64_t(32) << 20;
    limits.maxEntries = 2000;
    return limits;
}

// Discovery takes the ZIP itself and returns the folders that hold JSON, and only those folders
// are walked here. An exception from discovery or from a reader ends the walk, so the files after
// it are not read in that run.
void readGarmin(const QString &zip)
{
    // Declared outside the try, so that the folders recorded in it can still be reached for the
    // cleanup after an exception.
    ArchiveExtractionContext context;
    context.limits = fuzzLimits();
    context.threads = 1;
    try {
        const GarminPathDiscoveryResult found = GarminPathDiscovery::discoverFitFilePaths(zip, context);
        for (const QString &folder : found.jsonDirectories) {
            // Without the Subdirectories flag this lists one folder's own files; nested folders
            // are not entered.
            QDirIterator files(folder, QDir::Files);
            while (files.hasNext()) {
                const QString path = files.next();
                // Lower case lets the markers below match however the archive spells them:
                // "X_SleepData.json" becomes "x_sleepdata.json" and goes to the sleep reader. The
                // first marker that matches decides, and a name with none is skipped.
                const QString name = files.fileName().toLower();
                if (name.contains(QLatin1String("sleepdata")))
                    (void)parseGarminSleepData(path);
                else if (name.contains(QLatin1String("udsfile")))
                    (void)parseGarminUdsJsonData(path);
                else if (name.contains(QLatin1String("heartratezones")))
                    (void)parseGarminHeartRateZones(path);
                else if (name.contains(QLatin1String("powerzones")))
                    (void)parseGarminPowerZones(path);
            }
        }
        GarminArchiveUtils::cleanupTempDirectories(found.tempDirectories);
    } catch (const std::exception &) {
        // Refused archives are the expected answer to most inputs.
    }
    // Runs after a normal pass and after a caught exception alike, whereas the cleanup inside the
    // try is skipped once something throws.
    GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
}

// Unlike the Garmin path, this unpacks the archive directly and walks the whole tree below the
// folder, choosing a reader for each file by its name.
void readPolar(const QString &zip)
{
    ArchiveExtractionContext context;
    context.limits = fuzzLimits();
    context.threads = 1;
    try {
        const QString folder = GarminArchiveUtils::extractZipToTemp(zip, 1, context, QStringLiteral("polar_extract_"));
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        PolarSleepInputs inputs;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Reads at most 4 MiB, half of what one entry may hold under the limits, so a 6 MiB
            // file reaches its reader cut off in the middle of the JSON.
            const QByteArray text = file.read(qint64(4) << 20);
            switch (getPolarFileType(files.fileName())) {
            case PolarHistoryFileType::Activity:
                (void)PolarHistoryActivityParser::parseActivityFromJsonString(text);
                break;
            case PolarHistoryFileType::TrainingSession:
                (void)PolarHistoryTrainingDataParser::parseSessionFromJsonFileString(text, path, std::nullopt, std::nullopt);
                break;
            case PolarHistoryFileType::Hr247:
                (void)PolarHistoryHrDataParser::parseHrDataFromJsonString(text, std::nullopt, std::nullopt);
                break;
            // Both kinds of sleep file go through both sleep readers, so each reader also meets
            // the layout meant for the other.
            case PolarHistoryFileType::SleepResult:
            case PolarHistoryFileType::SleepScore:
                (void)PolarHistorySleepDataParser::parseSleepEntriesWithScoresAndHrFromJsonString(text, inputs);
                (void)PolarHistorySleepDataParser::parseSleepEntriesWithScoresMapAndHrFromJsonString(text, inputs);
                break;
            case PolarHistoryFileType::NightlyRecovery:
                (void)PolarHistoryNightlyRecoveryParser::parseNightlyRecoveryFromJsonStringToMaps(text, std::nullopt,
                                                                                                  std::nullopt);
                break;
            default:
                break;
            }
        }
    } catch (const std::exception &) {
    }
    GarminArchiveUtils::cleanupTempDirectories(context.createdDirectories);
}

} // namespace

// The import logs each unpacking; those lines are dropped.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dropLogEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir work;   // the system temporary folder of every run: its extractions go here
    // Set once, on the first input and before anything is unpacked. It must follow the folder's
    // declaration, because it reads that folder's path.
    static const bool ready = [] {
        qputenv("TMPDIR", work.path().toUtf8());
        return work.isValid();
    }();
    if (!ready)
        return 0;
    const QString zip = work.filePath(QStringLiteral("export.zip"));
    {
        // The inner block closes the file, which flushes its buffered bytes, before a reader opens
        // the same path. Truncating keeps a shorter input from ending in the tail of the previous
        // one.
        QFile file(zip);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // The first byte only picks the reader and is left out of the ZIP; an input of one byte
        // therefore gives an empty file.
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    if (data[0] % 2 == 0)
        readGarmin(zip);
    else
        readPolar(zip);
    return 0;
}
