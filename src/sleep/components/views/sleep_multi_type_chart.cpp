/*
 * Shows a night's sampled variables as line charts, each with a dashed line at its mean, a panel
 * of averages, a legend and chips that switch variables off. All of it is made in rebuild(), which
 * throws the previous content away and starts again; the constructor, a theme switch and a change
 * of the hidden set all end there. What has to survive a rebuild, such as the hidden keys, is
 * therefore kept in members and not in the widgets. Pointer and trackball events go to the charts
 * controller under the chart key as long as it exists.
 */
#include "sleep/components/views/sleep_multi_type_chart.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/ordering_selector.h"
#include "sleep/components/views/legend_line_swatch.h"
#include "sleep/components/sleep_chart_data.h"
#include "sleep/sleep_charts_controller.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// The panel of averages: a rounded box with a coloured dot, the label and "avg: ..." each.
QWidget *sleepAveragePanel(const std::vector<std::pair<QString, double>> &averages, QStringList &texts, QWidget *parent)
{
    const ThemeColors &theme = currentTheme();
    auto *panel = new QFrame(parent);
    // The style rule is tied to this name. QLabel is itself a QFrame, so a rule for the bare type
    // would also draw the border and background around the labels inside.
    panel->setObjectName(QStringLiteral("sleepAveragePanel"));
    panel->setStyleSheet(QStringLiteral("#sleepAveragePanel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(theme.card.name(QColor::HexArgb), theme.outlineVariant.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(20);
    for (const auto &[key, average] : averages) {
        auto *entry = new QHBoxLayout;
        entry->setSpacing(6);
        auto *dot = new QLabel(panel);
        dot->setFixedSize(10, 10);
        // A radius of 5 on a 10 by 10 label makes the dot round.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;")
                               .arg(sleepChartVariableColor(key, theme.dark).name(QColor::HexArgb)));
        auto *name = new QLabel(sleepChartVariableLabel(key), panel);
        name->setFont(textFont(TextStyle::SmallBody));
        const QString averageText = sleepChartAverageText(key, average);
        auto *value = new QLabel(averageText, panel);
        value->setFont(textFont(TextStyle::SmallBody, 0, 600));
        entry->addWidget(dot);
        entry->addWidget(name);
        entry->addWidget(value);
        row->addLayout(entry);
        // Appended only; rebuild() clears the list first, or texts of earlier builds would pile
        // up. An entry reads like "Heart Rate avg: 52 bpm".
        texts << sleepChartVariableLabel(key) + QLatin1Char(' ') + averageText;
    }
    row->addStretch(1);
    return panel;
}

// The legend below the chart: every series by name, wrapping onto further lines.
QWidget *sleepChartLegend(const std::vector<ChartSeries> &series, QStringList &texts, QWidget *parent)
{
    auto *legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("sleepChartLegend"));
    auto *flow = new FlowLayout(legend, 12, 4);
    flow->setContentsMargins(8, 4, 8, 0);
    // Takes the series as drawn, so the mean lines get entries of their own, with their dashes and
    // opacity.
    for (const ChartSeries &s : series) {
        flow->addWidget(legendEntry(s.color, s.lineWidth, s.dashes, s.opacity, s.name, TextStyle::SmallBody, legend));
        texts << s.name;
    }
    return legend;
}

}  // namespace

SleepMultiTypeChart::SleepMultiTypeChart(const Sleep &sleep, const QString &chartKey,
                                         SleepChartsController *chartsController, QStringList variableKeys,
                                         QWidget *parent)
    : QWidget(parent), m_sleep(sleep), m_chartKey(chartKey), m_controller(chartsController),
      m_variableKeys(std::move(variableKeys))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout has to be set before this call, because rebuild() adds its content to layout().
    rebuild();
}

void SleepMultiTypeChart::setVariableHidden(const QString &key, bool hidden)
{
    // A key is added only when absent, so the hidden list has no duplicates. Showing a key that
    // was not hidden changes nothing in the list, but the content is still built again.
    if (hidden && !m_hidden.contains(key))
        m_hidden << key;
    else if (!hidden)
        m_hidden.removeAll(key);
    rebuild();
}

void SleepMultiTypeChart::refreshKitStyle()
{
    // Colours are written into the style sheets, the series and the trackball as they are built,
    // so new ones need a full rebuild. Hidden variables stay hidden.
    rebuild();
}

void SleepMultiTypeChart::rebuild()
{
    // The old content is hidden at once and deleted when control is back in the event loop, so it
    // does not show beside the new one in the meantime. The chart and the legend are its children,
    // which is why both pointers are reset before anything can return early.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_chart = nullptr;
    m_averageTexts.clear();
    m_legendTexts.clear();
    m_legend = nullptr;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const std::optional<qint64> first = firstSleepSampleTime(m_sleep);
    m_noData = !first.has_value();
    // Without a first sample there is no time to label the axis from, so only the label is made;
    // the chart and legend stay null and both text lists stay empty.
    if (m_noData) {
        auto *label = new QLabel(QStringLiteral("No data available"), m_content);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        return;
    }
    const bool dark = currentTheme().dark;
    const QStringList available = availableSleepChartVariables(m_sleep, m_variableKeys);
    QStringList visible;
    // Chips are made from the available keys and lines from the visible ones. A hidden variable
    // thus keeps its chip and can be switched on again.
    for (const QString &key : available)
        if (!m_hidden.contains(key))
            visible << key;

    // Counts the variables asked for, not those available: two asked for with one available still
    // give a row with one chip.
    if (m_variableKeys.size() > 1) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const QString &key : available) {
            auto *chip = new ZavorizTextFilterChip(key, !m_hidden.contains(key), [this, key](bool selected) {
                // The rebuild gets rid of the very chip whose handler is running, so the change is
                // queued and carried out after the handler has returned. With this widget as the
                // context object, a queued call is dropped if the widget is destroyed first.
                QMetaObject::invokeMethod(this, [this, key, selected] { setVariableHidden(key, !selected); },
                                          Qt::QueuedConnection);
            }, m_content);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }

    ChartSpec spec;
    ChartAxis x = ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"));
    x.intervalType = DateIntervalType::Hours;
    x.labelRotation = -45;
    x.majorGrid = ChartLineStyle{1.0, QColor(), {5, 5}};
    x.rangePadding = false;
    // Reading the optional is valid here because the case without samples has returned above.
    const qint64 firstMsecs = *first;
    x.labelFormatter = [firstMsecs](double v) { return sleepChartTimeLabel(qint64(v), firstMsecs); };
    ChartAxis y = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis));
    y.title = QStringLiteral("Values");
    y.majorGrid = ChartLineStyle{1.0, QColor(), {5, 5}};
    spec.axes = {x, y};

    std::vector<std::pair<QString, double>> averages;
    std::vector<ChartSeries> averageLines;
    for (const QString &key : visible) {
        const std::vector<SleepChartRow> rows = sleepChartRows(m_sleep, key);
        const QColor color = sleepChartVariableColor(key, dark);
        ChartSeries line = ChartSeries::ofKind(ChartSeriesKind::Line, key, color);
        line.lineWidth = 2;
        line.tappable = false;
        line.animationMs = 100;
        for (const SleepChartRow &r : rows)
            line.points.push_back({double(r.time), r.value});
        spec.series.push_back(std::move(line));
        // The mean line is flat and needs just two points, at the first and the last row's time.
        // Taking front() and back() relies on a mean existing only when there are rows. A variable
        // without a mean gets neither a dashed line nor a panel entry.
        if (const std::optional<double> mean = sleepChartMean(rows)) {
            averages.emplace_back(key, *mean);
            ChartSeries avg = ChartSeries::ofKind(ChartSeriesKind::Line, key + QStringLiteral("_avg"), color);
            avg.opacity = 0.4;
            avg.dashes = {6, 4};
            avg.lineWidth = 2;
            // Keeps the mean lines out of the trackball, whose label looks up colour, name and
            // unit by series name and would otherwise be given names such as "hr_avg".
            avg.inTrackball = false;
            avg.tappable = false;
            avg.animationMs = 1500; // the mean line draws in slowly after its series
            avg.points = {{double(rows.front().time), *mean}, {double(rows.back().time), *mean}};
            averageLines.push_back(std::move(avg));
        }
    }
    // Mean lines follow all variable lines, giving for example hr, hrv, hr_avg, hrv_avg. The
    // legend and the series indexes in the trackball go by this order.
    for (ChartSeries &s : averageLines)
        spec.series.push_back(std::move(s));

    // With every variable hidden there are no averages, and a small gap takes the place of the
    // panel.
    if (averages.empty())
        column->addSpacing(8);
    else
        column->addWidget(sleepAveragePanel(averages, m_averageTexts, m_content));
    column->addSpacing(16);

    spec.trackball.enabled = true;
    spec.trackball.hideDelayMs = 0;
    spec.trackball.lineColor = withOpacity(currentTheme().primary, 0.5);
    spec.trackball.labelBackground = withOpacity(currentTheme().card, 0.9);
    spec.trackball.marker = ChartMarker{MarkerShape::Circle, 10, 2, {}, {}};
    // Copies the series after the mean lines were added, so that the indexes in the trackball info
    // match the list. The spec is moved into the chart below, and the builder must not refer to
    // it.
    spec.trackball.labelBuilder = [firstMsecs, dark, series = spec.series](const TrackballInfo &info) {
        TrackballLabel label;
        label.showIcons = false; // the rows name their variable without its series' dot
        if (info.points.empty())
            return label;
        label.header = sleepChartTimeLabel(qint64(info.points.front().x), firstMsecs);
        for (const TrackballPoint &p : info.points) {
            // A point whose series index is not in the copy is skipped; the other rows still
            // appear.
            if (p.series < 0 || p.series >= int(series.size()))
                continue;
            const QString &key = series[size_t(p.series)].name;
            // Examples: hrv 45.4 reads "45 ms", breathing 14.26 reads "14.3 bpm", and hr 52.4
            // reads "52 bpm".
            const QString unit = key == QLatin1String("hrv") ? QStringLiteral(" ms") : QStringLiteral(" bpm");
            const QString value = key == QLatin1String("breathing") ? QString::number(p.y, 'f', 1)
                                                                     : QString::number(qRound64(p.y));
            label.rows.push_back({QChar(), sleepChartVariableColor(key, dark), sleepChartVariableLabel(key), value + unit, {}});
        }
        return label;
    };

    // Made before the chart because it reads the series that setSpec() is about to take over; on
    // screen it still goes below the chart.
    m_legend = sleepChartLegend(spec.series, m_legendTexts, m_content);
    m_chart = new ChartView(m_content);
    m_chart->setSpec(std::move(spec));
    column->addWidget(m_chart, 1);
    column->addWidget(m_legend);
    // Each rebuild with samples makes a new chart, so it registers that one under the same key.
    if (m_controller) {
        m_controller->addTrackball(m_chartKey, m_chart, m_chart);
        m_controller->addChartController(m_chartKey, m_chart, m_chart);
    }
    // These connections end with the chart they belong to, so each new chart needs them again.
    // Moves that are not over a point are not reported.
    connect(m_chart, &ChartView::trackballMoved, this, [this](const ChartTrackballMove &move) {
        if (m_controller && move.hasPoint)
            m_controller->handleTrackballPositionChanging(m_chartKey,
                                                          QVariant(QDateTime::fromMSecsSinceEpoch(qint64(move.x))));
    });
    connect(m_chart, &ChartView::pointerEntered, this, [this] {
        if (m_controller)
            m_controller->handleChartTouchDown(m_chartKey);
    });
    connect(m_chart, &ChartView::pointerLeft, this, [this] {
        if (m_controller)
            m_controller->handleChartTouchUp(m_chartKey);
    });
}

}  // namespace zavoriz

#include "moc_sleep_multi_type_chart.cpp"
