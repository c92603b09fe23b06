/*
 * Reads single values out of a parsed Polar export and turns its time texts into instants,
 * date-times and dates. The key readers build on requiredKey or on a null test of their own, then
 * check the type, and report a bad value by throwing PolarExportError with the key in its message.
 * PolarTimes tries a cheap digit-by-digit read first in instant() and leaves the other forms to
 * parseIsoDateTime.
 */
#include "integrations/polar/history_file_parsing/polar_export_values.h"

#include "utils/iso_date_time.h"

#include <QDate>

#include <cmath>

namespace zavoriz::polar_export {

namespace {

QString keyText(const char *key)
{
    return QString::fromUtf8(key);
}

// Being noreturn, it lets a reader go straight on to the conversion after its type test.
[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw PolarExportError(
        QStringLiteral("\"%1\" must be %2").arg(keyText(key), QString::fromUtf8(expected)));
}

} // namespace

// An explicit null counts as missing, just like an absent key. The result is a reference, so the
// parsed object must outlive its use.
const Value &requiredKey(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        throw PolarExportError(QStringLiteral("\"%1\" is missing").arg(keyText(key)));
    return v;
}

QString requiredText(const Value &object, const char *key)
{
    const Value &v = requiredKey(object, key);
    if (!v.isString())
        wrongType(key, "a text");
    return v.toQString();
}

std::optional<QString> optionalText(const Value &object, const char *key)
{
    const Value &v = object[key];
    // Tested before the type, because an absent key also reads as null and would otherwise be
    // reported as a wrong type.
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        wrongType(key, "a text");
    return v.toQString();
}

qint64 requiredInteger(const Value &object, const char *key)
{
    const Value &v = requiredKey(object, key);
    if (!v.isInt())
        wrongType(key, "an integer");
    return v.toInt();
}

std::optional<qint64> optionalInteger(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isInt())
        wrongType(key, "an integer");
    return v.toInt();
}

const ValueList &requiredList(const Value &object, const char *key)
{
    const Value &v = requiredKey(object, key);
    if (!v.isList())
        wrongType(key, "a list");
    return v.asList();
}

const Value &requiredObject(const Value &object, const char *key)
{
    const Value &v = requiredKey(object, key);
    if (!v.isMap())
        wrongType(key, "an object");
    return v;
}

const Value &optionalObject(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (!v.isNull() && !v.isMap())
        wrongType(key, "an object");
    return v;
}

bool has(const Value &object, const char *key)
{
    return !object[key].isNull();
}

// The range is checked before the cast because converting a double that does not fit is undefined
// behaviour in C++. isfinite is needed as well: a NaN compares false with the limit and would pass
// that test. 2.9 gives 2 and -2.9 gives -2.
qint64 truncatedInteger(double value, const char *what)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
        throw PolarExportError(QStringLiteral("%1 is out of range").arg(QString::fromUtf8(what)));
    return qint64(value);
}

// Same limits as truncatedInteger, but 2.5 gives 3 and -2.5 gives -3. Rounding cannot push a value
// over the limit, since doubles that large have no fraction.
qint64 roundedInteger(double value, const char *what)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2233720368547758e18)
        throw PolarExportError(QStringLiteral("%1 is out of range").arg(QString::fromUtf8(what)));
    return qint64(std::llround(value));
}

Value parseJsonText(const QByteArray &text)
{
    QString error;
    std::optional<Value> parsed = Value::parseJson(text, &error);
    if (!parsed)
        throw PolarExportError(QStringLiteral("Not a JSON file: ") + error);
    // Moves the value out of the optional; returning *parsed alone would copy the whole tree.
    return std::move(*parsed);
}

// A text that leaves the fast path at any test is not refused yet: it gets a second chance in
// parseIsoDateTime below, and only a failure there gives none.
std::optional<qint64> PolarTimes::instant(const QString &text)
{
    // The fast path: "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss[.fff]" without a zone, the forms the
    // export writes for every sample.
    const int year = decimalDigits(text, 0, 4);
    const int month = decimalDigits(text, 5, 2);
    const int day = decimalDigits(text, 8, 2);
    if (year >= 0 && month >= 0 && day >= 0 && text[4] == u'-' && text[7] == u'-') {
        const QDate date(year, month, day);
        if (date.isValid()) {
            if (text.size() == 10)
                return m_cache.localDateTime(date).toMSecsSinceEpoch();
            const int hour = decimalDigits(text, 11, 2);
            const int minute = decimalDigits(text, 14, 2);
            const int second = decimalDigits(text, 17, 2);
            if ((text[10] == u'T' || text[10] == u' ') && hour >= 0 && hour < 24 && minute >= 0 &&
                minute < 60 && second >= 0 && second < 60 && text[13] == u':' && text[16] == u':') {
                qsizetype end = 19;
                int millis = 0;
                if (end < text.size() && text[end] == u'.') {
                    // Weight of the next fraction digit in milliseconds: ".5" gives 500 and ".123"
                    // gives 100 + 20 + 3. After three digits it is 0, so further digits are
                    // skipped without rounding.
                    int scale = 100;
                    ++end;
                    while (end < text.size() && text[end].isDigit()) {
                        millis += scale * int(text[end].unicode() - u'0');
                        scale /= 10;
                        ++end;
                    }
                }
                // Anything left over, such as the "Z" of "2024-01-31T23:30:00Z", means the time
                // may not be local, so the cached local offset must not be used.
                if (end == text.size()) {
                    // Midnight from the cache plus the time of day; the cache settles the offset
                    // of the hour itself, so a day with a clock change is right too.
                    const QDateTime at = m_cache.localDateTime(date, hour, minute, second);
                    return at.toMSecsSinceEpoch() + millis;
                }
            }
        }
    }
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed->toMSecsSinceEpoch();
}

QDateTime PolarTimes::dateTime(const QString &text, const char *what)
{
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed || !parsed->isValid())
        throw PolarExportError(
            QStringLiteral("\"%1\" is no date-time: %2").arg(QString::fromUtf8(what), text.left(40)));
    return *parsed;
}

QDate PolarTimes::date(const QString &text, const char *what)
{
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            return day;
        throw PolarExportError(QStringLiteral("\"%1\" is no date: %2").arg(QString::fromUtf8(what), text));
    }
    // A time with a zone is moved to local time before its date is taken: "2024-01-31T23:30:00Z"
    // is 2024-02-01 where local time is one hour ahead of UTC.
    return dateTime(text, what).toLocalTime().date();
}

} // namespace zavoriz::polar_export
