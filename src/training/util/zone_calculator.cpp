/*
 * Reads sample timestamps from text and adds up how many seconds an activity spent in each heart
 * rate or pace zone. One template parser serves UTF-16 and byte text; the public parse functions
 * only wrap its result in different types. The two duration functions sort the samples by
 * timestamp text, skip those they cannot use, and credit each gap between neighbouring samples to
 * the zone of the earlier one. Results are indexed like the zone list passed in. The only state
 * kept between calls is a per-thread cache of the local UTC offset.
 */
#include "training/util/zone_calculator.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace zavoriz {

namespace {

// Turns km/h into miles per hour, so that 60 / speed becomes minutes per mile: 10 km/h is 6
// min/km, or about 9.66 min/mile.
constexpr double milesFactor = 0.621371;

// The readable samples sorted by their timestamp text (a plain string comparison).
std::vector<const Value *> sortedByTimestampText(const ValueList &samples)
{
    // Holds pointers into the caller's list, which must outlive the result. Nothing is filtered
    // here; the duration loops skip what they cannot use.
    std::vector<const Value *> sorted;
    sorted.reserve(samples.size());
    for (const Value &s : samples)
        sorted.push_back(&s);
    // Stable, so samples with the same timestamp text keep their input order and the last of them
    // decides the zone of the following gap.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Value *a, const Value *b) {
        return (*a)["timestamp"].toString() < (*b)["timestamp"].toString();
    });
    return sorted;
}

// Works on epoch milliseconds, so the two times may carry different time specs. A gap of 1500 ms
// counts as 1 second.
qint64 wholeSecondsBetween(const QDateTime &from, const QDateTime &to)
{
    // Truncated toward zero; the clock has millisecond resolution.
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000;
}

// Days from 1970-01-01 to a proleptic Gregorian date (valid for every year of the text form).
qint64 daysFromCivil(int year, int month, int day)
{
    // The year is counted from March, which puts the leap day at its end, so January and February
    // belong to the year before. 1970-01-01 becomes era 4, year 369 of the era, day 306, and
    // 584388 + 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isValidDate(int year, int month, int day)
{
    // The month must be checked before it indexes the table below. Year 0 is refused, as QDate has
    // no such year either.
    if (year == 0 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Milliseconds since the epoch of a local wall-clock time given as milliseconds since
// 1970-01-01T00:00 of the same clock. Asking the time zone costs about a microsecond and a
// session holds tens of thousands of samples, so the UTC offset is looked up once per local hour
// (reused while the next sample falls into the same hour); hours with a daylight-saving change
// take the slow path for each sample.
qint64 localToUtcMsecs(qint64 wall, qint64 days, int msecsOfDay)
{
    struct HourOffset {
        qint64 hour = std::numeric_limits<qint64>::min();
        std::optional<int> offsetSeconds; // nullopt: the hour has a daylight-saving change
    };
    // One cache per thread, so no lock is needed. The initial hour lies far below any four-digit
    // year, so the first call always fills it.
    thread_local HourOffset cache;
    // Rounds down for times before 1970 as well: wall -1 gives hour -1, where plain division would
    // give 0 and mix two different hours.
    const qint64 hour = wall >= 0 ? wall / 3600000 : (wall - 3599999) / 3600000;
    const QDate date = QDate::fromJulianDay(days + 2440588);
    const QTime time = QTime::fromMSecsSinceStartOfDay(msecsOfDay);
    if (cache.hour != hour) {
        cache.hour = hour;
        const int h = time.hour();
        // Compares the offsets at the first and last millisecond of the hour; if they differ, no
        // single offset fits the hour and Qt converts each sample itself.
        const int start = QDateTime(date, QTime(h, 0), Qt::LocalTime).offsetFromUtc();
        const int end = QDateTime(date, QTime(h, 59, 59, 999), Qt::LocalTime).offsetFromUtc();
        cache.offsetSeconds = start == end ? std::optional<int>(start) : std::nullopt;
    }
    if (!cache.offsetSeconds)
        return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    return wall - qint64(*cache.offsetSeconds) * 1000;
}

struct ParsedSampleTime {
    qint64 msecs = 0;
    bool utc = false; // written with "Z" or an offset
};

// Needs exactly count ASCII digits from pos on. The bounds check comes first, so callers may pass
// a pos at the end of the text; out is untouched on failure.
template <typename C> bool digitsOf(std::basic_string_view<C> s, size_t pos, size_t count, int &out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        const C c = s[i];
        if (c < C('0') || c > C('9'))
            return false;
        v = v * 10 + int(c - C('0'));
    }
    out = v;
    return true;
}

template <typename C> std::basic_string_view<C> trimmedView(std::basic_string_view<C> s)
{
    auto space = [](C c) { return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r') || c == C('\v') || c == C('\f'); };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// The text forms of a sample time, over UTF-16 (QStringView) or bytes.
template <typename C> std::optional<ParsedSampleTime> parseTimeText(std::basic_string_view<C> s)
{
    s = trimmedView(s);
    int year, month, day;
    // The size check stands before s[4] and s[7] are read, so a short text such as "2024-1" is
    // refused without indexing past its end.
    if (!digitsOf(s, 0, 4, year) || s.size() < 10 || s[4] != C('-') || !digitsOf(s, 5, 2, month) || s[7] != C('-') ||
        !digitsOf(s, 8, 2, day))
        return std::nullopt;
    if (!isValidDate(year, month, day))
        return std::nullopt;
    size_t pos = 10;
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (pos < s.size() && (s[pos] == C('T') || s[pos] == C('t') || s[pos] == C(' '))) {
        ++pos;
        if (!digitsOf(s, pos, 2, hour))
            return std::nullopt;
        pos += 2;
        if (pos < s.size() && s[pos] == C(':'))
            ++pos;
        if (!digitsOf(s, pos, 2, minute))
            return std::nullopt;
        pos += 2;
        // Seconds may be absent, and the colons are optional, so "T07:30", "T0730" and "T073005"
        // are all read.
        if (pos < s.size() && (s[pos] == C(':') || (s[pos] >= C('0') && s[pos] <= C('9')))) {
            if (s[pos] == C(':'))
                ++pos;
            if (!digitsOf(s, pos, 2, second))
                return std::nullopt;
            pos += 2;
            if (pos < s.size() && (s[pos] == C('.') || s[pos] == C(','))) {
                ++pos;
                const size_t start = pos;
                int fraction = 0, count = 0;
                // Digits after the sixth are consumed but not used, so that pos still ends up
                // behind the fraction. ".25" is padded to 250000 and gives 250 ms; ".9999999" is
                // cut to 999 ms, not rounded up.
                while (pos < s.size() && s[pos] >= C('0') && s[pos] <= C('9')) {
                    if (count < 6) {
                        fraction = fraction * 10 + int(s[pos] - C('0'));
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
    // Refuses 24:00 and a leap second such as 23:59:60.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 days = daysFromCivil(year, month, day);
    const int msecsOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + millis;
    const qint64 wall = days * 86400000 + msecsOfDay;
    // A text that ends here names no zone and is taken as local time; a date alone means local
    // midnight.
    if (pos == s.size())
        return ParsedSampleTime{localToUtcMsecs(wall, days, msecsOfDay), false};
    if (s[pos] == C('Z') || s[pos] == C('z')) {
        if (pos + 1 != s.size())
            return std::nullopt;
        return ParsedSampleTime{wall, true};
    }
    if (s[pos] == C('+') || s[pos] == C('-')) {
        const int sign = s[pos] == C('-') ? -1 : 1;
        ++pos;
        int offsetHours = 0, offsetMinutes = 0;
        if (!digitsOf(s, pos, 2, offsetHours))
            return std::nullopt;
        pos += 2;
        if (pos < s.size() && s[pos] == C(':'))
            ++pos;
        if (pos < s.size()) {
            if (!digitsOf(s, pos, 2, offsetMinutes))
                return std::nullopt;
            pos += 2;
        }
        if (pos != s.size())
            return std::nullopt;
        // Local time is UTC plus the offset, so the offset is subtracted: 07:30+02:00 becomes
        // 05:30 UTC. The minutes may be left out, as in "+02".
        const qint64 offsetMs = sign * (offsetHours * 3600 + offsetMinutes * 60) * 1000LL;
        return ParsedSampleTime{wall - offsetMs, true};
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> parseSampleMsecs(std::string_view text)
{
    const std::optional<ParsedSampleTime> t = parseTimeText(text);
    if (!t)
        return std::nullopt;
    return t->msecs;
}

std::optional<qint64> parseSampleMsecs(QStringView text)
{
    const std::optional<ParsedSampleTime> t = parseTimeText(std::u16string_view(text.utf16(), size_t(text.size())));
    if (!t)
        return std::nullopt;
    return t->msecs;
}

std::optional<QDateTime> parseSampleTime(QStringView s)
{
    const std::optional<SampleInstant> instant = parseSampleInstant(s);
    if (!instant)
        return std::nullopt;
    return instant->time;
}

std::optional<SampleInstant> parseSampleInstant(QStringView s)
{
    const std::optional<ParsedSampleTime> t = parseTimeText(std::u16string_view(s.utf16(), size_t(s.size())));
    if (!t)
        return std::nullopt;
    // A written offset is not kept: such a time comes back in UTC, still the same instant. Only
    // text without a zone gives a local QDateTime.
    return SampleInstant{QDateTime::fromMSecsSinceEpoch(t->msecs, t->utc ? Qt::UTC : Qt::LocalTime), t->msecs};
}

// The list must not be empty, and the result refers into it. On a tie the later zone wins, because
// only a strictly lower candidate stays: lower bounds 100, 90, 90 give the third zone. The three
// functions below follow the same pattern.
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
    // The last usable sample and its value. A skipped sample leaves it unchanged, so the time
    // across the skipped one still goes to the zone of the earlier sample.
    std::optional<std::pair<QDateTime, qint64>> previous;
    for (const Value *sample : sortedByTimestampText(samples)) {
        const Value &stamp = (*sample)["timestamp"];
        const Value &value = (*sample)["value"];
        if (!stamp.isString() || !value.isInt())
            continue;
        const std::optional<QDateTime> time = parseSampleTime(stamp.toQString());
        if (!time)
            continue;
        // The first sample has no gap before it, and the last only closes one. Values 120, 150,
        // 150 at 0, 10 and 30 seconds give 10 seconds to the zone of 120 and 20 to that of 150.
        if (previous) {
            const qint64 seconds = wholeSecondsBetween(previous->first, *time);
            const qint64 v = previous->second;
            const HrZoneBounds *zone = nullptr;
            // Values beyond either end count towards the outermost zones. In between both bounds
            // are inclusive, so with 100-120 listed before 120-140 a value of 120 goes to the
            // first.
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
            // A value that falls between two zones adds to none, so the sum can be less than the
            // whole duration. The index is a pointer difference, which works because zone always
            // points into zones.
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
        // Converted before it is stored in previous, so the pace below is already in the unit of
        // the zones.
        const double speed = miles ? value.toDouble() * milesFactor : value.toDouble();
        if (previous) {
            const qint64 seconds = wholeSecondsBetween(previous->first, *time);
            // A speed of zero or less gets pace 0.0 instead of a division by zero; 12 km/h gives
            // 5.0.
            const double pace = previous->second > 0 ? 60.0 / previous->second : 0.0;
            const PaceZoneBounds *zone = nullptr;
            if (pace <= lowest.lowerBound)
                zone = &lowest;
            else if (pace >= highest.upperBound)
                zone = &highest;
            else
                for (const PaceZoneBounds &z : zones) {
                    // The bounds of a pace zone may be given in either order, so they are sorted
                    // before the range test.
                    const double low = std::min(z.lowerBound, z.upperBound);
                    const double high = std::max(z.lowerBound, z.upperBound);
                    // Without this check a zone with bounds 5 and NaN would shrink to 5..5, since
                    // std::min and std::max return their first argument here, and it would match a
                    // pace of exactly 5.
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
