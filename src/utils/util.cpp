/*
 * Turns query rows, maps from key texts to values, into dates, ids and field values, and adds a
 * few text and grouping helpers. The row readers share one decision: deciding() picks the value
 * that dates a row, and its callers differ in what they make of it, a QDateTime, an instant,
 * calendar fields or a date. The faster readers convert the kinds of value they can handle
 * directly and leave the rest to getSuitableDateTimeFromDataPoint, which parses texts and logs
 * what it cannot read. What is remembered from row to row lives in the RowDateKeys and
 * LocalTimeCache objects that the caller passes in.
 */
#include "utils/util.h"

#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zavoriz {

namespace {

Logger &utilLogger()
{
    // Made on first use; C++ lets one thread construct a function's static while the others wait,
    // so any thread may log first.
    static Logger logger(QStringLiteral("util"));
    return logger;
}

// Milliseconds that a QDateTime can represent (about ±292 million years is far beyond it; the
// bound of the date type is what matters).
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

std::optional<QDateTime> fromEpochMs(qint64 ms)
{
    if (!isReadableEpochMs(ms))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

// Looks at the type only. A text that is no date still wins its rule in deciding(), and the row
// then ends without a date instead of the next key being tried.
bool isDateValue(const Value &v)
{
    return v.isString() || v.isInt() || v.isDateTime();
}

// Whether `text` holds the lower-case ASCII `needle`, ignoring the case of ASCII letters.
// Runs for every key of every query row: no text object is made.
bool containsAsciiNoCase(QStringView text, std::string_view needle)
{
    // Must come before the subtraction below: the sizes are unsigned, so a needle longer than the
    // text would wrap to a huge `last`.
    if (needle.size() > size_t(text.size()))
        return false;
    const size_t last = size_t(text.size()) - needle.size();
    // `last` is included so that a match at the very end counts: "update" and "date" give last =
    // 2, and the match starts at 2.
    for (size_t start = 0; start <= last; ++start) {
        size_t i = 0;
        for (; i < needle.size(); ++i) {
            char16_t c = text[qsizetype(start + i)].unicode();
            // Only the text is folded, which is why the needle has to be lower-case already.
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            if (c != char16_t(needle[i]))
                break;
        }
        if (i == needle.size())
            return true;
    }
    return false;
}

// "start_time" holds "time", so three texts cover the four names a date key may hold.
bool keyNamesTime(const QString &key)
{
    // These are substring matches, so keys such as "updated" and "lifetime" name a time as well.
    return containsAsciiNoCase(key, "date") || containsAsciiNoCase(key, "time") ||
           containsAsciiNoCase(key, "start_day");
}

// Whether `key` is exactly the ASCII text `name`.
bool isKey(const QString &key, std::u16string_view name)
{
    // The sizes are compared first because std::equal walks the length of `name` and would
    // otherwise read past the end of a shorter key.
    return size_t(key.size()) == name.size() &&
           std::equal(name.begin(), name.end(), reinterpret_cast<const char16_t *>(key.constData()));
}

using DateKeyPositions = RowDateKeys::Positions;

// Where the first two rules of deciding() look in a row.
DateKeyPositions dateKeyPositions(const ValueMap &row)
{
    DateKeyPositions found;
    int position = 0;
    for (const auto &entry : row) {
        const QString &key = entry.first;
        if (key.size() == 4) {
            if (isKey(key, u"time"))
                found.named[0] = position;
            else if (isKey(key, u"week"))
                found.named[1] = position;
        } else if (key.size() == 5 && isKey(key, u"month")) {
            found.named[2] = position;
        }
        // Keeps the first match in the row's own order. A plain "time" key contains "time" too, so
        // it can be recorded both here and in named[0].
        if (found.firstNamingTime < 0 && keyNamesTime(key))
            found.firstNamingTime = position;
        ++position;
    }
    return found;
}

// The value that decides a row's date, by the fixed key order: "time", "week" or "month" holding
// a date value, else the first key naming a time if it holds one, else the last rule's keys
// (then *lastRule is set; there a non-text is read as milliseconds). The first two rules are
// seen in one walk over the row, or none where `layout` knows the row's keys: this runs for
// every row of a query.
const Value *deciding(const ValueMap &row, bool *lastRule, RowDateKeys *layout = nullptr)
{
    static const QString lastKeys[] = {QStringLiteral("sleep.start_time"), QStringLiteral("training.start_time"),
                                       QStringLiteral("tag.start_time"), QStringLiteral("tag.start_day")};
    *lastRule = false;
    const DateKeyPositions positions = layout ? layout->positions(row) : dateKeyPositions(row);
    const auto at = [&row](int position) { return &(row.begin() + position)->second; };
    // The array order, not the row order, sets the precedence: "time" before "week" before
    // "month". A null or a real number under one of them passes the turn to the next.
    for (const int position : positions.named)
        if (position >= 0 && isDateValue(*at(position)))
            return at(position);
    // Only the first such key is tried. If it holds null, later keys naming a time are not looked
    // at here; just the four fixed keys below can still supply a value.
    if (positions.firstNamingTime >= 0 && isDateValue(*at(positions.firstNamingTime)))
        return at(positions.firstNamingTime);
    for (const QString &key : lastKeys) {
        const Value *v = row.find(key);
        // Accepts a value of any type but null, unlike the rules above, so callers need *lastRule
        // to know that the type has not been checked.
        if (v && !v->isNull()) {
            *lastRule = true;
            return v;
        }
    }
    return nullptr;
}

QString rowText(const ValueMap &row)
{
    // The copy is there to be moved into the Value, which leaves the caller's row untouched.
    ValueMap copy = row;
    return Value(std::move(copy)).toString();
}

} // namespace

// Compares the addresses of the key texts instead of their characters, which works because copies
// of a QString share one buffer. Holding the copies in m_keys keeps those buffers alive, so a
// matching address cannot belong to a new text in reused memory. Equal texts in different buffers
// merely cause another walk. The order of the keys matters too, since the result is indexes into
// the row.
RowDateKeys::Positions RowDateKeys::positions(const ValueMap &row)
{
    // A new object given an empty row matches at once, and its default positions of -1 are right
    // for that row.
    bool same = m_keys.size() == row.size();
    for (size_t i = 0; same && i < m_keys.size(); ++i) {
        const QString &key = (row.begin() + ptrdiff_t(i))->first;
        same = key.constData() == m_keys[i].constData() && key.size() == m_keys[i].size();
    }
    if (!same) {
        m_positions = dateKeyPositions(row);
        m_keys.clear();
        m_keys.reserve(row.size());
        for (const auto &entry : row)
            m_keys.push_back(entry.first);
    }
    return m_positions;
}

// Both ends are included. Comparing with the negated bound, rather than taking an absolute value,
// avoids overflow for the smallest qint64.
bool isReadableEpochMs(qint64 ms) { return ms <= kMaxEpochMs && ms >= -kMaxEpochMs; }

QString scriptValueTypeName(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return QStringLiteral("null");
    case Value::Type::Bool:
        return QStringLiteral("bool");
    case Value::Type::Int:
        return QStringLiteral("int");
    case Value::Type::Double:
        return QStringLiteral("double");
    case Value::Type::String:
        return QStringLiteral("String");
    case Value::Type::DateTime:
        return QStringLiteral("DateTime");
    case Value::Type::Duration:
        return QStringLiteral("Duration");
    case Value::Type::List:
        return QStringLiteral("List");
    case Value::Type::Map:
        return QStringLiteral("Map");
    }
    // Reached only by a type value that matches none of the cases.
    return QStringLiteral("null");
}

std::optional<QDateTime> readDateTimeValue(const Value &value)
{
    switch (value.type()) {
    case Value::Type::String:
        return parseIsoDateTime(value.toQString());
    case Value::Type::Int:
        return fromEpochMs(value.toInt());
    case Value::Type::DateTime:
        // An invalid date-time becomes none here, so callers need not tell the two apart.
        if (value.toDateTime().isValid())
            return value.toDateTime();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> getSuitableDateTimeFromDataPoint(const ValueMap &row)
{
    bool lastRule = false;
    const Value *v = deciding(row, &lastRule);
    if (!v) {
        utilLogger().debug(QStringLiteral("Could not find suitable date time for data point ") + rowText(row));
        return std::nullopt;
    }
    std::optional<QDateTime> t;
    // The fixed keys of the last rule are read only as text or integer; other types there give
    // none and are logged below.
    if (lastRule && !v->isString() && !v->isInt())
        t = std::nullopt;   // neither text nor milliseconds
    else
        t = readDateTimeValue(*v);
    if (!t)
        utilLogger().debug(QStringLiteral("Unreadable date time %1 in data point %2").arg(v->toString(), rowText(row)));
    return t;
}

std::optional<QDateTime> getSuitableDateTimeFromDataPoint(const Value &row)
{
    return getSuitableDateTimeFromDataPoint(row.asMap());
}

// Tries the cheap conversions first: integer milliseconds, then the value's own local instant,
// then a valid date-time. Texts, and whatever these steps turn down, go through
// getSuitableDateTimeFromDataPoint, which decides the row again without `keys`.
std::optional<RowInstant> getSuitableInstantFromDataPoint(const ValueMap &row, RowDateKeys *keys)
{
    bool lastRule = false;
    const Value *v = deciding(row, &lastRule, keys);
    if (v && v->isInt()) {
        const qint64 ms = v->toInt();
        // Milliseconds out of range are not refused here but fall through to the full read, which
        // logs the row and gives none.
        if (ms <= kMaxEpochMs && ms >= -kMaxEpochMs)
            return RowInstant{ms, std::nullopt};
    }
    if (v) {
        if (const std::optional<qint64> instant = v->localInstant())
            return RowInstant{*instant, std::nullopt};
    }
    if (v && v->isDateTime() && v->toDateTime().isValid()) {
        const QDateTime t = v->toDateTime();
        if (t.timeSpec() == Qt::LocalTime)
            return RowInstant{t.toMSecsSinceEpoch(), std::nullopt};
        // A UTC date-time yields an offset of 0, which is not the same as no offset: 0 makes the
        // fields be read in UTC, none in local time.
        return RowInstant{t.toMSecsSinceEpoch(), t.offsetFromUtc()};
    }
    const std::optional<QDateTime> t = getSuitableDateTimeFromDataPoint(row);
    if (!t)
        return std::nullopt;
    if (t->timeSpec() == Qt::LocalTime)
        return RowInstant{t->toMSecsSinceEpoch(), std::nullopt};
    return RowInstant{t->toMSecsSinceEpoch(), t->offsetFromUtc()};
}

// Follows the same order of attempts as getSuitableInstantFromDataPoint, but hands each result to
// `cache`, so one cache should serve a whole run of rows.
std::optional<LocalTimeCache::Fields> getSuitableLocalFieldsFromDataPoint(const ValueMap &row, LocalTimeCache &cache,
                                                                          RowDateKeys *keys)
{
    bool lastRule = false;
    const Value *v = deciding(row, &lastRule, keys);
    if (v && v->isInt()) {
        const qint64 ms = v->toInt();
        if (ms <= kMaxEpochMs && ms >= -kMaxEpochMs)
            return cache.fields(ms);
    }
    if (v) {
        if (const std::optional<qint64> instant = v->localInstant())
            return cache.fields(*instant);
    }
    if (v && v->isDateTime()) {
        const QDateTime t = v->toDateTime();
        if (t.isValid())
            return cache.fields(t);
    }
    // Left for texts, unreadable values and rows without a date; the last two are logged in this
    // call and give none.
    const std::optional<QDateTime> t = getSuitableDateTimeFromDataPoint(row);
    if (!t)
        return std::nullopt;
    return cache.fields(*t);
}

std::optional<QDate> getSuitableDateFromDataPoint(const ValueMap &row)
{
    bool lastRule = false;
    const Value *found = deciding(row, &lastRule);
    // A date-time under one of the last rule's keys is kept out of this shortcut, so that the full
    // read below judges it.
    if (found && !lastRule && found->isDateTime()) {
        const QDateTime t = found->toDateTime();
        // The date is taken as the date-time holds it: 23:30 UTC on 1 January stays 1 January,
        // whatever the local zone.
        if (t.isValid())
            return t.date();
    }
    // Text, milliseconds and the last rule's keys: read in full.
    const std::optional<QDateTime> t = getSuitableDateTimeFromDataPoint(row);
    if (!t || !t->isValid())
        return std::nullopt;
    return t->date();
}

// Looks at keys only, so the key it returns may hold null. Unlike deciding(), it does not accept a
// key that merely contains "time".
std::optional<QString> findDateKey(const ValueMap &row)
{
    for (const auto &entry : row) {
        if (entry.first.contains(QLatin1String("date"), Qt::CaseInsensitive) ||
            entry.first.contains(QLatin1String("start_time"), Qt::CaseInsensitive))
            return entry.first;
    }
    return std::nullopt;
}

std::optional<QDateTime> attemptToParseDateValue(const Value &value)
{
    if (value.isString()) {
        bool isInteger = false;
        const qint64 ms = value.toQString().toLongLong(&isInteger);
        // Digits are tried before ISO dates, so "20240115" is not 15 January 2024 but 20,240,115
        // ms, about 5 h 37 min after the epoch. Digits too many for a qint64 fail the conversion
        // and go to the ISO parser.
        if (isInteger)
            return fromEpochMs(ms);
        return parseIsoDateTime(value.toQString());
    }
    if (value.isInt())
        return fromEpochMs(value.toInt());
    if (value.isDateTime())
        return value.toDateTime();
    return QDateTime::currentDateTime();
}

std::optional<QString> getIdFromDataPoint(const ValueMap &row)
{
    for (const auto &[key, value] : row) {
        // The first key containing "id" settles the result, even when a later one holds a text;
        // "width" contains it too.
        if (!key.contains(QLatin1String("id"), Qt::CaseInsensitive))
            continue;
        if (value.isString())
            return value.toQString();
        // A null id is taken as simply absent and is not logged.
        if (!value.isNull())
            utilLogger().debug(QStringLiteral("The id %1 under %2 is not a text").arg(value.toString(), key));
        return std::nullopt;
    }
    return std::nullopt;
}

QString getIdKey(const ValueMap &row)
{
    auto firstContaining = [&row](const char *fragment) -> std::optional<QString> {
        for (const auto &entry : row)
            if (entry.first.contains(QLatin1String(fragment), Qt::CaseInsensitive))
                return entry.first;
        return std::nullopt;
    };
    if (row.value(QStringLiteral("domainType")) == Value("training")) {
        // A training row without such a key falls back to the general search below. With "tag.id"
        // ahead of "training.id", a training row gives "training.id" and another row "tag.id".
        if (auto key = firstContaining("training.id"))
            return *key;
    }
    return firstContaining("id").value_or(QStringLiteral("id"));
}

QString getVariableFieldName(const QString &variable)
{
    const QStringList parts = variable.split(QLatin1Char('.'));
    if (parts.size() == 2)
        return parts[1];
    // Parts after the third are ignored: "a.b.c.d" gives "c".
    if (parts.size() >= 3)
        return parts[2];
    return variable;
}

QString getDomainTypeStringFromVariable(const QString &variable)
{
    const QStringList parts = variable.split(QLatin1Char('.'));
    if (parts.size() >= 3)
        return parts[1];
    // Always present: split() keeps empty parts by default and returns one element even for an
    // empty text.
    return parts[0];
}

std::optional<Value> findValueFromMap(const ValueMap &map, const QString &fragment, Value::Type requested)
{
    for (const auto &[key, value] : map) {
        if (!key.contains(fragment, Qt::CaseInsensitive))
            continue;
        // Tested before the null check, so a request for Value::Type::Null can be met by a null
        // value.
        if (value.type() == requested)
            return value;
        // Has to precede the null check, since a null asked for as a text gives its text form
        // rather than none.
        if (requested == Value::Type::String)
            return Value(value.toString());
        if (value.isNull())
            return std::nullopt;
        utilLogger().debug(QStringLiteral("The value %1 under %2 has an unexpected type").arg(value.toString(), key));
        return std::nullopt;
    }
    return std::nullopt;
}

QString prettyFormat(std::chrono::microseconds duration)
{
    const qint64 us = duration.count();
    const bool negative = us < 0;
    const qint64 magnitude = negative ? -us : us;
    // Fractions of a second are cut off, not rounded: 1.9 s shows as 00:00:01, and minus half a
    // second as -0:00:00.
    const qint64 totalSeconds = magnitude / 1'000'000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    const QString text = QStringLiteral("%1%2:%3:%4")
                             .arg(negative ? QStringLiteral("-") : QString())
                             .arg(hours)
                             .arg(minutes, 2, 10, QLatin1Char('0'))
                             .arg(seconds, 2, 10, QLatin1Char('0'));
    // 3725 s make "1:02:05", seven characters, and get one zero in front. A negative text has at
    // least eight already ("-0:00:05"), so a zero never lands before the minus sign. Longer texts
    // are not cut.
    return text.rightJustified(8, QLatin1Char('0'));
}

QString cap(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

std::vector<std::pair<Value, ValueList>> groupBy(const ValueList &maps, const std::function<Value(const Value &)> &key)
{
    std::vector<std::pair<Value, ValueList>> groups;
    QHash<QString, size_t> indexByKey;   // the key's type and text form; equal values share it
    for (const Value &map : maps) {
        Value k = key(map);
        // The type number keeps the integer 1 and the text "1" in separate groups although their
        // text forms are alike.
        const QString text = QString::number(int(k.type())) + QLatin1Char(':') + k.toString();
        auto it = indexByKey.constFind(text);
        size_t index = 0;
        if (it == indexByKey.constEnd()) {
            // Taken before the group is appended, so it is the new group's position. The hash
            // stores positions rather than pointers because these stay right when the vector grows
            // and moves its elements.
            index = groups.size();
            indexByKey.insert(text, index);
            groups.emplace_back(std::move(k), ValueList{});
        } else {
            index = it.value();
        }
        groups[index].second.push_back(map);
    }
    return groups;
}

bool isTestEnvironment()
{
    // Only the presence of the variable counts; set to an empty text or to "0" it still gives
    // true.
    return qEnvironmentVariableIsSet("ZAVORIZ_TEST_RUNNER");
}

} // namespace zavoriz
