/*
 * Holds the choices of an import dialog and the state of one running import, and tells views about
 * both through signals and toasts. An import passes through mayStartImport, beginImport and
 * holdImport, then reports progress, and ends in endImport. failImport has to come before
 * endImport, because it reads m_cancelling to tell a stop from a failure and endImport clears that
 * flag. Setters return early on an unchanged value, so views are not redrawn for nothing.
 */
#include "integrations/history_import_info_controller.h"

#include "common_components/toast_service.h"
#include "utils/logging/zavoriz_logger.h"

#include <algorithm>

namespace zavoriz {

HistoryImportInfoController::HistoryImportInfoController(AvailableIntegration integration,
                                                         IntegrationPageServices services,
                                                         QList<HistoryImportSwitch> switches, QObject *parent)
    : IntegrationInfoController(std::move(integration), std::move(services), parent), m_switches(std::move(switches))
{
}

bool HistoryImportInfoController::hasSelectedKind() const
{
    return std::any_of(m_switches.begin(), m_switches.end(), [](const HistoryImportSwitch &s) { return s.on; });
}

bool HistoryImportInfoController::isFormValid() const
{
    if (!m_path)
        return false;
    // The comparison is strict, so a range that starts and ends at the same moment is refused.
    // With all dates chosen the range is ignored, whatever it holds.
    if (!m_allDates && !(m_importDateRange.start < m_importDateRange.end))
        return false;
    return hasSelectedKind();
}

void HistoryImportInfoController::setImportSwitch(int index, bool on)
{
    // An index outside the list is ignored rather than asserted, and a switch already in the
    // wanted position emits nothing.
    if (index < 0 || index >= m_switches.size() || m_switches[index].on == on)
        return;
    m_switches[index].on = on;
    changed();
}

void HistoryImportInfoController::setOverrideExistingData(bool on)
{
    if (m_override == on)
        return;
    m_override = on;
    changed();
}

void HistoryImportInfoController::setImportAllDates(bool on)
{
    if (m_allDates == on)
        return;
    m_allDates = on;
    changed();
}

void HistoryImportInfoController::setImportDateRange(const SyncDateRange &range)
{
    if (m_importDateRange == range)
        return;
    m_importDateRange = range;
    changed();
}

void HistoryImportInfoController::setHistoryDataPath(const std::optional<QString> &path)
{
    if (m_path == path)
        return;
    m_path = path;
    changed();
}

void HistoryImportInfoController::beginImportDialog()
{
    // Raised at each opening, so the key differs from the last one even when no choice has
    // changed.
    ++m_formKey;
    // An error set by mayStartImport stays until this reset; choosing a source does not clear it.
    m_error.reset();
    changed();
}

bool HistoryImportInfoController::mayStartImport(const QString &noSourceMessage)
{
    // The source is checked first, so with both source and kind missing the user sees one toast,
    // the one about the source. Only this case is kept in m_error; a missing kind is told by toast
    // alone.
    if (!m_path) {
        m_error = HistoryImportError::NoFileSelected;
        changed();
        toast(QStringLiteral("Error"), noSourceMessage, SnackbarType::Error);
        return false;
    }
    if (!hasSelectedKind()) {
        toast(QStringLiteral("Error"), QStringLiteral("Please select at least one data type to import"),
              SnackbarType::Error);
        return false;
    }
    return true;
}

void HistoryImportInfoController::beginImport(const QString &startedMessage)
{
    // All fields are set before the first signal, so a slot that reads the controller sees the new
    // import and not the progress or status of the last one.
    m_importing = true;
    m_cancelling = false;
    m_progress = 0.0;
    m_statusMessage = QStringLiteral("Importing...");
    changed();
    emit importProgressChanged();
    toast(QStringLiteral("Import Started"), startedMessage, SnackbarType::Info);
}

void HistoryImportInfoController::holdImport(RunningHistoryImport running)
{
    // Only the stop function is kept. The counts future goes away with the parameter, so a caller
    // that needs the result must hold its own copy.
    m_cancel = std::move(running.cancel);
}

void HistoryImportInfoController::cancelImport()
{
    // m_cancelling stays true until endImport, so a second request during the same import does not
    // call the stop function again.
    if (!m_importing || m_cancelling)
        return;
    m_cancelling = true;
    changed();
    if (m_cancel)
        m_cancel();
}

void HistoryImportInfoController::setImportProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    getLogger(QStringLiteral("integrations")).debug(QStringLiteral("Import progress: %1").arg(progress));
    emit importProgressChanged();
}

void HistoryImportInfoController::setImportStatusMessage(const QString &message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit importProgressChanged();
}

void HistoryImportInfoController::reportProgress(const ImportProgressReport &report, bool increment)
{
    // A report that arrives after endImport is dropped; otherwise it would overwrite the closing
    // status line.
    if (!m_importing)
        return;
    if (!report.status.isEmpty())
        setImportStatusMessage(m_cancelling ? QStringLiteral("Stopping the import...") : report.status);
    // With increment the report holds a step and not a position: 0.25 so far and a report of 0.05
    // give 0.30. Without it, 0.05 would become the progress itself.
    setImportProgress(increment ? m_progress + report.progress : report.progress);
}

void HistoryImportInfoController::failImport(const QString &error)
{
    // Leaves m_importing and m_cancelling as they are in both branches; endImport still has to
    // follow to reset them and emit importFinished.
    if (m_cancelling) {
        // Asked for: not a failure. What the import stored before it stopped stays.
        getLogger(QStringLiteral("integrations"))
            .info(QStringLiteral("The %1 history import was stopped").arg(integration().displayName));
        setImportStatusMessage(QStringLiteral("Import stopped"));
        toast(QStringLiteral("Import Stopped"),
              QStringLiteral("The import was stopped. What it had read before is stored."),
              SnackbarType::Info);
        return;
    }
    getLogger(QStringLiteral("integrations"))
        .error(QStringLiteral("The %1 history import failed").arg(integration().displayName), error);
    setImportStatusMessage(QStringLiteral("Import failed: ") + error);
    toast(QStringLiteral("Import Failed"), QStringLiteral("Error importing data: ") + error, SnackbarType::Error);
}

void HistoryImportInfoController::endImport()
{
    // Cleared ahead of the early return, so the stop function and whatever it captured are
    // released even when no import is marked as running.
    m_cancel = nullptr;
    // A repeated call ends here, so importFinished is emitted once for each import begun.
    if (!m_importing)
        return;
    m_importing = false;
    m_cancelling = false;
    changed();
    emit importFinished();
}

void HistoryImportInfoController::toast(const QString &title, const QString &message, SnackbarType type)
{
    if (ToastService *service = toasts())
        service->show(title, message, type);
}

}  // namespace zavoriz

#include "moc_history_import_info_controller.cpp"
