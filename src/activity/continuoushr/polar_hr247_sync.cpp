/*
 * Fetches Polar's continuous heart rate for a range of dates, turns it into day records with
 * average, highest and lowest rates, and stores both. The work runs on a background worker that
 * blocks on each request and save, so the steps simply follow one another. Parsing is strict and
 * finishes before the first save: one malformed day or sample throws, and nothing of the range is
 * stored. Errors from the fetch leave syncPolarHr247ForRange() as exceptions, while parsing and
 * saving errors are logged and end there.
 */
#include "activity/continuoushr/polar_hr247_sync.h"

#include "activity/polar/polar_activity_saver.h"
#include "activity/provider_json.h"
#include "activity/save_in_order.h"
#include "providers/api_error_handler.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"

#include <QStringList>

#include <cmath>
#include <map>

namespace zavoriz {

namespace {

Logger polarHrSyncLog()
{
    return getLogger(QStringLiteral("polar_hr247"));
}

// Halves round away from zero, so an average of 72.5 becomes 73.
qint64 roundHalfAway(double value)
{
    return qint64(std::llround(value));
}

Result<ValueList> fetchPolarHr247OnWorker(const PolarDailySyncServices &services, const QDateTime &start,
                                          const QDateTime &end, const QString &token)
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The first date requested lies 24 hours after start, while end is used as it is: a start on 4
    // March and an end on 7 March ask for 5 to 7 March.
    const QString path = QStringLiteral("/v3/users/continuous-heart-rate?from=") +
                         start.addSecs(24 * 3600).date().toString(format) + QStringLiteral("&to=") +
                         end.date().toString(format);
    const HttpResult result = polarRequestOnWorker(services, "GET", path, token);
    // Comes before the body is read, so an HTTP error is reported as such and not as a missing
    // "heart_rates" list. Trouble leaves this function as an exception; the Result it returns is
    // always a Success.
    throwIfHttpError(result);
    const Value &heartRates = result.response().data["heart_rates"];
    if (!heartRates.isList())
        throw ProviderDocumentError("the Polar 24/7 answer has no \"heart_rates\" list (status " +
                                    std::to_string(result.response().statusCode) + ")");
    return Success<ValueList>{heartRates.asList()};
}

void waitOnWorker(QFuture<void> future)
{
    // Waiting also rethrows an exception stored in the future, which is how a failed save reaches
    // the catch block of the sync.
    future.waitForFinished();
}

}  // namespace

PolarHr247Days polarHr247Days(const ValueList &heartRates)
{
    using namespace provider_json;
    PolarHr247Days days;
    // Lets a date that occurs twice overwrite its averages in place. Its records are both kept, in
    // the order received.
    std::map<qint64, size_t> averagesByDate;   // date ms -> index in days.averages
    for (const Value &day : heartRates) {
        if (!day.isMap())
            throw ProviderDocumentError("a Polar 24/7 day is not an object");
        const QDate date = QDate::fromString(text(day, "date"), Qt::ISODate);
        if (!date.isValid())
            throw ProviderDocumentError("a Polar 24/7 day's \"date\" is not a date");
        ContinuousHrData record{{}, QDateTime(date, QTime(0, 0)), QStringLiteral("polar")};
        std::vector<double> rates;
        for (const Value &sample : list(day, "heart_rate_samples")) {
            if (!sample.isMap())
                throw ProviderDocumentError("a Polar 24/7 sample is not an object");
            const QStringList parts = text(sample, "sample_time").split(QLatin1Char(':'));
            if (parts.size() < 3)
                throw ProviderDocumentError("a Polar 24/7 \"sample_time\" is not HH:mm:ss");
            bool okHour = false, okMinute = false, okSecond = false;
            const QTime time(parts[0].toInt(&okHour), parts[1].toInt(&okMinute), parts[2].toInt(&okSecond));
            // The flags are needed because toInt() gives 0 for unreadable text, so "xx:00:00"
            // would otherwise pass as midnight. isValid() rejects numbers out of range, such as
            // hour 25.
            if (!okHour || !okMinute || !okSecond || !time.isValid())
                throw ProviderDocumentError("a Polar 24/7 \"sample_time\" is not HH:mm:ss");
            const qint64 bpm = integer(sample, "heart_rate");
            record.data.set(QDateTime(date, time), bpm);
            // A rate of 0 is still stored as a sample but left out of the figures: 0, 60 and 80
            // give an average of 70 and a minimum of 60.
            if (bpm > 0)
                rates.push_back(double(bpm));
        }
        // A day without a positive rate gets no averages entry. The check also protects front()
        // and the division by the count.
        if (!rates.empty()) {
            double sum = 0;
            double maximum = rates.front();
            double minimum = rates.front();
            for (double rate : rates) {
                sum += rate;
                maximum = std::max(maximum, rate);
                minimum = std::min(minimum, rate);
            }
            const PolarHr247Days::Averages averages{record.date, roundHalfAway(sum / double(rates.size())),
                                                    roundHalfAway(maximum), roundHalfAway(minimum)};
            // The size is taken before the push, so it is the index the new entry will get. If the
            // date is already known, emplace changes nothing and returns the existing index.
            const auto [it, added] = averagesByDate.emplace(record.date.toMSecsSinceEpoch(), days.averages.size());
            if (added)
                days.averages.push_back(averages);
            else
                days.averages[it->second] = averages;
        }
        days.records.push_back(std::move(record));
    }
    return days;
}

QFuture<Result<ValueList>> fetchPolarHr247ForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                                   const QDateTime &end, const QString &token)
{
    // Everything is captured by value, because the worker may still be running after the caller's
    // arguments are gone.
    return runWaitingInBackground<Result<ValueList>>(
        [services, start, end, token] { return fetchPolarHr247OnWorker(services, start, end, token); });
}

QFuture<void> syncPolarHr247ForRange(const PolarDailySyncServices &services, const QDateTime &start,
                                     const QDateTime &end, const QString &token)
{
    return runWaitingInBackground<void>([services, start, end, token] {
        // Stays outside the try block, so a failed fetch isn't swallowed by the handler below.
        const Result<ValueList> fetched = fetchPolarHr247OnWorker(services, start, end, token);
        try {
            const PolarHr247Days days = polarHr247Days(fetched.value());
            // Samples are saved first, then the averages day by day, each awaited. If one save
            // fails, the later ones are not attempted and the earlier ones remain stored.
            waitOnWorker(saveContinuousHrData(*services.database, days.records));
            for (const PolarHr247Days::Averages &day : days.averages)
                waitOnWorker(setPolarHrDataAverages(*services.database, day.average, day.maximum, day.minimum, day.date));
            polarHrSyncLog().debug(QStringLiteral("Saved Polar 24/7 heart rate of %1 days").arg(days.records.size()));
        } catch (...) {
            // currentErrorText() is called inside the handler, while the exception is still
            // current. It isn't rethrown, so the future finishes normally and the log is where the
            // error shows.
            polarHrSyncLog().error(QStringLiteral("Failed to sync Polar 24/7 heart rate"), currentErrorText());
        }
    });
}

}  // namespace zavoriz
