#pragma once

#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/history_import_info_controller.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>

namespace zavoriz {

class HistoryImportController;

// Imports a Garmin Connect export (a ZIP file or a folder) with the chosen kinds, of the days
// from start to end (each optional); the future ends with the counts by kind name, or fails when
// the import as a whole failed or was stopped.
using GarminArchiveImport = std::function<RunningHistoryImport(
    const QString &path, const QList<GarminHistoryFileType> &kinds, bool overrideExisting,
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end, ImportProgress onProgress)>;

// The archive import of the app: through the one HistoryImportController (which marks Garmin
// as synchronising meanwhile). Progress is the share of the files done.
GarminArchiveImport garminArchiveImportThrough(std::function<HistoryImportController *()> imports);

// The summary of a Garmin import, each kind as itself: "Imported <n> training sessions",
// "Imported <n> daily activity records" (the days saved), "Imported <n> sleep records" (the
// nights saved), "Updated heart rate zones", "Updated power zones", then "<n> training sessions
// were already stored"; each only when its count is above 0, joined by ", "; empty when none is.
QString garminImportSummary(const HistoryImportCounts &counts);

// The Garmin page's controller: the connection of the base and the import of a Garmin Connect
// export. One lives in the registry for the process. UI thread.
class GarminIntegrationInfoController final : public HistoryImportInfoController {
    Q_OBJECT
public:
    GarminIntegrationInfoController(IntegrationPageServices services, GarminArchiveImport import,
                                    QObject *parent = nullptr);

    // The kinds of the switches that are on, in the dialogs' order.
    QList<GarminHistoryFileType> selectedKinds() const;

    // The open-file dialog for one ".zip" file; when it is cancelled, the choose-folder dialog.
    void selectHistoryDataSource() override;
    QFuture<void> importHistoricalData() override;

private:
    GarminArchiveImport m_import;
};

}  // namespace zavoriz
