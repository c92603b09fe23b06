/*
 * Turns Garmin stress summaries into database rows, one at a time or for a list of files. For
 * files, a background task fetches each document, has it mapped and stored, and waits for the
 * write before taking the next. A mapping error leaves saveGarminStressEntityFromJson() as a
 * failed future and becomes an exception again at that wait, where the loop logs it.
 */
#include "stress/garmin/garmin_stress_sync.h"

#include "activity/provider_json.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "providers/api_error_handler.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

namespace zavoriz {

namespace {

Logger garminStressSyncLog()
{
    return getLogger(QStringLiteral("garmin_stress"));
}

// A missing series becomes the text "null", which is still valid JSON; stressFromGarmin() finds no
// map in it and counts nothing.
QString seriesText(const Value &summary, const char *key)
{
    const Value &series = provider_json::at(summary, key);
    return series.isNull() ? QStringLiteral("null") : QString::fromUtf8(series.toJsonText());
}

}  // namespace

GarminStressEntity garminStressEntityFromJson(const Value &summary)
{
    using namespace provider_json;
    GarminStressEntity row;
    row.id = text(summary, "summaryId");
    const QDate day = QDate::fromString(text(summary, "calendarDate"), Qt::ISODate);
    if (!day.isValid())
        throw ProviderDocumentError("\"calendarDate\" is not a date");
    row.date = QDateTime(day, QTime(0, 0));
    row.startTime = QDateTime::fromSecsSinceEpoch(integer(summary, "startTimeInSeconds"));
    row.startTimeOffsetInSeconds = integer(summary, "startTimeOffsetInSeconds");
    row.timeOffsetStressLevelValues = seriesText(summary, "timeOffsetStressLevelValues");
    row.timeOffsetBodyBatteryValues = seriesText(summary, "timeOffsetBodyBatteryValues");
    return row;
}

QFuture<GarminStressEntity> saveGarminStressEntityFromJson(ZavorizDatabase &database, const Value &summary)
{
    try {
        const GarminStressEntity row = garminStressEntityFromJson(summary);
        return database.write<GarminStressEntity>([row](Connection &connection) {
            insertRow(connection, garminStressEntitiesTable(), row, OnConflict::Replace);
            return row;
        });
    } catch (...) {
        // Mapping comes before the write, so a bad summary stores nothing, and its exception
        // reaches the caller through the future like a database error.
        return failedFuture<GarminStressEntity>(std::current_exception());
    }
}

QFuture<void> syncGarminStressData(const QList<GarminZavorizFileInfo> &files, GarminDailySyncServices services)
{
    return runWaitingInBackground<void>([files, services] {
        for (const GarminZavorizFileInfo &file : files) {
            try {
                const Value summary = fetchGarminDataFileOnWorker(services, file.filename);
                // Waiting rethrows the exception a failed future holds, which brings mapping and
                // write errors to the handlers below; it also keeps the writes in file order.
                saveGarminStressEntityFromJson(*services.database, summary).waitForFinished();
            } catch (const ApiErrorException &error) {
                // Handled ahead of the general case so the log also gets the fields of the API
                // error.
                garminStressSyncLog().error(QStringLiteral("Error processing Garmin stress file ") + file.filename +
                                                QStringLiteral(": ") + error.error().toMap().toString(),
                                            QString::fromUtf8(error.what()));
            } catch (const std::exception &error) {
                garminStressSyncLog().error(QStringLiteral("Error processing Garmin stress file: ") + file.filename,
                                            QString::fromUtf8(error.what()));
            }
        }
    });
}

}  // namespace zavoriz
