#include "training/util/zone_calculator.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

constexpr double milesFactor = 0.621371;

bool digits(QStringView s, qsizetype pos, qsizetype count, int &out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

// The readable samples sorted by their timestamp text (a plain string comparison).
std::vector<const Value *> sortedByTimestampText(const ValueList &samples)
{
    std::vector<const Value *> sorted;
    sorted.reserve(samples.size());
    for (const Value &s : samples)
        sorted.push_back(&s);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Value *a, const Value *b) {
        return (*a)["timestamp"].toString() < (*b)["timestamp"].toString();
    });
    return sorted;
}

qint64 wholeSecondsBetween(const QDateTime &from, const QDateTime &to)
{
    // Truncated toward zero; the clock has millisecond resolution.
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000;
}

// A local date-time. Building one through the time-zone database costs about a microsecond, and
// a session holds tens of thousands of samples, so the UTC offset is looked up once per local
// hour (reused while the next sample falls into the same hour) and the instant is built with
// that fixed offset. Hours with a daylight-saving change, and zones at offset 0 (where a fixed
// offset would read as UTC), take the slow path.
SampleInstant localDateTime(const QDate &date, const QTime &time)
{
    struct HourOffset {
        qint64 julianDay = -1;
        int hour = -1;
        std::optional<int> offset; // nullopt: the hour has a daylight-saving change
    };
    thread_local HourOffset cache;
    if (cache.julianDay != date.toJulianDay() || cache.hour != time.hour()) {
        cache.julianDay = date.toJulianDay();
        cache.hour = time.hour();
        const int start = QDateTime(date, QTime(time.hour(), 0), Qt::LocalTime).offsetFromUtc();
        const int end = QDateTime(date, QTime(time.hour(), 59, 59, 999), Qt::LocalTime).offsetFromUtc();
        cache.offset = start == end ? std::optional<int>(start) : std::nullopt;
    }
    if (!cache.offset) {
        const QDateTime local(date, time, Qt::LocalTime);
        return {local, local.toMSecsSinceEpoch()};
    }
    const qint64 naive = (date.toJulianDay() - 2440588) * 86400000LL + time.msecsSinceStartOfDay();
    const qint64 msecs = naive - qint64(*cache.offset) * 1000;
    if (*cache.offset != 0)
        return {QDateTime(date, time, Qt::OffsetFromUTC, *cache.offset), msecs};
    return {QDateTime(date, time, Qt::LocalTime), msecs};
}

} // namespace

std::optional<QDateTime> parseSampleTime(QStringView s)
{
    const std::optional<SampleInstant> instant = parseSampleInstant(s);
    if (!instant)
        return std::nullopt;
    return instant->time;
}

std::optional<SampleInstant> parseSampleInstant(QStringView s)
{
    s = s.trimmed();
    int year, month, day;
    if (!digits(s, 0, 4, year) || s.size() < 10 || s[4] != u'-' || !digits(s, 5, 2, month) || s[7] != u'-' ||
        !digits(s, 8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    qsizetype pos = 10;
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (pos < s.size() && (s[pos] == u'T' || s[pos] == u't' || s[pos] == u' ')) {
        ++pos;
        if (!digits(s, pos, 2, hour))
            return std::nullopt;
        pos += 2;
        if (pos < s.size() && s[pos] == u':')
            ++pos;
        if (!digits(s, pos, 2, minute))
            return std::nullopt;
        pos += 2;
        if (pos < s.size() && (s[pos] == u':' || (s[pos] >= u'0' && s[pos] <= u'9'))) {
            if (s[pos] == u':')
                ++pos;
            if (!digits(s, pos, 2, second))
                return std::nullopt;
            pos += 2;
            if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
                ++pos;
                const qsizetype start = pos;
                int fraction = 0, count = 0;
                while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
                    if (count < 6) {
                        fraction = fraction * 10 + (s[pos].unicode() - u'0');
                        ++count;
                    }
                    ++pos;
                }
                if (pos == start)
                    return std::nullopt;
                while (count < 6) {
                    fraction *= 10;
                    ++count;
                }
                millis = fraction / 1000; // the clock keeps milliseconds
            }
        }
    }
    const QTime time(hour, minute, second, millis);
    if (!time.isValid())
        return std::nullopt;
    if (pos == s.size())
        return localDateTime(date, time);
    auto utcInstant = [](const QDateTime &t) { return SampleInstant{t, t.toMSecsSinceEpoch()}; };
    if (s[pos] == u'Z' || s[pos] == u'z') {
        if (pos + 1 != s.size())
            return std::nullopt;
        return utcInstant(QDateTime(date, time, Qt::UTC));
    }
    if (s[pos] == u'+' || s[pos] == u'-') {
        const int sign = s[pos] == u'-' ? -1 : 1;
        ++pos;
        int offsetHours = 0, offsetMinutes = 0;
        if (!digits(s, pos, 2, offsetHours))
            return std::nullopt;
        pos += 2;
        if (pos < s.size() && s[pos] == u':')
            ++pos;
        if (pos < s.size()) {
            if (!digits(s, pos, 2, offsetMinutes))
                return std::nullopt;
            pos += 2;
        }
        if (pos != s.size())
            return std::nullopt;
        const qint64 offsetMs = sign * (offsetHours * 3600 + offsetMinutes * 60) * 1000LL;
        return utcInstant(QDateTime(date, time, Qt::UTC).addMSecs(-offsetMs));
    }
    return std::nullopt;
}

const HrZoneBounds &lowestBoundaryZone(const std::vector<HrZoneBounds> &zones)
{
    const HrZoneBounds *candidate = &zones.front();
    for (size_t i = 1; i < zones.size(); ++i)
        if (!(candidate->lowerBound < zones[i].lowerBound))
            candidate = &zones[i];
    return *candidate;
}

const HrZoneBounds &highestBoundaryZone(const std::vector<HrZoneBounds> &zones)
{
    const HrZoneBounds *candidate = &zones.front();
    for (size_t i = 1; i < zones.size(); ++i)
        if (!(candidate->upperBound > zones[i].upperBound))
            candidate = &zones[i];
    return *candidate;
}

const PaceZoneBounds &lowestBoundaryPaceZone(const std::vector<PaceZoneBounds> &zones)
{
    const PaceZoneBounds *candidate = &zones.front();
    for (size_t i = 1; i < zones.size(); ++i)
        if (!(candidate->lowerBound < zones[i].lowerBound))
            candidate = &zones[i];
    return *candidate;
}

const PaceZoneBounds &highestBoundaryPaceZone(const std::vector<PaceZoneBounds> &zones)
{
    const PaceZoneBounds *candidate = &zones.front();
    for (size_t i = 1; i < zones.size(); ++i)
        if (!(candidate->upperBound > zones[i].upperBound))
            candidate = &zones[i];
    return *candidate;
}

std::vector<qint64> calculateHrZoneDurations(const ValueList &samples, const std::vector<HrZoneBounds> &zones)
{
    std::vector<qint64> result(zones.size(), 0);
    if (zones.empty())
        return result;
    const HrZoneBounds &lowest = lowestBoundaryZone(zones);
    const HrZoneBounds &highest = highestBoundaryZone(zones);
    std::optional<std::pair<QDateTime, qint64>> previous;
    for (const Value *sample : sortedByTimestampText(samples)) {
        const Value &stamp = (*sample)["timestamp"];
        const Value &value = (*sample)["value"];
        if (!stamp.isString() || !value.isInt())
            continue;
        const std::optional<QDateTime> time = parseSampleTime(stamp.toQString());
        if (!time)
            continue;
        if (previous) {
            const qint64 seconds = wholeSecondsBetween(previous->first, *time);
            const qint64 v = previous->second;
            const HrZoneBounds *zone = nullptr;
            if (v <= lowest.lowerBound)
                zone = &lowest;
            else if (v >= highest.upperBound)
                zone = &highest;
            else
                for (const HrZoneBounds &z : zones)
                    if (z.lowerBound <= v && v <= z.upperBound) {
                        zone = &z;
                        break;
                    }
            if (zone)
                result[size_t(zone - zones.data())] += seconds;
        }
        previous = std::make_pair(*time, value.toInt());
    }
    return result;
}

std::vector<qint64> calculatePaceZoneDurations(const ValueList &samples,
                                               const std::vector<PaceZoneBounds> &zones, bool miles)
{
    std::vector<qint64> result(zones.size(), 0);
    if (zones.empty())
        return result;
    const PaceZoneBounds &lowest = lowestBoundaryPaceZone(zones);
    const PaceZoneBounds &highest = highestBoundaryPaceZone(zones);
    std::optional<std::pair<QDateTime, double>> previous;
    for (const Value *sample : sortedByTimestampText(samples)) {
        const Value &stamp = (*sample)["timestamp"];
        const Value &value = (*sample)["value"];
        if (!stamp.isString() || !value.isDouble())
            continue;
        const std::optional<QDateTime> time = parseSampleTime(stamp.toQString());
        if (!time)
            continue;
        const double speed = miles ? value.toDouble() * milesFactor : value.toDouble();
        if (previous) {
            const qint64 seconds = wholeSecondsBetween(previous->first, *time);
            const double pace = previous->second > 0 ? 60.0 / previous->second : 0.0;
            const PaceZoneBounds *zone = nullptr;
            if (pace <= lowest.lowerBound)
                zone = &lowest;
            else if (pace >= highest.upperBound)
                zone = &highest;
            else
                for (const PaceZoneBounds &z : zones) {
                    const double low = std::min(z.lowerBound, z.upperBound);
                    const double high = std::max(z.lowerBound, z.upperBound);
                    if (std::isnan(z.lowerBound) || std::isnan(z.upperBound))
                        continue;
                    if (low <= pace && pace <= high) {
                        zone = &z;
                        break;
                    }
                }
            if (zone)
                result[size_t(zone - zones.data())] += seconds;
        }
        previous = std::make_pair(*time, speed);
    }
    return result;
}

} // namespace zavoriz
