/*
 * Runs a graph's data processing outside the app: it reads a graph configuration and a file of
 * query rows, one JSON object per line, and prints the processed series and statistics of each
 * variable. Both files are read in full and the time range is settled before any variable is
 * processed, so all variables share one range. For each variable the rows that concern it are
 * picked out and processed, and the result is converted to printable form at the very end. Bad
 * usage exits with 2; unreadable input or a processing error exits with 1.
 */
#include "commands/tool_commands.h"

#include "common_components/graph/data_processors/series_data_processor.h"
#include "core/graph_configuration.h"
#include "core/value.h"
#include "utils/util.h"

#include <QFile>

#include <cstdio>
#include <exception>
#include <limits>

namespace zavoriz::tool {

namespace {

// Date-times as local ISO-8601 with milliseconds, everywhere inside a value.
Value printable(const Value &value)
{
    // Rebuilds maps and lists recursively. It is applied once to the finished output line, so the
    // code that assembles the line can leave date-times as they are at any depth.
    if (value.isDateTime())
        return value.toDateTime().toLocalTime().toString(Qt::ISODateWithMs);
    if (value.isMap()) {
        ValueMap out;
        for (const auto &[key, v] : value.asMap())
            out.insert(key, printable(v));
        return Value(std::move(out));
    }
    if (value.isList()) {
        ValueList out;
        for (const Value &v : value.asList())
            out.push_back(printable(v));
        return Value(std::move(out));
    }
    return value;
}

// The dates of the extremes are optional, and a missing one is written as an empty value so that
// the key is still there.
Value statisticsMap(const MetricStatistics &s)
{
    return Value::map({{"average", s.average},
                       {"min", s.min},
                       {"max", s.max},
                       {"minDate", s.minDate ? Value(*s.minDate) : Value()},
                       {"maxDate", s.maxDate ? Value(*s.maxDate) : Value()}});
}

// Has three outcomes the caller tells apart: nullopt when the flag is absent or has nothing after
// it, an invalid date-time when the text cannot be parsed, and otherwise the time. The invalid one
// lets the caller report a mistake instead of falling back to a default range.
std::optional<QDateTime> isoArgument(const QStringList &arguments, const QString &flag)
{
    const qsizetype i = arguments.indexOf(flag);
    if (i < 0 || i + 1 >= arguments.size())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(arguments.at(i + 1), Qt::ISODateWithMs);
    if (!t.isValid())
        return QDateTime();
    return t;
}

} // namespace

// Turns query rows into the chart rows of each variable of a graph configuration, as a graph
// does, and prints one JSON line per variable.
int graphSeries(const QStringList &arguments)
{
    // The flags are searched for by name, so they may come in any order.
    const qsizetype configAt = arguments.indexOf(QStringLiteral("--config"));
    const qsizetype rowsAt = arguments.indexOf(QStringLiteral("--rows"));
    if (configAt < 0 || rowsAt < 0 || configAt + 1 >= arguments.size() || rowsAt + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: graph-series --config FILE --rows FILE [--start ISO --end ISO]\n");
        return 2;
    }
    QFile configFile(arguments.at(configAt + 1));
    if (!configFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot open\n", qPrintable(configFile.fileName()));
        return 1;
    }
    QString error;
    const std::optional<Value> configMap = Value::parseJson(configFile.readAll(), &error);
    if (!configMap) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(configFile.fileName()), qPrintable(error));
        return 1;
    }
    GraphConfiguration config;
    try {
        config = GraphConfiguration::fromMap(*configMap);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(configFile.fileName()), e.what());
        return 1;
    }

    QFile rowsFile(arguments.at(rowsAt + 1));
    if (!rowsFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot open\n", qPrintable(rowsFile.fileName()));
        return 1;
    }
    ValueList rows;
    int lineNumber = 0;
    while (!rowsFile.atEnd()) {
        const QByteArray line = rowsFile.readLine().trimmed();
        // Counted before blank lines are skipped, so the number in an error message matches the
        // line in the file.
        ++lineNumber;
        if (line.isEmpty())
            continue;
        const std::optional<Value> row = Value::parseJson(line, &error);
        // A line that does not parse is reported with the parser's message; one that parses to
        // something else, such as a list or a number, has none and gets the fixed words.
        if (!row || !row->isMap()) {
            std::fprintf(stderr, "%s:%d: %s\n", qPrintable(rowsFile.fileName()), lineNumber,
                         row ? "not an object" : qPrintable(error));
            return 1;
        }
        rows.push_back(*row);
    }

    // The range: the arguments, else the span of the rows' dates.
    std::optional<QDateTime> start = isoArgument(arguments, QStringLiteral("--start"));
    std::optional<QDateTime> end = isoArgument(arguments, QStringLiteral("--end"));
    // Only an argument that was given but could not be parsed is refused here; an absent one is
    // filled in below.
    if ((start && !start->isValid()) || (end && !end->isValid())) {
        std::fprintf(stderr, "--start and --end take ISO-8601 date-times\n");
        return 2;
    }
    if (!start || !end) {
        // Starting from opposite extremes leaves low above high until a row with a date is seen,
        // so low <= high later means that at least one was found.
        qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
        for (const Value &row : rows)
            if (const auto t = getSuitableDateTimeFromDataPoint(row)) {
                low = std::min(low, t->toMSecsSinceEpoch());
                high = std::max(high, t->toMSecsSinceEpoch());
            }
        const QDateTime now = QDateTime::currentDateTime();
        // Each missing end is filled on its own. With rows from 1 to 3 May and --start at 2 May,
        // the start stays and the end becomes 3 May. If no row has a date, the default is the
        // seven days up to now.
        if (!start)
            start = low <= high ? QDateTime::fromMSecsSinceEpoch(low) : now.addDays(-7);
        if (!end)
            end = low <= high ? QDateTime::fromMSecsSinceEpoch(high) : now;
    }

    for (const ZavorizVariable &variable : config.variables) {
        ValueList own;
        for (const Value &row : rows) {
            // A row belongs to the variable if it has a value for the variable itself or for at
            // least one of its range variables, so a row with only a range value is kept. Rows
            // that concern other variables alone are left out.
            bool has = !row[variable.variable].isNull();
            for (const ZavorizVariable &range : variable.rangeVariables)
                has = has || !row[range.variable].isNull();
            if (has)
                own.push_back(row);
        }
        ZavorizVariableWithData result;
        try {
            result = SeriesDataProcessor::processVariableData({*start, *end}, config.showMissingPoints,
                                                              config, own, variable);
        } catch (const std::exception &e) {
            // A failure ends the command at this variable, but the lines of the variables before
            // it have already been printed.
            std::fprintf(stderr, "%s: %s\n", qPrintable(variable.variable), e.what());
            return 1;
        }
        // Stays an empty value when the processor gives no range statistics, so each output line
        // has the same keys.
        Value rangeStatistics;
        if (result.rangeStatistics) {
            ValueMap map;
            for (const auto &[key, stats] : *result.rangeStatistics)
                map.insert(key, statisticsMap(stats));
            rangeStatistics = Value(std::move(map));
        }
        const Value line = Value::map({{"key", variable.key},
                                       {"variable", variable.variable},
                                       {"data", Value(result.seriesData.toValueList())},
                                       {"statistics", statisticsMap(result.statistics)},
                                       {"rangeStatistics", rangeStatistics}});
        printJsonLine(printable(line));
    }
    return 0;
}

} // namespace zavoriz::tool
