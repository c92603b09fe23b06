#pragma once

// Helpers over query rows (maps from variable strings to values) and a few small text and
// enumeration helpers. Pure functions; any thread.

#include "core/value.h"
#include "utils/enum_names.h"
#include "utils/time_utils.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

// --- Enumerations read from files ------------------------------------------------------------

// Reads an enumeration stored by name: the full "<Enum>.<value>" text, the bare value name, or
// any text whose part after the last "." is the value name; case-sensitive. A missing or empty
// text, or one that matches nothing, gives `defaultValue`.
template <typename E>
std::optional<E> attemptToParseEnum(const std::optional<QString> &text, std::optional<E> defaultValue = std::nullopt)
{
    if (!text || text->isEmpty())
        return defaultValue;
    const QString tail = text->mid(text->lastIndexOf(QLatin1Char('.')) + 1);
    const auto &names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (tail == QLatin1String(names[i]))
            return static_cast<E>(i);
    return defaultValue;
}

// --- Dates of query rows ---------------------------------------------------------------------

// A value read as a date-time: an ISO-8601 text (local time unless it carries a zone, which
// gives UTC), an integer of milliseconds since the epoch (local time), or a date-time as it is.
// None for anything else, for a text that is no ISO date and for milliseconds out of range.
std::optional<QDateTime> readDateTimeValue(const Value &value);
// Whether milliseconds since the epoch name a time readDateTimeValue reads (without making one).
bool isReadableEpochMs(qint64 ms);
// The kind of a value by the name a script author knows it from the script language ("int",
// "double", "String", "List", "Map", ...; "null" for null), for log lines about a script's result.
QString scriptValueTypeName(const Value &value);

// The date-time of a query row, by one fixed order of keys: "time", "week", "month", then the
// first key containing "date", "start_time", "start_day" or "time" (case-insensitive), then
// "sleep.start_time", "training.start_time", "tag.start_time", "tag.start_day". A row without
// one, or whose deciding value cannot be read, gives none (logged at debug level).
std::optional<QDateTime> getSuitableDateTimeFromDataPoint(const ValueMap &row);
std::optional<QDateTime> getSuitableDateTimeFromDataPoint(const Value &row);

// The instant of a row without making a QDateTime for integer milliseconds (the common case in
// large results): `ms` since the epoch, and the UTC offset in seconds the calendar fields are
// read with when the value was a date-time in UTC or with a fixed offset (none: local time).
struct RowInstant {
    qint64 ms = 0;
    std::optional<int> fixedOffsetSeconds;
};
// Where the date of query rows is, for code that reads many rows in turn: rows of one query
// mostly hold the same keys in the same order (copies of one set of key texts), and for those
// the keys are looked through once. One per thread; not shared.
class RowDateKeys {
public:
    // Positions of "time", "week", "month" and of the first key naming a time (-1: none).
    struct Positions {
        int named[3] = {-1, -1, -1};
        int firstNamingTime = -1;
    };
    Positions positions(const ValueMap &row);

private:
    std::vector<QString> m_keys;   // the last layout's keys, held so that their texts stay theirs
    Positions m_positions;
};

std::optional<RowInstant> getSuitableInstantFromDataPoint(const ValueMap &row, RowDateKeys *keys = nullptr);
// The local calendar fields of that instant (UTC and fixed-offset date-times at their own
// offset), without a conversion through the C library for a local date-time or milliseconds in a
// span the cache already knows.
std::optional<LocalTimeCache::Fields> getSuitableLocalFieldsFromDataPoint(const ValueMap &row, LocalTimeCache &cache,
                                                                          RowDateKeys *keys = nullptr);

// The calendar date of getSuitableDateTimeFromDataPoint's date-time, found in one walk over the
// keys and without copying the date-time out for the common row whose date is a date-time value;
// for code that places many rows on their days.
std::optional<QDate> getSuitableDateFromDataPoint(const ValueMap &row);

// The first key whose lower-case form contains "date" or "start_time".
std::optional<QString> findDateKey(const ValueMap &row);

// A date value of a file or row: a text of decimal digits is milliseconds since the epoch, any
// other text an ISO-8601 date-time, an integer milliseconds, a date-time itself; anything else
// (a real number too) the current time. None for a text that is neither.
std::optional<QDateTime> attemptToParseDateValue(const Value &value);

// --- Ids and variable parts ------------------------------------------------------------------

// The value of the row's first key containing "id" (case-insensitive) when it is a text; none
// when there is no such key, or its value is not a text (logged at debug level).
std::optional<QString> getIdFromDataPoint(const ValueMap &row);
// The key under which a row keeps its id: for a training row the first key containing
// "training.id", else the first key containing "id", else "id".
QString getIdKey(const ValueMap &row);

// "a.b.c" gives "c", "a.b" gives "b", "a" gives "a".
QString getVariableFieldName(const QString &variable);
// "a.b.c" gives "b", "a.b" and "a" give "a".
QString getDomainTypeStringFromVariable(const QString &variable);

// The first value whose key contains `fragment` (case-insensitive), when it has the requested
// type. For Value::Type::String any other value gives its text form ("null" for none). None when
// no key matches or the value has another type (logged at debug level).
std::optional<Value> findValueFromMap(const ValueMap &map, const QString &fragment, Value::Type requested);

// --- Text ------------------------------------------------------------------------------------

// "H:MM:SS" padded with zeros to 8 characters: 3725 s give 01:02:05, 100 h give 100:00:00,
// minus 5 s give -0:00:05.
QString prettyFormat(std::chrono::microseconds duration);
// The first character upper-case, the rest lower-case.
QString cap(const QString &text);

// Maps grouped by key, keys in the order of their first occurrence.
std::vector<std::pair<Value, ValueList>> groupBy(const ValueList &maps, const std::function<Value(const Value &)> &key);

// True when the process runs under the test runner (ZAVORIZ_TEST_RUNNER is set).
bool isTestEnvironment();

} // namespace zavoriz
