/*
 * Draws the minute timeline of activity classes as a column chart whose columns float at the
 * height of their class. The widget's constructor computes the timeline once and either shows a
 * message or passes the points to a chart specification. That specification keeps its own copy of
 * the points, from which the trackball label is worked out whenever the chart asks for one.
 */
#include "activity/components/views/activity_class_graph.h"

#include "activity/components/activity_class_data.h"
#include "common_components/graph/chart/views/chart_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

ChartSpec activityClassSpec(const std::vector<ActivityClassData> &points)
{
    ChartSpec spec;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"));
    x.intervalType = DateIntervalType::Hours;
    x.majorGrid = ChartLineStyle{1.0, QColor(), {5, 5}};
    x.rangePadding = false;
    // Added in code order, so that a name's position in the list equals its class code and lines
    // up with the numeric y values of the points.
    QStringList names;
    for (int code = 0; code <= 5; ++code)
        names << activityClassName(code);
    ChartAxis y = ChartAxis::category(QString::fromLatin1(kPrimaryYAxis), names, ChartAxisSide::Left);
    // A class's band covers 0.8 of its row, centred on the row's label.
    y.minimum = -0.5;
    // Half a row beyond the codes 0 and 5, which leaves room for the outermost bands, reaching
    // from -0.4 to 5.4.
    y.maximum = 5.5;
    y.rangePadding = false;
    y.majorGrid.width = 0;
    spec.axes = {x, y};

    ChartSeries bars = ChartSeries::ofKind(ChartSeriesKind::Column, QStringLiteral("Activity Classes"),
                                           activityClassColor(2));
    bars.columnWidth = 1.0;
    bars.tappable = false;
    bars.points.reserve(points.size());
    for (const ActivityClassData &p : points) {
        ChartPoint point;
        point.x = double(p.time.toMSecsSinceEpoch());
        // Class 3 spans 2.6 to 3.4. Because low is set as well, class 0 also gets a visible band,
        // from -0.4 to 0.4, instead of a column without height.
        point.y = double(p.activityClass) + 0.4;
        point.low = double(p.activityClass) - 0.4;
        point.color = activityClassColor(p.activityClass);
        bars.points.push_back(point);
    }
    spec.series.push_back(std::move(bars));

    spec.trackball.enabled = true;
    spec.trackball.hideDelayMs = 0;
    // Captures the points by value: the vector is a local of the widget's constructor, and the
    // label builder is called long after that has returned.
    spec.trackball.labelBuilder = [points](const TrackballInfo &info) {
        return activityClassTrackballLabel(points, info);
    };
    return spec;
}

} // namespace

TrackballLabel activityClassTrackballLabel(const std::vector<ActivityClassData> &points,
                                           const TrackballInfo &info)
{
    TrackballLabel label;
    if (info.points.empty() || points.empty())
        return label;
    // Milliseconds since the epoch fit a double exactly, so the time survives the round trip
    // through x and can be compared for equality below.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(info.points.front().x));
    // Stands when no point has exactly this time.
    qint64 activityClass = points.front().activityClass;
    for (const ActivityClassData &p : points)
        if (p.time == time) {
            activityClass = p.activityClass;
            break;
        }
    label.header = formatActivityClassDuration(points.front().time, time);
    label.rows.push_back(
        {QChar(), QColor(Qt::transparent), time.toString(QStringLiteral("HH:mm:ss")), QString(), {}});
    // "Activity: " and the class's name in the class's colour.
    const QColor color = activityClassColor(activityClass);
    label.rows.push_back(
        {QChar(), color, QStringLiteral("Activity:"), activityClassName(activityClass), {}, color});
    return label;
}

// Sets either m_chart or m_empty and leaves the other null, which is how chart() and emptyText()
// tell the two cases apart.
ActivityClassGraph::ActivityClassGraph(const DailyActivity &activity, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ActivityClassGraph"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::vector<ActivityClassData> points = processActivityClassData(activity);
    if (points.empty()) {
        auto *label = new QLabel(QStringLiteral("No activity class data available"), this);
        label->setAlignment(Qt::AlignCenter);
        m_empty = label;
        layout->addWidget(label);
        return;
    }
    m_chart = new ChartView(this);
    m_chart->setSpec(activityClassSpec(points));
    layout->addWidget(m_chart);
}

QString ActivityClassGraph::emptyText() const
{
    // The cast of a null m_empty is null too, so a graph with data returns an empty string.
    auto *label = qobject_cast<QLabel *>(m_empty);
    return label ? label->text() : QString();
}

} // namespace zavoriz

#include "moc_activity_class_graph.cpp"
