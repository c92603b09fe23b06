#pragma once

#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/history_import_results.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace zavoriz {

class ZavorizDatabase;

struct PolarHistoryImportOptions {
    QString path;                                  // the export's folder, or its ZIP file
    QList<PolarHistoryFileType> kinds;
    std::optional<QDateTime> start;                // none: no lower bound
    std::optional<QDateTime> end;                  // none: no upper bound
    bool shouldOverride = false;                   // sessions and sleeps replace stored ones
    std::function<void(double)> onProgress;        // (i + 1) / N after each file of the work list
    std::function<void(uint64_t bytes)> onExtraction;
    std::function<void(const HistoryImportFileResult &)> onFile;
    std::function<void(const HistoryImportStep &)> onStep; // after each file
    const std::atomic<bool> *cancelled = nullptr;  // checked between files and while unpacking
    ArchiveLimits limits;                          // for a ZIP file
    qint64 maxFileBytes = qint64(256) << 20;       // a larger JSON file fails alone
    int workers = 4;                               // parser threads of one import
};

// The import of a Polar Flow export: training sessions, daily activity with its step and MET
// samples, 24/7 heart rate, and sleep joined with its scores, the heart rate during the night
// and the nightly-recovery HRV.
//
// The export's JSON files lie directly in the chosen folder (or at the top of its ZIP file,
// which the archive reader unpacks with the same limits as a Garmin export). First the 24/7
// heart-rate and nightly-recovery files are read, then the sleep scores, then the activity,
// session and sleep files, so that each day's heart rate reaches its activity record and its
// night. JSON is parsed on a pool of `workers` threads, a few files ahead; results are saved on
// the import's own thread in listing order. A file that fails is reported and skipped (its
// progress still counts). A folder that cannot be read, a breached archive limit and a cancel
// end the import with an error; what was saved stays, extraction folders are removed.
class PolarHistoryDataParseAndSave final {
public:
    // Blocking; call off the UI thread. Throws what ends the import.
    static HistoryImportCounts run(ZavorizDatabase &database, const PolarHistoryImportOptions &options);
    // The same on the import's own thread.
    static QFuture<HistoryImportCounts> parseAndSaveHistoryData(ZavorizDatabase &database,
                                                               PolarHistoryImportOptions options);
    static PolarHistoryFileType getFileType(const QString &fileName) { return getPolarFileType(fileName); }
};

} // namespace zavoriz
