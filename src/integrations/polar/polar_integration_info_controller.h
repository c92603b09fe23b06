#pragma once

#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/history_import_info_controller.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parser.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zavoriz {

// What a Polar Flow export import is asked to do.
struct PolarArchiveImportRequest {
    QString path;                          // the export folder
    QList<PolarHistoryFileType> kinds;
    bool overrideExisting = false;
    std::optional<QDateTime> start;        // none: all dates
    std::optional<QDateTime> end;

    bool operator==(const PolarArchiveImportRequest &) const = default;
};

// Imports a Polar Flow export folder; `onProgress` receives an increment per file (1 / the
// number of files of the chosen kinds). The future ends with the counts by kind name, or
// fails when the import as a whole failed or was stopped.
using PolarArchiveImport =
    std::function<RunningHistoryImport(const PolarArchiveImportRequest &request, ImportProgress onProgress)>;

class HistoryImportController;

// The export import of the app: through the one HistoryImportController (which marks Polar as
// synchronising meanwhile), each step of its progress handed on as an increment.
PolarArchiveImport polarArchiveImportThrough(std::function<HistoryImportController *()> imports);

// The summary of a Polar import, none when the counts hold none of "trainingSession",
// "sleepResult", "activity" and "hr247": "Imported <n> training sessions", then "<n> sleep
// records", "<n> activity records" and "<n> heart rate records", each when above 0, joined by
// ", " (empty when every count is 0).
std::optional<QString> polarImportSummary(const HistoryImportCounts &counts);

// The Polar page's controller: the connection of the base and the import of a Polar Flow
// export folder. One lives in the registry for the process. UI thread.
class PolarIntegrationInfoController final : public HistoryImportInfoController {
    Q_OBJECT
public:
    PolarIntegrationInfoController(IntegrationPageServices services, PolarArchiveImport import,
                                   QObject *parent = nullptr);

    // The kinds of the switches that are on, in the dialogs' order; sleep without 24/7 heart
    // rate brings "hr247" in too (the nights need the heart rate).
    QList<PolarHistoryFileType> selectedKinds() const;

    // The choose-folder dialog.
    void selectHistoryDataDirectory();
    void selectHistoryDataSource() override { selectHistoryDataDirectory(); }
    QFuture<void> importHistoricalData() override;

private:
    PolarArchiveImport m_import;
};

}  // namespace zavoriz
