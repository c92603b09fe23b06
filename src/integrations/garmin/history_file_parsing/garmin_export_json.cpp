/*
 * Turns the JSON files of an export into lists of values and reads typed fields out of their
 * objects. Both list readers load the file's bytes through one size-bounded helper, then either
 * parse the whole list or hand its items to a callback. The field readers share one pattern: null
 * gives no value, a wrong type throws an error naming the key, and the "Or" forms put a fallback
 * in place of no value. The time helpers at the end work on epoch values, some of them in the
 * machine's local zone.
 */
#include "integrations/garmin/history_file_parsing/garmin_export_json.h"

#include "core/json_list_items.h"
#include "utils/bounded_file_read.h"
#include "utils/iso_date_time.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cmath>
#include <utility>

namespace zavoriz::garmin_export {

namespace {

QByteArray readJsonFile(const QString &path, qint64 maxBytes)
{
    BoundedFileRead read = readFileUpTo(path, maxBytes);
    if (read.status == BoundedFileRead::Status::Missing)
        throw ExportValueError(QStringLiteral("Cannot read %1: no such file").arg(path));
    if (!read.ok())
        throw ExportValueError(read.error);
    return std::move(read.bytes);
}

} // namespace

void forEachJsonListItem(const QString &path, const std::function<void(Value)> &each, qint64 maxBytes)
{
    const QByteArray bytes = readJsonFile(path, maxBytes);
    QString error;
    bool isList = false;
    if (zavoriz::forEachJsonListItem(std::string_view(bytes.constData(), size_t(bytes.size())), each, &error,
                                     &isList))
        return;
    // Valid JSON of another kind leaves the error empty, while broken JSON fills it, so the two
    // get different messages.
    if (!isList && error.isEmpty())
        throw ExportValueError(QStringLiteral("The top level is not a list"));
    throw ExportValueError(QStringLiteral("Not JSON: %1").arg(error));
}

ValueList readJsonList(const QString &path, qint64 maxBytes)
{
    const QByteArray bytes = readJsonFile(path, maxBytes);
    QString error;
    std::optional<Value> parsed = Value::parseJson(bytes, &error);
    if (!parsed)
        throw ExportValueError(QStringLiteral("Not JSON: %1").arg(error));
    if (!parsed->isList())
        throw ExportValueError(QStringLiteral("The top level is not a list"));
    return std::move(parsed->asList()); // the only holder of its items: they move, not shared
}

namespace {

// Being noreturn, it lets optionalInteger end on this call without a return value.
[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw ExportValueError(
        QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

} // namespace

qint64 integerOr(const Value &object, const char *key, qint64 fallback)
{
    return optionalInteger(object, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        return std::nullopt;
    if (v.isInt())
        return v.toInt();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Checked before the cast, since converting NaN or a real outside qint64 (about 9.22e18)
        // is undefined behaviour. Within range, -2.7 becomes -2.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            wrongType(key, "a number of range");
        return qint64(std::trunc(d));
    }
    wrongType(key, "a number");
}

double realOr(const Value &object, const char *key, double fallback)
{
    return optionalReal(object, key).value_or(fallback);
}

std::optional<double> optionalReal(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isNumber())
        wrongType(key, "a number");
    return v.toDouble();
}

std::optional<QString> optionalText(const Value &object, const char *key)
{
    const Value &v = object[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        wrongType(key, "a text");
    return v.toQString();
}

std::optional<qint64> epochSeconds(const QString &text, bool localZone)
{
    std::optional<QDateTime> time = parseIsoDateTime(text);
    if (!time)
        return std::nullopt;
    // Keeps the clock reading and only relabels its zone: "2024-05-01T22:00:00" stays 22:00 in
    // UTC, where a conversion from UTC+2 would make it 20:00. A text with its own zone is left
    // alone.
    if (!localZone && time->timeSpec() == Qt::LocalTime)
        time = QDateTime(time->date(), time->time(), Qt::UTC);
    return time->toMSecsSinceEpoch() / 1000;
}

QString localDateText(qint64 epochMilliseconds)
{
    // The day depends on the machine's zone: 1714600800000 is 22:00 UTC on 2024-05-01, but gives
    // "2024-05-02" at UTC+2.
    return QDateTime::fromMSecsSinceEpoch(epochMilliseconds).date().toString(Qt::ISODate);
}

qint64 localOffsetSeconds(qint64 epochMilliseconds)
{
    // Taken at the given moment, so daylight saving counts; zones east of UTC are positive, such
    // as 7200 for UTC+2.
    return QDateTime::fromMSecsSinceEpoch(epochMilliseconds).offsetFromUtc();
}

qint64 roundedSeconds(qint64 milliseconds)
{
    return qint64(std::llround(double(milliseconds) / 1000.0));
}

} // namespace zavoriz::garmin_export
