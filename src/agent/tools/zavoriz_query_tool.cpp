/*
 * Turns the assistant's loosely typed arguments into a metric query and trims the rows that come
 * back. The entry function reads the variables first, then the date range, filters, limit and
 * roll-up, and may add a weekly roll-up of its own before it starts the query. The parse helpers
 * report bad input by throwing; the entry function catches that and returns a failed future, so
 * callers meet argument errors and query errors in the same place. A single current time is passed
 * down, so relative ranges within one call rest on the same instant.
 */
#include "agent/tools/zavoriz_query_tool.h"

#include "agent/tools/tool_arguments.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string.h"
#include "core/zavoriz_widget_time_range_dates.h"
#include "utils/future_chain.h"
#include "utils/iso_date_time.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/util.h"
#include "utils/when_done.h"
#include "utils/then_in.h"

#include <QSet>

#include <stdexcept>

namespace zavoriz {

namespace {

Logger queryToolLog()
{
    return getLogger(QStringLiteral("MCP"));
}

// The noreturn mark lets parseRollupType and parseRollupTimeframe end in this call without
// returning a value.
[[noreturn]] void refuseQuery(const QString &message)
{
    throw ToolArgumentError(message);
}

// A "type" is looked at first and decides alone: "start" and "end" given beside it are ignored.
// Without it both ends are required, and each must parse as a date before the two are compared.
DateTimeRange parseDateRange(const Value &dateRange, const QDateTime &now)
{
    if (!dateRange.isMap())
        throw ToolTypeError(QStringLiteral("dateRange"), "a map", dateRange);
    const ToolArguments range(dateRange);
    if (range.has(QStringLiteral("type"))) {
        const QString name = range.text(QStringLiteral("type")).value_or(QString());
        // The rolling 28 days are the fallback for a name that is missing or unknown, and the
        // dereference relies on that fallback giving a value. A misspelt name is therefore not
        // refused here.
        const ZavorizWidgetTimeRangeQuickSelection selection = *attemptToParseEnum<ZavorizWidgetTimeRangeQuickSelection>(
            name, ZavorizWidgetTimeRangeQuickSelection::PastRolling28Days);
        return toDateTimeRange(zavorizWidgetTimeRangeFromQuickSelection(selection, now), false, now);
    }
    const std::optional<QString> start = range.text(QStringLiteral("start"));
    const std::optional<QString> end = range.text(QStringLiteral("end"));
    if (!start || !end)
        refuseQuery(QStringLiteral("Date range must have either \"type\" or both \"start\" and \"end\" fields"));
    const std::optional<QDateTime> from = parseIsoDateTime(*start);
    const std::optional<QDateTime> to = parseIsoDateTime(*end);
    if (!from || !to)
        refuseQuery(QStringLiteral("Invalid date format. Use ISO8601 format (e.g., \"2025-01-01T00:00:00Z\")"));
    // Equal ends pass, so a range of zero length is accepted.
    if (*to < *from)
        refuseQuery(QStringLiteral("End date cannot be before start date"));
    return DateTimeRange{*from, *to};
}

// Matching is case-sensitive, unlike the roll-up names: "lessThan" is accepted, "lessthan" throws.
// The plain runtime_error becomes an argument error in parseFilters.
QuerableItemFilterComparison parseComparison(const QString &text)
{
    if (text == QLatin1String("<") || text == QLatin1String("lessThan"))
        return QuerableItemFilterComparison::LessThan;
    if (text == QLatin1String(">") || text == QLatin1String("moreThan"))
        return QuerableItemFilterComparison::MoreThan;
    if (text == QLatin1String("=") || text == QLatin1String("==") || text == QLatin1String("equal"))
        return QuerableItemFilterComparison::Equal;
    if (text == QLatin1String("!=") || text == QLatin1String("notEqual"))
        return QuerableItemFilterComparison::NotEqual;
    throw std::runtime_error(("Invalid operator: " + text).toStdString());
}

ZavorizFilters parseFilters(const Value &filters, const QDateTime &now)
{
    // A lone map is treated as a list of one. Any other value that is not a list also becomes the
    // single element, and then fails the map check in the loop.
    const ValueList elements = filters.isList() ? filters.asList() : ValueList{filters};
    ZavorizFilters out;
    try {
        for (const Value &element : elements) {
            if (!element.isMap())
                throw ToolTypeError(QStringLiteral("filters"), "a map", element);
            const ToolArguments filter(element);
            const QString field = filter.text(QStringLiteral("dataField")).value_or(QString());
            const QString comparison = filter.text(QStringLiteral("comparison")).value_or(QString());
            if (field.isEmpty() || comparison.isEmpty())
                throw std::runtime_error("Filter must have dataField and operator");
            const QuerableItemFilterComparison op = parseComparison(comparison);
            const Value &value = element[QStringLiteral("value")];
            // The filter takes a list of values, so a single value such as 5 is wrapped as a list
            // holding 5.
            ValueList values = value.isList() ? value.asList() : ValueList{value};
            const QString id = filter.text(QStringLiteral("id")).value_or(QString::number(now.toMSecsSinceEpoch()));
            out.emplace_back(field, op, std::move(values), id);
        }
    } catch (...) {
        // Whatever went wrong inside, be it a wrong type, a missing field or an unknown operator,
        // leaves as one ToolArgumentError with the cause in its text. The first bad filter refuses
        // the whole list; no partial set is returned.
        const QString error = describeException(std::current_exception());
        queryToolLog().error(QStringLiteral("Invalid filters format"), error);
        refuseQuery(QStringLiteral("Invalid filters format: ") + error);
    }
    return out;
}

// Letter case does not matter, so "AVG" and "Average" both give Avg. The refusal quotes the text
// as it was given, not the lower-cased copy.
RollupType parseRollupType(const QString &text)
{
    const QString name = text.toLower();
    if (name == QLatin1String("avg") || name == QLatin1String("average"))
        return RollupType::Avg;
    if (name == QLatin1String("min") || name == QLatin1String("minimum"))
        return RollupType::Min;
    if (name == QLatin1String("max") || name == QLatin1String("maximum"))
        return RollupType::Max;
    if (name == QLatin1String("sum"))
        return RollupType::Sum;
    if (name == QLatin1String("count"))
        return RollupType::Count;
    refuseQuery(QStringLiteral("Invalid rollup type: %1. Supported types: avg, min, max, sum, count").arg(text));
}

RollupTimeframe parseRollupTimeframe(const QString &text)
{
    const QString name = text.toLower();
    // The input is lower-cased before the lookup, so keys here must be all lower case:
    // "fiveSecond" arrives as "fivesecond" and matches, while a key with a capital letter could
    // never be found.
    static const std::pair<const char *, RollupTimeframe> names[] = {
        {"second", RollupTimeframe::Second}, {"fivesecond", RollupTimeframe::FiveSecond},
        {"5second", RollupTimeframe::FiveSecond}, {"min", RollupTimeframe::Min},
        {"minute", RollupTimeframe::Min}, {"fivemin", RollupTimeframe::FiveMin},
        {"5min", RollupTimeframe::FiveMin}, {"hour", RollupTimeframe::Hour},
        {"day", RollupTimeframe::Day}, {"week", RollupTimeframe::Week},
        {"month", RollupTimeframe::Month}, {"year", RollupTimeframe::Year}};
    for (const auto &[key, timeframe] : names)
        if (name == QLatin1String(key))
            return timeframe;
    refuseQuery(QStringLiteral("Invalid rollup timeframe: %1. Supported timeframes: second, fiveSecond, min, fiveMin, hour, "
                          "day, week, month, year")
               .arg(text));
}

// Decides whether a query without a roll-up gets weekly averages. The four names listed count as
// long whatever they span: "currentMonth" covers 31 days at most and would fail the length test,
// yet is long by name. Other names go on to the length test.
bool isLongDateRange(const DateTimeRange &range, const Value &dateRange)
{
    if (dateRange.contains(QStringLiteral("type"))) {
        static const QSet<QString> longNames{QStringLiteral("currentCalendarYear"), QStringLiteral("lastYear"),
                                             QStringLiteral("currentMonth"), QStringLiteral("lastMonth")};
        const Value &type = dateRange[QStringLiteral("type")];
        if (type.isString() && longNames.contains(type.toQString()))
            return true;
    }
    // Whole days only, as the division drops the rest: 60 days and 23 hours give 60 and are not
    // long, 61 days give 61 and are.
    return range.start.msecsTo(range.end) / (24 * 3600 * 1000LL) > 60;
}

// Builds a new map for each row instead of changing the old one. With the variables "hr" and
// "power", a row holding "date", "hr", "zone" and "id" keeps "date", "hr" and "id"; "power" is
// left out, not set to null.
Value filterOutputFields(const ValueList &rows, const QStringList &variables)
{
    static const QStringList identifying{QStringLiteral("id"), QStringLiteral("source"), QStringLiteral("type")};
    ValueList out;
    out.reserve(rows.size());
    for (const Value &row : rows) {
        ValueMap kept;
        if (!row.isMap()) {
            // An empty map takes the place of a row that is not a map, so the answer has as many
            // rows as the query, in the same order.
            out.push_back(Value(std::move(kept)));
            continue;
        }
        const ValueMap &fields = row.asMap();
        for (const auto &[key, value] : fields)
            if (isDateTimeField(key))
                kept.insert(key, value);
        // Variables are matched against the row's keys exactly, letter case included.
        for (const QString &key : variables)
            if (fields.contains(key) && !kept.contains(key))
                kept.insert(key, fields.value(key));
        for (const QString &key : identifying)
            if (fields.contains(key) && !kept.contains(key))
                kept.insert(key, fields.value(key));
        out.push_back(Value(std::move(kept)));
    }
    return Value(std::move(out));
}

}  // namespace

// The test for "time" anywhere is broad on purpose of matching: "moving_time" and "timezone" stay
// in a row even when nobody asked for them. "date" must stand alone or be set off by an
// underscore, so "start_date" matches and "updated" does not.
bool isDateTimeField(const QString &key)
{
    const QString k = key.toLower();
    return k == QLatin1String("date") || k == QLatin1String("datetime") || k == QLatin1String("timestamp")
           || k.startsWith(QLatin1String("date_")) || k.endsWith(QLatin1String("_date")) || k.endsWith(QLatin1String("_time"))
           || k.contains(QLatin1String("time"));
}

QFuture<Value> zavorizQueryTool(const MetricQueryContext &context, const Value &arguments, const QDateTime &now)
{
    // Covers the part that runs before the future exists. Failures that come later, while the
    // query runs, go through recoverFailure.
    try {
        const ToolArguments args(arguments);
        const QStringList variables = args.texts(QStringLiteral("variables")).value_or(QStringList());
        if (variables.isEmpty())
            refuseQuery(QStringLiteral("Variables list cannot be empty"));
        // A missing range becomes an empty map, so parseDateRange refuses it with the message
        // about the required fields instead of a type error.
        const Value dateRangeMap = args.has(QStringLiteral("dateRange")) ? arguments[QStringLiteral("dateRange")] : Value(ValueMap{});
        const DateTimeRange range = parseDateRange(dateRangeMap, now);

        MetricQueryOptions options;
        if (args.has(QStringLiteral("filters")))
            options.filters = parseFilters(arguments[QStringLiteral("filters")], now);
        options.performDateCombining = args.boolean(QStringLiteral("performDateCombining")).value_or(true);
        options.limit = args.integer(QStringLiteral("limit"));
        if (const std::optional<QString> type = args.text(QStringLiteral("rollupType")))
            options.rollupType = parseRollupType(*type);
        if (const std::optional<QString> timeframe = args.text(QStringLiteral("rollupTimeframe")))
            options.rollupTimeframe = parseRollupTimeframe(*timeframe);
        // Either roll-up argument alone switches this off, and the options then go to the query as
        // given. Two variables over 90 days get weekly averages; one variable over the same 90
        // days does not.
        if (!options.rollupType && !options.rollupTimeframe && variables.size() >= 2 && isLongDateRange(range, dateRangeMap)) {
            options.rollupType = RollupType::Avg;
            options.rollupTimeframe = RollupTimeframe::Week;
            queryToolLog().info(QStringLiteral("Auto-applying weekly average rollup for long date range query with %1 variables")
                                    .arg(variables.size()));
        }

        QString described = QStringLiteral("Executing Zavoriz query with variables: [%1], dateRange: %2 to %3")
                                .arg(variables.join(QStringLiteral(", ")), formatIsoDateTime(range.start), formatIsoDateTime(range.end));
        if (options.rollupType)
            described += QStringLiteral(", rollupType: ") + enumName(*options.rollupType);
        if (options.rollupTimeframe)
            described += QStringLiteral(", rollupTimeframe: ") + enumName(*options.rollupTimeframe);
        queryToolLog().debug(described);

        // The rows are cut down only if the query succeeds. The continuation holds its own copy of
        // the variables because it may run after this function has returned.
        return recoverFailure(
            andThen(zavorizMetricQuery(context, variables, range, options),
                    [variables](const ValueList &rows) {
                        queryToolLog().debug(
                            QStringLiteral("Zavoriz query returned %1 data points").arg(rows.size()));
                        return filterOutputFields(rows, variables);
                    }),
            [](const std::exception &) -> Value {
                // The current exception is rethrown, not the reference: throwing that would copy
                // it as a plain std::exception and lose its type. This needs the handler to run
                // while the exception is still being handled.
                const std::exception_ptr error = std::current_exception();
                queryToolLog().error(QStringLiteral("Zavoriz query failed"), describeException(error));
                std::rethrow_exception(error);
            });
    } catch (...) {
        queryToolLog().error(QStringLiteral("Zavoriz query failed"), describeException(std::current_exception()));
        return failedFuture<Value>(std::current_exception());
    }
}

}  // namespace zavoriz
