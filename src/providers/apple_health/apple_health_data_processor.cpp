/*
 * Filters, de-duplicates and groups health data points, and renders values as JSON text of bounded
 * length. The list steps take their vector by value and work on that copy, so a caller can move
 * one result into the next. None of them calls another, so the order is up to the caller.
 * Validation belongs before de-duplication: otherwise an invalid first point could displace a
 * valid later one with the same uuid and then be dropped itself.
 */
#include "providers/apple_health/apple_health_data_processor.h"

#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cmath>
#include <exception>

namespace zavoriz {

namespace {

constexpr qint64 dayMs = 24LL * 3600 * 1000;

Logger appleHealthProcessorLog()
{
    return getLogger(QStringLiteral("apple_health"));
}

bool isValidPoint(const HealthDataPoint &point, qint64 now)
{
    if (point.uuid.isEmpty())
        return false;
    const qint64 from = point.dateFrom.toMSecsSinceEpoch();
    const qint64 to = point.dateTo.toMSecsSinceEpoch();
    // Equal start and end pass. With now at noon today, an end at 11:59 tomorrow passes and one at
    // 12:01 fails, while the start may not be later than noon today.
    if (from > to || from > now || to > now + dayMs)
        return false;
    // get_if gives null when the value holds another alternative, which then skips the number
    // check. Zero passes; NaN and infinity do not.
    if (const double *number = std::get_if<double>(&point.value))
        return std::isfinite(*number) && *number >= 0;
    return true;
}

}  // namespace

std::vector<HealthDataPoint> AppleHealthDataProcessor::validateDataPoints(std::vector<HealthDataPoint> points,
                                                                          const QDateTime &now)
{
    const size_t before = points.size();
    // Read once, so that all points are judged against the same instant.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    std::erase_if(points, [nowMs](const HealthDataPoint &point) { return !isValidPoint(point, nowMs); });
    if (points.size() < before)
        appleHealthProcessorLog().warning(
            QStringLiteral("AppleHealthDataProcessor: Filtered out %1 invalid data points").arg(before - points.size()));
    return points;
}

std::vector<HealthDataPoint> AppleHealthDataProcessor::removeDuplicates(std::vector<HealthDataPoint> points)
{
    const size_t before = points.size();
    QSet<QString> seen;
    seen.reserve(qsizetype(points.size()));
    // The set is captured by reference because the algorithm may copy the predicate, and the
    // copies must share what was seen.
    std::erase_if(points, [&seen](const HealthDataPoint &point) {
        if (seen.contains(point.uuid))
            return true;
        seen.insert(point.uuid);
        return false;
    });
    if (points.size() < before)
        appleHealthProcessorLog().debug(
            QStringLiteral("AppleHealthDataProcessor: Removed %1 duplicate data points").arg(before - points.size()));
    return points;
}

// Types A, B, A give group A with points 1 and 3, then group B with point 2. The hash holds
// positions, not pointers, because growing the vector can move the groups.
std::vector<HealthDataPointGroup> AppleHealthDataProcessor::groupDataPointsByType(std::vector<HealthDataPoint> points)
{
    std::vector<HealthDataPointGroup> groups;
    QHash<QString, size_t> indexOf;
    for (HealthDataPoint &point : points) {
        auto it = indexOf.constFind(point.dataType);
        if (it == indexOf.constEnd()) {
            // The size before emplace_back is the index the new group is about to get, so the
            // insert has to come first.
            it = indexOf.insert(point.dataType, groups.size());
            groups.emplace_back(point.dataType, std::vector<HealthDataPoint>{});
        }
        groups[*it].second.push_back(std::move(point));
    }
    return groups;
}

QString AppleHealthDataProcessor::encodeJsonSafely(const Value &value)
{
    try {
        const QString text = QString::fromUtf8(value.toJsonText());
        if (text.size() <= maxJsonLength)
            return text;
        appleHealthProcessorLog().warning(
            QStringLiteral("AppleHealthDataProcessor: JSON payload too large (%1 chars), truncating").arg(text.size()));
        // The whole text is replaced, since a cut one would no longer parse. A text of exactly
        // 102400 units is still returned unchanged.
        return QString::fromUtf8(Value::map({{QStringLiteral("error"), QStringLiteral("data_too_large")},
                                             {QStringLiteral("original_size"), qint64(text.size())},
                                             {QStringLiteral("max_allowed_size"), qint64(maxJsonLength)},
                                             {QStringLiteral("truncated_at"),
                                              formatIsoDateTime(QDateTime::currentDateTime())}})
                                     .toJsonText());
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        appleHealthProcessorLog().error(QStringLiteral("AppleHealthDataProcessor: Failed to encode JSON: ") + message);
        return QString::fromUtf8(Value::map({{QStringLiteral("error"), QStringLiteral("encoding_failed")},
                                             {QStringLiteral("message"), message},
                                             {QStringLiteral("timestamp"),
                                              formatIsoDateTime(QDateTime::currentDateTime())}})
                                     .toJsonText());
    }
}

// Works one way only: "a.b" and "a_b" both give "a_b", so the original id cannot be recovered from
// the result.
QString AppleHealthDataProcessor::sanitizeSourceId(const QString &id)
{
    QString safe = id;
    safe.replace(QLatin1Char('.'), QLatin1Char('_'));
    return safe;
}

}  // namespace zavoriz
