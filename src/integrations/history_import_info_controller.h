#pragma once

#include "integrations/integration_info_controller.h"

#include "common_components/snackbar_type.h"
#include "integrations/history_import_results.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace zavoriz {

// Why an import did not start: it was asked for without a source.
enum class HistoryImportError { NoFileSelected };
using GarminHistoryImportError = HistoryImportError;
using PolarHistoryImportError = HistoryImportError;

// One data-kind switch of an import dialog, in the dialog's order.
struct HistoryImportSwitch {
    QString field;   // "importTrainingSessions"
    QString label;   // "Training Session Data (.fit files)"
    bool on = false;

    bool operator==(const HistoryImportSwitch &) const = default;
};

// What a running import tells its page, on the UI thread: its progress as its importer counts
// it, and a line that says where it is ("Reading files: 120 of 1460 (sleep data)"; empty keeps
// the line as it is).
struct ImportProgressReport {
    double progress = 0;
    QString status;
};
using ImportProgress = std::function<void(const ImportProgressReport &)>;

// An import under way, as its page holds it: the future of its counts, and a way to stop it
// after the file at hand (what is stored stays whole; the future then fails).
struct RunningHistoryImport {
    QFuture<HistoryImportCounts> counts;
    std::function<void()> cancel;
};

// The export-archive import of an integration page, beside its connection: the dialog's
// choices (kinds, source, range, override), the state of a running import and its summary.
// The choices outlive the dialog (the controller lives for the process). UI thread.
class HistoryImportInfoController : public IntegrationInfoController {
    Q_OBJECT
public:
    const QList<HistoryImportSwitch> &importSwitches() const { return m_switches; }
    bool overrideExistingData() const { return m_override; }
    const std::optional<QString> &historyDataPath() const { return m_path; }
    // At first the 365 days before the controller was made.
    const SyncDateRange &importDateRange() const { return m_importDateRange; }
    bool importAllDates() const { return m_allDates; }
    // The bounds an import is handed: the range's start and end, or none when all dates are.
    std::optional<QDateTime> importStart() const
    {
        return m_allDates ? std::nullopt : std::optional<QDateTime>(m_importDateRange.start);
    }
    std::optional<QDateTime> importEnd() const
    {
        return m_allDates ? std::nullopt : std::optional<QDateTime>(m_importDateRange.end);
    }
    bool isImporting() const { return m_importing; }
    double importProgress() const { return m_progress; }                  // 0 to 1
    const QString &importStatusMessage() const { return m_statusMessage; }
    // The running import was asked to stop.
    bool isCancellingImport() const { return m_cancelling; }
    const std::optional<HistoryImportError> &importError() const { return m_error; }
    quint64 importFormKey() const { return m_formKey; }   // renewed at each opening of the dialog
    bool hasSelectedKind() const;
    // A source, a range whose start lies before its end (unless all dates are imported) and
    // at least one kind.
    bool isFormValid() const;

    void setImportSwitch(int index, bool on);
    void setOverrideExistingData(bool on);
    void setImportAllDates(bool on);
    void setImportDateRange(const SyncDateRange &range);
    void setHistoryDataPath(const std::optional<QString> &path);
    // The dialog opens: a new form key, no error.
    void beginImportDialog();
    // Lets the user choose the source in the platform's dialogs; a cancel keeps the old one.
    virtual void selectHistoryDataSource() = 0;
    // Runs the import with the current choices; toasts tell its start and its end. Never fails.
    virtual QFuture<void> importHistoricalData() = 0;
    // Stops the running import after the file at hand; what it stored stays.
    void cancelImport();

signals:
    // Any of the values above changed but the progress and the status line.
    void importStateChanged();
    // importProgress or importStatusMessage changed: many times a second while an import runs,
    // so views update the line and the bar in place.
    void importProgressChanged();
    // A running import ended (also when cancelled or failed); the result notice is shown.
    void importFinished();

protected:
    HistoryImportInfoController(AvailableIntegration integration, IntegrationPageServices services,
                                QList<HistoryImportSwitch> switches, QObject *parent = nullptr);

    // The checks before an import (no source, no kind); false when they stopped it.
    bool mayStartImport(const QString &noSourceMessage);
    // The import is under way: status "Importing..." and the "Import Started" toast.
    void beginImport(const QString &startedMessage);
    // The import runs: kept so that it can be stopped.
    void holdImport(RunningHistoryImport running);
    void setImportProgress(double progress);
    void setImportStatusMessage(const QString &message);
    void reportProgress(const ImportProgressReport &report, bool increment);
    // The import failed as a whole, or stopped when asked to.
    void failImport(const QString &error);
    void endImport();
    void toast(const QString &title, const QString &message, SnackbarType type);

private:
    void changed() { emit importStateChanged(); }

    QList<HistoryImportSwitch> m_switches;
    bool m_override = false;
    std::optional<QString> m_path;
    SyncDateRange m_importDateRange = SyncDateRange::lastDays(365);
    bool m_allDates = false;
    bool m_importing = false;
    double m_progress = 0;
    QString m_statusMessage;
    bool m_cancelling = false;
    std::function<void()> m_cancel;
    std::optional<HistoryImportError> m_error;
    quint64 m_formKey = 1;
};

}  // namespace zavoriz
