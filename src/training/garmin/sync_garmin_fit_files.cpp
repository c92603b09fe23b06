/*
 * Downloads activity FIT files one at a time, parses each on a pool worker, saves the session and
 * stores a copy of the bytes. A shared FitRun carries the settings, the filtered list and the
 * results through the chained futures. A failure in parsing, saving or copying ends within that
 * file's own chain, so the next file still gets its turn.
 */
#include "training/garmin/sync_garmin_fit_files.h"

#include "platform/http_client.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "training/fit/import/fit_parser.h"
#include "utils/future_chain.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace zavoriz {

namespace {

Logger garminFitLog()
{
    return getLogger(QStringLiteral("garmin"));
}

// The parse of one file on a worker of the pool; the session (or none) comes back as a value.
QFuture<ActivityParseResult> parseFitInBackground(const QByteArray &bytes)
{
    // QPromise can be moved but not copied; the shared pointer keeps the lambda copyable and the
    // promise alive until the worker is done.
    auto promise = std::make_shared<QPromise<ActivityParseResult>>();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes] {
        try {
            promise->addResult(parseFit(bytes));
        } catch (...) {
            // Hands an exception to the future, where importOne's handler logs it, instead of
            // letting it leave the pool's worker.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

// State of one sync, kept alive by the lambdas that hold its shared pointer. The imported list is
// appended to only in a step run through uiThread(), so it has no lock.
struct FitRun {
    GarminFitFileSync sync;
    QList<GarminZavorizFileInfo> files;
    QList<GarminZavorizFileInfo> imported;
};

// One file: the returned future finishes when the file is done or skipped, never failing.
QFuture<void> importOne(std::shared_ptr<FitRun> run, int index)
{
    const GarminZavorizFileInfo file = run->files.at(index);
    const QString url = garminDataFileUrl(run->sync.apiBaseUrl, file.filename);
    if (url.isEmpty()) {
        garminFitLog().warning(QStringLiteral("Skipping the Garmin file with an unusable name: %1").arg(file.filename));
        return QtFuture::makeReadyFuture();
    }
    return thenIn(
        thenIn(pauseFor(run->sync.pause), uiThread(),
               [run, url] {
                   return run->sync.http->send(providerGet(*run->sync.http, QUrl(url), *run->sync.idToken,
                                                           QStringLiteral("Garmin"),
                                                           ProviderAnswerKind::File));
               }),
        uiThread(), [run, file](const HttpResult &result) -> QFuture<void> {
            if (!result) {
                garminFitLog().error(
                    QStringLiteral("Failed to process Garmin FIT file %1: %2")
                        .arg(file.filename, QString::fromUtf8(parseApiError(result).toJson())),
                    result.error().message);
                return QtFuture::makeReadyFuture();
            }
            if (result.response().statusCode != 200)
                return QtFuture::makeReadyFuture();
            const QByteArray bytes = result.response().body;
            return onFailedIn(
                thenIn(parseFitInBackground(bytes), uiThread(),
                       [run, file, bytes](const ActivityParseResult &parsed) -> QFuture<void> {
                           // Thrown so that a reported parse error takes the same path as an
                           // exception from the parser, the save or the copy: the handler at the
                           // end logs it and the file stays out of the result.
                           if (parsed.failed())
                               throw std::runtime_error(parsed.error.toStdString());
                           if (!parsed.session)
                               return QtFuture::makeReadyFuture();
                           const TrainingSession session = *parsed.session;
                           // The copy starts only after the save has succeeded, and the entry is
                           // recorded only after the copy: a failed save leaves no copy, while a
                           // failed copy leaves the session saved but the file unlisted.
                           return thenIn(
                               thenIn(run->sync.save(session), uiThread(),
                                      [run, file, bytes, session] {
                                          // The folder name prefers the session's own date and
                                          // takes the start time only when that date isn't valid.
                                          const QString day =
                                              session.date.isValid()
                                                  ? session.date.toString(QStringLiteral("yyyy-MM-dd"))
                                                  : session.startTime.toString(QStringLiteral("yyyy-MM-dd"));
                                          return run->sync.storeCopy(day, file.filename, bytes);
                                      }),
                               uiThread(), [run, file] { run->imported.append(file); });
                       }),
                uiThread(), [file] {
                    garminFitLog().error(QStringLiteral("Failed to process Garmin FIT file: ") +
                                             file.filename,
                                         describeError(std::current_exception()));
                });
        });
}

}  // namespace

QFuture<QList<GarminZavorizFileInfo>> syncGarminFitFiles(const QList<GarminZavorizFileInfo> &files,
                                                         GarminFitFileSync sync)
{
    auto run = std::make_shared<FitRun>();
    run->files = filesOfType(files, GarminFileType::ActivityFit);
    if (run->files.isEmpty())
        return readyFuture(QList<GarminZavorizFileInfo>{});
    // importOne dereferences the token without a check, so a missing one must end the run here.
    if (!sync.idToken || sync.idToken->isEmpty()) {
        garminFitLog().info(QStringLiteral("No Bearer token found; Garmin FIT files are not downloaded"));
        return readyFuture(QList<GarminZavorizFileInfo>{});
    }
    // Moved only now because the token check above still reads sync. The client pointer inside
    // must be non-null and stay valid until the returned future finishes.
    run->sync = std::move(sync);
    // Catches what escapes a file's own handling; the result is then empty, even if earlier files
    // were imported.
    return recoverFailure(
        thenIn(forEachInTurn(int(run->files.size()), [run](int index) { return importOne(run, index); }),
               uiThread(), [run] { return run->imported; }),
        uiThread(), [] {
            garminFitLog().error(QStringLiteral("Failed to sync Garmin FIT files"), describeError(std::current_exception()));
            return QList<GarminZavorizFileInfo>{};
        });
}

}  // namespace zavoriz
