/*
 * Cuts the requested range into chunks and runs the Polar steps of one chunk before those of the
 * next. polarBaseSync builds one shared state per run, sends each chunk index through syncChunk
 * and ends with finishSync on the success path and on the failure path alike. Save and fetch
 * errors of sleep and fetch errors of activity are absorbed within their step and remembered as
 * flags. Other exceptions skip the remaining steps and reach the outer handler, which words them
 * for the user and passes them on. The flags decide at the end whether the run counts as synced.
 */
#include "integrations/polar/polar_sync.h"

#include "providers/api_error_handler.h"
#include "integrations/sync_loading_controller.h"
#include "utils/documents_not_saved_error.h"
#include "utils/fetch_failed_error.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/then_in.h"

#include <algorithm>
#include <memory>

namespace zavoriz {

namespace {

// Upper limit of a chunk in calendar days: a range of 60 days is cut into 28, 28 and 4.
constexpr qint64 polarChunkDays = 28;

Logger polarSyncLog()
{
    return getLogger(QStringLiteral("polar"));
}

const QString polarName()
{
    return QStringLiteral("polar");
}

// State of one run, shared by its continuations through a shared_ptr so that it outlives the call
// that started them. The two flags are set but not cleared during a run, so a failure in the first
// chunk still counts when the last one ends.
struct PolarRunState {
    PolarSyncSteps steps;
    ProviderSyncContext context;
    // Index 0 is the newest chunk. The size also serves as the total in progress reports.
    std::vector<std::pair<QDateTime, QDateTime>> chunks;
    // Sleep nights of some chunk could not be fetched or saved: sleep stays reported as failed
    // and the run stores no sync time.
    bool sleepNotSaved = false;
    // The activity transaction of some chunk failed: activity stays reported as failed and the
    // run stores no sync time.
    bool activityFailed = false;

    // The count is in chunks, not records: count 1 in a run of 3 chunks is displayed as 1/3.
    void report(DomainType domain, int count, const QString &message,
                SyncDataTypeStatus status = SyncDataTypeStatus::InProgress)
    {
        context.progress->updateSyncProgress(polarName(), domain, count, status, message, int(chunks.size()));
    }
    void failSleep(const QString &message)
    {
        // With the flag up, step() and the closing loop of syncChunk no longer report on sleep, so
        // the Failed entry is not overwritten.
        sleepNotSaved = true;
        report(DomainType::Sleep, 0, message, SyncDataTypeStatus::Failed);
    }
    void failActivity(const QString &message)
    {
        activityFailed = true;
        report(DomainType::Activity, 0, message, SyncDataTypeStatus::Failed);
    }
    // A failure of this domain stays on show until the run ends.
    bool hasFailed(DomainType domain) const
    {
        // Only sleep and activity have a flag. An error in training or sensing ends the run
        // instead of being remembered.
        return (domain == DomainType::Sleep && sleepNotSaved) ||
               (domain == DomainType::Activity && activityFailed);
    }
};

// Runs the steps of chunk j and then reports the chunk as done. The nested thenIn calls read from
// the inside out: sleep, the innermost, runs first and the reporting lambda at the bottom runs
// last. An exception that no step absorbs fails the returned future. j must be a valid index into
// the chunks.
QFuture<void> syncChunk(std::shared_ptr<PolarRunState> run, int j)
{
    // Plain copies, not structured bindings: the lambdas below capture them.
    const auto chunk = run->chunks.at(size_t(j));
    const auto s = chunk.first;
    const auto e = chunk.second;
    const int n = int(run->chunks.size());
    run->context.progress->setSyncStatus(polarName());
    // The token is asked for again with each chunk, so a sign-out during the run takes effect at
    // the next chunk. The steps within one chunk share the same copy. An idToken function that is
    // not set counts as no token.
    const std::optional<QString> token = run->context.idToken ? run->context.idToken() : std::nullopt;
    if (!token || token->isEmpty()) {
        polarSyncLog().info(QStringLiteral("No Bearer token found; the Polar sync stops"));
        // Reported here because the outer handler in polarBaseSync writes no entry for a
        // MissingTokenError.
        run->context.progress->updateSyncProgress(polarName(), DomainType::Sleep, 0,
                                                  SyncDataTypeStatus::Failed, MissingTokenError::message());
        return failedFuture(std::make_exception_ptr(MissingTokenError()));
    }
    const QString t = *token;
    // Wraps a provider step so that its progress line appears when the step starts, not while the
    // chain is being built. For a domain that has failed the line is left out, since an InProgress
    // report would replace the Failed entry. The work still runs, so later chunks get their data.
    const auto step = [run](DomainType domain, int count, const QString &message,
                            std::function<QFuture<void>()> work) {
        return [run, domain, count, message, work] {
            if (!run->hasFailed(domain))
                run->report(domain, count, message);
            return work();
        };
    };
    // This refers into the run state. The lambdas that use it sit inside step wrappers that hold
    // the shared_ptr, which keeps the reference valid.
    PolarSyncSteps &steps = run->steps;
    return thenIn(
        thenIn(
            thenIn(
                thenIn(
                    thenIn(thenIn(thenIn(QtFuture::makeReadyFuture(), uiThread(),
                                         step(DomainType::Sleep, j, QStringLiteral("Syncing sleep data..."),
                                              [&steps, s, e, t, run] {
                                                  // Nights that could not be fetched or saved end only this
                                                  // step: the rest of the chunk and the later chunks go on.
                                                  return onFailedIn(
                                                      onFailedIn(steps.sleep(s, e, t), uiThread(),
                                                                 [run](const DocumentsNotSavedError &error) {
                                                                     // Handling the error here lets the step end
                                                                     // normally, so cardio load follows. An exception of
                                                                     // a type that neither sleep handler takes goes on
                                                                     // and ends the run.
                                                                     run->failSleep(
                                                                         QStringLiteral(
                                                                             "Failed to save sleep data: ") +
                                                                         QString::fromUtf8(error.what()));
                                                                 }),
                                                      uiThread(), [run](const FetchFailedError &error) {
                                                          run->failSleep(
                                                              QStringLiteral("Failed to fetch sleep data: ") +
                                                              QString::fromUtf8(error.what()));
                                                      });
                                              })),
                                  uiThread(),
                                  step(DomainType::Sensing, j, QStringLiteral("Syncing cardio load data..."),
                                       [&steps, s, e, t] { return steps.cardioLoad(s, e, t); })),
                           uiThread(),
                           step(DomainType::Training, j, QStringLiteral("Syncing training data..."),
                                [&steps, j] {
                                    // The exercise list is the provider's recent exercises whatever the
                                    // dates: once per run, with the newest chunk.
                                    if (j != 0) {
                                        polarSyncLog().info(QStringLiteral(
                                            "Polar training data was synced with the newest chunk"));
                                        // A finished future lets the chain move on to sensing. The
                                        // training progress line has already been reported by
                                        // then, because step() reports before it calls the work.
                                        return QtFuture::makeReadyFuture();
                                    }
                                    return steps.training();
                                })),
                    uiThread(),
                    step(DomainType::Sensing, j, QStringLiteral("Syncing sensing data..."),
                         [&steps, s, e, t] { return steps.sensing(s, e, t); })),
                uiThread(),
                step(DomainType::Activity, j, QStringLiteral("Syncing activity summaries..."),
                     [&steps, t, run] {
                         // A failed transaction ends only this step; the chunk goes on.
                         return onFailedIn(
                             steps.activity(t), uiThread(), [run](const FetchFailedError &error) {
                                 // The activity step gets the token but no dates, and it is called
                                 // for each chunk. One failed call marks the domain as failed for
                                 // the whole run, even if a later chunk succeeds.
                                 run->failActivity(QStringLiteral("Failed to sync activity summaries: ") +
                                                   QString::fromUtf8(error.what()));
                             });
                     })),
            uiThread(),
            step(DomainType::Sensing, j, QStringLiteral("Syncing continuous HR data..."),
                 [&steps, s, e, t] { return steps.hr247(s, e, t); })),
        uiThread(), [run, j, n] {
            // j counts from 0: with 3 chunks, j = 2 is the last one, which holds the oldest dates.
            const bool last = j + 1 == n;
            // Stress has no step in the chain above, so this loop is what creates its entry.
            for (DomainType domain : {DomainType::Sleep, DomainType::Training, DomainType::Sensing,
                                      DomainType::Activity, DomainType::Stress}) {
                if (run->hasFailed(domain))
                    continue;
                const QString name = memberName(domain);
                // The steps report j, the number of chunks already done, and this loop reports j +
                // 1. For j = 0 of 3 the text is "Chunk 1/3 completed" and the status stays
                // InProgress. Completed is reported with the last chunk only.
                if (last)
                    run->report(domain, j + 1, QStringLiteral("All %1 data synced successfully").arg(name),
                                SyncDataTypeStatus::Completed);
                else
                    run->report(domain, j + 1,
                                QStringLiteral("Chunk %1/%2 completed for %3").arg(j + 1).arg(n).arg(name));
            }
        });
}

} // namespace

// Walks back from the end date, and each chunk's start becomes the end of the next one, so there
// are no gaps. 1 March to 30 April is 60 days and gives 2 April to 30 April, 5 March to 2 April
// and 1 March to 5 March.
std::vector<std::pair<QDateTime, QDateTime>> polarSyncChunks(const SyncDateRange &range)
{
    // Calendar days, not 24-hour steps: a chunk across a change of the clock still starts at a
    // local midnight and spans at most 28 days.
    std::vector<std::pair<QDateTime, QDateTime>> chunks;
    // Only the local dates count. The time of day is dropped, so an end at 15:00 is treated as the
    // midnight that starts that day.
    const QDate first = range.start.toLocalTime().date();
    QDate end = range.end.toLocalTime().date();
    // Equal or reversed dates give an empty list.
    while (first < end) {
        // The loop condition already ensures at least one day, so in practice the upper limit is
        // what bites: 60 days left become 28, while 4 stay 4.
        const qint64 days = std::clamp<qint64>(first.daysTo(end), 1, polarChunkDays);
        const QDate start = end.addDays(-days);
        chunks.emplace_back(QDateTime(start, QTime(0, 0), Qt::LocalTime),
                            QDateTime(end, QTime(0, 0), Qt::LocalTime));
        // The end moves back by at least one day each time, so the loop ends exactly at the first
        // date.
        end = start;
    }
    return chunks;
}

// An API error is worded from its own error code. Other exceptions are judged by their text, where
// the first match wins, so the order of the tests matters: a text with both "404" and "Connection"
// gets the message for a missing resource. The error must not be null.
QString polarUserFriendlyErrorMessage(std::exception_ptr error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr can be tested. The empty catch-all
        // below sends other types on to the text tests.
        std::rethrow_exception(error);
    } catch (const ApiErrorException &apiError) {
        return getUserFriendlyMessage(apiError.error().errorCode, QStringLiteral("Polar"));
    } catch (...) {
    }
    const QString t = syncErrorText(error);
    // Both markers must be present. A text with just one of them falls through to the later tests.
    if (t.contains(QLatin1String("'Failure<")) && t.contains(QLatin1String("'Success<")))
        return QStringLiteral("Failed to fetch data from Polar API. Please try again later.");
    if (t.contains(QLatin1String("is not a subtype of type 'Iterable")))
        return QStringLiteral("Received unexpected data format from Polar. Please try again later.");
    if (t.contains(QLatin1String("404")))
        return getUserFriendlyMessage(QStringLiteral("resourceNotFound"), QStringLiteral("Polar"));
    if (t.contains(QLatin1String("SocketException")) || t.contains(QLatin1String("Connection")))
        return QStringLiteral("Connection failed. Please check your internet and try again.");
    if (t.contains(QLatin1String("TimeoutException")))
        return QStringLiteral("Request timed out. Please check your connection and try again.");
    if (t.contains(QLatin1String("401")) || t.contains(QLatin1String("Unauthorized")))
        return getUserFriendlyMessage(QStringLiteral("integrationUnauthorized"), QStringLiteral("Polar"));
    if (t.contains(QLatin1String("429")) || t.contains(QLatin1String("Too Many Requests")))
        return getUserFriendlyMessage(QStringLiteral("rateLimitExceeded"), QStringLiteral("Polar"));
    return QStringLiteral("Failed to sync Polar data. Please try again later.");
}

// Nothing starts until the returned function is called with a range. Each call copies the steps
// and the context into a new state, so one run's flags do not carry over to the next.
// context.progress must not be null and must live until the future ends.
SyncRun polarBaseSync(PolarSyncSteps steps, ProviderSyncContext context)
{
    return [steps = std::move(steps),
            context = std::move(context)](const SyncDateRange &range) -> QFuture<void> {
        auto run = std::make_shared<PolarRunState>(PolarRunState{steps, context, polarSyncChunks(range)});
        SyncLoadingController &progress = *run->context.progress;
        // This has to come before the first chunk, because startSync clears the entries left by
        // the previous run.
        progress.startSync(AvailableIntegration::polar());
        progress.setSyncStatus(polarName());
        return onFailedIn(
            thenIn(forEachInTurn(int(run->chunks.size()), [run](int j) { return syncChunk(run, j); }),
                   uiThread(),
                   [run] {
                       // A range with nights or activity summaries that were not saved is not
                       // stored as synced.
                       run->context.progress->finishSync(AvailableIntegration::polar(),
                                                         !run->sleepNotSaved && !run->activityFailed);
                   }),
            uiThread(), [run] {
                // Saved before the inner try, because the message, the log and the final rethrow
                // still need the exception afterwards.
                const std::exception_ptr error = std::current_exception();
                bool missingToken = false;
                try {
                    std::rethrow_exception(error);
                } catch (const MissingTokenError &) {
                    missingToken = true; // already reported on the sleep entry
                } catch (...) {
                }
                if (!missingToken) {
                    const QString message = polarUserFriendlyErrorMessage(error);
                    // The log gets the raw error text, while the progress entry gets the friendly
                    // message.
                    polarSyncLog().error(QStringLiteral("Error syncing Polar data: ") + syncErrorText(error));
                    run->context.progress->updateSyncProgress(polarName(), DomainType::Sleep, 0,
                                                              SyncDataTypeStatus::Failed, message);
                }
                run->context.progress->finishSync(AvailableIntegration::polar(), false);
                // Returning normally here would make the run look successful to its caller, so the
                // exception is thrown again once finishSync has cleaned up.
                std::rethrow_exception(error);
            });
    };
}

} // namespace zavoriz
