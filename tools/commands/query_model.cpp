// zavoriz-tool query, metrics and widget: the metric query, the catalogue with availability and
// the widget reader, headless.
#include "commands/tool_commands.h"

#include "core/queryable_metrics_provider.h"
#include "core/zavoriz_metric_query.h"
#include "core/zavoriz_variable_string_query.h"
#include "core/zavoriz_widget.h"
#include "core/record_reading.h"
#include "data/database.h"
#include "custom_metrics/file_custom_metric_repository.h"
#include "custom_metrics/file_custom_script_repository.h"
#include "custom_metrics/temporal_custom_metric_evaluator.h"
#include "settings/settings_repository.h"
#include "utils/when_done.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace zavoriz::tool {

namespace {

// "--db FILE": the database file (named dev-zavoriz.sqlite) or its folder; without it the
// application directory. Empty with *error set for another file name.
QString databaseDirectory(const QString &db, QString *error)
{
    // No --db was given, so the directory comes from the application settings; result() waits for
    // it. An empty text from here leaves *error unset, which callers use to choose their message.
    if (db.isEmpty())
        return getZavorizAppDirectory().result();
    const QFileInfo info(db);
    if (info.isDir())
        return info.absoluteFilePath();
    // Only the file name is compared, so a path that does not exist yet still passes if its last
    // part matches.
    if (info.fileName() != getDatabaseFileName()) {
        *error = QStringLiteral("--db must name a %1 file or its folder").arg(getDatabaseFileName());
        return {};
    }
    // The callers open the database by folder, so the file name is dropped: /tmp/copy/ plus the
    // database file name gives /tmp/copy.
    return info.absolutePath();
}

// Returns nullopt for text in another format and for days that do not exist, such as 2024-02-30.
// An empty text fails too, which is how a missing --from or --to is noticed.
std::optional<QDate> readDay(const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

// query [--db FILE] --from DATE --to DATE [--no-combine] [--rollup TYPE TIMEFRAME] [--limit N]
//       [--filter JSON]... [--history] VARIABLE...
// One JSON line per row; {"error": "..."} and exit 1 when the query fails.
int queryRows(const QStringList &arguments)
{
    QString db, fromText, toText;
    MetricQueryOptions options;
    bool history = false;
    QStringList variables;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Takes the value after the current option and moves i onto it, so the loop does not read
        // it again as a variable. At the end of the list it returns nullopt and leaves i alone.
        auto next = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (a == QLatin1String("--db")) {
            db = next().value_or(QString());
        } else if (a == QLatin1String("--from")) {
            fromText = next().value_or(QString());
        } else if (a == QLatin1String("--to")) {
            toText = next().value_or(QString());
        } else if (a == QLatin1String("--no-combine")) {
            options.performDateCombining = false;
        } else if (a == QLatin1String("--history")) {
            history = true;
        } else if (a == QLatin1String("--rollup")) {
            // The two declarators are evaluated from left to right, so the first value is the type
            // and the second the timeframe. Swapping them would swap the arguments.
            const auto type = next(), timeframe = next();
            options.rollupType = type ? enumFromExactName<RollupType>(*type) : std::nullopt;
            options.rollupTimeframe = timeframe ? rollupTimeframeFromText(*timeframe) : std::nullopt;
            // A missing value and an unknown name both end as nullopt, so one check covers both.
            if (!options.rollupType || !options.rollupTimeframe)
                return printJsonError(QStringLiteral("--rollup takes a type (avg, min, max, count, sum) and a timeframe "
                                               "(second, 5second, min, 5min, hour, day, week, month, year)"));
        } else if (a == QLatin1String("--limit")) {
            bool ok = false;
            // A missing value becomes an empty text, which toLongLong refuses through ok. Zero is
            // accepted, negative numbers are not.
            const qint64 limit = next().value_or(QString()).toLongLong(&ok);
            if (!ok || limit < 0)
                return printJsonError(QStringLiteral("--limit takes a count"));
            options.limit = limit;
        } else if (a == QLatin1String("--filter")) {
            const std::optional<Value> json = Value::parseJson(next().value_or(QString()).toUtf8());
            QString error;
            // readRecord runs the reader and puts the reason into error when the map does not fit.
            // The error text is used only when the JSON itself parsed; otherwise the message says
            // "not JSON".
            const auto filter = json ? readRecord([&json] { return ZavorizFilter::fromMap(*json); }, &error) : std::nullopt;
            if (!filter)
                return printJsonError(QStringLiteral("--filter is not a filter: ") + (json ? error : QStringLiteral("not JSON")));
            // The list is created by the first --filter, so without one options.filters stays
            // unset. Later ones are appended, keeping command-line order.
            if (!options.filters)
                options.filters = ZavorizFilters{};
            options.filters->push_back(*filter);
        } else if (a.startsWith(QLatin1String("--"))) {
            return printJsonError(QStringLiteral("unknown option ") + a);
        } else {
            variables << a;
        }
    }
    const std::optional<QDate> from = readDay(fromText), to = readDay(toText);
    // Dates are checked after the whole command line is read, so a bad option is reported before a
    // bad date, and nothing has been opened yet.
    if (!from || !to)
        return printJsonError(QStringLiteral("--from and --to take dates as yyyy-MM-dd"));
    QString error;
    const QString directory = databaseDirectory(db, &error);
    if (directory.isEmpty())
        return printJsonError(error.isEmpty() ? QStringLiteral("No application directory") : error);

    // The context below holds plain pointers to these locals. They stay valid because the queries
    // are waited for with result() before the function returns; a query left running would outlive
    // them.
    ZavorizDatabase database(directory);
    FileCustomMetricRepository metrics(directory);
    FileCustomScriptRepository scripts(metrics, directory);
    MetricQueryContext context;
    context.database = &database;
    context.customMetrics = &metrics;
    context.scripts = &scripts;
    // The evaluator needs a context to be built, and the context needs the evaluator, so it is
    // constructed first and linked on the next line. Both must happen before a query uses the
    // context.
    TemporalCustomMetricEvaluator temporal(&metrics, &scripts, context);
    context.temporalEvaluator = &temporal;
    // Both ends are local time and the last day counts in full: --from 2024-05-01 --to 2024-05-01
    // runs from 00:00:00.000 to 23:59:59.999 of that day.
    const DateTimeRange range{QDateTime(*from, QTime(0, 0), Qt::LocalTime),
                              QDateTime(*to, QTime(23, 59, 59, 999), Qt::LocalTime)};
    try {
        ValueList rows;
        // The history form gets only the parsed variables and the range. Combining, rollup, limit
        // and filters sit in options, which only the other branch passes on.
        if (history) {
            std::vector<ZavorizVariableString> parsed;
            // All the variables are parsed before the query starts, so a malformed one ends the
            // run through the first handler below.
            for (const QString &v : variables)
                parsed.push_back(ZavorizVariableString::fromString(v));
            rows = zavorizVariableStringQuery(context, parsed, range).result();
        } else {
            rows = zavorizMetricQuery(context, variables, range, options).result();
        }
        // Printing starts once the whole result is there, so a query that fails leaves an error
        // line and no partial rows before it.
        for (const Value &row : rows)
            printJsonLine(row);
        return 0;
    } catch (const VariableStringFormatError &e) {
        // This type has to be caught before the catch-all to keep its own message; everything else
        // is put into words by describeException.
        return printJsonError(e.message());
    } catch (...) {
        return printJsonError(describeException(std::current_exception()));
    }
}

// metrics [--db FILE]: a line per catalogue entry with "available".
int listMetrics(const QStringList &arguments)
{
    QString db;
    // The option is accepted only as exactly two arguments; any other non-empty list is an error.
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--db"))
        db = arguments[1];
    else if (!arguments.isEmpty())
        return printJsonError(QStringLiteral("metrics takes only --db FILE"));
    QString error;
    const QString directory = databaseDirectory(db, &error);
    if (directory.isEmpty())
        return printJsonError(error.isEmpty() ? QStringLiteral("No application directory") : error);
    ZavorizDatabase database(directory);
    QueryableMetricsProvider provider(&database);
    QEventLoop loop;
    // Connected before initialize(), so a load that ends quickly is not missed. The signal also
    // reports the start of loading, hence the check before quitting.
    QObject::connect(&provider, &QueryableMetricsProvider::isLoadingChanged, &loop, [&provider, &loop] {
        if (!provider.isLoading())
            loop.quit();
    });
    provider.initialize();
    // The load may already have finished inside initialize(). A quit() sent before exec() has no
    // effect, so entering the loop then would wait for a signal that has already passed.
    if (provider.isLoading())
        loop.exec();
    // The end of loading does not mean success; this tells a failed load from a finished one.
    if (!provider.isInitialized())
        return printJsonError(QStringLiteral("Failed to load metrics"));
    for (const ZavorizQuerableMetric &m : provider.allMetrics()) {
        Value line = m.toMap();
        // A metric with no entry in the availability map is reported as available.
        line["available"] = provider.metricAvailability().value(m.variable, true);
        printJsonLine(line);
    }
    return 0;
}

// widget FILE: per widget map of FILE (one map or a list of them), its map form, or the
// fallback with the reader's error.
int readWidgets(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return printJsonError(QStringLiteral("widget takes one file"));
    QFile file(arguments[0]);
    if (!file.open(QIODevice::ReadOnly))
        return printJsonError(QStringLiteral("Cannot read ") + arguments[0]);
    QString error;
    const std::optional<Value> json = Value::parseJson(file.readAll(), &error);
    if (!json)
        return printJsonError(QStringLiteral("Not JSON: ") + error);
    // A single map is wrapped in a list of one, so the loop handles both file forms.
    const ValueList maps = json->isList() ? json->asList() : ValueList{*json};
    for (const Value &map : maps) {
        const ZavorizWidget widget = ZavorizWidget::fromMap(map);
        // An unreadable widget gets its own line and the loop goes on, so output lines match the
        // maps in number and order, and the exit code stays 0.
        if (widget.isFallback())
            printJsonLine(Value::map({{"fallback", ZavorizWidget::fallbackName}, {"error", widget.readError()}}));
        else
            printJsonLine(widget.toMap());
    }
    return 0;
}

} // namespace zavoriz::tool
