// The chart rows of every axis kind, calculation, graph type and option the series step takes,
// compared line by line with the rows it gave before its rows were laid out anew. Each row is
// written as its keys in order with their values (an absent key absent, a null "null", 1 apart
// from 1.0, a date-time as its local wall clock), so any change a reader of the rows could see
// shows. The rows were written in UTC (week period over period differs between zones), so the
// case runs where local time is UTC: ctest runs it so on every machine. With
// ZAVORIZ_WRITE_SERIES_GOLDEN=1 it writes the file anew instead of comparing.

#include "common_components/graph/data_processors/series_data_processor.h"
#include "common_components/graph/graph_rows.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace zavoriz::series_golden {
namespace {

QDateTime at(int y, int m, int d, int h = 0, int mi = 0) { return QDateTime(QDate(y, m, d), QTime(h, mi)); }
qint64 ms(int y, int m, int d, int h = 0, int mi = 0) { return at(y, m, d, h, mi).toMSecsSinceEpoch(); }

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
            continue;   // a gap
        const QDate day = QDate(2024, 2, 20).addDays(i * 2 / 3);
        const qint64 time = ms(day.year(), day.month(), day.day(), 5 + (i * 5) % 17, (i * 13) % 60);
        Value value;
        switch (i % 6) {
        case 0: value = Value(1000 + i * 37); break;
        case 1: value = Value(512.25 + i); break;
        case 2: value = i % 4 ? Value(-40 + i) : Value(); break;
        case 3: value = Value(0); break;
        case 4: value = i % 5 ? Value(7.5 * i) : Value(QStringLiteral("text")); break;
        default: value = Value(3.0); break;
        }
        ValueMap row{{QStringLiteral("time"), time}, {QStringLiteral("date"), time}, {kVariable, value}};
        if (i % 9)
            row.insert(QStringLiteral("category"), QString::fromLatin1(categories[i % 3]));
        out.push_back(Value(std::move(row)));
    }
    for (int i = 0; i < 5; ++i) {
        const qint64 time = ms(2023, 2, 27 + i % 2, 9 + i);
        out.push_back(Value::map({{"time", time}, {"date", time}, {kVariable, 100 + i}, {"category", "run"}}));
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
            samples.insert(QString::number(time), s % 5 == 0 ? Value(0) : (s % 2 ? Value(s * 3) : Value(s * 1.5)));
        }
        out.push_back(Value::map({{"date", ms(2024, 3, 1 + d)}, {kVariable, Value(std::move(samples))}}));
    }
    return out;
}

QString text(const Value &value)
{
    if (value.isDateTime())
        return QStringLiteral("@") + value.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return value.toString();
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

template <typename E> QString nameOf(E e) { return QString::fromLatin1(EnumNames<E>::names[size_t(e)]); }

// Every case's title followed by its chart rows.
QString allSeries()
{
    const QDateTime now = at(2024, 6, 15, 12);
    const ValueList plain = rows();
    const ValueList intraDay = intraDayRows();
    struct Bound {
        const char *name;
        std::optional<QDateTime> start, end;
    };
    const Bound bounds[] = {{"unbounded", std::nullopt, std::nullopt},
                            {"bounded", at(2024, 2, 22, 13), at(2024, 3, 20, 18)}};
    QString out;
    for (GraphXAxisType axis : {GraphXAxisType::IntraDay, GraphXAxisType::Minute, GraphXAxisType::Hour,
                                GraphXAxisType::Date, GraphXAxisType::Month, GraphXAxisType::Week,
                                GraphXAxisType::Category})
        for (CalculationType calculation : {CalculationType::Average, CalculationType::Min, CalculationType::Max,
                                            CalculationType::Sum, CalculationType::Cumulative})
            for (GraphType graph : {GraphType::Line, GraphType::Range})
                for (bool periodOverPeriod : {false, true})
                    for (bool fill : {false, true})
                        for (const Bound &bound : bounds) {
                            const ZavorizVariable v = variable(calculation, graph);
                            const ValueList &input = axis == GraphXAxisType::IntraDay ? intraDay : plain;
                            QString body;
                            try {
                                body = text(SeriesDataProcessor::processRawDataToSeriesData(
                                    input, periodOverPeriod, v, QStringLiteral("category"), axis, bound.start,
                                    bound.end, fill, now));
                            } catch (const std::exception &error) {
                                body = QStringLiteral("  throws: ") + QString::fromUtf8(error.what()) + '\n';
                            }
                            out += QStringLiteral("%1 %2 %3 pop=%4 fill=%5 %6\n")
                                       .arg(nameOf(axis), nameOf(calculation), nameOf(graph))
                                       .arg(int(periodOverPeriod))
                                       .arg(int(fill))
                                       .arg(QString::fromLatin1(bound.name)) +
                                   body;
                        }
    // The null rows of an empty answer and the fills of a sparse one.
    const Bound &range = bounds[1];
    for (GraphXAxisType axis : {GraphXAxisType::Date, GraphXAxisType::Week, GraphXAxisType::Month})
        out += QStringLiteral("empty %1\n").arg(nameOf(axis)) +
               text(SeriesDataProcessor::fillEmptyDateRangeWithNullValues(
                   variable(CalculationType::Sum, GraphType::Line), axis, range.start, range.end));
    const ZavorizVariable sum = variable(CalculationType::Sum, GraphType::Line);
    const ValueList sparse{Value::map({{"date", Value::localDateTime(ms(2024, 3, 4))}, {valueKey(sum), 5}}),
                           Value::map({{"date", Value::localDateTime(ms(2024, 3, 11))}, {valueKey(sum), 2.5}})};
    out += QStringLiteral("fill days\n") + text(SeriesDataProcessor::fillMissingDates(sparse, sum, range.start, range.end));
    out += QStringLiteral("fill weeks\n") + text(SeriesDataProcessor::fillMissingWeeks(sparse, sum, range.start, range.end));
    out += QStringLiteral("fill months\n") + text(SeriesDataProcessor::fillMissingMonths(sparse, sum, range.start, range.end));
    out += QStringLiteral("cumulative by year\n") +
           text(SeriesDataProcessor::calculateCumulativeByYear(plain, variable(CalculationType::Cumulative, GraphType::Line)));
    return out;
}

TEST(SeriesGolden, EveryAxisCalculationAndOptionGivesTheSameRowsAsBefore)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (zone.offsetFromUtc(at(2024, 1, 15)) != 0 || zone.offsetFromUtc(at(2024, 7, 15)) != 0)
        GTEST_SKIP() << "the rows were written in UTC; ctest runs this case with TZ=UTC";
    const QString path = zavoriz::testing::fixturePath(QStringLiteral("graph/series_golden.txt"));
    const QString series = allSeries();
    if (qEnvironmentVariableIsSet("ZAVORIZ_WRITE_SERIES_GOLDEN")) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(series.toUtf8());
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = series.split(QLatin1Char('\n'));
    QString title;
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("<end>");
        const QString got = i < actual.size() ? actual[i] : QStringLiteral("<end>");
        if (!want.startsWith(QLatin1Char(' ')))
            title = want;
        ASSERT_EQ(got.toStdString(), want.toStdString()) << "line " << i + 1 << " of case " << title.toStdString();
    }
}

}  // namespace
}  // namespace zavoriz::series_golden
