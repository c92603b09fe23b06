/*
 * Downloads Garmin sleep files one after another on a worker thread, adds the HRV file of the same
 * date where there is one, and saves each night through the sleep entity code. The HRV file names
 * are indexed by date first, and their contents are fetched only when a sleep file needs them. A
 * file that cannot be used is skipped, whereas a failed sleep download or database error ends the
 * run; either way the caller gets the rows saved so far.
 */
#include "sleep/garmin/garmin_sleep_sync.h"

#include "platform/http_client.h"
#include "core/record_reading.h"
#include "providers/api_error_handler.h"
#include "providers/provider_request.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace zavoriz {

namespace {

Logger garminSleepSyncLog()
{
    return getLogger(QStringLiteral("garmin_sleep"));
}

// A file's JSON: decoded by the client when the backend says JSON, else parsed from the bytes
// (the backend may serve stored files as plain bytes). Null when it is no JSON.
Value garminSleepFileJson(const HttpResponse &response)
{
    if (response.data.isMap() || response.data.isList())
        return response.data;
    // Text that does not parse gives null, and the callers' isMap test rejects that along with
    // plain values.
    return Value::parseJson(response.body).value_or(Value());
}

std::vector<GarminSleep> runGarminSleepSync(const QList<GarminZavorizFileInfo> &sleepFiles,
                                            const QList<GarminZavorizFileInfo> &hrvFiles,
                                            const GarminSleepSyncServices &services)
{
    std::vector<GarminSleep> stored;
    // Waits for the answer, so files are fetched strictly one at a time and the calling thread is
    // blocked meanwhile. Without a token an empty one is passed on.
    const auto getFile = [&services](const QString &url) {
        return services.http
            ->send(providerGet(*services.http, QUrl(url), services.idToken.value_or(QString()),
                               QStringLiteral("Garmin"), ProviderAnswerKind::File))
            .result();
    };

    static const QRegularExpression datePattern(QStringLiteral("(\\d{4}-\\d{2}-\\d{2})"));
    QHash<QString, QString> hrvByDate;
    for (const GarminZavorizFileInfo &hrv : hrvFiles) {
        // Names are tested before they enter the index, because the HRV download further down
        // builds its URL straight from the indexed name.
        if (!isSafeGarminFileName(hrv.filename)) {
            garminSleepSyncLog().warning(QStringLiteral("Skipping the Garmin HRV file %1: its name is not one path segment")
                                             .arg(hrv.filename));
            continue;
        }
        const QRegularExpressionMatch match = datePattern.match(hrv.filename);
        // The first date in the name becomes the key, so "hrv_2024-03-15.json" is filed under
        // 2024-03-15. A later file with the same date replaces the earlier one, and a name without
        // a date is ignored.
        if (match.hasMatch())
            hrvByDate.insert(match.captured(1), hrv.filename);
    }

    for (const GarminZavorizFileInfo &file : sleepFiles) {
        const QString url = garminDataFileUrl(services.apiBaseUrl, file.filename);
        if (url.isEmpty()) {
            garminSleepSyncLog().warning(QStringLiteral("Skipping the Garmin sleep file %1: its name is not one path segment")
                                             .arg(file.filename));
            continue;
        }
        const HttpResult result = getFile(url);
        if (!result.isOk()) {
            const ApiError error = parseApiError(result);
            garminSleepSyncLog().error(QStringLiteral("Failed to sync Garmin sleep data: ") + error.toMap().toString(),
                                       error.toString());
            // A failed download ends the run instead of skipping the file, but the nights already
            // saved are still returned.
            return stored;
        }
        Value summary = garminSleepFileJson(result.response());
        if (!summary.isMap()) {
            garminSleepSyncLog().error(QStringLiteral("Garmin sleep file %1 is not a JSON object; skipped").arg(file.filename));
            continue;
        }
        const Value &date = summary["calendarDate"];
        // The match is exact, so the summary's date must read just like the key, as in
        // "2024-03-15".
        if (date.isString()) {
            const auto hrv = hrvByDate.constFind(date.toQString());
            if (hrv != hrvByDate.constEnd()) {
                try {
                    const HttpResult hrvResult = getFile(garminDataFileUrl(services.apiBaseUrl, *hrv));
                    // Thrown only to reach the handler below, so that a failed download, a wrong
                    // format and a failed merge all end in the same warning and the night is saved
                    // regardless.
                    if (!hrvResult.isOk())
                        throw RecordReadError(hrvResult.error().message);
                    const Value hrvFile = garminSleepFileJson(hrvResult.response());
                    if (!hrvFile.isMap())
                        throw RecordReadError(QStringLiteral("the HRV file is not a JSON object"));
                    mergeGarminHrvIntoSleep(summary, hrvFile);
                    garminSleepSyncLog().debug(QStringLiteral("Merged HRV data from %1 into sleep for %2").arg(*hrv, date.toQString()));
                } catch (const std::exception &e) {
                    garminSleepSyncLog().warning(
                        QStringLiteral("Failed to fetch/merge HRV data for %1, continuing with sleep data only").arg(date.toQString()),
                        QString::fromUtf8(e.what()));
                }
            }
        }
        try {
            // Waiting for the save rethrows its exception here, so a row joins the list only once
            // it is stored.
            stored.push_back(saveGarminSleepEntityFromJson(*services.database, summary).result());
            // The handler for RecordReadError has to stay ahead of the general one: it lets the
            // loop go on with the next file, while other exceptions end the run.
            garminSleepSyncLog().debug(QStringLiteral("Saved garmin sleep file: ") + file.filename);
        } catch (const RecordReadError &e) {
            garminSleepSyncLog().error(QStringLiteral("Garmin sleep file %1 is no sleep summary; skipped").arg(file.filename),
                                       e.message());
        } catch (const std::exception &e) {
            garminSleepSyncLog().error(QStringLiteral("Failed to sync Garmin sleep data"), QString::fromUtf8(e.what()));
            return stored;
        }
    }
    return stored;
}

} // namespace

QFuture<std::vector<GarminSleep>> syncGarminSleepData(const QList<GarminZavorizFileInfo> &sleepFiles,
                                                      const QList<GarminZavorizFileInfo> &hrvFiles,
                                                      GarminSleepSyncServices services)
{
    // The work blocks on network and database, hence the pool meant for waiting. The file lists
    // are copied into the task, but the HTTP client and database behind the services must stay
    // alive until the future finishes.
    return QtConcurrent::run(&waitingPool(), [sleepFiles, hrvFiles, services = std::move(services)] {
        return runGarminSleepSync(sleepFiles, hrvFiles, services);
    });
}

} // namespace zavoriz
