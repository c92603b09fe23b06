#pragma once

#include "integrations/garmin/history_file_parsing/garmin_archive_utils.h"
#include "integrations/garmin/history_file_parsing/garmin_history_file_type.h"
#include "integrations/history_import_results.h"
#include "settings/settings_repository.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <optional>

namespace zavoriz {

class ZavorizDatabase;

struct GarminHistoryImportOptions {
    QString path;                                 // a ZIP file or a folder
    QList<GarminHistoryFileType> kinds;
    bool shouldOverride = false;                  // for training sessions only
    // The dates to import, as local calendar days from start's to end's, both included: a
    // session by the day it starts, a night or a day's record by its date. The zones are not
    // dated and always come in. None: that side is open.
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::function<void(double)> onProgress;       // (i + 1) / N after each file of the work list
    std::function<void(uint64_t bytes)> onExtraction;   // bytes unpacked so far
    std::function<void(const HistoryImportFileResult &)> onFile;
    std::function<void(const HistoryImportStep &)> onStep; // before each file and each saved day
    const std::atomic<bool> *cancelled = nullptr; // checked between files and while unpacking
    ArchiveLimits limits;
    StorageEnvironment settings = StorageEnvironment::system();   // where the zones are written
};

// The import of a Garmin Connect export: training sessions from activity FIT files, one sleep
// and one daily-activity record per date merged from the JSON summaries and the wellness FIT
// files, and the heart-rate and power zones.
//
// The whole import runs on one worker thread, file by file in the order of the work list, each
// database call awaited before the next file. Sleep and daily records are written only after the
// last file, all sleep before the first daily record. A file that fails is reported and skipped
// (its progress still counts). Discovery failures, a breached archive limit and a cancel end the
// import with an error; the extraction folders are removed in every case.
class GarminHistoryDataParseAndSave final {
public:
    // Blocking; call off the UI thread. Throws what ends the import.
    static HistoryImportCounts run(ZavorizDatabase &database, const GarminHistoryImportOptions &options);
    // The same on the import's own worker thread.
    static QFuture<HistoryImportCounts> parseAndSaveHistoryData(ZavorizDatabase &database,
                                                               GarminHistoryImportOptions options);
};

} // namespace zavoriz
