#include "utils/time_utils.h"

#include "core/value.h"

#include <QLocale>
#include <QTimeZone>
#include <QRegularExpression>

#include <cmath>
#include <ctime>

namespace zavoriz {

namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kEpochJulianDay = 2'440'588; // 1 January 1970

QDateTime localMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Year, month, day and weekday of a day counted from 1 January 1970, by integer arithmetic on
// the proleptic Gregorian calendar (no calendar object per call). Days before year 1, where
// QDate has no year 0, are left to QDate: false.
bool civilFromDays(qint64 days, LocalTimeCache::Fields &f)
{
    constexpr qint64 firstOfYearOne = -719162;     // 0001-01-01
    if (days < firstOfYearOne || days > 2'932'896) // 9999-12-31
        return false;
    const qint64 z = days + 719468; // days from 0000-03-01
    const qint64 era = z / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    f.day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    f.month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    f.year = int(yearOfEra + era * 400 + (f.month <= 2 ? 1 : 0));
    f.weekday = int((days % 7 + 7 + 3) % 7 + 1); // 1 January 1970 was a Thursday
    return true;
}

// The calendar fields of a day counted from 1 January 1970 and a time of day.
LocalTimeCache::Fields fieldsOf(qint64 days, qint64 msInDay)
{
    LocalTimeCache::Fields f;
    if (!civilFromDays(days, f)) {
        const QDate date = QDate(1970, 1, 1).addDays(days);
        f.year = date.year();
        f.month = date.month();
        f.day = date.day();
        f.weekday = date.dayOfWeek();
    }
    f.days = days;
    f.hour = int(msInDay / 3'600'000);
    f.minute = int(msInDay / 60'000 % 60);
    f.second = int(msInDay / 1000 % 60);
    f.millisecond = int(msInDay % 1000);
    return f;
}

} // namespace

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty() || !QTimeZone(zone).isValid())
        return;
    qputenv("TZ", zone);
    tzset();
}

QDateTime dateOnly(const QDateTime &t)
{
    return localMidnight(t.date());
}

bool isSameDate(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date();
}

QDateTime weekOnly(const QDateTime &t)
{
    const QDate d = t.date();
    return localMidnight(d.addDays(-(d.dayOfWeek() - 1)));
}

QDateTime firstDayOfMonth(const QDateTime &t)
{
    return localMidnight(QDate(t.date().year(), t.date().month(), 1));
}

QDateTime lastDayOfMonth(const QDateTime &t)
{
    const QDate d = t.date();
    return localMidnight(QDate(d.year(), d.month(), d.daysInMonth()));
}

QDateTime firstDayOfYear(const QDateTime &t)
{
    return localMidnight(QDate(t.date().year(), 1, 1));
}

QDateTime lastDayOfYear(const QDateTime &t)
{
    return localMidnight(QDate(t.date().year(), 12, 31));
}

QDateTime startOfWeek(const QDateTime &t)
{
    return t.addMSecs(-qint64(t.date().dayOfWeek() - 1) * kDayMs);
}

qint64 countOfDaysInRange(const DateTimeRange &range)
{
    return range.start.msecsTo(range.end) / kDayMs + 1;
}

std::vector<QDateTime> daysInRange(const DateTimeRange &range)
{
    std::vector<QDateTime> days;
    const qint64 count = countOfDaysInRange(range);
    for (qint64 i = 0; i < count; ++i)
        days.push_back(range.start.addMSecs(i * kDayMs));
    return days;
}

QString getWeekDayString(const QDateTime &t)
{
    return QLocale().toString(t.date(), QStringLiteral("dddd"));
}

std::optional<std::chrono::milliseconds> parseDuration(const QString &input)
{
    if (input.isEmpty())
        return std::chrono::milliseconds(0);
    QString text = input;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    }
    const qsizetype pt = text.indexOf(QLatin1String("PT"));
    if (pt >= 0)
        text.remove(pt, 2);
    static const QRegularExpression hoursPattern(QStringLiteral("(\\d+)H"));
    static const QRegularExpression minutesPattern(QStringLiteral("(\\d+)M"));
    static const QRegularExpression secondsPattern(QStringLiteral("(\\d+\\.?\\d*)S"));
    qint64 hours = 0, minutes = 0;
    double seconds = 0;
    bool ok = true;
    if (const auto m = hoursPattern.match(text); m.hasMatch())
        hours = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (const auto m = minutesPattern.match(text); m.hasMatch())
        minutes = m.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (const auto m = secondsPattern.match(text); m.hasMatch())
        seconds = m.captured(1).toDouble();
    const qint64 ms = hours * 3'600'000 + minutes * 60'000 + qint64(std::round(seconds * 1000.0));
    return std::chrono::milliseconds(negative ? -ms : ms);
}

int LocalTimeCache::offsetSeconds(qint64 ms)
{
    if (m_validFrom <= ms && ms < m_validUntil)
        return m_offset;
    constexpr qint64 window = 15 * 60 * 1000; // zones change on quarter hours
    const qint64 start = floorDiv(ms, window) * window;
    const auto offsetAt = [](qint64 at) {
        return QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc();
    };
    m_offset = offsetAt(start);
    m_validFrom = start;
    m_validUntil = start + window;
    // Rows of years ask for one instant a day: the span between the zone's changes spares a
    // look-up per row. It is taken only where the C library gives the same offset at both ends.
    if (!m_zone)
        m_zone = QTimeZone::systemTimeZone();
    if (!m_zone->isValid())
        return m_offset;
    // Far enough for any date a row holds; a side without a change is open up to there.
    constexpr qint64 farAway = qint64(1) << 53;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(start, Qt::UTC);
    qint64 from = -farAway;
    qint64 until = farAway;
    if (m_zone->hasTransitions()) {
        const QTimeZone::OffsetData before = m_zone->previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone->nextTransition(at);
        if (before.atUtc.isValid())
            from = before.atUtc.toMSecsSinceEpoch();
        if (after.atUtc.isValid())
            until = after.atUtc.toMSecsSinceEpoch();
    } else if (m_zone->hasDaylightTime() || m_zone->offsetFromUtc(at) != m_offset) {
        return m_offset; // changes the zone cannot list
    }
    if (from > start || until < start + window)
        return m_offset;
    if ((from != -farAway && offsetAt(from) != m_offset) ||
        (until != farAway && offsetAt(until - 1) != m_offset))
        return m_offset;
    m_validFrom = from;
    m_validUntil = until;
    return m_offset;
}

std::optional<qint64> LocalTimeCache::localMSecs(const QDate &date, int hour, int minute, int second)
{
    if (!date.isValid())
        return std::nullopt;
    const qint64 local = (date.toJulianDay() - kEpochJulianDay) * kDayMs + qint64(hour) * 3'600'000 +
                         qint64(minute) * 60'000 + qint64(second) * 1000;
    // The offset at the guessed instant decides; a second look settles times near a change.
    qint64 utc = local - qint64(offsetSeconds(local)) * 1000;
    utc = local - qint64(offsetSeconds(utc)) * 1000;
    if (utc + qint64(offsetSeconds(utc)) * 1000 != local)
        return std::nullopt; // a time a change skips
    return utc;
}

QDateTime LocalTimeCache::localDateTime(const QDate &date, int hour, int minute, int second)
{
    if (const std::optional<qint64> utc = localMSecs(date, hour, minute, second)) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(*utc, Qt::LocalTime);
        if (t.date() == date && t.time() == QTime(hour, minute, second))
            return t;
    }
    return QDateTime(date, QTime(hour, minute, second), Qt::LocalTime); // a time a change skips
}

Value LocalTimeCache::localDateTimeValue(const QDate &date, int hour, int minute, int second)
{
    if (const std::optional<qint64> utc = localMSecs(date, hour, minute, second))
        return Value::localDateTime(*utc);
    return QDateTime(date, QTime(hour, minute, second), Qt::LocalTime);
}

LocalTimeCache::Fields LocalTimeCache::fields(qint64 ms, std::optional<int> fixedOffsetSeconds)
{
    const qint64 local = ms + qint64(fixedOffsetSeconds ? *fixedOffsetSeconds : offsetSeconds(ms)) * 1000;
    const qint64 days = floorDiv(local, kDayMs);
    return fieldsOf(days, local - days * kDayMs);
}

LocalTimeCache::Fields LocalTimeCache::fields(const QDateTime &t)
{
    if (t.timeSpec() != Qt::LocalTime)
        return fields(t.toMSecsSinceEpoch(), t.offsetFromUtc());
    return fieldsOf(t.date().toJulianDay() - kEpochJulianDay, t.time().msecsSinceStartOfDay());
}

qint64 LocalTimeCache::msecsSinceEpoch(const QDateTime &t)
{
    if (t.timeSpec() != Qt::LocalTime || !t.isValid())
        return t.toMSecsSinceEpoch();
    // Offsets differ by at most 26 hours (-12:00 to +14:00): an instant two days inside a span of
    // one offset has a local time that no instant outside the span has.
    constexpr qint64 margin = 2 * kDayMs;
    const QDate date = t.date();
    // Years 1900 to 2199 only: what the zone file and the C library certainly cover.
    if (date.year() >= 1900 && date.year() < 2200 && m_validFrom < m_validUntil) {
        const qint64 local =
            (date.toJulianDay() - kEpochJulianDay) * kDayMs + t.time().msecsSinceStartOfDay();
        const qint64 utc = local - qint64(m_offset) * 1000;
        if (utc - m_validFrom >= margin && m_validUntil - utc > margin)
            return utc;
    }
    const qint64 utc = t.toMSecsSinceEpoch();
    offsetSeconds(utc); // the span around it, for the next ones
    return utc;
}

namespace {

thread_local LocalTimeCache *tScopeCache = nullptr;

} // namespace

LocalInstantScope::LocalInstantScope() : m_outer(tScopeCache)
{
    tScopeCache = &m_cache;
}

LocalInstantScope::~LocalInstantScope()
{
    tScopeCache = m_outer;
}

qint64 epochMSecs(const QDateTime &t)
{
    if (tScopeCache)
        return tScopeCache->msecsSinceEpoch(t);
    return t.toMSecsSinceEpoch();
}

} // namespace zavoriz
