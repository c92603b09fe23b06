/*
 * Turns the parameters of a metric query into a request object, checks it, runs the query and
 * wraps the rows with timing and the integrations found. Parsing deals with syntax alone; limits,
 * names and ranges are checked by validateRequest, which executeQuery calls before it touches any
 * data. Bad input becomes an ApiException with status 400 in both phases, and other failures
 * during execution become a 500.
 */
#include "http_api/services/query_service.h"

#include "core/zavoriz_filter.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string.h"
#include "data/data_integrations.h"
#include "http_api/models/api_error.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <limits>
#include <stdexcept>

namespace zavoriz {

namespace {

Logger queryServiceLog()
{
    return getLogger(QStringLiteral("HttpApi"));
}

// A date or date-time text that does not parse, or filter JSON that is not JSON.
class QueryFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Never returns, which lets convertFilterOperator end in a call to it without a return value.
[[noreturn]] void badRequest(const QString &message)
{
    throw http_api::ApiException(http_api::ApiError::badRequest(message));
}

// The microseconds below the millisecond that a fraction of more than three digits gives.
qint64 subMillisecondMicros(const QString &text)
{
    // The fraction counts only after a time with seconds, with or without colons. At most six
    // digits are captured, so a seventh is dropped without rounding.
    static const QRegularExpression fraction(QStringLiteral(R"([T ]\d\d:?\d\d:?\d\d[.,](\d{1,6}))"));
    const QRegularExpressionMatch m = fraction.match(text);
    if (!m.hasMatch())
        return 0;
    // Padded to six digits so that positions four to six are the microseconds: "1234" becomes
    // "123400" and gives 400, "5" becomes "500000" and gives 0.
    QString digits = m.captured(1);
    while (digits.size() < 6)
        digits += QLatin1Char('0');
    return digits.mid(3, 3).toLongLong();
}

// QDateTime resolves to milliseconds, so the remainder, from 0 to 999, travels beside it.
struct ParsedInstant {
    QDateTime time;
    qint64 micros = 0;   // below the millisecond
};

// Throws the format error, which parseQueryParameters reports under "Invalid parameter format".
ParsedInstant parseInstant(const QString &text)
{
    const std::optional<QDateTime> time = parseIsoDateTime(text);
    if (!time)
        throw QueryFormatError(("Invalid date format: " + text).toStdString());
    return {*time, subMillisecondMicros(text)};
}

// Compared exactly in validateRequest, so "EQ" is refused. The aliases listed here have to match
// the spellings tested in convertFilterOperator.
const QStringList &validOperators()
{
    static const QStringList ops{"eq",  "equal", "ne",  "not_equal", "gt",     "greater_than", "gte", "greater_than_equal",
                                 "lt",  "less_than", "lte", "less_than_equal", "in", "not_in", "contains"};
    return ops;
}

QuerableItemFilterComparison convertFilterOperator(const QString &op)
{
    if (op == QLatin1String("eq") || op == QLatin1String("equal"))
        return QuerableItemFilterComparison::Equal;
    if (op == QLatin1String("ne") || op == QLatin1String("not_equal"))
        return QuerableItemFilterComparison::NotEqual;
    if (op == QLatin1String("gt") || op == QLatin1String("greater_than") || op == QLatin1String("gte")
        || op == QLatin1String("greater_than_equal"))
        return QuerableItemFilterComparison::MoreThan;
    if (op == QLatin1String("lt") || op == QLatin1String("less_than") || op == QLatin1String("lte")
        || op == QLatin1String("less_than_equal"))
        return QuerableItemFilterComparison::LessThan;
    badRequest(QStringLiteral("Unsupported filter operator: ") + op);
}

// The wire form of a row: date-times as ISO 8601 texts, everything else unchanged.
Value serializeRow(const Value &row)
{
    // The row is constant, so its entries are copied into a new map under the same keys. Only the
    // top level is examined; a date-time nested inside a list or map is left as it is.
    ValueMap out;
    for (const auto &[key, value] : row.asMap())
        out.insert(key, value.isDateTime() ? Value(formatIsoDateTime(value.toDateTime())) : value);
    return Value(std::move(out));
}

}  // namespace

QueryRequest QueryService::parseQueryParameters(const QList<QPair<QString, QString>> &parameters)
{
    // The first occurrence of a repeated parameter wins: "limit=5&limit=9" reads as 5. Names are
    // matched with case.
    auto value = [&parameters](const char *name) -> std::optional<QString> {
        for (const auto &[key, v] : parameters) {
            if (key == QLatin1String(name))
                return v;
        }
        return std::nullopt;
    };
    // An empty value counts as missing. Passing this loop is what allows the three values to be
    // dereferenced below without another test.
    for (const char *name : {"variables", "start", "end"}) {
        const std::optional<QString> v = value(name);
        if (!v || v->isEmpty())
            badRequest(QStringLiteral("Missing required parameter: ") + QLatin1String(name));
    }
    QueryRequest request;
    try {
        // Empty pieces are dropped, so "a, ,b" gives two variables. A value of "," passes the loop
        // above but yields none, hence the check that follows.
        for (const QString &item : value("variables")->split(QLatin1Char(','))) {
            const QString trimmed = item.trimmed();
            if (!trimmed.isEmpty())
                request.variables << trimmed;
        }
        if (request.variables.isEmpty())
            badRequest(QStringLiteral("Variables parameter cannot be empty"));
        const ParsedInstant start = parseInstant(*value("start"));
        const ParsedInstant end = parseInstant(*value("end"));
        request.dateRange = {start.time, end.time, start.micros, end.micros};

        // An empty text is treated like an absent parameter, whereas "[]" sets a filter list
        // without entries.
        if (const std::optional<QString> filters = value("filters"); filters && !filters->isEmpty()) {
            QString error;
            // Text that is not JSON raises the format error, while valid JSON of a wrong shape
            // raises a plain runtime_error below. Both become a 400 but with different prefixes.
            const std::optional<Value> json = Value::parseJson(filters->toUtf8(), &error);
            if (!json)
                throw QueryFormatError(error.toStdString());
            if (!json->isList())
                throw std::runtime_error("filters must be a JSON array");
            std::vector<ApiFilter> list;
            for (const Value &item : json->asList()) {
                if (!item.isMap())
                    throw std::runtime_error("each filter must be an object");
                // Only these two members are checked; the value is taken over whatever its kind.
                if (!item["field"].isString() || !item["operator"].isString())
                    throw std::runtime_error("a filter needs the texts field and operator");
                list.push_back({item["field"].toQString(), item["operator"].toQString(), item["value"]});
            }
            request.filters = std::move(list);
        }
        const std::optional<QString> rollupType = value("rollupType");
        const std::optional<QString> rollupTimeframe = value("rollupTimeframe");
        // Both parts are needed. With just one of them the rollup stays unset and the query runs
        // without it.
        if (rollupType && rollupTimeframe)
            request.rollup = ApiRollup{*rollupType, *rollupTimeframe};
        if (const std::optional<QString> limit = value("limit"); limit && !limit->isEmpty()) {
            bool ok = false;
            // Accepts whole 64-bit numbers, so "10.5" and an overflowing value are refused. "0"
            // passes here and is rejected later by validateRequest.
            const qint64 n = limit->toLongLong(&ok);
            if (!ok)
                badRequest(QStringLiteral("Invalid limit parameter: must be an integer"));
            request.limit = n;
        }
    } catch (const http_api::ApiException &) {
        // The order of these branches matters, since both specific types derive from
        // std::exception. If the general branch came first, a finished refusal would be wrapped in
        // a second message.
        throw;
    } catch (const QueryFormatError &e) {
        badRequest(QStringLiteral("Invalid parameter format: ") + QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        badRequest(QStringLiteral("Failed to parse query parameters: ") + QString::fromUtf8(e.what()));
    }
    return request;
}

// Judges the form and not whether the variable exists: "sleep.x" passes for any x, while "sleep"
// alone does not. "tag" and names starting with "custom." skip the check of the head.
bool QueryService::isValidVariableFormat(const QString &variable)
{
    if (variable == QLatin1String("tag") || variable.startsWith(QLatin1String("custom.")))
        return true;
    const QStringList parts = variable.split(QLatin1Char('.'));
    static const QStringList heads{"garmin", "polar", "oura", "sleep", "training", "activity", "stress", "sensing"};
    return parts.size() >= 2 && heads.contains(parts.first());
}

void QueryService::validateRequest(const QueryRequest &request)
{
    if (request.variables.isEmpty())
        badRequest(QStringLiteral("Variables list cannot be empty"));
    // Microseconds since the epoch of far dates do not fit 64 bits: compare in 128.
    const __int128 startMicros = __int128(request.dateRange.start.toMSecsSinceEpoch()) * 1000 + request.dateRange.startMicros;
    const __int128 endMicros = __int128(request.dateRange.end.toMSecsSinceEpoch()) * 1000 + request.dateRange.endMicros;
    // Equal instants pass. Within one millisecond the microseconds decide, so a start at .123456
    // and an end at .123400 are refused.
    if (startMicros > endMicros)
        badRequest(QStringLiteral("Start date must be before end date"));
    // Exactly 365 days are allowed and one microsecond more is not. A span from a date to the same
    // date a year later fails if it includes a leap day.
    if (endMicros - startMicros > __int128(365LL * 24 * 3600 * 1000 * 1000))
        badRequest(QStringLiteral("Date range cannot exceed 365 days"));
    // The stores count time in 64-bit microseconds too; a range beyond them has no data.
    constexpr qint64 farthestMillis = std::numeric_limits<qint64>::max() / 1000 - 1000;
    // Dividing by 1000 makes the later step to microseconds fit, and the further 1000 ms leave a
    // margin. One bound per end is enough, as the start is already known not to lie after the end.
    if (request.dateRange.start.toMSecsSinceEpoch() < -farthestMillis || request.dateRange.end.toMSecsSinceEpoch() > farthestMillis)
        badRequest(QStringLiteral("Date is out of range"));
    for (const QString &variable : request.variables) {
        if (!isValidVariableFormat(variable))
            badRequest(QStringLiteral("Invalid variable format: ") + variable);
    }
    if (request.filters) {
        for (const ApiFilter &filter : *request.filters) {
            if (!validOperators().contains(filter.op))
                badRequest(QStringLiteral("Invalid filter operator: ") + filter.op);
            // Filter fields obey the same naming rule as the queried variables, but need not be
            // among them.
            if (!isValidVariableFormat(filter.field))
                badRequest(QStringLiteral("Invalid filter field format: ") + filter.field);
        }
    }
    if (request.rollup) {
        // The conversion serves purely as a test here. executeQuery repeats it with the same text,
        // so there it yields a value.
        if (!enumFromExactName<RollupType>(request.rollup->type))
            badRequest(QStringLiteral("Invalid rollup type: ") + request.rollup->type);
        if (!enumFromExactName<RollupTimeframe>(request.rollup->timeframe))
            badRequest(QStringLiteral("Invalid rollup timeframe: ") + request.rollup->timeframe);
    }
    // Values from 1 to 10000 are accepted, both included; an unset limit is left unset and no
    // default is put in.
    if (request.limit) {
        if (*request.limit < 1)
            badRequest(QStringLiteral("Limit must be a positive integer"));
        if (*request.limit > 10000)
            badRequest(QStringLiteral("Limit cannot exceed 10000"));
    }
}

Value QueryService::executeQuery(const QueryRequest &request) const
{
    QElapsedTimer clock;
    clock.start();
    queryServiceLog().debug(QStringLiteral("HTTP API: Executing query with %1 variables for date range %2 to %3")
                                .arg(request.variables.size())
                                .arg(formatPlainDateTime(request.dateRange.start), formatPlainDateTime(request.dateRange.end)));
    try {
        // Called inside the try block so that refusals are logged before they leave.
        validateRequest(request);
        MetricQueryOptions options;
        if (request.filters) {
            ZavorizFilters filters;
            // The options take a list of values for each filter, so the single value is wrapped in
            // a list of one. Each filter gets a fresh id.
            for (const ApiFilter &f : *request.filters)
                filters.emplace_back(f.field, convertFilterOperator(f.op), ValueList{f.value}, newTimeBasedUuidText());
            options.filters = std::move(filters);
        }
        if (request.rollup) {
            options.rollupType = enumFromExactName<RollupType>(request.rollup->type);
            options.rollupTimeframe = enumFromExactName<RollupTimeframe>(request.rollup->timeframe);
        }
        options.limit = request.limit;
        options.performDateCombining = true;
        const ValueList rows =
            zavorizMetricQuery(m_context, request.variables, DateTimeRange{request.dateRange.start, request.dateRange.end}, options)
                .result();
        // Without a database the list of integrations is empty and the answer is still a success,
        // provided the query itself went through.
        const QStringList integrations =
            m_context.database ? getIntegrationsBasedOnDbData(*m_context.database).result() : QStringList();
        ValueList data;
        data.reserve(rows.size());
        for (const Value &row : rows)
            data.push_back(serializeRow(row));
        ValueList names;
        for (const QString &name : integrations)
            names.push_back(name);
        // Covers validation, the query, the integrations lookup and the conversion of the rows,
        // but not the writing of the JSON text.
        const qint64 queryTime = clock.elapsed();
        queryServiceLog().debug(QStringLiteral("HTTP API: Query completed successfully in %1ms, returned %2 data points")
                                    .arg(queryTime)
                                    .arg(rows.size()));
        // The number of points is taken from rows, which is not moved, so it stays right after
        // data has been handed over.
        return Value::map({{QStringLiteral("success"), true},
                           {QStringLiteral("data"), Value(std::move(data))},
                           {QStringLiteral("metadata"), Value::map({{QStringLiteral("queryTime"), queryTime},
                                                                    {QStringLiteral("dataPoints"), qint64(rows.size())},
                                                                    {QStringLiteral("integrations"), Value(std::move(names))}})}});
    } catch (const http_api::ApiException &e) {
        // Refused input is logged as a warning and rethrown with its status; the branch below logs
        // real failures as errors and hides them behind one general message with the cause in the
        // details.
        queryServiceLog().warning(QStringLiteral("HTTP API: Query validation error: ") + e.error().message);
        throw;
    } catch (...) {
        const QString error = describeException(std::current_exception());
        queryServiceLog().error(QStringLiteral("HTTP API: Query execution failed"), error);
        throw http_api::ApiException(http_api::ApiError::internalServerError(QStringLiteral("Query execution failed"), error));
    }
}

}  // namespace zavoriz
