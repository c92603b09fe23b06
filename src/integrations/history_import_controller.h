#pragma once

#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

namespace zavoriz {

class SyncLoadingController;
class ZavorizDatabase;

// Runs one export-archive import for the integration pages' import dialogs. UI thread; the
// import itself works on its own thread. While it runs the integration shows as synchronising;
// an import that ends without an error stores the integration's last-sync time, a failed or
// cancelled one does not.
class HistoryImportController final : public QObject {
    Q_OBJECT
public:
    HistoryImportController(ZavorizDatabase &database, SyncLoadingController &syncLoading,
                            QObject *parent = nullptr);
    ~HistoryImportController() override;

    bool isRunning() const { return m_running; }
    double progress() const { return m_progress; }                     // 0 to 1 over the files
    quint64 extractedBytes() const { return m_extractedBytes; }        // while unpacking
    const HistoryImportCounts &counts() const { return m_counts; }     // of the last import
    const std::optional<QString> &error() const { return m_error; }    // of the last import
    const std::vector<HistoryImportFileResult> &fileResults() const { return m_fileResults; }

    // Starts a Garmin import (a ZIP file or a folder); false while one runs.
    bool startGarminImport(const QString &path, const QList<GarminHistoryFileType> &kinds, bool shouldOverride);
    // Asks the running import to stop after the current file; what is stored stays whole.
    void cancel();

signals:
    void runningChanged();
    void progressChanged();
    void fileImported(const zavoriz::HistoryImportFileResult &result);
    void finished();   // counts() and error() hold the outcome

private:
    void setRunning(bool running);

    ZavorizDatabase &m_database;
    SyncLoadingController &m_syncLoading;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    bool m_running = false;
    double m_progress = 0;
    quint64 m_extractedBytes = 0;
    HistoryImportCounts m_counts;
    std::optional<QString> m_error;
    std::vector<HistoryImportFileResult> m_fileResults;
};

} // namespace zavoriz
