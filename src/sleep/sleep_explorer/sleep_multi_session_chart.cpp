/*
 * Translates the graph provider's series and settings into a chart description and writes the
 * trackball's text. The axes are built before the series, because each series looks up its value
 * axis by name and falls back to the left one. Left and right axes share one value range taken
 * over all series, except that a selected hypnogram gives the left axis its fixed phase scale. The
 * trackball finds a series by its index, so the chart's series must keep the order of the
 * provider's.
 */
#include "sleep/sleep_explorer/sleep_multi_session_chart.h"

#include "utils/util.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zavoriz {

namespace {

ChartSeriesKind chartKindOf(SleepGraphSeriesKind kind)
{
    switch (kind) {
    case SleepGraphSeriesKind::spline: return ChartSeriesKind::Spline;
    case SleepGraphSeriesKind::stepLine: return ChartSeriesKind::StepLine;
    case SleepGraphSeriesKind::line: return ChartSeriesKind::Line;
    }
    // Reached only by a value outside the enumerators.
    return ChartSeriesKind::Line;
}

ChartLineStyle gridStyle(const QColor &gridColor)
{
    QColor c = gridColor;
    // Replaces whatever alpha the given colour had instead of scaling it.
    c.setAlphaF(0.2);
    return ChartLineStyle{1.0, c, {}};
}

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

// Values from 50 to 70 have a margin of 2 and give 48 to 72. Values from 1 to 41 have a margin of
// 4; the low end would be -3 and is raised to 0, so the range is 0 to 45. A low end below 0 stays
// when the data itself is negative.
std::pair<double, double> sleepGraphValueRange(const std::vector<SleepGraphSeries> &series)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const SleepGraphSeries &s : series)
        for (const SleepGraphPoint &p : s.points) {
            // One infinite value would stretch the range without end, so only finite values take
            // part.
            if (!std::isfinite(p.value))
                continue;
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
    // Still infinite only when no finite value was seen.
    if (!std::isfinite(low))
        return {0.0, 100.0};
    const double margin = 0.1 * (high - low);
    double from = low - margin;
    if (from < 0 && low >= 0)
        from = 0;
    return {from, high + margin};
}

// The cast to int needs a finite value; the trackball label sorts out the others before calling.
QString sleepGraphPhaseName(double value)
{
    switch (int(value)) {
    case 1: return QStringLiteral("Deep");
    case 2: return QStringLiteral("Light");
    case 3: return QStringLiteral("REM");
    case 4: return QStringLiteral("Awake");
    }
    return QStringLiteral("Unknown");
}

QString sleepGraphVariableTitle(const QString &variable)
{
    return cap(variable);
}

ChartSpec sleepMultiSessionChartSpec(const SleepMultiSessionGraphProvider &provider, const QColor &gridColor)
{
    ChartSpec spec;
    spec.margin = 10;
    const bool timeOfDay = provider.xAxisMode() == SleepXAxisDisplayMode::timeOfDay;
    ChartAxis x = timeOfDay ? ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"))
                            : ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom);
    x.title = timeOfDay ? QStringLiteral("Time of Day") : QStringLiteral("Time from Start (HH:mm:ss)");
    if (!timeOfDay) {
        x.labelFormatter = [](double seconds) { return sleepGraphSecondsText(seconds); };
        // Whole seconds, minutes and hours: a decimal step writes the same second on every tick
        // of a short span and odd times ("00:41:40") on a night's.
        x.tickSteps = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    }
    x.majorGrid = gridStyle(gridColor);
    x.rangePadding = false;
    spec.axes.push_back(x);

    const QStringList &selected = provider.selectedVariables();
    const auto [low, high] = sleepGraphValueRange(provider.chartSeries());
    ChartAxis primary = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left);
    primary.majorGrid = gridStyle(gridColor);
    primary.rangePadding = false;
    // The phases are the codes 1 to 4, so the scale from 0 to 5 leaves one step free below and
    // above the curve.
    if (selected.contains(QStringLiteral("hypnogram"))) {
        primary.title = QStringLiteral("Sleep Phase");
        primary.minimum = 0;
        primary.maximum = 5;
        primary.interval = 1;
        primary.labelFormatter = [](double v) {
            const double whole = std::round(v);
            // Ticks that are not a whole phase get no text: 2.5, 0 and 5 stay blank, while
            // 2.0000000001 counts as 2 despite the rounding noise and reads "Light".
            if (std::abs(v - whole) > 1e-9 || whole < 1 || whole > 4)
                return QString();
            return sleepGraphPhaseName(whole);
        };
    } else {
        primary.title = selected.isEmpty() ? QStringLiteral("Left Axis") : sleepGraphVariableTitle(selected.first());
        primary.minimum = low;
        primary.maximum = high;
    }
    spec.axes.push_back(primary);

    // There is one right axis however many variables are set to it. The first of them in selection
    // order gives the title, then the loop stops.
    for (const QString &variable : selected) {
        if (provider.axisSide(variable) != SleepGraphAxisSide::right)
            continue;
        ChartAxis secondary = ChartAxis::numeric(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right);
        secondary.title = sleepGraphVariableTitle(variable);
        secondary.minimum = low;
        secondary.maximum = high;
        secondary.rangePadding = false;
        // Zero width, so the right axis does not draw a second grid across the left one's.
        secondary.majorGrid = ChartLineStyle{0, {}, {}};
        secondary.plotOffset = 30;
        spec.axes.push_back(secondary);
        break;
    }

    for (const SleepGraphSeries &s : provider.chartSeries()) {
        ChartSeries series = ChartSeries::ofKind(chartKindOf(s.kind), s.name, s.color);
        series.lineWidth = s.width;
        series.opacity = s.opacity;
        series.dashes = s.dashes;
        // A series whose axis was not added above is drawn against the left axis.
        series.yAxis = spec.axis(s.yAxis) ? s.yAxis : QString::fromLatin1(kPrimaryYAxis);
        series.points.reserve(s.points.size());
        for (const SleepGraphPoint &p : s.points)
            series.points.push_back(ChartPoint{p.x, p.value});
        // Exactly one chart series per provider series and in the same order, as the trackball
        // label uses the index to find name, colour and samples.
        spec.series.push_back(std::move(series));
    }

    spec.trackball.enabled = true;
    // The label reads its own copy of the series, so the chart never reaches back into the provider.
    auto series = std::make_shared<const std::vector<SleepGraphSeries>>(provider.chartSeries());
    const SleepXAxisDisplayMode mode = provider.xAxisMode();
    spec.trackball.labelBuilder = [series, mode](const TrackballInfo &info) {
        return sleepGraphTrackballLabel(mode, *series, info);
    };
    return spec;
}

TrackballLabel sleepGraphTrackballLabel(SleepXAxisDisplayMode mode, const std::vector<SleepGraphSeries> &all,
                                        const TrackballInfo &info)
{
    TrackballLabel label;
    if (info.points.empty())
        return label;
    const bool timeOfDay = mode == SleepXAxisDisplayMode::timeOfDay;
    // The header's time comes from the first point alone; the other points only add rows.
    const TrackballPoint &first = info.points.front();
    const double x = first.x;

    QDateTime shown;
    if (first.series >= 0 && size_t(first.series) < all.size()) {
        for (const SleepGraphPoint &p : all[size_t(first.series)].points) {
            // Whole seconds from the start, or the milliseconds of a time of day.
            if (qint64(p.x) == qint64(x)) {
                shown = p.originalTimestamp;
                break;
            }
        }
    }
    // Points of the average lines carry no original time. On the time-of-day axis x is itself a
    // moment whose clock time can be shown; counted from the start there is no such moment, and
    // the bracketed line is left out.
    if (!shown.isValid() && timeOfDay && std::isfinite(x))
        shown = QDateTime::fromMSecsSinceEpoch(qint64(x));

    if (timeOfDay)
        label.header = shown.isValid() ? timeText(shown) : QStringLiteral("Time N/A");
    else
        label.header = sleepGraphSecondsText(x);
    // The clock time of a position from the start stands under it, in small italics.
    if (!timeOfDay && shown.isValid())
        label.subheader = QStringLiteral("(%1)").arg(timeText(shown));

    for (size_t i = 0; i < info.points.size(); ++i) {
        const TrackballPoint &point = info.points[i];
        const SleepGraphSeries *series =
            point.series >= 0 && size_t(point.series) < all.size() ? &all[size_t(point.series)] : nullptr;
        // The number is the row's position in the label, not the index of the series.
        const QString name = series && !series->name.isEmpty() ? series->name : QStringLiteral("Series %1").arg(i);
        QString value;
        if (!std::isfinite(point.y))
            value = QStringLiteral("N/A");
        else if (name.contains(QStringLiteral("hypnogram"), Qt::CaseInsensitive))
            value = sleepGraphPhaseName(point.y);
        else
            value = QString::number(point.y, 'f', 1);
        label.rows.push_back(TrackballLabelRow{QChar(), series ? series->color : QColor(), name + QLatin1Char(':'), value, {}});
    }
    return label;
}

}  // namespace zavoriz
