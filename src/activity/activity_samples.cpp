/*
 * Reads the heart-rate, step and MET samples stored as generic periods, for one time window or for
 * many at once. The single-window reads run one statement each and let the database pick the rows.
 * The many-window read runs one statement per kind over the whole span, then deals the rows out to
 * the windows in a sweep that depends on time order. Both ways give the same shapes, so a caller
 * can switch between them.
 */
#include "activity/activity_samples.h"

#include "data/connection.h"
#include "core/shared_enums.h"
#include "data/table.h"
#include "data/table_statements.h"
#include "data/tables/generic_period_entity.h"

#include <algorithm>

namespace zavoriz {

namespace {

// The rows come in no promised order, which suits the callers here because they put them into a
// QMap. BETWEEN includes both ends, so a sample exactly on a bound shared by two windows belongs
// to both.
std::vector<GenericPeriodEntity> periodsOf(Connection &connection, GenericPeriodType type, const QDateTime &from,
                                           const QDateTime &to, qint64 integrationCode)
{
    return selectRows(connection, genericPeriodEntitiesTable(),
                      QStringLiteral("WHERE type = ? AND integration = ? AND timestamp BETWEEN ? AND ?"),
                      {qint64(type), integrationCode, from, to});
}

}  // namespace

// Converts to local time before taking the date, as the day depends on the zone: at UTC+2, 23:30
// UTC on 4 March gives midnight of 5 March.
QDateTime activityLocalMidnight(const QDateTime &time)
{
    return QDateTime(time.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

namespace activity_samples {

// The query asks for no order, so the list follows whatever order the database returns; ofDays
// sorts by time.
ValueList heartRate(Connection &connection, const QDateTime &from, const QDateTime &to, qint64 integrationCode,
                    const QString &integration)
{
    // Read column by column: a day of minute samples is 1,440 rows, and a year of them must not
    // go through a row map and a typed row each.
    const QString key = integration + QStringLiteral(".activity.hr_samples");
    const QString timeKey = QStringLiteral("time");
    Statement statement = connection.prepare(
        QStringLiteral("SELECT timestamp, value FROM generic_period_entities WHERE type = ? AND integration = ? AND "
                       "timestamp BETWEEN ? AND ?"));
    statement.bindAll({qint64(GenericPeriodType::HeartRate), integrationCode, from, to});
    ValueList samples;
    while (statement.step()) {
        ValueMap sample;
        sample.reserve(2);
        sample.insert(timeKey, Value(QDateTime::fromSecsSinceEpoch(statement.columnValue(0).toInt())));
        sample.insert(key, Value(statement.columnValue(1).toDouble()));
        samples.emplace_back(std::move(sample));
    }
    return samples;
}

// Without rows the list itself is empty, rather than holding an empty map. Of two periods with the
// same timestamp the one read last wins, since inserting into a QMap replaces the value.
std::vector<QMap<QDateTime, qint64>> steps(Connection &connection, const QDateTime &from, const QDateTime &to,
                                           qint64 integrationCode)
{
    const auto periods = periodsOf(connection, GenericPeriodType::Steps, from, to, integrationCode);
    if (periods.empty())
        return {};
    QMap<QDateTime, qint64> samples;
    for (const GenericPeriodEntity &period : periods)
        samples.insert(period.timestamp, qint64(period.value));
    return {samples};
}

// Works like steps, but keeps the fraction of each value.
std::vector<QMap<QDateTime, double>> met(Connection &connection, const QDateTime &from, const QDateTime &to,
                                         qint64 integrationCode)
{
    const auto periods = periodsOf(connection, GenericPeriodType::Met, from, to, integrationCode);
    if (periods.empty())
        return {};
    QMap<QDateTime, double> samples;
    for (const GenericPeriodEntity &period : periods)
        samples.insert(period.timestamp, period.value);
    return {samples};
}

// Take the windows 100-200, 150-300 and 50-60. The span read is 50 to 300, and the windows open in
// the order third, first, second. A sample at 55 goes to the third window, one at 180 to the first
// and second, and one at 250 to the second alone.
std::vector<DaySamples> ofDays(Connection &connection, const std::vector<std::pair<qint64, qint64>> &windows,
                               qint64 integrationCode, const QString &integration)
{
    std::vector<DaySamples> days(windows.size());
    if (windows.empty())
        return days;
    // Sorts indices instead of the windows, so that results land at the caller's positions.
    std::vector<size_t> byStart(windows.size());
    qint64 low = windows.front().first, high = windows.front().second;
    for (size_t i = 0; i < windows.size(); ++i) {
        byStart[i] = i;
        low = std::min(low, windows[i].first);
        high = std::max(high, windows[i].second);
    }
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&windows](size_t a, size_t b) { return windows[a].first < windows[b].first; });

    // Calls add(window, seconds, value) for each sample of the kind in each window holding it; the
    // samples come in time order, so the windows are swept once.
    auto sweep = [&](GenericPeriodType type, auto add) {
        // The ordering is essential: the sweep does not go back to a window it has closed.
        Statement statement = connection.prepare(
            QStringLiteral("SELECT timestamp, value FROM generic_period_entities WHERE type = ? AND integration = ? "
                           "AND timestamp BETWEEN ? AND ? ORDER BY timestamp"));
        statement.bindAll({qint64(type), integrationCode, low, high});
        size_t next = 0;
        std::vector<size_t> open;
        while (statement.step()) {
            const qint64 seconds = statement.columnValue(0).toInt();
            // Opening comes before closing, so a window that lies wholly between two samples is
            // opened and dropped in the same step.
            while (next < byStart.size() && windows[byStart[next]].first <= seconds)
                open.push_back(byStart[next++]);
            // The strict comparison keeps a window open for a sample exactly at its end.
            std::erase_if(open, [&](size_t w) { return windows[w].second < seconds; });
            // The span also covers gaps between windows, whose rows are read and passed over.
            if (open.empty())
                continue;
            const double value = statement.columnValue(1).toDouble();
            for (size_t w : open)
                add(w, seconds, value);
        }
    };

    const QString key = integration + QStringLiteral(".activity.hr_samples");
    const QString timeKey = QStringLiteral("time");
    sweep(GenericPeriodType::HeartRate, [&](size_t w, qint64 seconds, double value) {
        ValueMap sample;
        sample.reserve(2);
        sample.insert(timeKey, Value(QDateTime::fromSecsSinceEpoch(seconds)));
        sample.insert(key, Value(value));
        days[w].heartRate.emplace_back(std::move(sample));
    });
    // In time order, so each goes to the end of its map without a search.
    sweep(GenericPeriodType::Steps, [&](size_t w, qint64 seconds, double value) {
        // The map is made at the first sample, so a day without any keeps an empty list, as steps
        // gives.
        if (days[w].steps.empty())
            days[w].steps.emplace_back();
        QMap<QDateTime, qint64> &map = days[w].steps.front();
        map.insert(map.cend(), dateTimeFromSeconds(seconds), qint64(value));
    });
    sweep(GenericPeriodType::Met, [&](size_t w, qint64 seconds, double value) {
        if (days[w].met.empty())
            days[w].met.emplace_back();
        QMap<QDateTime, double> &map = days[w].met.front();
        map.insert(map.cend(), dateTimeFromSeconds(seconds), value);
    });
    return days;
}

}  // namespace activity_samples

}  // namespace zavoriz
