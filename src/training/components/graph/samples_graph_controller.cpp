/*
 * Keeps which sample variables are shown and on which axis side, and turns samples plus that state
 * into a chart description. The keys found by samplesAvailableVariables suit initializeVariables;
 * later changes to the state emit changed, on which a listener can rebuild the chart.
 * samplesGraphSpec reads the state once, so a toggle does not alter a spec that is already built.
 * It needs the samples in time order, because it takes the start and end from the outer points and
 * the tooltip finds its point by binary search.
 */
#include "training/components/graph/samples_graph_controller.h"

#include "common_components/theme/color_rules.h"

#include <cmath>

namespace zavoriz {

QStringList TrainingSessionSamplesGraphController::visibleVariables() const
{
    QStringList visible;
    // The result follows the order of m_available, not the order of toggling, so a variable that
    // is hidden and shown again returns to its old place.
    for (const QString &key : m_available)
        if (!m_hidden.contains(key))
            visible << key;
    return visible;
}

void TrainingSessionSamplesGraphController::initializeVariables(const QStringList &variables)
{
    m_available = variables;
    m_hidden.clear();
    // try_emplace leaves an existing entry alone, so a side chosen earlier survives a new set of
    // variables, while the hidden list does not.
    for (const QString &key : variables)
        m_sides.try_emplace(key, YAxisSide::Left);
    emit changed();
}

void TrainingSessionSamplesGraphController::toggleVariable(const QString &variable)
{
    if (m_hidden.contains(variable))
        m_hidden.removeAll(variable);
    else
        m_hidden.append(variable);
    emit changed();
}

void TrainingSessionSamplesGraphController::setVariableAxisSide(const QString &variable, YAxisSide side)
{
    // Stores the side for any key, shown or not, and emits even when the side stays the same.
    m_sides[variable] = side;
    emit changed();
}

QStringList samplesAvailableVariables(std::span<const SessionChartPoint> samples)
{
    QStringList available;
    for (int i = 0; i < kSessionVariableCount; ++i)
        if (std::any_of(samples.begin(), samples.end(), [i](const SessionChartPoint &p) { return p.hasValue(i); }))
            available << sessionVariableKey(i);
    return available;
}

QString samplesTooltipValue(const QString &variable, double value)
{
    // Adding 0.0 turns a negative zero into a plain one: -0.3 rounds to -0.0, which could
    // otherwise be printed with a minus sign.
    const auto whole = [](double v) { return QString::number(std::round(v) + 0.0, 'f', 0); };
    switch (sessionVariableIndex(variable)) {
    case int(SessionVariable::Hr): return whole(value) + QStringLiteral(" bpm");
    case int(SessionVariable::Speed): return QString::number(value, 'f', 1) + QStringLiteral(" km/h");
    case int(SessionVariable::Pace): return formatSessionPace(value) + QStringLiteral("/km");
    case int(SessionVariable::Power): return whole(value) + QStringLiteral(" W");
    case int(SessionVariable::Cadence): return whole(value) + QStringLiteral(" rpm");
    case int(SessionVariable::Distance): return QString::number(value / 1000.0, 'f', 2) + QStringLiteral(" km");
    case int(SessionVariable::Altitude): return whole(value) + QStringLiteral(" m");
    // An unknown key has index -1 and ends up here.
    default: return QString::number(value, 'f', 1);
    }
}

QString samplesAxisTitle(const QString &variable)
{
    switch (sessionVariableIndex(variable)) {
    case int(SessionVariable::Hr): return QStringLiteral("Heart Rate (bpm)");
    case int(SessionVariable::Speed): return QStringLiteral("Speed (km/h)");
    case int(SessionVariable::Pace): return QStringLiteral("Pace (min/km)");
    case int(SessionVariable::Power): return QStringLiteral("Power (W)");
    case int(SessionVariable::Cadence): return QStringLiteral("Cadence (rpm)");
    // Metres, unlike the kilometres of the tooltip, because the series plots the stored values
    // unscaled.
    case int(SessionVariable::Distance): return QStringLiteral("Distance (m)");
    case int(SessionVariable::Altitude): return QStringLiteral("Altitude (m)");
    default: return variable;
    }
}

ChartSpec samplesGraphSpec(std::span<const SessionChartPoint> samples, const TrainingSessionSamplesGraphController &state)
{
    ChartSpec chart;
    const qint64 first = samples.empty() ? 0 : samples.front().timestamp;
    const qint64 last = samples.empty() ? 0 : samples.back().timestamp;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QString());
    x.intervalType = DateIntervalType::Minutes;
    x.interval = samples.empty() ? 1 : sessionChartXAxisInterval(last - first);
    x.rangePadding = false;
    x.hideOverlappingLabels = true;
    x.labelRotation = -45;
    x.majorGrid = ChartLineStyle{.width = 1, .color = {}, .dashes = {4, 4}};
    // The start is captured by value, as the formatter is called after this function has returned.
    x.labelFormatter = [first](double ms) { return sessionElapsedAxisLabel(qint64(ms), first); };
    chart.axes.push_back(x);

    const QStringList visible = state.visibleVariables();
    QString leftTitle = QStringLiteral("Left Axis");
    QString rightTitle = QStringLiteral("Right Axis");
    bool leftFound = false, rightFound = false;
    for (const QString &key : visible) {
        // Only the first visible variable on each side names its axis; later ones share the axis
        // without changing the title.
        const bool right = axisSideOf(state.axisSides(), key) == YAxisSide::Right;
        if (!right && !leftFound) {
            leftTitle = samplesAxisTitle(key);
            leftFound = true;
        } else if (right && !rightFound) {
            rightTitle = samplesAxisTitle(key);
            rightFound = true;
        }
    }
    ChartAxis left = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left);
    left.title = leftTitle;
    left.hideOverlappingLabels = true;
    left.majorGrid = ChartLineStyle{.width = 1, .color = {}, .dashes = {4, 4}};
    chart.axes.push_back(left);
    const auto &sides = state.axisSides();
    // Looks at every stored side, hidden variables included. If the only right-hand variable is
    // hidden, the axis stays and keeps the title "Right Axis".
    if (std::any_of(sides.begin(), sides.end(), [](const auto &e) { return e.second == YAxisSide::Right; })) {
        ChartAxis right = ChartAxis::numeric(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right);
        right.title = rightTitle;
        right.hideOverlappingLabels = true;
        right.majorGrid = ChartLineStyle{.width = 0};
        right.plotOffset = 30; // as on the session's chart: its values stay 30 pixels in from both ends
        chart.axes.push_back(right);
    }
    for (const QString &key : visible) {
        // The index goes unchecked into the values array of each point, so the visible keys must
        // be among the known variables.
        const int index = sessionVariableIndex(key);
        ChartSeries series = ChartSeries::ofKind(ChartSeriesKind::Line, key, getTrainingVariableColor(key));
        series.lineWidth = 2;
        series.opacity = key == QLatin1String("pace") ? 0.8 : 1.0;
        if (axisSideOf(sides, key) == YAxisSide::Right)
            series.yAxis = QString::fromLatin1(kSecondaryYAxis);
        // Each line gets one entry per sample; where a variable has no value, the NaN is passed on
        // as y.
        series.points.reserve(samples.size());
        for (const SessionChartPoint &p : samples)
            series.points.push_back({.x = double(p.timestamp), .y = p.value(index)});
        chart.series.push_back(std::move(series));
    }
    chart.legend = ChartLegendPosition::Bottom;
    // The span does not own its samples and the label builder outlives this call, so the builder
    // holds its own copy. Sharing it by pointer keeps copies of the chart spec cheap.
    auto points = std::make_shared<SessionChartData>();
    points->points.assign(samples.begin(), samples.end());
    chart.trackball.enabled = true;
    chart.trackball.marker = ChartMarker{.shape = MarkerShape::Circle, .size = 7, .borderWidth = 1.5};
    chart.trackball.hideDelayMs = 0;
    chart.trackball.labelBuilder = [points, visible](const TrackballInfo &info) {
        TrackballLabel label;
        if (info.points.empty() || !hasValue(info.x))
            return label;
        // The axis carries milliseconds as a double; rounding restores the whole number that
        // pointAt must match exactly.
        const qint64 t = qint64(std::llround(info.x));
        label.header = formatElapsedHms(t - points->firstMs());
        label.subheader = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm:ss"));
        const SessionChartPoint *point = points->pointAt(t);
        for (const QString &key : visible) {
            const int index = sessionVariableIndex(key);
            // A missing point or value still gives a row, reading "N/A", so the tooltip has the
            // same rows at every position.
            const bool has = point && point->hasValue(index);
            label.rows.push_back({.icon = {},
                                  .iconColor = getTrainingVariableColor(key),
                                  .name = key,
                                  .value = has ? samplesTooltipValue(key, point->value(index)) : QStringLiteral("N/A"),
                                  .secondValue = {}});
        }
        return label;
    };
    return chart;
}

} // namespace zavoriz

#include "moc_samples_graph_controller.cpp"
