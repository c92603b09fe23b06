/*
 * Turns a list of workout steps into a step-line chart of intensity over time, with a unit
 * dropdown, a zones checkbox for heart rate and pace, and a legend. Each change of input is stored
 * in a member and followed by render, which discards the content widget, builds new controls and
 * ends in buildChart, where the ChartSpec is assembled. Nothing is updated in place, so the chosen
 * unit, the zone flags and the athlete settings live in members to survive a rebuild. The dropdown
 * and checkbox reach the setters through the event loop. A list without steps gets a placeholder
 * box instead.
 */
#include "planning/templates/views/training_template_graph_widget.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_icon.h"
#include "planning/templates/phase_colors.h"
#include "settings/athlete_settings/athlete_settings_file.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

// The legend under the chart: a square in the class colour and the step name per entry,
// centred and wrapped (16 pixels between entries, 4 between lines).
class TemplateGraphLegend final : public QWidget {
public:
    explicit TemplateGraphLegend(QWidget *parent = nullptr) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // New entries can wrap onto a different number of lines, so updateGeometry makes the parent
    // layout ask for the height again; update alone would only repaint inside the old size.
    void setEntries(std::vector<TemplateLegendEntry> entries)
    {
        m_entries = std::move(entries);
        updateGeometry();
        update();
    }
    const std::vector<TemplateLegendEntry> &entries() const { return m_entries; }

    // Layouts consult heightForWidth only when this returns true, which lets the legend grow
    // taller as a narrower width wraps it onto more lines.
    bool hasHeightForWidth() const override { return true; }
    // Each line counts with its 4-pixel gap, the last one too: two lines of 14 pixels give 36. No
    // entries give 0.
    int heightForWidth(int width) const override { return layoutLines(width).size() * (lineHeight() + 4); }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        const QFontMetrics metrics(font());
        int y = 0;
        // The lines are worked out again from the current width with the same font and metrics as
        // the height, so the painted wrapping agrees with the space requested.
        for (const std::vector<int> &line : layoutLines(width())) {
            int lineWidth = 0;
            for (int i : line)
                lineWidth += entryWidth(i, metrics);
            // Gaps lie only between entries, so a line of n has n - 1. layoutLines puts an entry
            // in each line it opens, so the unsigned subtraction can't wrap below zero. Entries of
            // 50 and 40 pixels make 106.
            lineWidth += 16 * int(line.size() - 1);
            // A line wider than the widget starts at the left edge instead of at a negative x, so
            // its first square stays visible. A line of 106 in a width of 200 starts at 47.
            int x = std::max(0, (width() - lineWidth) / 2);
            for (int i : line) {
                const int top = y + (lineHeight() - 12) / 2;
                p.fillRect(QRect(x, top, 12, 12), getPhaseIntensityClassColor(m_entries[size_t(i)].intensityClass, 0.6));
                p.setPen(currentTheme().onSurface);
                // The text begins 16 pixels in, past the 12-pixel square and a 4-pixel gap. The 2
                // extra pixels give the rectangle slack, as drawText clips to it.
                p.drawText(QRect(x + 16, y, metrics.horizontalAdvance(m_entries[size_t(i)].name) + 2, lineHeight()),
                           Qt::AlignVCenter | Qt::AlignLeft, m_entries[size_t(i)].name);
                x += entryWidth(i, metrics) + 16;
            }
            y += lineHeight() + 4;
        }
    }

private:
    // The floor of 14 keeps the 12-pixel square inside its line even with a very small font.
    int lineHeight() const { return std::max(14, QFontMetrics(font()).height()); }
    int entryWidth(int i, const QFontMetrics &metrics) const
    {
        return 16 + metrics.horizontalAdvance(m_entries[size_t(i)].name);
    }
    // Fills lines greedily with indices into m_entries, keeping their order. At width 100, entries
    // of 50, 40 and 30 pixels give two lines: 50 + 16 + 40 = 106 doesn't fit, so the second entry
    // opens a new line, where 40 + 16 + 30 = 86 does. An entry wider than the width still gets a
    // line of its own.
    std::vector<std::vector<int>> layoutLines(int width) const
    {
        const QFontMetrics metrics(font());
        std::vector<std::vector<int>> lines;
        int used = 0;
        for (int i = 0; i < int(m_entries.size()); ++i) {
            const int w = entryWidth(i, metrics);
            if (lines.empty() || (used + 16 + w > width && !lines.back().empty())) {
                lines.emplace_back();
                used = 0;
            } else {
                used += 16;
            }
            lines.back().push_back(i);
            used += w;
        }
        return lines;
    }

    std::vector<TemplateLegendEntry> m_entries;
};

namespace {

QWidget *emptyStructureBox(int height)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("emptyStructure"));
    box->setFixedHeight(height);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector confines the border to the box; a bare rule would be inherited by the label
    // inside. HexArgb keeps the alpha of the colour, which the default name() would drop.
    box->setStyleSheet(QStringLiteral("#emptyStructure { border: 1px solid %1; border-radius: 8px; }")
                           .arg(withOpacity(currentTheme().onSurface, 0.12).name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    auto *icon = new ZavorizIcon(materialIcon("timeline"), 48, withOpacity(currentTheme().onSurface, 0.38));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *text = new QLabel(QStringLiteral("No workout structure defined"));
    text->setFont(textFont(TextStyle::MediumBody));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(currentTheme().onSurface, 0.6).name(QColor::HexArgb)));
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

}  // namespace

TrainingTemplateGraphWidget::TrainingTemplateGraphWidget(std::vector<WorkoutStep> steps, int height,
                                                         AthleteSettingsNotifier *athleteSettings, QWidget *parent)
    : QWidget(parent), m_steps(std::move(steps)), m_height(height), m_athleteNotifier(athleteSettings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The notifier may be null, in which case no settings are read. With this as the connection's
    // context, Qt disconnects the lambda when the widget is destroyed.
    if (athleteSettings)
        connect(athleteSettings, &AthleteSettingsNotifier::settingsChanged, this, [this] {
            readAthleteSettings();
        });
    m_unit = preferredGraphUnit(m_steps);
    if (m_athleteNotifier)
        m_athlete = m_athleteNotifier->settings();
    // Comes last because the build reads the unit and the athlete settings set just above.
    render();
}

std::vector<GraphUnit> TrainingTemplateGraphWidget::offeredUnits() const
{
    return offeredGraphUnits(m_steps);
}

// A new list also resets the unit to the preferred one for those steps, so an earlier choice in
// the dropdown doesn't carry over.
void TrainingTemplateGraphWidget::setSteps(std::vector<WorkoutStep> steps)
{
    m_steps = std::move(steps);
    m_unit = preferredGraphUnit(m_steps);
    render();
}

// A unit that the current steps don't offer isn't kept: render replaces it with the first offered
// one.
void TrainingTemplateGraphWidget::selectUnit(GraphUnit unit)
{
    m_unit = unit;
    render();
}

// The flag is stored whichever unit is shown, so it takes effect again when the heart rate graph
// comes back.
void TrainingTemplateGraphWidget::setShowHeartRateZones(bool shown)
{
    m_showHeartRateZones = shown;
    render();
}

void TrainingTemplateGraphWidget::setShowPaceZones(bool shown)
{
    m_showPaceZones = shown;
    render();
}

void TrainingTemplateGraphWidget::refreshKitStyle()
{
    render();
}

void TrainingTemplateGraphWidget::readAthleteSettings()
{
    if (!m_athleteNotifier)
        return;
    // A notification that leaves the settings equal to the held copy is ignored, which spares a
    // full rebuild of the controls and the chart. With no copy held yet, the comparison is skipped
    // and the settings are taken.
    if (m_athlete && *m_athlete == m_athleteNotifier->settings())
        return;
    m_athlete = m_athleteNotifier->settings();
    render();
}

void TrainingTemplateGraphWidget::render()
{
    // Deleting the content also deletes the chart within it, so the pointers are cleared before
    // anything can use them. The points are cleared too, since the empty case below returns
    // without filling them again.
    delete m_content;   // the previous build, with its chart
    m_chart = nullptr;
    m_legend = nullptr;
    m_points.clear();
    if (m_steps.empty()) {
        m_content = emptyStructureBox(m_height);
        layout()->addWidget(m_content);
        return;
    }
    const std::vector<GraphUnit> offered = offeredUnits();
    // The steps may have changed since the unit was chosen. The fallback overwrites m_unit itself,
    // so the dropdown, the axis and the series all agree on it; front() needs at least one offered
    // unit.
    if (std::find(offered.begin(), offered.end(), m_unit) == offered.end())
        m_unit = offered.front();

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Unit names fall back to metres while no athlete settings are held.
    const SpeedUnit speed = m_athlete ? m_athlete->speedUnit : SpeedUnit::Meters;
    QList<QVariant> items;
    // Units travel through the dropdown as ints inside QVariant, so the label and change callbacks
    // both cast back with GraphUnit(v.toInt()).
    for (GraphUnit u : offered)
        items.append(int(u));
    ZavorizDropdownButton::Options options;
    options.items = items;
    options.value = int(m_unit);
    options.placeholder = QStringLiteral("Unit");
    options.width = 300;
    options.itemLabel = [speed](const QVariant &v) { return graphUnitDisplayName(GraphUnit(v.toInt()), speed); };
    options.onChanged = [this](const QVariant &v) {
        // Calling selectUnit directly would delete the dropdown while its own callback is still
        // running. The queued call runs after the callback has returned, and Qt discards it if
        // this widget is destroyed first.
        QMetaObject::invokeMethod(this, [this, unit = GraphUnit(v.toInt())] { selectUnit(unit); }, Qt::QueuedConnection);
    };
    auto *selector = new ZavorizDropdownButton(options);
    selector->setObjectName(QStringLiteral("graphUnitSelector"));
    row->addWidget(selector);
    if (m_unit == GraphUnit::HeartRate || m_unit == GraphUnit::Pace) {
        // One checkbox serves both zone kinds. The kind is captured when it is built, so a queued
        // toggle still reaches the flag it was shown for even if the unit changes in between.
        const bool heart = m_unit == GraphUnit::HeartRate;
        auto *zones = new ZavorizCheckbox(
            heart ? m_showHeartRateZones : m_showPaceZones,
            [this, heart](bool on) {
                QMetaObject::invokeMethod(
                    this, [this, heart, on] { heart ? setShowHeartRateZones(on) : setShowPaceZones(on); }, Qt::QueuedConnection);
            },
            heart ? QStringLiteral("HR Zones") : QStringLiteral("Pace Zones"));
        zones->setObjectName(QStringLiteral("graphZonesToggle"));
        row->addWidget(zones);
    }
    row->addStretch(1);
    column->addLayout(row);

    m_chart = new ChartView;
    m_chart->setFixedHeight(m_height);
    column->addWidget(m_chart);
    m_legend = new TemplateGraphLegend;
    m_legend->setFont(textFont(TextStyle::SmallBody));
    m_legend->setEntries(templateLegendEntries(m_steps));
    if (!m_legend->entries().empty())
        column->addWidget(m_legend);
    else
        m_legend->hide();
    // Adding the content to this widget's layout also makes this widget its parent, which covers
    // deletion at the end of its life. buildChart follows because it hands its spec to the m_chart
    // created above.
    layout()->addWidget(m_content);
    buildChart();
}

// Rebuilds the points and the entire spec from the members. It relies on render having settled
// m_unit and created m_chart.
void TrainingTemplateGraphWidget::buildChart()
{
    m_points = buildTemplateChartPoints(m_steps, m_unit, athlete());
    const SpeedUnit speed = m_athlete ? m_athlete->speedUnit : SpeedUnit::Meters;
    const QString unitName = graphUnitDisplayName(m_unit, speed);
    const QColor unitColor = graphUnitColor(m_unit);
    const GraphUnit unit = m_unit;

    ChartSpec chart;
    chart.margin = 10;
    ChartAxis time = ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom);
    time.title = QStringLiteral("Time (minutes)");
    time.rangePadding = false;
    ChartAxis intensity = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left);
    intensity.title = unitName;
    intensity.inverted = m_unit == GraphUnit::Pace;   // faster paces higher
    // When no range comes back, the axis keeps its default minimum and maximum.
    if (const auto range = intensityAxisRange(m_points, m_unit, athlete())) {
        intensity.minimum = range->minimum;
        intensity.maximum = range->maximum;
    }
    if (m_unit == GraphUnit::Pace)
        intensity.labelFormatter = [](double v) { return formatPaceMinutes(v); };
    chart.axes = {time, intensity};

    // Makes one series over all points, with value choosing which number to plot. A missing number
    // becomes kNoValue and, with the Gap mode, breaks the line: 140, none, 150 stays three points
    // with a hole in the middle. Keeping the point holds its place in time.
    auto seriesOf = [&](const QString &name, auto value) {
        ChartSeries s = ChartSeries::ofKind(ChartSeriesKind::StepLine, name, unitColor);
        s.emptyPoints = EmptyPointMode::Gap;
        s.points.reserve(m_points.size());
        for (const TemplateChartPoint &p : m_points) {
            const std::optional<double> v = value(p);
            s.points.push_back(ChartPoint{p.timeMinutes, v ? *v : kNoValue});
        }
        return s;
    };
    ChartSeries target = seriesOf(QStringLiteral("Target ") + unitName, [](const TemplateChartPoint &p) { return p.intensity; });
    target.lineWidth = 3;
    target.marker = ChartMarker{MarkerShape::Circle, 6, 1, unitColor, unitColor};
    chart.series.push_back(target);
    // A bound is drawn only if at least one point has it, so steps with plain targets get no empty
    // Min or Max series, nor a tooltip name for one.
    const bool anyMin = std::any_of(m_points.begin(), m_points.end(), [](const auto &p) { return p.intensityMin.has_value(); });
    const bool anyMax = std::any_of(m_points.begin(), m_points.end(), [](const auto &p) { return p.intensityMax.has_value(); });
    // The braced list needs a single element type. Each lambda has its own type, so both are
    // wrapped in std::function to make the two tuples match.
    for (const auto &[present, name, pick] :
         {std::tuple{anyMin, QStringLiteral("Min "), std::function([](const TemplateChartPoint &p) { return p.intensityMin; })},
          std::tuple{anyMax, QStringLiteral("Max "), std::function([](const TemplateChartPoint &p) { return p.intensityMax; })}}) {
        if (!present)
            continue;
        ChartSeries bound = seriesOf(name + unitName, pick);
        bound.color = withOpacity(unitColor, 0.5);
        bound.lineWidth = 2;
        bound.dashes = {3, 3};
        chart.series.push_back(bound);
    }

    // Zones lie across the intensity axis, so they're added only when that axis shows the same
    // quantity: a zone from 118 to 135 covers those values for the whole duration. The index i
    // picks the colour, so the order of the zones matters.
    if (m_athlete && m_unit == GraphUnit::HeartRate && m_showHeartRateZones) {
        for (size_t i = 0; i < m_athlete->heartRateZones.size(); ++i) {
            const HeartRateZone &z = m_athlete->heartRateZones[i];
            chart.bands.push_back(ChartBand{QString::fromLatin1(kPrimaryYAxis), double(z.lowerBound), double(z.upperBound),
                                            withOpacity(heartRateZoneBandColor(i), 0.2), z.name, {}});
        }
    }
    if (m_athlete && m_unit == GraphUnit::Pace && m_showPaceZones) {
        for (size_t i = 0; i < m_athlete->paceZones.size(); ++i) {
            const PaceZone &z = m_athlete->paceZones[i];
            chart.bands.push_back(ChartBand{QString::fromLatin1(kPrimaryYAxis), z.lowerBound, z.upperBound,
                                            withOpacity(paceZoneBandColor(i), 0.3), z.name, {}});
        }
    }
    // These bands lie on the time axis instead, so a phase from minute 0 to 10 is tinted over the
    // full height. They follow the zone bands in the list.
    for (const TemplatePhaseBand &band : templatePhaseBands(m_points))
        chart.bands.push_back(ChartBand{QString::fromLatin1(kPrimaryXAxis), band.fromMinutes, band.toMinutes,
                                        getPhaseIntensityClassColor(band.intensityClass, 0.2), {}, {}});
    QColor labelBox = unitColor;
    // 204 of 255 is 80 percent opacity.
    labelBox.setAlpha(204);
    for (const TemplateValueLabel &label : templateValueLabels(m_points, m_unit))
        chart.labels.push_back(ChartLabel{label.timeMinutes, label.intensity, label.text, Qt::white, labelBox, true, 9});

    chart.trackball.enabled = true;
    chart.trackball.labelBackground = withOpacity(currentTheme().card, 0.9);
    // The label builder outlives this call inside the chart's spec, so it captures copies: names
    // is a local, and m_points is cleared by the next render.
    const std::vector<TemplateChartPoint> points = m_points;
    std::vector<QString> names;
    // Collected after the last series is added, so that position n here is the name of series n,
    // which is how the trackball refers to it.
    for (const ChartSeries &s : chart.series)
        names.push_back(s.name);
    chart.trackball.labelBuilder = [points, names, unit](const TrackballInfo &info) {
        TrackballLabel label;
        if (info.points.empty())
            return label;
        std::vector<TemplateTooltipValue> values;
        // Gaps carry no value to report, and the index check keeps a series number outside the
        // list from reading past names.
        for (const TrackballPoint &p : info.points)
            if (hasValue(p.y) && p.series >= 0 && size_t(p.series) < names.size())
                values.push_back({names[size_t(p.series)], p.y});
        const QStringList lines = templateTooltipLines(points, info.x, values, unit);
        if (lines.isEmpty())
            return label;
        label.header = lines.front();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splitting at the first colon followed by a space leaves the colon inside a pace
            // alone: "Target Pace: 5:30" gives the name "Target Pace" and the value "5:30". The
            // first line is already used as the header, so the rows start at index 1.
            const qsizetype colon = lines[i].indexOf(QStringLiteral(": "));
            TrackballLabelRow row;
            row.name = lines[i].left(colon);
            row.value = lines[i].mid(colon + 2);
            row.iconColor = i == 1 ? QColor(Qt::transparent) : graphUnitColor(unit);
            label.rows.push_back(row);
        }
        return label;
    };
    // The spec is moved into the chart, so everything has to be added to it before this point.
    m_chart->setSpec(std::move(chart));
}

}  // namespace zavoriz

#include "moc_training_template_graph_widget.cpp"
