#pragma once

// Calendar functions shared by the whole app. Date-times are local unless they say otherwise;
// a calendar day is identified by its local midnight; weeks begin on Monday (weekdays 1 to 7).
// "N days" of elapsed time are N x 24 hours, which across a daylight-saving change differ from
// N calendar days. Pure functions; any thread.

#include <QDateTime>
#include <QTimeZone>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace zavoriz {

class Value;

// When TZ is not set, the C library reads the zone file again for every conversion from local
// calendar fields (mktime), which makes each local QDateTime cost tens of microseconds. This
// sets TZ to the system zone's name once, at process start, so the zone is read once. A later
// change of the system zone takes effect at the next start.
void pinLocalTimeZone();

struct DateTimeRange {
    QDateTime start;
    QDateTime end;
    bool operator==(const DateTimeRange &) const = default;
};

// Local midnight of the date-time's calendar day (its year, month and day as it holds them).
QDateTime dateOnly(const QDateTime &t);
// Year, month and day equal, each as the date-time holds them.
bool isSameDate(const QDateTime &a, const QDateTime &b);
// Local midnight of the Monday of the date-time's week.
QDateTime weekOnly(const QDateTime &t);
QDateTime firstDayOfMonth(const QDateTime &t);
QDateTime lastDayOfMonth(const QDateTime &t); // local midnight of the last day
QDateTime firstDayOfYear(const QDateTime &t);
QDateTime lastDayOfYear(const QDateTime &t); // local midnight of 31 December
// The date-time minus (weekday - 1) x 24 hours; the time of day stays.
QDateTime startOfWeek(const QDateTime &t);
// Whole 24-hour periods from start to end, plus one.
qint64 countOfDaysInRange(const DateTimeRange &range);
// countOfDaysInRange date-times: the start plus i x 24 hours.
std::vector<QDateTime> daysInRange(const DateTimeRange &range);
// The full weekday name in the current locale.
QString getWeekDayString(const QDateTime &t);
// An ISO-8601 duration text ("PT1H30M", "-PT5.5S"); hours, minutes and seconds are read, days
// are not; seconds rounded to whole milliseconds. None when an hour or minute count overflows.
std::optional<std::chrono::milliseconds> parseDuration(const QString &text);

// Calendar fields of an instant without a QDateTime per call: the UTC offset found for one
// quarter hour is reused for every instant in it (offsets change only on quarter hours).
// One instance per thread; not shared.
class LocalTimeCache {
public:
    struct Fields {
        int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
        int weekday = 4; // 1 Monday .. 7 Sunday
        qint64 days = 0; // the day counted from 1 January 1970
        QDate date() const { return QDate(year, month, day); }
    };
    // Fields in local time, or with a fixed offset from UTC in seconds.
    Fields fields(qint64 ms, std::optional<int> fixedOffsetSeconds = std::nullopt);
    // Fields of a date-time as it holds them: a local one is read without asking the C library
    // (its date and time are its local fields), others at their offset from UTC.
    Fields fields(const QDateTime &t);
    // The local date-time of the fields. Made from milliseconds since the epoch: building it from
    // date and time makes the C library read the zone file again on every call.
    QDateTime localDateTime(const QDate &date, int hour = 0, int minute = 0, int second = 0);
    // The same local date-time as a Value (Value::localDateTime), made without the C library
    // where the cache knows the zone's offset there.
    Value localDateTimeValue(const QDate &date, int hour = 0, int minute = 0, int second = 0);

    // Milliseconds since the epoch of a date-time, as toMSecsSinceEpoch gives them. A local one
    // is read from its local fields and the offset cached for its span, where the instant lies
    // two days or more inside the span: no other instant then has the same local time (offsets
    // differ by at most 26 hours), so the C library's answer is that one. Elsewhere it asks the
    // C library, which reads the zone file again for each local date-time.
    qint64 msecsSinceEpoch(const QDateTime &t);

private:
    int offsetSeconds(qint64 ms);
    // The instant of a local wall time; nullopt for one that a change of the zone skips.
    std::optional<qint64> localMSecs(const QDate &date, int hour, int minute, int second);
    // m_offset holds for the instants in [m_validFrom, m_validUntil): a quarter of an hour at
    // least, widened to the span between the zone's changes around it.
    qint64 m_validFrom = 0;
    qint64 m_validUntil = 0; // empty: nothing cached
    int m_offset = 0;
    std::optional<QTimeZone> m_zone; // the system zone, looked up at the first miss
};

// While one is open on a thread, epochMSecs of that thread reads local date-times through the
// scope's LocalTimeCache: the work of one session (its parse, the save of its rows) takes the
// zone's offsets once instead of once per date-time. Scopes nest (the inner one is used); one
// thread; the cache lives as long as the scope, so a change of the zone shows in the next one.
class LocalInstantScope final {
public:
    LocalInstantScope();
    ~LocalInstantScope();
    LocalInstantScope(const LocalInstantScope &) = delete;
    LocalInstantScope &operator=(const LocalInstantScope &) = delete;

private:
    LocalTimeCache m_cache;
    LocalTimeCache *m_outer;
};

// t.toMSecsSinceEpoch(), through the cache of the thread's open LocalInstantScope if any.
qint64 epochMSecs(const QDateTime &t);

} // namespace zavoriz
