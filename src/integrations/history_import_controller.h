#pragma once

#include "integrations/garmin/history_file_parsing/garmin_history_data_parse_and_save.h"
#include "integrations/polar/history_file_parsing/polar_history_data_parse_and_save.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace zavoriz {

struct AvailableIntegration;
class SyncLoadingController;
class ZavorizDatabase;

// Runs one export-archive import for the integration pages' import dialogs. UI thread; the
// import itself works on its own thread, and what it reports reaches this object a few dozen
// times a second at most, so the window stays free however fast the files go. While it runs the integration
// shows as synchronising; an import that ends without an error stores the integration's last-sync time, a
// failed or cancelled one does not.
class HistoryImportController final : public QObject {
    Q_OBJECT
public:
    HistoryImportController(ZavorizDatabase &database, SyncLoadingController &syncLoading,
                            QObject *parent = nullptr);
    ~HistoryImportController() override;

    bool isRunning() const { return m_running; }
    double progress() const { return m_progress; }                     // 0 to 1 over the files
    quint64 extractedBytes() const { return m_extractedBytes; }        // while unpacking
    const std::optional<HistoryImportStep> &step() const { return m_step; } // none before the first file
    // Where the running import is, in the athlete's words ("Reading files: 120 of 1460 (sleep data)").
    QString statusLine() const { return historyImportStatusLine(m_step, m_extractedBytes); }
    const HistoryImportCounts &counts() const { return m_counts; }     // of the last import
    const std::optional<QString> &error() const { return m_error; }    // of the last import
    const std::vector<HistoryImportFileResult> &fileResults() const { return m_fileResults; }

    // Starts a Garmin import (a ZIP file or a folder) of the days from start to end, each bound
    // optional; false while one runs.
    bool startGarminImport(const QString &path, const QList<GarminHistoryFileType> &kinds,
                           bool shouldOverride, const std::optional<QDateTime> &start = std::nullopt,
                           const std::optional<QDateTime> &end = std::nullopt);
    // Starts a Polar import (the export's folder or ZIP file) of the days from start to end,
    // each bound optional; false while one runs.
    bool startPolarImport(const QString &path, const QList<PolarHistoryFileType> &kinds,
                          const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                          bool shouldOverride);
    // Asks the running import to stop after the current file; what is stored stays whole.
    void cancel();

signals:
    void runningChanged();
    void progressChanged();
    void fileImported(const zavoriz::HistoryImportFileResult &result); // progressChanged follows
    void finished();   // counts() and error() hold the outcome

private:
    // The callbacks an import reports through, from its own thread.
    struct Callbacks {
        std::function<void(double)> onProgress;
        std::function<void(uint64_t)> onExtraction;
        std::function<void(const HistoryImportFileResult &)> onFile;
        std::function<void(const HistoryImportStep &)> onStep;
    };
    struct Inbox;
    // Takes what the import reported since the last time, at most every flushIntervalMs (an
    // import reports thousands of times a second; the window needs a few dozen).
    void scheduleFlush();
    void flush();
    // Resets the state, marks the integration as synchronising and gives the callbacks.
    Callbacks begin(const AvailableIntegration &integration);
    // Waits for the import on this thread's queue and finishes it.
    void watch(const AvailableIntegration &integration, QFuture<HistoryImportCounts> future);
    void setRunning(bool running);

    ZavorizDatabase &m_database;
    SyncLoadingController &m_syncLoading;
    static constexpr int flushIntervalMs = 40;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::shared_ptr<Inbox> m_inbox;
    QTimer *m_flushTimer = nullptr;
    QElapsedTimer m_sinceFlush;
    std::optional<HistoryImportStep> m_step;
    bool m_running = false;
    double m_progress = 0;
    quint64 m_extractedBytes = 0;
    HistoryImportCounts m_counts;
    std::optional<QString> m_error;
    std::vector<HistoryImportFileResult> m_fileResults;
};

// The outcome of an import that `start` begins on `controller` (nullptr when the app has none),
// as a future that ends with the controller's counts or its error; `onProgress` hears the
// controller whenever its progress moves. Fails at once when there is no controller or `start`
// refuses (another import runs). UI thread.
QFuture<HistoryImportCounts>
awaitHistoryImport(HistoryImportController *controller,
                   const std::function<bool(HistoryImportController &)> &start,
                   std::function<void(const HistoryImportController &)> onProgress);

} // namespace zavoriz
