/*
 * Lets the user pick a Garmin export, choose which kinds of data to take, and import them with the
 * outcome shown on the page. A fixed switch table seeds the base class and later maps the switches
 * that are on back to file kinds. importHistoricalData passes path, kinds, override flag and date
 * range to an injected import function, and its counts or error end in a status message and a
 * toast. garminArchiveImportThrough builds such a function on top of HistoryImportController, so
 * the page class never calls that controller itself.
 */
#include "integrations/garmin/garmin_integration_info_controller.h"

#include "integrations/history_import_controller.h"
#include "integrations/history_import_results.h"
#include "platform/file_dialogs.h"
#include "utils/future_outcome.h"
#include "utils/then_in.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

// One row of the import switches; a single switch may stand for several file kinds.
struct GarminSwitch {
    const char *field;
    const char *label;
    // Only the starting state: the live state is held by the base and read through
    // importSwitches().
    bool on;
    QList<GarminHistoryFileType> kinds;
};

// The row order is a contract: selectedKinds pairs switch i of the base with row i here.
const QList<GarminSwitch> &garminSwitches()
{
    static const QList<GarminSwitch> switches{
        {"importTrainingSessions", "Training Session Data (.fit files)", true, {GarminHistoryFileType::TrainingSession}},
        {"importDailyActivity", "Daily Activity Data", false,
         {GarminHistoryFileType::DailyWellness, GarminHistoryFileType::DailyActivity}},
        {"importHeartRateZones", "Heart Rate Zones", false, {GarminHistoryFileType::HeartRateZones}},
        {"importPowerZones", "Power Zones", false, {GarminHistoryFileType::PowerZones}},
        {"importSleepData", "Sleep Data", false, {GarminHistoryFileType::SleepData}},
    };
    return switches;
}

// The kinds are left out of what the base receives, so they have to be looked up again by index.
QList<HistoryImportSwitch> garminSwitchStates()
{
    QList<HistoryImportSwitch> states;
    for (const GarminSwitch &s : garminSwitches())
        states.append({QString::fromLatin1(s.field), QString::fromLatin1(s.label), s.on});
    return states;
}

// A kind without an entry counts as 0, so callers need only test for a value above 0.
qint64 countOf(const HistoryImportCounts &counts, const char *kind)
{
    const auto it = counts.find(QString::fromLatin1(kind));
    return it == counts.end() ? 0 : it->second;
}

}  // namespace

GarminArchiveImport garminArchiveImportThrough(std::function<HistoryImportController *()> imports)
{
    // `imports` is copied in and called at each import start, so the controller need not exist yet
    // when this function is built.
    return [imports](const QString &path, const QList<GarminHistoryFileType> &kinds, bool overrideExisting,
                     const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                     ImportProgress onProgress) -> RunningHistoryImport {
        HistoryImportController *controller = imports ? imports() : nullptr;
        // The start callback refers to this call's parameters and so must run before the call
        // returns; the progress callback owns its copy of onProgress and may run later.
        QFuture<HistoryImportCounts> counts = awaitHistoryImport(
            controller,
            [&](HistoryImportController &c) {
                return c.startGarminImport(path, kinds, overrideExisting, start, end);
            },
            [onProgress](const HistoryImportController &c) {
                if (onProgress)
                    onProgress({c.progress(), c.statusLine()});
            });
        // The QPointer becomes null when the controller is destroyed, which turns a late cancel
        // into a no-op.
        return {std::move(counts), [controller = QPointer<HistoryImportController>(controller)] {
                    if (controller)
                        controller->cancel();
                }};
    };
}

// With trainingSession 3, sleepData 0 and powerZones 1 the result is "Imported 3 training
// sessions, Updated power zones". importHistoricalData takes an empty result to mean that nothing
// new came in.
QString garminImportSummary(const HistoryImportCounts &counts)
{
    QStringList parts;
    if (const qint64 sessions = countOf(counts, "trainingSession"); sessions > 0)
        parts << QStringLiteral("Imported %1 training sessions").arg(sessions);
    // The days saved; the daily summaries read ("dailyWellness") are merged into them, so they
    // are not days of their own.
    if (const qint64 days = countOf(counts, "dailyActivity"); days > 0)
        parts << QStringLiteral("Imported %1 daily activity records").arg(days);
    if (const qint64 nights = countOf(counts, "sleepData"); nights > 0)
        parts << QStringLiteral("Imported %1 sleep records").arg(nights);
    if (countOf(counts, "heartRateZones") > 0)
        parts << QStringLiteral("Updated heart rate zones");
    if (countOf(counts, "powerZones") > 0)
        parts << QStringLiteral("Updated power zones");
    // Empty texts are not appended, since join would otherwise leave a stray ", ".
    if (const QString stored = alreadyStoredText(counts); !stored.isEmpty())
        parts << stored;
    if (const QString unimported = unimportedText(counts); !unimported.isEmpty())
        parts << unimported;
    return parts.join(QStringLiteral(", "));
}

GarminIntegrationInfoController::GarminIntegrationInfoController(IntegrationPageServices services,
                                                                 GarminArchiveImport import, QObject *parent)
    : HistoryImportInfoController(AvailableIntegration::garmin(), std::move(services), garminSwitchStates(), parent),
      m_import(std::move(import))
{
}

// In the starting state this gives only TrainingSession; with daily activity also on it gives
// TrainingSession, DailyWellness and DailyActivity.
QList<GarminHistoryFileType> GarminIntegrationInfoController::selectedKinds() const
{
    QList<GarminHistoryFileType> kinds;
    for (qsizetype i = 0; i < garminSwitches().size(); ++i)
        if (importSwitches().value(i).on)
            kinds += garminSwitches()[i].kinds;
    return kinds;
}

void GarminIntegrationInfoController::selectHistoryDataSource()
{
    // Both the provider function and the dialogs it returns may be absent; the path chosen earlier
    // then stays.
    FileDialogs *dialogs = services().fileDialogs ? services().fileDialogs() : nullptr;
    if (!dialogs)
        return;
    const std::optional<QStringList> files =
        dialogs->pickFiles(QStringLiteral("Select Garmin Export (Zip)"), {QStringLiteral("zip")}, false);
    // No value and an empty list are treated alike, as a cancelled dialog, and lead to the folder
    // dialog.
    if (files && !files->isEmpty()) {
        setHistoryDataPath(files->first());
        return;
    }
    if (const std::optional<QString> folder = dialogs->chooseDirectory(QStringLiteral("Select Garmin Export Folder")))
        setHistoryDataPath(*folder);
}

// A failed import does not fail the returned future: settle turns the result into an Outcome, and
// the error goes to failImport.
QFuture<void> GarminIntegrationInfoController::importHistoricalData()
{
    if (isImporting() || !mayStartImport(QStringLiteral("Please select a Garmin Connect export zip file or folder")))
        return QtFuture::makeReadyFuture();
    // Comes before the import function is called, because that call may already report progress;
    // endImport below is its counterpart.
    beginImport(QStringLiteral("Importing historical data from Garmin Connect export folder, this might take a while."));
    // The dialog's range limits what comes in, as it does for Polar: the days it shows.
    RunningHistoryImport running;
    // A missing import function and one that throws both become a failed future, so they take the
    // same path as a failed import and endImport still runs.
    try {
        running =
            m_import ? m_import(*historyDataPath(), selectedKinds(), overrideExistingData(), importStart(),
                                importEnd(),
                                [this](const ImportProgressReport &report) { reportProgress(report, false); })
                     : RunningHistoryImport{
                           QtFuture::makeExceptionalFuture<HistoryImportCounts>(std::make_exception_ptr(
                               std::runtime_error("The history import is not available"))),
                           {}};
    } catch (...) {
        running = {QtFuture::makeExceptionalFuture<HistoryImportCounts>(std::current_exception()), {}};
    }
    // Taken before `running` is moved away; copies of a QFuture share one result.
    QFuture<HistoryImportCounts> counts = running.counts;
    holdImport(std::move(running));
    return thenIn(settle(counts), this, [this](const Outcome<HistoryImportCounts> &outcome) {
        // The error is tested first because the value may be read only when the outcome is ok.
        if (!outcome.ok()) {
            failImport(outcome.error);
        } else if (unimportedCount(*outcome.value) > 0) {
            // Something may still have been stored here, so the toast shows the whole summary and
            // not just what was left out.
            const QString summary = garminImportSummary(*outcome.value);
            setImportStatusMessage(summary);
            toast(QStringLiteral("Import Incomplete"), summary, SnackbarType::Error);
        } else {
            const QString summary = garminImportSummary(*outcome.value);
            setImportStatusMessage(summary);
            if (summary.isEmpty())
                toast(QStringLiteral("Import Complete"), QStringLiteral("Import completed with no new data found"),
                      SnackbarType::Info);
            else
                toast(QStringLiteral("Import Complete"), summary, SnackbarType::Success);
        }
        // Reached after failure, partial import and success alike.
        endImport();
    });
}

}  // namespace zavoriz

#include "moc_garmin_integration_info_controller.cpp"
