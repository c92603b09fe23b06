/*
 * Runs the Polar page's import of an export folder, from the data switches to the closing message.
 * The switches that are on become file kinds, these go with the folder and dates into a request,
 * and the import function given to the constructor returns a future of counts and a way to cancel.
 * polarArchiveImportThrough makes such a function on top of a HistoryImportController, turning its
 * running total into increments. When the future ends, polarImportSummary words the counts for the
 * status line and the toast, and the import is closed whatever the outcome.
 */
#include "integrations/polar/polar_integration_info_controller.h"

#include "integrations/history_import_controller.h"
#include "integrations/history_import_results.h"
#include "platform/file_dialogs.h"
#include "utils/future_outcome.h"
#include "utils/then_in.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

// One switch may stand for several file kinds, as the sleep switch does.
struct PolarSwitch {
    const char *field;
    const char *label;
    QList<PolarHistoryFileType> kinds;
};

// The order is binding: polarSwitchStates builds the page's switches from this list and
// selectedKinds matches the two by position. The list is built once, so the returned reference
// stays valid.
const QList<PolarSwitch> &polarSwitches()
{
    static const QList<PolarSwitch> switches{
        {"importActivity", "Activity Data", {PolarHistoryFileType::Activity}},
        {"importTrainingSessions", "Training Session Data", {PolarHistoryFileType::TrainingSession}},
        {"importHeartRate247", "24/7 Heart Rate Data", {PolarHistoryFileType::Hr247}},
        {"importSleepData", "Sleep Data", {PolarHistoryFileType::SleepResult, PolarHistoryFileType::SleepScore}},
    };
    return switches;
}

QList<HistoryImportSwitch> polarSwitchStates()
{
    QList<HistoryImportSwitch> states;
    for (const PolarSwitch &s : polarSwitches())
        states.append({QString::fromLatin1(s.field), QString::fromLatin1(s.label), true});
    return states;
}

}  // namespace

// The controller is asked for at each import rather than when the function is made, so it need not
// exist yet at that time.
PolarArchiveImport polarArchiveImportThrough(std::function<HistoryImportController *()> imports)
{
    return [imports](const PolarArchiveImportRequest &request,
                     ImportProgress onProgress) -> RunningHistoryImport {
        // The highest total handed on so far. It is shared because the progress callback holds on
        // to it after this call has returned.
        auto reported = std::make_shared<double>(0);
        HistoryImportController *controller = imports ? imports() : nullptr;
        // The start callback borrows `request` and may run only while the caller's object lives;
        // the progress callback copies what it needs.
        QFuture<HistoryImportCounts> counts = awaitHistoryImport(
            controller,
            [&request](HistoryImportController &c) {
                return c.startPolarImport(request.path, request.kinds, request.start, request.end,
                                          request.overrideExisting);
            },
            [onProgress, reported](const HistoryImportController &c) {
                // Totals of 0.25 and 0.5 are reported as 0.25 and 0.25. Should the total fall to
                // 0.4, the increment is 0 and the mark stays at 0.5, so a later 0.6 adds only 0.1.
                const double progress = c.progress();
                if (onProgress)
                    onProgress({std::max(progress - *reported, 0.0), c.statusLine()});
                *reported = std::max(*reported, progress);
            });
        // The guarded pointer turns cancelling into a no-op once the controller has been
        // destroyed.
        return {std::move(counts), [controller = QPointer<HistoryImportController>(controller)] {
                    if (controller)
                        controller->cancel();
                }};
    };
}

// Counts of 3 training sessions, 0 sleep results and 12 for "hr247" give "Imported 3 training
// sessions, 12 heart rate records". The word "Imported" belongs to the sessions part, so without
// sessions the text begins with the next part.
std::optional<QString> polarImportSummary(const HistoryImportCounts &counts)
{
    // Keeps a kind that is absent apart from one counted as 0, which the test for no result below
    // depends on.
    const auto countOf = [&counts](const char *kind) -> std::optional<qint64> {
        const auto it = counts.find(QString::fromLatin1(kind));
        return it == counts.end() ? std::nullopt : std::optional<qint64>(it->second);
    };
    const std::optional<qint64> sessions = countOf("trainingSession");
    const std::optional<qint64> sleep = countOf("sleepResult");
    const std::optional<qint64> activity = countOf("activity");
    const std::optional<qint64> heartRate = countOf("hr247");
    const QString stored = alreadyStoredText(counts);
    const QString unimported = unimportedText(counts);
    // A kind counted as 0 is enough to get past this, and the result may then be an empty text;
    // importHistoricalData treats that differently from none.
    if (!sessions && !sleep && !activity && !heartRate && stored.isEmpty() && unimported.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (sessions.value_or(0) >= 1)
        parts << QStringLiteral("Imported %1 training sessions").arg(*sessions);
    if (sleep.value_or(0) > 0)
        parts << QStringLiteral("%1 sleep records").arg(*sleep);
    if (activity.value_or(0) > 0)
        parts << QStringLiteral("%1 activity records").arg(*activity);
    if (heartRate.value_or(0) > 0)
        parts << QStringLiteral("%1 heart rate records").arg(*heartRate);
    if (!stored.isEmpty())
        parts << stored;
    if (!unimported.isEmpty())
        parts << unimported;
    return parts.join(QStringLiteral(", "));
}

PolarIntegrationInfoController::PolarIntegrationInfoController(IntegrationPageServices services,
                                                               PolarArchiveImport import, QObject *parent)
    : HistoryImportInfoController(AvailableIntegration::polar(), std::move(services), polarSwitchStates(), parent),
      m_import(std::move(import))
{
}

// With only the sleep switch on, the result is SleepResult, SleepScore and Hr247.
QList<PolarHistoryFileType> PolarIntegrationInfoController::selectedKinds() const
{
    QList<PolarHistoryFileType> kinds;
    // value(i) gives a default switch instead of failing if the page held fewer switches than the
    // table.
    for (qsizetype i = 0; i < polarSwitches().size(); ++i)
        if (importSwitches().value(i).on)
            kinds += polarSwitches()[i].kinds;
    const bool sleep = kinds.contains(PolarHistoryFileType::SleepResult) || kinds.contains(PolarHistoryFileType::SleepScore);
    // Checked first so that the kind is not listed twice when its own switch is on.
    if (sleep && !kinds.contains(PolarHistoryFileType::Hr247))
        kinds.append(PolarHistoryFileType::Hr247);
    return kinds;
}

// Without a dialog service, or when no folder comes back, the path chosen earlier stays.
void PolarIntegrationInfoController::selectHistoryDataDirectory()
{
    FileDialogs *dialogs = services().fileDialogs ? services().fileDialogs() : nullptr;
    if (!dialogs)
        return;
    if (const std::optional<QString> folder = dialogs->chooseDirectory(QStringLiteral("Select Polar Export Folder")))
        setHistoryDataPath(*folder);
}

QFuture<void> PolarIntegrationInfoController::importHistoricalData()
{
    // A running import is ruled out first, so mayStartImport is not even asked then. The path is
    // dereferenced below without another check and relies on this one.
    if (isImporting() || !mayStartImport(QStringLiteral("Please select a directory with Polar export data")))
        return QtFuture::makeReadyFuture();
    beginImport(QStringLiteral("Importing historical data from Polar export folder, this might take a while."));
    PolarArchiveImportRequest request;
    request.path = *historyDataPath();
    request.kinds = selectedKinds();
    request.overrideExisting = overrideExistingData();
    request.start = importStart();
    request.end = importEnd();
    RunningHistoryImport running;
    // An import that throws while starting, or that was not supplied, is turned into a failed
    // future. Every failure thus reaches the one handler below, and endImport still runs.
    try {
        running =
            m_import ? m_import(request,
                                [this](const ImportProgressReport &report) { reportProgress(report, true); })
                     : RunningHistoryImport{
                           QtFuture::makeExceptionalFuture<HistoryImportCounts>(std::make_exception_ptr(
                               std::runtime_error("The Polar export import is not available in this build"))),
                           {}};
    } catch (...) {
        running = {QtFuture::makeExceptionalFuture<HistoryImportCounts>(std::current_exception()), {}};
    }
    // Copied before `running` is moved into holdImport, as the continuation needs the future too.
    QFuture<HistoryImportCounts> counts = running.counts;
    holdImport(std::move(running));
    // Branch order matters: a partly failed import usually has a summary as well, so unimported
    // items are tested before the success case.
    return thenIn(settle(counts), this, [this](const Outcome<HistoryImportCounts> &outcome) {
        if (!outcome.ok()) {
            failImport(outcome.error);
        } else if (unimportedCount(*outcome.value) > 0) {
            const QString summary = polarImportSummary(*outcome.value).value_or(QString());
            setImportStatusMessage(summary);
            toast(QStringLiteral("Import Incomplete"), summary, SnackbarType::Error);
        } else if (const std::optional<QString> summary = polarImportSummary(*outcome.value)) {
            // The status line takes the summary even when it is empty, while the toast then shows
            // a general success text.
            setImportStatusMessage(*summary);
            toast(QStringLiteral("Import Complete"),
                  summary->isEmpty() ? QStringLiteral("Import completed successfully") : *summary, SnackbarType::Success);
        } else {
            // No summary at all means nothing was counted, so only the toast says so and no new
            // status message is set here.
            toast(QStringLiteral("Import Complete"), QStringLiteral("Import completed with no new data found"),
                  SnackbarType::Info);
        }
        // Pairs with beginImport and follows all the branches, failure included.
        endImport();
    });
}

}  // namespace zavoriz

#include "moc_polar_integration_info_controller.cpp"
