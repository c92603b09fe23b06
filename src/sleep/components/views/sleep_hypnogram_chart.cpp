/*
 * Draws a night's sleep stages as a chart of coloured bars, one for each point that
 * processHypnogramData returns. The constructor makes those points once and keeps them, then shows
 * either a plain label when there are none or a chart built from them. A theme switch makes a new
 * spec from the same points, so the night itself is never processed again. When a controller is
 * given, the chart is registered with it, and trackball moves over a point are passed on to it
 * under the chart key.
 */
#include "sleep/components/views/sleep_hypnogram_chart.h"

#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/theme/theme_colors.h"
#include "sleep/sleep_charts_controller.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

ChartSpec hypnogramSpec(const std::vector<SleepStageData> &points)
{
    ChartSpec spec;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"));
    x.intervalType = DateIntervalType::Hours;
    x.majorGrid = ChartLineStyle{1.0, QColor(), {5, 5}};
    x.rangePadding = false;
    // The position in this list is the row number: awake 0, rem 1, light 2, deep 3. Bars are
    // placed by sleepStageLevel, so the two must keep the same order.
    ChartAxis y = ChartAxis::category(QString::fromLatin1(kPrimaryYAxis),
                                      {sleepStageLabel(SleepPhase::awake), sleepStageLabel(SleepPhase::rem),
                                       sleepStageLabel(SleepPhase::light), sleepStageLabel(SleepPhase::deep)},
                                      ChartAxisSide::Left);
    // Each stage's bar covers 0.8 of its row, centred on the row's label.
    y.minimum = -0.5;
    // Four rows centred on 0 to 3, with half a row to spare at each end; a fifth stage would need
    // a larger maximum.
    y.maximum = 3.5;
    y.rangePadding = false;
    y.majorGrid.width = 0;
    y.labelPixelSize = 12;
    spec.axes = {x, y};

    ChartSeries bars = ChartSeries::ofKind(ChartSeriesKind::Column, QStringLiteral("Sleep Stages"),
                                           sleepStageColor(SleepPhase::light));
    bars.columnWidth = 1.0;
    bars.tappable = false;
    bars.animationMs = 50;
    bars.points.reserve(points.size());
    for (const SleepStageData &p : points) {
        const int level = sleepStageLevel(p.phase);
        ChartPoint point;
        // Milliseconds since the epoch; the trackball label turns x back into a time on that
        // basis.
        point.x = double(p.time);
        // For level 2 the bar runs from 1.6 to 2.4.
        point.y = level + 0.4;
        point.low = level - 0.4;
        point.color = sleepStageColor(p.phase);
        bars.points.push_back(point);
    }
    spec.series.push_back(std::move(bars));

    spec.trackball.enabled = true;
    spec.trackball.hideDelayMs = 0;
    spec.trackball.lineColor = withOpacity(currentTheme().primary, 0.5);
    // The builder holds its own copy of the points, because it runs long after this function has
    // returned. It finds a bar's stage by the bar's index, so the loop above must push exactly one
    // bar per point, in order.
    spec.trackball.labelBuilder = [points](const TrackballInfo &info) {
        TrackballLabel label;
        if (info.points.empty())
            return label;
        const TrackballPoint &found = info.points.front();
        label.header = QDateTime::fromMSecsSinceEpoch(qint64(found.x)).toString(QStringLiteral("HH:mm"));
        // An index outside the copy leaves a label with the time and no stage row.
        if (found.point >= 0 && found.point < int(points.size())) {
            const SleepPhase phase = points[size_t(found.point)].phase;
            label.rows.push_back({QChar(), sleepStageColor(phase), QStringLiteral("Stage"), sleepStageLabel(phase), {}});
        }
        return label;
    };
    return spec;
}

}  // namespace

SleepHypnogramChart::SleepHypnogramChart(const Sleep &sleep, const QString &chartKey,
                                         SleepChartsController *chartsController, QWidget *parent)
    : QWidget(parent), m_chartKey(chartKey), m_controller(chartsController)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_points = processHypnogramData(sleep.hypnogram);
    // On this path m_chart stays null, which chart() and refreshKitStyle() rely on.
    if (m_points.empty()) {
        auto *label = new QLabel(QStringLiteral("No sleep stage data available"), this);
        label->setAlignment(Qt::AlignCenter);
        m_empty = label;
        layout->addWidget(label);
        return;
    }
    m_chart = new ChartView(this);
    m_chart->setSpec(hypnogramSpec(m_points));
    layout->addWidget(m_chart);
    if (m_controller) {
        m_controller->addTrackball(m_chartKey, m_chart, m_chart);
        m_controller->addChartController(m_chartKey, m_chart, m_chart);
    }
    // The controller is tested again on each move, since the QPointer becomes null if the
    // controller is destroyed before this widget.
    connect(m_chart, &ChartView::trackballMoved, this, [this](const ChartTrackballMove &move) {
        if (!m_controller || !move.hasPoint)
            return;
        m_controller->handleTrackballPositionChanging(m_chartKey,
                                                      QVariant(QDateTime::fromMSecsSinceEpoch(qint64(move.x))));
    });
}

void SleepHypnogramChart::refreshKitStyle()
{
    if (m_chart)
        m_chart->setSpec(hypnogramSpec(m_points));
}

QString SleepHypnogramChart::emptyText() const
{
    // With a chart m_empty is null, the cast gives null and the text is empty.
    auto *label = qobject_cast<QLabel *>(m_empty);
    return label ? label->text() : QString();
}

}  // namespace zavoriz

#include "moc_sleep_hypnogram_chart.cpp"
