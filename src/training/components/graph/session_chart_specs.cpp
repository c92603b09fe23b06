/*
 * Turns the prepared data of one training session into chart specifications: a single chart with
 * the visible variables, a chart for one variable, and a compact chart of a range. The three
 * builders share the private helpers for axes, lines and trackball, while laps, selection and
 * zones become bands and labels in functions of their own. Points sit on the x axis at their epoch
 * milliseconds; elapsed time appears just in the label texts. Without session data the two large
 * charts still get axes, bands and labels, but no lines and no trackball. Those two keep a raw
 * pointer to the session data in their trackball, so that data must outlive the specification,
 * whereas the compact chart owns a copy of its points.
 */
#include "training/components/graph/session_chart_specs.h"

#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "training/details_view/training_session_details_controller.h"

#include <QDateTime>

#include <cmath>

namespace zavoriz {

YAxisSide axisSideOf(const SessionAxisSides &sides, const QString &key)
{
    // The lookup uses find because the map is const and operator[] would insert a missing key.
    const auto it = sides.find(key);
    return it == sides.end() ? YAxisSide::Left : it->second;
}

const std::map<int, QColor> &sessionHrZoneColors()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The keys are zone numbers counted from 1, which appendZoneBands matches with list
    // position plus one.
    static const std::map<int, QColor> colors{{1, QColor(0xFFF8B195u)},
                                              {2, QColor(0xFFF67280u)},
                                              {3, QColor(0xFFC06C84u)},
                                              {4, QColor(0xFF6C5B7Bu)},
                                              {5, QColor(0xFF355C7Du)}};
    return colors;
}

const std::map<int, QColor> &sessionPaceZoneColors()
{
    static const std::map<int, QColor> colors{{1, QColor(0xFF9DB4C0u)},
                                              {2, QColor(0xFF5C89A8u)},
                                              {3, QColor(0xFF7B6B8Cu)},
                                              {4, QColor(0xFF503D6Eu)},
                                              {5, QColor(0xFF2A4B6Du)}};
    return colors;
}

QColor sessionSeriesColor(const QString &variable, bool singleChart)
{
    // sessionLineSeries gives a line its plain variable colour first; the single chart then
    // replaces that with the result of this function.
    if (singleChart && variable == QLatin1String("distance"))
        return QColor(0xFF2196F3u);
    return getTrainingVariableColor(variable);
}

QString sessionVariableChartKey(const QString &variable) { return QStringLiteral("multi_graph_") + variable; }

QStringList SessionChartInputs::visibleVariables() const
{
    // The order comes from availableVariables, so hiding and showing a variable again puts it back
    // in its old place. A hidden key that is not available has no effect.
    QStringList visible;
    for (const QString &key : availableVariables)
        if (!hiddenVariables.contains(key))
            visible << key;
    return visible;
}

std::vector<qint64> sessionLapStarts(const TrainingSession &session)
{
    std::vector<qint64> starts;
    // A lap without a valid start still gets an entry, 0, because the position in this list is the
    // lap index. Skipping it would shift the colours and "Lap n" numbers of the laps after it.
    for (const Lap *lap : sessionLaps(session))
        starts.push_back(lap->startTime.isValid() ? lap->startTime.toMSecsSinceEpoch() : 0);
    return starts;
}

namespace {

QColor lapColorAt(const std::vector<QColor> &colors, size_t index)
{
    // Laps beyond the given colours take a palette colour by their own index, starting over when
    // the palette runs out. An empty colour list is therefore allowed and gives palette colours
    // throughout.
    return index < colors.size() ? colors[index] : lapPalette()[index % lapPalette().size()];
}

const QColor kZoneGrey(0xFF9E9E9Eu);

template <typename Zone>
void appendZoneBands(std::vector<ChartBand> &bands, const std::vector<Zone> &zones, const std::map<int, QColor> &colors,
                     double opacity, const QString &axis)
{
    // A zone's number is its position in the list plus one, whatever its name says, so the zones
    // must be stored from the lowest number up. A sixth zone finds no colour in the five-entry
    // maps and gets grey at 0.2, not the opacity passed in.
    for (size_t i = 0; i < zones.size(); ++i) {
        const auto it = colors.find(int(i) + 1);
        ChartBand band;
        band.axis = axis;
        band.from = double(zones[i].lowerBound);
        band.to = double(zones[i].upperBound);
        band.color = it == colors.end() ? withOpacity(kZoneGrey, 0.2) : withOpacity(it->second, opacity);
        band.label = zones[i].name;
        bands.push_back(band);
    }
}

ChartAxis sessionTimeAxis(const SessionChartInputs &inputs)
{
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QString());
    x.intervalType = DateIntervalType::Minutes;
    // Without data the interval falls back to 1 and the session start below to 0, which keeps the
    // axis usable for an empty chart.
    x.interval = inputs.data ? sessionChartXAxisInterval(*inputs.data) : 1;
    x.labelRotation = -45;
    x.hideOverlappingLabels = true;
    x.rangePadding = false;
    x.majorGrid = ChartLineStyle{.width = 1, .color = {}, .dashes = {4, 4}};
    const qint64 start = inputs.sessionStartMs();
    // The start is captured by value, so the formatter does not depend on the inputs after this
    // function returns. Ticks stand at absolute times and become elapsed times here.
    x.labelFormatter = [start](double ms) { return sessionElapsedAxisLabel(qint64(ms), start); };
    return x;
}

ChartAxis sessionValueAxis(const QString &name, ChartAxisSide side, bool grid)
{
    ChartAxis y = ChartAxis::numeric(name, side);
    y.hideOverlappingLabels = true;
    // Width 0 switches the grid off. The callers ask for a grid on the left axis of the two large
    // charts alone, so two scales do not draw their grids over each other.
    y.majorGrid = grid ? ChartLineStyle{.width = 1, .color = {}, .dashes = {4, 4}} : ChartLineStyle{.width = 0};
    return y;
}

ChartSeries sessionLineSeries(std::span<const SessionChartPoint> points, const QString &variable,
                              int animationMs)
{
    ChartSeries series = ChartSeries::ofKind(ChartSeriesKind::Line, variable, getTrainingVariableColor(variable));
    series.lineWidth = 2;
    series.animationMs = animationMs;
    // A missing value breaks the line instead of being bridged or drawn as zero.
    series.emptyPoints = EmptyPointMode::Gap;
    // The index is looked up once for the whole line. An unknown variable gives a negative index,
    // and then each point keeps its x but gets kNoValue, so the series has as many points as the
    // input and the index never reaches value().
    const int index = sessionVariableIndex(variable);
    series.points.reserve(points.size());
    for (const SessionChartPoint &p : points)
        series.points.push_back({.x = double(p.timestamp), .y = index < 0 ? kNoValue : p.value(index)});
    return series;
}

ChartTrackballSpec sessionTrackball(std::function<TrackballLabel(const TrackballInfo &)> builder)
{
    ChartTrackballSpec trackball;
    trackball.enabled = true;
    trackball.marker = ChartMarker{.shape = MarkerShape::Circle, .size = 7, .borderWidth = 1.5};
    trackball.hideDelayMs = 100;
    // The builder is stored in the specification and runs later, while the user moves over the
    // chart. Whatever it captures must live as long as the specification does.
    trackball.labelBuilder = std::move(builder);
    return trackball;
}

} // namespace

std::vector<ChartBand> sessionLapAndSelectionBands(const SessionChartInputs &inputs)
{
    std::vector<ChartBand> bands;
    for (size_t i = 0; i < inputs.lapStarts.size(); ++i) {
        const QColor color = withOpacity(lapColorAt(inputs.lapColors, i), 0.5);
        ChartBand band;
        band.axis = QString::fromLatin1(kPrimaryXAxis);
        // Both ends are the same instant, so the band has no width of its own and shows through
        // its 2-pixel border.
        band.from = band.to = double(inputs.lapStarts[i]);
        band.color = color;
        band.border = color;
        band.borderWidth = 2;
        bands.push_back(band);
    }
    // A selection needs both ends; with one of them unset no band is added. It comes after the lap
    // bands in the list.
    if (inputs.selectionStart && inputs.selectionEnd) {
        ChartBand band;
        band.axis = QString::fromLatin1(kPrimaryXAxis);
        band.from = double(*inputs.selectionStart);
        band.to = double(*inputs.selectionEnd);
        band.color = withOpacity(inputs.primary, 0.2);
        band.border = inputs.primary;
        band.borderWidth = 1;
        bands.push_back(band);
    }
    return bands;
}

std::vector<ChartLabel> sessionLapLabels(const SessionChartInputs &inputs)
{
    std::vector<ChartLabel> labels;
    for (size_t i = 0; i < inputs.lapStarts.size(); ++i)
        labels.push_back({.x = double(inputs.lapStarts[i]),
                          .y = 0,
                          .text = QStringLiteral("Lap %1").arg(i + 1),
                          .textColor = textColorOn(lapColorAt(inputs.lapColors, i)),
                          .background = lapColorAt(inputs.lapColors, i),
                          .bold = false,
                          .pointSize = 7,
                          .atTop = true});
    return labels;
}

std::vector<ChartBand> sessionZoneBands(const SessionChartInputs &inputs, bool hr, bool pace, const QString &axis)
{
    std::vector<ChartBand> bands;
    if (!inputs.athlete)
        return bands;
    // Two conditions must hold: the caller says the chart can carry these zones, and the user has
    // them switched on. Without athlete settings there are no limits to draw and the list stays
    // empty.
    if (hr && inputs.showHrZones)
        appendZoneBands(bands, inputs.athlete->heartRateZones, sessionHrZoneColors(), 0.2, axis);
    if (pace && inputs.showPaceZones)
        appendZoneBands(bands, inputs.athlete->paceZones, sessionPaceZoneColors(), 0.3, axis);
    return bands;
}

TrackballLabel sessionTrackballLabel(const SessionChartData &data, const std::vector<QColor> &lapColors,
                                     const QStringList &variables, double x, bool withUnits, bool withLap)
{
    TrackballLabel label;
    if (!hasValue(x))
        return label;
    // The point is looked up by its exact millisecond, so the double is rounded to the nearest
    // integer. Plain truncation would turn 999.9999 into 999 and miss a point at 1000.
    const qint64 t = qint64(std::llround(x));
    const QString clock = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm:ss"));
    label.header = withLap ? formatElapsedHms(t - data.firstMs()) + QStringLiteral("  ") + clock : clock;
    const SessionChartPoint *point = data.pointAt(t);
    if (withLap && point)
        label.rows.push_back({.icon = {},
                              .iconColor = lapColorAt(lapColors, size_t(point->lapIndex)),
                              .name = QStringLiteral("Lap %1").arg(point->lapIndex + 1),
                              .value = {},
                              .secondValue = {}});
    for (const QString &variable : variables) {
        const int index = sessionVariableIndex(variable);
        // The order of the tests matters: the point may be null and the index negative, and both
        // are ruled out before hasValue uses them. A variable without a value still gets its row,
        // so the rows stay in the same places while the trackball moves.
        const bool has = point && index >= 0 && point->hasValue(index);
        QString value = has ? QString::number(point->value(index), 'f', 1) : QStringLiteral("N/A");
        if (withUnits)
            value += QLatin1Char(' ') + sessionVariableUnit(variable);
        label.rows.push_back({.icon = {},
                              .iconColor = getTrainingVariableColor(variable),
                              .name = variable,
                              .value = value,
                              .secondValue = {}});
    }
    return label;
}

ChartSpec sessionSingleChartSpec(const SessionChartInputs &inputs)
{
    ChartSpec chart;
    chart.axes.push_back(sessionTimeAxis(inputs));
    ChartAxis left = sessionValueAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, true);
    chart.axes.push_back(left);
    // All side entries count here, including those of hidden variables and zone keys. A visible
    // line on the right must have such an entry, so the axis it names below exists.
    const bool anyRight = std::any_of(inputs.axisSides.begin(), inputs.axisSides.end(),
                                      [](const auto &entry) { return entry.second == YAxisSide::Right; });
    if (anyRight) {
        ChartAxis right = sessionValueAxis(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right, false);
        right.plotOffset = 30; // its values stay 30 pixels in from both ends
        chart.axes.push_back(right);
    }

    const QStringList visible = inputs.visibleVariables();
    if (inputs.data)
        for (const QString &variable : visible) {
            ChartSeries series = sessionLineSeries(inputs.data->points, variable, 100);
            if (axisSideOf(inputs.axisSides, variable) == YAxisSide::Right)
                series.yAxis = QString::fromLatin1(kSecondaryYAxis);
            if (variable == QLatin1String("pace"))
                series.opacity = 0.8;
            // Must come after sessionLineSeries, which has already set the plain variable colour.
            series.color = sessionSeriesColor(variable, true);
            chart.series.push_back(std::move(series));
        }
    chart.legend = ChartLegendPosition::Bottom;
    chart.bands = sessionLapAndSelectionBands(inputs);
    const std::vector<ChartBand> zones = sessionZoneBands(inputs, true, true);
    // Zone bands follow the lap and selection bands in one list; the two kinds are told apart by
    // the axis name they carry.
    chart.bands.insert(chart.bands.end(), zones.begin(), zones.end());
    chart.labels = sessionLapLabels(inputs);
    if (inputs.data) {
        const SessionChartData *data = inputs.data;
        // The colours and the visible variables are copied into the builder, but the session data
        // is held by pointer and must stay alive while the chart is shown. The inputs themselves
        // may go. When the trackball hits no point, an empty label is returned.
        chart.trackball = sessionTrackball([data, colors = inputs.lapColors, visible](const TrackballInfo &info) {
            return info.points.empty() ? TrackballLabel{}
                                       : sessionTrackballLabel(*data, colors, visible, info.x, false, true);
        });
    }
    return chart;
}

double sessionPaceAxisMaximum(const AthleteSettings *athlete)
{
    if (!athlete || athlete->paceZones.empty())
        return 20;
    // The last zone is taken as the slowest, so the zones must be in ascending order. An upper
    // bound of 7.4 rounds up to 8 and gives a maximum of 28.
    return std::ceil(athlete->paceZones.back().upperBound) + 20;
}

ChartSpec sessionVariableChartSpec(const SessionChartInputs &inputs, const QString &variable)
{
    ChartSpec chart;
    // A chart of the column is a fraction of the height: its time labels stay level.
    ChartAxis x = sessionTimeAxis(inputs);
    x.labelRotation = 0;
    x.plotOffset = 20;
    chart.axes.push_back(x);
    ChartAxis y = sessionValueAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, true);
    const bool pace = variable == QLatin1String("pace");
    if (pace) {
        // Inverting the axis puts 0 at the top, so a faster pace, which is a smaller number, is
        // drawn higher. A tick at 5 is labelled "5:00".
        y.inverted = true;
        y.minimum = 0;
        y.maximum = sessionPaceAxisMaximum(inputs.athlete);
        y.labelFormatter = [](double v) { return QString::number(v) + QStringLiteral(":00"); };
    }
    chart.axes.push_back(y);
    if (inputs.data)
        chart.series.push_back(sessionLineSeries(inputs.data->points, variable, 100));
    chart.legend = ChartLegendPosition::Right;
    chart.bands = sessionLapAndSelectionBands(inputs);
    const bool hr = variable == QLatin1String("hr");
    // The variable is a single key, so at most one of the two flags is true: the heart-rate chart
    // gets heart-rate zones, the pace chart pace zones, and other charts none.
    const std::vector<ChartBand> zones = sessionZoneBands(inputs, hr, pace);
    chart.bands.insert(chart.bands.end(), zones.begin(), zones.end());
    chart.labels = sessionLapLabels(inputs);
    if (inputs.data) {
        const SessionChartData *data = inputs.data;
        // As in the single chart, the session data is held by pointer and must outlive the
        // specification. The one-element list gives the label a single value row below the lap.
        chart.trackball = sessionTrackball([data, colors = inputs.lapColors, variable](const TrackballInfo &info) {
            return info.points.empty() ? TrackballLabel{}
                                       : sessionTrackballLabel(*data, colors, {variable}, info.x, false, true);
        });
    }
    return chart;
}

ChartSpec sessionMiniChartSpec(std::span<const SessionChartPoint> points, const QStringList &visibleVariables,
                               const SessionAxisSides &axisSides)
{
    ChartSpec chart;
    chart.margin = 0;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm:ss"));
    x.visible = false;
    x.rangePadding = false;
    chart.axes.push_back(x);
    chart.axes.push_back(sessionValueAxis(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left, false));
    // Here just the visible variables decide, unlike in the single chart, so the right axis exists
    // exactly when one of the lines below uses it.
    const bool anyRight = std::any_of(visibleVariables.begin(), visibleVariables.end(), [&](const QString &v) {
        return axisSideOf(axisSides, v) == YAxisSide::Right;
    });
    if (anyRight)
        chart.axes.push_back(sessionValueAxis(QStringLiteral("rightAxis"), ChartAxisSide::Right, false));
    for (const QString &variable : visibleVariables) {
        ChartSeries series = sessionLineSeries(points, variable, 200);
        // The name must be the same text as the axis added above, since the series finds its axis
        // by name.
        if (axisSideOf(axisSides, variable) == YAxisSide::Right)
            series.yAxis = QStringLiteral("rightAxis");
        chart.series.push_back(std::move(series));
    }
    // The label reads the range's own points, by key.
    auto rangeData = std::make_shared<SessionChartData>();
    // The span does not own its points and may be gone when the label is built, so they are
    // copied. The builder holds the copy through a shared pointer, which keeps it alive and lets
    // copies of the specification share it.
    rangeData->points.assign(points.begin(), points.end());
    chart.trackball = sessionTrackball([rangeData, visibleVariables](const TrackballInfo &info) {
        // No lap colours are needed, because withLap is false and the lap row, their one use, is
        // left out.
        return info.points.empty() ? TrackballLabel{}
                                   : sessionTrackballLabel(*rangeData, {}, visibleVariables, info.x, true, false);
    });
    return chart;
}

} // namespace zavoriz
