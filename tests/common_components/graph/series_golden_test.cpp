// The chart rows of every axis kind, calculation, graph type and option the series step takes,
// and what a basic graph draws of them, compared line by line with what the code gave before
// its rows were laid out anew. Each row is written as its keys in order with their values (an
// absent key absent, a null "null", 1 apart from 1.0, a date-time as its local wall clock and
// whether it is kept as an instant), then its statistics; each graph as its axes, every point
// with its colour and label, legend, correlation and tag anchors; so any change a reader of the
// rows could see shows. They were written in UTC (week period over period differs between
// zones), so the cases run where local time is UTC: ctest runs them so on every machine. With
// ZAVORIZ_WRITE_SERIES_GOLDEN=1 they write the files anew instead of comparing.

#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/graph_model.h"
#include "common_components/graph/graph_rows.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <map>

namespace zavoriz::series_golden {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}
qint64 ms(int y, int m, int d, int h = 0, int mi = 0)
{
    return at(y, m, d, h, mi).toMSecsSinceEpoch();
}

const QString kVariable = QStringLiteral("garmin.training.distance");

ZavorizVariable variable(CalculationType calculation, GraphType graph)
{
    ZavorizVariable v;
    v.key = QStringLiteral("k");
    v.variable = kVariable;
    v.calculationType = calculation;
    v.type = graph;
    if (graph == GraphType::Range) {
        ZavorizVariable low = v;
        low.type = GraphType::Line;
        low.calculationType = CalculationType::Min;
        ZavorizVariable high = low;
        high.calculationType = CalculationType::Max;
        v.rangeVariables = {low, high};
    }
    return v;
}

// Six weeks of rows at uneven hours with gaps, repeats, nulls, texts, ints and doubles, a
// category on most, and a few rows of the year before (period over period lays them on the same
// days).
ValueList rows()
{
    ValueList out;
    const char *categories[] = {"run", "ride", "swim"};
    for (int i = 0; i < 60; ++i) {
        if (i % 7 == 3)
            continue; // a gap
        const QDate day = QDate(2024, 2, 20).addDays(i * 2 / 3);
        const qint64 time = ms(day.year(), day.month(), day.day(), 5 + (i * 5) % 17, (i * 13) % 60);
        Value value;
        switch (i % 6) {
        case 0:
            value = Value(1000 + i * 37);
            break;
        case 1:
            value = Value(512.25 + i);
            break;
        case 2:
            value = i % 4 ? Value(-40 + i) : Value();
            break;
        case 3:
            value = Value(0);
            break;
        case 4:
            value = i % 5 ? Value(7.5 * i) : Value(QStringLiteral("text"));
            break;
        default:
            value = Value(3.0);
            break;
        }
        ValueMap row{{QStringLiteral("time"), time}, {QStringLiteral("date"), time}, {kVariable, value}};
        if (i % 9)
            row.insert(QStringLiteral("category"), QString::fromLatin1(categories[i % 3]));
        out.push_back(Value(std::move(row)));
    }
    for (int i = 0; i < 5; ++i) {
        const qint64 time = ms(2023, 2, 27 + i % 2, 9 + i);
        out.push_back(
            Value::map({{"time", time}, {"date", time}, {kVariable, 100 + i}, {"category", "run"}}));
    }
    return out;
}

// Days of samples keyed by their instant, as the intra-day rows hold them.
ValueList intraDayRows()
{
    ValueList out;
    for (int d = 0; d < 3; ++d) {
        ValueMap samples;
        for (int s = 0; s < 20; ++s) {
            const qint64 time = ms(2024, 3, 1 + d, 6 + (s * 7) % 15, (s * 11) % 60);
            samples.insert(QString::number(time),
                           s % 5 == 0 ? Value(0) : (s % 2 ? Value(s * 3) : Value(s * 1.5)));
        }
        out.push_back(Value::map({{"date", ms(2024, 3, 1 + d)}, {kVariable, Value(std::move(samples))}}));
    }
    return out;
}

QString text(const Value &value)
{
    if (value.isDateTime()) {
        // "@" a local date-time kept as its instant; "@=" one held as a QDateTime, with its time spec.
        const QString wall =
            value.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (value.localInstant())
            return QStringLiteral("@") + wall;
        return QStringLiteral("@=") + wall + QStringLiteral(" spec ") +
               QString::number(int(value.toDateTime().timeSpec()));
    }
    return value.toString();
}

QString text(const std::optional<QDateTime> &time)
{
    return time ? text(Value(*time)) : QStringLiteral("none");
}

// The statistics of a variable's chart rows as the series step gives them with the rows.
QString statisticsText(const ChartRows &chart, const ZavorizVariable &v)
{
    if (chart.empty())
        return {};
    auto one = [&](const QString &key) {
        const MetricStatistics s = MetricStatistics::fromData(chart, key);
        return QStringLiteral("  = %1 avg=%2 min=%3 max=%4 minDate=%5 maxDate=%6\n")
            .arg(key, text(s.average), text(s.min), text(s.max), text(s.minDate), text(s.maxDate));
    };
    QString out = one(valueKey(v));
    if (v.type == GraphType::Range)
        for (const ZavorizVariable &r : v.rangeVariables)
            out += one(valueKey(r));
    return out;
}

QString text(const ValueList &chart)
{
    QString out;
    for (const Value &row : chart) {
        QStringList entries;
        for (const auto &[key, value] : row.asMap())
            entries << key + QStringLiteral("=") + text(value);
        out += QStringLiteral("  ") + entries.join(QStringLiteral("; ")) + QLatin1Char('\n');
    }
    return out;
}

// Rows whose dates and values are of every kind a chart row may carry: date-times in UTC, at an
// offset and in local time, local instants, texts, maps, lists, booleans, durations, large ints,
// reals that are no numbers, and a row dated by its week alone.
ValueList mixedRows()
{
    const qint64 base = ms(2024, 3, 1, 6);
    auto time = [&](int minutes) { return base + qint64(minutes) * 60'000; };
    ValueList out;
    out.push_back(
        Value::map({{"time", QDateTime::fromMSecsSinceEpoch(time(0), Qt::UTC)}, {kVariable, "text"}}));
    out.push_back(Value::map({{"time", QDateTime::fromMSecsSinceEpoch(time(1), Qt::OffsetFromUTC, 7200)},
                              {kVariable, Value::map({{"a", 1}, {"b", 2.5}})}}));
    out.push_back(Value::map({{"time", Value::localDateTime(time(2))}, {kVariable, true}}));
    out.push_back(Value::map({{"time", time(3)}, {kVariable, Value::list({1, 2})}}));
    out.push_back(
        Value::map({{"time", QDateTime::fromMSecsSinceEpoch(time(4), Qt::LocalTime)}, {kVariable, 5}}));
    out.push_back(Value::map(
        {{"date", time(5)}, {"week", QDateTime::fromMSecsSinceEpoch(time(5), Qt::UTC)}, {kVariable, 2.5}}));
    out.push_back(Value::map({{"time", time(6)}, {kVariable, Value(Value::Duration(90'000'000))}}));
    out.push_back(Value::map({{"time", time(7)}, {kVariable, Value(qint64(1) << 60)}}));
    out.push_back(Value::map({{"time", time(8)}, {kVariable, std::nan("")}}));
    out.push_back(Value::map({{"time", time(9)}, {kVariable, -1e300}}));
    out.push_back(Value::map({{"time", time(10)}, {kVariable, Value()}}));
    out.push_back(Value::map(
        {{"time", time(-3)}, {kVariable, 7}, {"category", QDateTime(QDate(2024, 1, 1), QTime())}}));
    out.push_back(Value::map({{"time", time(11)}, {kVariable, 8}, {"category", 12}}));
    return out;
}

QString text(const ChartRows &chart)
{
    return text(chart.toValueList());
}

template <typename E> QString nameOf(E e)
{
    return QString::fromLatin1(EnumNames<E>::names[size_t(e)]);
}

struct Bound {
    const char *name;
    std::optional<QDateTime> start, end;
};
const Bound kBounds[] = {{"unbounded", std::nullopt, std::nullopt},
                         {"bounded", at(2024, 2, 22, 13), at(2024, 3, 20, 18)}};
QDateTime goldenNow()
{
    return at(2024, 6, 15, 12);
}

struct Case {
    QString title;
    GraphXAxisType axis;
    ZavorizVariable variable;
    bool periodOverPeriod;
    bool fill;
    const Bound *bound;
    const ValueList *input;
};

// Every shape of the series step, in the order of the golden file.
template <typename F> void forEachCase(F visit)
{
    static const ValueList plain = rows();
    static const ValueList intraDay = intraDayRows();
    static const ValueList mixed = mixedRows();
    for (GraphXAxisType axis :
         {GraphXAxisType::IntraDay, GraphXAxisType::Minute, GraphXAxisType::Hour, GraphXAxisType::Date,
          GraphXAxisType::Month, GraphXAxisType::Week, GraphXAxisType::Category})
        for (CalculationType calculation :
             {CalculationType::Average, CalculationType::Min, CalculationType::Max, CalculationType::Sum,
              CalculationType::Cumulative})
            for (GraphType graph : {GraphType::Line, GraphType::Range})
                for (bool periodOverPeriod : {false, true})
                    for (bool fill : {false, true})
                        for (const Bound &bound : kBounds) {
                            const QString title = QStringLiteral("%1 %2 %3 pop=%4 fill=%5 %6")
                                                      .arg(nameOf(axis), nameOf(calculation), nameOf(graph))
                                                      .arg(int(periodOverPeriod))
                                                      .arg(int(fill))
                                                      .arg(QString::fromLatin1(bound.name));
                            visit(Case{title, axis, variable(calculation, graph), periodOverPeriod, fill,
                                       &bound, axis == GraphXAxisType::IntraDay ? &intraDay : &plain});
                        }
    for (GraphXAxisType axis :
         {GraphXAxisType::Minute, GraphXAxisType::Hour, GraphXAxisType::Date, GraphXAxisType::Category})
        for (CalculationType calculation : {CalculationType::Average, CalculationType::Sum})
            for (const Bound &bound : kBounds)
                visit(Case{QStringLiteral("mixed %1 %2 %3")
                               .arg(nameOf(axis), nameOf(calculation), QString::fromLatin1(bound.name)),
                           axis, variable(calculation, GraphType::Line), false, false, &bound, &mixed});
}

ChartRows chartOf(const Case &c, const ZavorizVariable &v)
{
    return SeriesDataProcessor::processRawDataToSeriesData(*c.input, c.periodOverPeriod, v,
                                                           QStringLiteral("category"), c.axis, c.bound->start,
                                                           c.bound->end, c.fill, goldenNow());
}

// Every case's title followed by its chart rows.
QString allSeries()
{
    QString out;
    forEachCase([&](const Case &c) {
        QString body;
        try {
            const ChartRows chart = chartOf(c, c.variable);
            body = text(chart) + statisticsText(chart, c.variable);
        } catch (const std::exception &error) {
            body = QStringLiteral("  throws: ") + QString::fromUtf8(error.what()) + '\n';
        }
        out += c.title + QLatin1Char('\n') + body;
    });
    // The null rows of an empty answer and the fills of a sparse one.
    const Bound &range = kBounds[1];
    const ValueList plain = rows();
    for (GraphXAxisType axis : {GraphXAxisType::Date, GraphXAxisType::Week, GraphXAxisType::Month})
        out += QStringLiteral("empty %1\n").arg(nameOf(axis)) +
               text(SeriesDataProcessor::fillEmptyDateRangeWithNullValues(
                   variable(CalculationType::Sum, GraphType::Line), axis, range.start, range.end));
    const ZavorizVariable sum = variable(CalculationType::Sum, GraphType::Line);
    // Two rows on a Monday and the next, laid out for the axis.
    auto sparse = [&](const char *xKey) {
        ChartRows rows(QString::fromLatin1(xKey), valueKey(sum), sum.variable);
        rows.append(Value::localDateTime(ms(2024, 3, 4)), 5);
        rows.append(Value::localDateTime(ms(2024, 3, 11)), 2.5);
        return rows;
    };
    out += QStringLiteral("fill days\n") +
           text(SeriesDataProcessor::fillMissingDates(sparse("date"), sum, range.start, range.end));
    out += QStringLiteral("fill weeks\n") +
           text(SeriesDataProcessor::fillMissingWeeks(sparse("week"), sum, range.start, range.end));
    out += QStringLiteral("fill months\n") +
           text(SeriesDataProcessor::fillMissingMonths(sparse("month"), sum, range.start, range.end));
    out += QStringLiteral("cumulative by year\n") +
           text(SeriesDataProcessor::calculateCumulativeByYear(
               plain, variable(CalculationType::Cumulative, GraphType::Line)));
    return out;
}

QString number(double d)
{
    return std::isnan(d) ? QStringLiteral("-") : QString::number(d, 'g', 17);
}

QString text(const std::optional<double> &d)
{
    return d ? number(*d) : QStringLiteral("none");
}

// What a basic graph draws and says of the chart rows: axes, series with every point and label,
// legend, correlation, tag anchors.
QString text(const GraphBuild &build)
{
    QString out;
    for (const ChartAxis &axis : build.chart.axes)
        out += QStringLiteral("  axis %1 visible=%2 min=%3 max=%4 padding=%5 categories=%6\n")
                   .arg(axis.name)
                   .arg(int(axis.visible))
                   .arg(text(axis.minimum), text(axis.maximum))
                   .arg(int(axis.rangePadding))
                   .arg(axis.categories.join(QLatin1Char(',')));
    for (const ChartSeries &series : build.chart.series) {
        out += QStringLiteral("  series %1 kind=%2 color=%3 axes=%4/%5 empty=%6 opacity=%7 points=%8\n")
                   .arg(series.name)
                   .arg(int(series.kind))
                   .arg(series.color.name(QColor::HexArgb), series.xAxis, series.yAxis)
                   .arg(int(series.emptyPoints))
                   .arg(series.opacity)
                   .arg(series.points.size());
        QStringList points;
        for (size_t i = 0; i < series.points.size(); ++i) {
            const ChartPoint &p = series.points[i];
            QString point = number(p.x) + QLatin1Char(',') + number(p.y);
            if (!std::isnan(p.high) || !std::isnan(p.low))
                point += QLatin1Char(',') + number(p.high) + QLatin1Char(',') + number(p.low);
            if (p.color.isValid())
                point += QLatin1Char(' ') + p.color.name(QColor::HexArgb);
            if (series.dataLabel)
                point += QStringLiteral(" '") + series.dataLabel(int(i)) + QLatin1Char('\'');
            points << point;
        }
        if (!points.isEmpty())
            out += QStringLiteral("    ") + points.join(QStringLiteral("; ")) + QLatin1Char('\n');
    }
    for (const LegendLabel &label : build.legend) {
        out += QStringLiteral("  legend %1 %2 range=%3\n")
                   .arg(label.name, label.color.name(QColor::HexArgb))
                   .arg(int(label.isRange));
        for (const LegendBlock &block : label.blocks)
            out += QStringLiteral("    %1 max=%2 avg=%3 min=%4\n")
                       .arg(block.name, block.max, block.average, block.min);
    }
    const CorrelationDisplay &c = build.correlation;
    out += QStringLiteral("  correlation %1 '%2' '%3' '%4' '%5' '%6'\n")
               .arg(int(c.kind))
               .arg(c.message, c.title, c.pairText, c.coefficient, c.words);
    for (const auto &row : c.heatmap.texts)
        out += QStringLiteral("    ") + QStringList(row.begin(), row.end()).join(QLatin1Char(' ')) +
               QLatin1Char('\n');
    QStringList anchors;
    for (const auto &[day, point] : build.tagAnchors)
        anchors << QString::number(day) + QLatin1Char('@') + number(point.x()) + QLatin1Char(',') +
                       number(point.y());
    out +=
        QStringLiteral("  tags %1 anchors %2\n").arg(build.tags.size()).arg(anchors.join(QLatin1Char(' ')));
    out += QStringLiteral("  hint '%1' message '%2'\n").arg(build.hint, build.message);
    return out;
}

// A record as the series step makes it: the chart rows and their statistics.
ZavorizVariableWithData recordOf(const ZavorizVariable &v, const ValueList &input, const ChartRows &chart)
{
    ZavorizVariableWithData record;
    record.variable = v;
    record.rawData = input;
    record.seriesData = chart;
    record.statistics = MetricStatistics::empty();
    if (!chart.empty()) {
        record.statistics = MetricStatistics::fromData(chart, valueKey(v));
        if (v.type == GraphType::Range) {
            std::map<QString, MetricStatistics> stats;
            for (const ZavorizVariable &r : v.rangeVariables)
                stats[valueKey(r)] = MetricStatistics::fromData(chart, valueKey(r));
            record.rangeStatistics = std::move(stats);
        }
    }
    return record;
}

// Every case's chart rows drawn as a basic graph beside a second variable on the right and top
// axes: what the graph readers of the rows make of them.
QString allBuilds()
{
    QString out;
    int index = 0;
    forEachCase([&](const Case &c) {
        ZavorizVariable main = c.variable;
        main.color = 0xFF5B8FF9;
        main.showAverage = true;
        main.showLabel = true;
        GraphLimit limit;
        limit.value = 500;
        limit.color = 0xFFFF0000;
        main.limits = {limit};
        ZavorizVariable second = variable(CalculationType::Sum, GraphType::Line);
        second.key = QStringLiteral("k2");
        second.name = QStringLiteral("Second");
        second.color = 0xFF00AA00;
        second.yAxisSide = YAxisSide::Right;
        second.xAxisSide = XAxisSide::Top;
        GraphInputs in;
        in.configuration.xAxisType = c.axis;
        in.configuration.startYAxisFromZero = index % 3 == 0;
        in.configuration.periodOverPeriodComparison = c.periodOverPeriod;
        in.configuration.showMissingPoints = c.fill;
        in.configuration.showCorrelations = true;
        in.configuration.correlationMode = index % 2 ? CorrelationMode::Heatmap : CorrelationMode::TwoMetric;
        in.configuration.showTags = true;
        in.configuration.variables = {main, second};
        in.queryStartDate = c.bound->start;
        in.queryEndDate = c.bound->end;
        in.now = goldenNow();
        ++index;
        QString body;
        try {
            in.variablesWithData.push_back(recordOf(main, *c.input, chartOf(c, main)));
            in.variablesWithData.push_back(recordOf(second, *c.input, chartOf(c, second)));
            body = text(buildGraph(in));
        } catch (const std::exception &error) {
            body = QStringLiteral("  throws: ") + QString::fromUtf8(error.what()) + '\n';
        }
        out += c.title + QLatin1Char('\n') + body;
    });
    return out;
}

void compareWithGolden(const QString &name, const QString &actualText)
{
    const QString path = zavoriz::testing::fixturePath(name);
    if (qEnvironmentVariableIsSet("ZAVORIZ_WRITE_SERIES_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actualText.toUtf8());
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = actualText.split(QLatin1Char('\n'));
    QString title;
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("<end>");
        const QString got = i < actual.size() ? actual[i] : QStringLiteral("<end>");
        if (!want.startsWith(QLatin1Char(' ')))
            title = want;
        ASSERT_EQ(got.toStdString(), want.toStdString())
            << "line " << i + 1 << " of case " << title.toStdString();
    }
}

bool inUtc()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.offsetFromUtc(at(2024, 1, 15)) == 0 && zone.offsetFromUtc(at(2024, 7, 15)) == 0;
}

TEST(SeriesGolden, EveryAxisCalculationAndOptionGivesTheSameRowsAsBefore)
{
    if (!inUtc())
        GTEST_SKIP() << "the rows were written in UTC; ctest runs this case with TZ=UTC";
    compareWithGolden(QStringLiteral("graph/series_golden.txt"), allSeries());
}

TEST(SeriesGolden, EveryShapeDrawsAsBefore)
{
    if (!inUtc())
        GTEST_SKIP() << "the graphs were written in UTC; ctest runs this case with TZ=UTC";
    compareWithGolden(QStringLiteral("graph/build_golden.txt"), allBuilds());
}

} // namespace
} // namespace zavoriz::series_golden
