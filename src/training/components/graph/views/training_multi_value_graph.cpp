/*
 * Shows one training session as line charts, with a row of controls above them and a snapshot
 * panel between the two while a range is selected. The controller holds the session, the hidden
 * variables, the zone switches and the selection; the axis sides, the sample data pointer and the
 * chart widgets are kept here. A click changes the controller, and its signals lead back to
 * rebuildAll, updateChartSpecs or rebuildSelectionPanel, which make controls and panel anew but
 * reuse charts by key. The pointer takes two paths: enter, leave and trackball signals keep the
 * charts' trackballs together, while an event filter on the plots turns a left drag into a time
 * range. Handlers whose rebuild would replace the calling widget wait for the next turn of the
 * event loop.
 */
#include "training/components/graph/views/training_multi_value_graph.h"

#include "common_components/views/flow_layout.h"

#include "core/service_registry.h"
#include "common_components/theme/color_rules.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/graph/chart/graph_trackball_sync.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "training/components/graph/views/training_session_samples_graph.h"
#include "training/components/views/training_graph_full_screen_dialog.h"
#include "training/details_view/training_session_details_controller.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/training_log.h"
#include "utils/when_done.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// The words double as item values of the dropdown in sideChip, so both places must spell them
// alike or the current side would match no item.
QString sideName(YAxisSide side) { return side == YAxisSide::Right ? QStringLiteral("right") : QStringLiteral("left"); }

QFrame *sampleChartDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(28);
    // HexArgb keeps the 0.2 opacity in the colour's name; the default format of name() drops the
    // alpha.
    line->setStyleSheet(QStringLiteral("color: %1;").arg(withOpacity(currentTheme().onSurface, 0.2).name(QColor::HexArgb)));
    return line;
}

// A chip with the side dropdown; a variable's chip carries the colour of its line.
ZavorizChipWithDropdown *sideChip(const QString &label, bool selected, YAxisSide side,
                                  std::function<void(bool)> onTicked, std::function<void(YAxisSide)> onSide,
                                  QWidget *parent, std::optional<QColor> color = std::nullopt)
{
    ZavorizChipWithDropdown::Options options;
    options.label = label;
    options.color = color;
    options.selected = selected;
    options.onSelectedChanged = std::move(onTicked);
    options.items = {QStringLiteral("left"), QStringLiteral("right")};
    options.value = sideName(side);
    options.placeholder = QStringLiteral("Axis");
    options.itemLabel = [](const QVariant &item) {
        return item.toString() == QLatin1String("right") ? QStringLiteral("Right") : QStringLiteral("Left");
    };
    // Anything other than "right" counts as left, so an empty value also ends as YAxisSide::Left.
    options.onValueChanged = [onSide = std::move(onSide)](const QVariant &item) {
        onSide(item.toString() == QLatin1String("right") ? YAxisSide::Right : YAxisSide::Left);
    };
    auto *chip = new ZavorizChipWithDropdown(std::move(options), parent);
    // A variable's chip is labelled with its key, so "hr" gives "chip_hr", while the zone chip
    // labelled "HR Zones" gives "chip_HR Zones".
    chip->setObjectName(QStringLiteral("chip_") + label);
    return chip;
}

// One statistic: the value in bold with its unit after it, the label below.
QWidget *statisticItem(const SessionStatistic &statistic, QWidget *parent)
{
    auto *item = new QWidget(parent);
    item->setObjectName(QStringLiteral("statistic"));
    item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 12, 4);
    column->setSpacing(0);
    const QColor dim = withOpacity(currentTheme().onSurface, 0.6);
    // The label renders rich text, so value and unit are escaped; a "<" in either would otherwise
    // be read as the start of a tag.
    QString value = QStringLiteral("<b>%1</b>").arg(statistic.value.toHtmlEscaped());
    if (!statistic.unit.isEmpty())
        value += QStringLiteral(" <span style=\"font-size:small; color:%1\">%2</span>")
                     .arg(dim.name(), statistic.unit.toHtmlEscaped());
    auto *valueLabel = new QLabel(value, item);
    valueLabel->setTextFormat(Qt::RichText);
    column->addWidget(valueLabel);
    auto *label = new QLabel(statistic.label, item);
    label->setFont(textFont(TextStyle::SmallLabel));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(dim.name()));
    column->addWidget(label);
    return item;
}

// The variable sheet of a mobile-size window: the same choices as the chips, in a modal sheet
// that closes with "Done". Every change takes effect at once.
void openSessionChartVariableSheet(TrainingSessionDetailsController &controller, SessionAxisSides &sides,
                                   QWidget *parent, std::function<void()> onChange)
{
    // The kit's modal bottom sheet on a narrow window (a drag handle on top; a tap outside or
    // Escape closes it too), as tall as its content up to the whole window.
    auto *sheet = new QWidget;
    // The lambdas below hold references to the controller and to the caller's map of sides, so
    // both must outlive the sheet.
    sheet->setObjectName(QStringLiteral("variableSelectionSheet"));
    auto *column = new QVBoxLayout(sheet);
    auto *title = new QLabel(QStringLiteral("Select Data to Show"), sheet);
    title->setFont(textFont(TextStyle::MediumTitle));
    column->addWidget(title);
    const QStringList available = controller.availableVariables();
    // The chips and switches show the controller's values, not what was clicked: a refused
    // untick (the last visible variable of one chart) stays ticked, and a zone switch that shows
    // its variable again ticks that variable's chip. A chip whose tick changed is made anew, so
    // its axis dropdown shows the side chosen meanwhile.
    auto *chips = new QWidget(sheet);
    // The chips have a column to themselves so that item i stays the chip of available[i]. The
    // handler further down finds them by that index, and any other widget in this column would
    // shift the pairing.
    auto *chipColumn = new QVBoxLayout(chips);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    // Tick, side and colour are read when the lambda runs, not when it is defined, so a chip made
    // later shows the state of that moment.
    const auto makeChip = [&controller, &sides, onChange, chips](const QString &key) {
        return sideChip(
            key, !controller.hiddenVariables().contains(key), axisSideOf(sides, key),
            [&controller, key, onChange](bool) {
                // The new tick is not passed on: the controller flips the variable from its own
                // state, which is why the chips are compared with it afterwards.
                controller.toggleVariable(key);
                onChange();
            },
            [&sides, key, onChange](YAxisSide side) {
                // Writing into the map raises no signal, so onChange alone brings the new side to
                // the chart.
                sides[key] = side;
                onChange();
            },
            chips, sessionSeriesColor(key, !controller.showMultipleGraphs()));
    };
    for (const QString &key : available)
        chipColumn->addWidget(makeChip(key));
    column->addWidget(chips);
    // With chips as the context object the connection ends when the sheet is destroyed, so the
    // handler cannot run on a deleted column.
    QObject::connect(&controller, &TrainingSessionDetailsController::hiddenVariablesChanged, chips,
                     [&controller, chipColumn, available, makeChip] {
                         for (int i = 0; i < int(available.size()) && i < chipColumn->count(); ++i) {
                             auto *chip =
                                 qobject_cast<ZavorizChipWithDropdown *>(chipColumn->itemAt(i)->widget());
                             const bool ticked = !controller.hiddenVariables().contains(available[i]);
                             if (!chip || chip->checkbox()->state() == ticked)
                                 continue;
                             // The old chip may be the one whose click is being answered: it goes later.
                             ZavorizChipWithDropdown *fresh = makeChip(available[i]);
                             // replaceWidget puts the fresh chip at the old one's position, which
                             // keeps the index pairing, and hands back the old layout item for the
                             // caller to delete. Deleting that item leaves the old chip itself
                             // alive until deleteLater takes effect.
                             delete chipColumn->replaceWidget(chip, fresh);
                             chip->hide();
                             chip->deleteLater();
                             fresh->show();
                         }
                     });
    // Ties a zone switch to the variable it needs and, by member pointers, to the controller's
    // getter, setter and change signal, so that one loop can build every switch.
    struct SwitchRow {
        const char *variable;
        const char *label;
        bool (TrainingSessionDetailsController::*value)() const;
        void (TrainingSessionDetailsController::*toggle)(bool);
        void (TrainingSessionDetailsController::*changed)();
    };
    const SwitchRow rows[] = {
        {"hr", "Show HR Zones", &TrainingSessionDetailsController::showHrZones,
         &TrainingSessionDetailsController::toggleHRZones,
         &TrainingSessionDetailsController::showHrZonesChanged},
        {"pace", "Show Pace Zones", &TrainingSessionDetailsController::showPaceZones,
         &TrainingSessionDetailsController::togglePaceZones,
         &TrainingSessionDetailsController::showPaceZonesChanged},
        {"power", "Show Power Zones", &TrainingSessionDetailsController::showPowerZones,
         &TrainingSessionDetailsController::togglePowerZones,
         &TrainingSessionDetailsController::showPowerZonesChanged},
    };
    for (const SwitchRow &row : rows) {
        // A session without the variable gets no switch for its zones: with only "hr" and "speed"
        // available, just "Show HR Zones" appears.
        if (!available.contains(QString::fromLatin1(row.variable)))
            continue;
        // Copied out of the row because rows lives on this function's stack, while the lambdas
        // that use the pointers run after it has returned.
        const auto toggle = row.toggle;
        const auto value = row.value;
        auto *box = new ZavorizCheckbox((controller.*value)(),
                                        [&controller, toggle, onChange](bool on) {
                                            (controller.*toggle)(on);
                                            onChange();
                                        },
                                        QString::fromLatin1(row.label), sheet);
        box->setObjectName(QString::fromLatin1(row.label));
        QObject::connect(&controller, row.changed, box,
                         [&controller, box, value] { box->setState((controller.*value)()); });
        column->addWidget(box);
    }
    // The dialog is looked up on the click, not captured, because the sheet is only handed to one
    // by the show call further down.
    auto *done = new ZavorizButton(
        QStringLiteral("Done"),
        [sheet] {
            if (ZavorizDialog *dialog = ZavorizDialog::containing(sheet))
                dialog->dismiss();
        },
        sheet);
    column->addWidget(done, 0, Qt::AlignHCenter);
    ZavorizDialogOptions options;
    options.useBottomSheet = true;
    options.maxHeight = parent->window()->height();
    // However it closes, the chart is drawn once more.
    whenDone(ZavorizDialog::show(sheet, parent, std::move(options)), parent,
             [onChange](const ZavorizDialog::Result &) { onChange(); });
}

} // namespace

// Sets up the lasting frame first, then the controller's signals, then the contents through
// rebuildAll. The controller is kept by reference and must outlive the graph.
TrainingMultiValueGraph::TrainingMultiValueGraph(TrainingSessionDetailsController &controller, Options options,
                                                 QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options)),
      m_sync(std::make_unique<GraphTrackballSync>())
{
    setObjectName(QStringLiteral("trainingMultiValueGraph"));
    // Without an id of its own the graph uses the session's. The id is the key of the single chart
    // and, with "_mini" added, of the compact one: "s1" gives "s1" and "s1_mini".
    if (m_options.graphId.isEmpty())
        m_options.graphId = controller.session().id;
    m_data = controller.chartData();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_chartArea = new QWidget(this);
    m_chartArea->setObjectName(QStringLiteral("chartArea"));
    m_chartColumn = new QVBoxLayout(m_chartArea);
    m_chartColumn->setContentsMargins(0, 0, 0, 0);
    m_chartColumn->setSpacing(0);
    m_layout->addWidget(m_chartArea);
    // The stretch stays last and takes the spare height, since the chart area has a fixed height.
    // Controls and panel are inserted before the chart area, not appended, so they never land
    // below it.
    m_layout->addStretch(1);

    // Leaving a chart starts this timer and entering one stops it, so a pointer that crosses from
    // one chart to the next within 100 ms does not make the trackballs flicker.
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(100);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // The timer can fire although the pointer is over a chart. Leave the single chart at 0 ms
        // and enter the compact one at 20 ms: the first chart's late exit report at 50 ms starts
        // this timer again, and at 150 ms the compact chart's key is in m_touched, so the
        // trackballs stay.
        if (!m_touched.empty())
            return;
        for (auto &[key, chart] : m_charts)
            if (chart)
                chart->hideTrackball();
        // The compact chart belongs to the selection panel and is not in m_charts, so the loop
        // above misses it.
        if (m_mini)
            m_mini->hideTrackball();
        m_sync->handleChartTouchUp(QString());
    });

    auto *c = &m_controller;
    // These three signals can change which lines or charts exist, so everything is rebuilt. The
    // zone, athlete, lap colour and selection signals below leave the set of charts alone and only
    // give each chart a new description.
    connect(c, &TrainingSessionDetailsController::hiddenVariablesChanged, this, &TrainingMultiValueGraph::rebuildAll);
    connect(c, &TrainingSessionDetailsController::showMultipleGraphsChanged, this, &TrainingMultiValueGraph::rebuildAll);
    connect(c, &TrainingSessionDetailsController::availableVariablesChanged, this, &TrainingMultiValueGraph::rebuildAll);
    // The braced list deduces a single type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : {&TrainingSessionDetailsController::showHrZonesChanged,
                        &TrainingSessionDetailsController::showPaceZonesChanged,
                        &TrainingSessionDetailsController::showPowerZonesChanged}) {
        connect(c, signal, this, [this] {
            // The chips take their zone state when they are made, so the row is rebuilt to show
            // the new one.
            rebuildControls();
            updateChartSpecs();
        });
    }
    connect(c, &TrainingSessionDetailsController::athleteSettingsChanged, this, &TrainingMultiValueGraph::updateChartSpecs);
    connect(c, &TrainingSessionDetailsController::lapColorsChanged, this, &TrainingMultiValueGraph::updateChartSpecs);
    // The control row is left alone because nothing in it depends on the selection.
    connect(c, &TrainingSessionDetailsController::selectionChanged, this, [this] {
        updateChartSpecs();
        rebuildSelectionPanel();
    });
    connect(c, &TrainingSessionDetailsController::sessionChanged, this, [this] {
        // The data must be fetched before rebuildAll, which reads m_data throughout. The axis
        // sides chosen so far carry over to the new session, and applyDefaultSelection does not
        // run again.
        m_data = m_controller.chartData();
        rebuildAll();
    });

    rebuildAll();
    // The default selection follows the first frame, which shows the controller as it was.
    QTimer::singleShot(0, this, &TrainingMultiValueGraph::applyDefaultSelection);
}

// Defined in this file because GraphTrackballSync is a complete type here, which deleting it
// through its owning pointer requires.
TrainingMultiValueGraph::~TrainingMultiValueGraph() = default;

// A value given in the options wins; otherwise the width of the top-level window decides, not that
// of the graph. A graph without a parent is its own window and counts as not mobile, however
// narrow it is.
bool TrainingMultiValueGraph::isMobileLayout() const
{
    if (m_options.mobile)
        return *m_options.mobile;
    const QWidget *top = window();
    return top && top != this && isMobileSize(top->width());
}

// Leaves heart rate and speed visible and puts speed on the right axis, so the two do not share a
// scale. With "hr", "speed", "power" and "cadence" available, the hidden list becomes "power" and
// "cadence".
void TrainingMultiValueGraph::applyDefaultSelection()
{
    if (!m_data || m_data->isEmpty())
        return;
    const QStringList available = m_data->availableVariables;
    QStringList hidden;
    for (const QString &key : available)
        if (key != QLatin1String("hr") && key != QLatin1String("speed"))
            hidden << key;
    if (available.contains(QStringLiteral("speed")))
        m_axisSides[QStringLiteral("speed")] = YAxisSide::Right;
    // The sides are this chart's own; the hidden variables are the controller's, chosen by
    // default only for its first chart.
    const QStringList before = m_controller.hiddenVariables();
    m_controller.applyDefaultHiddenVariables(hidden);
    // A changed hidden list brings its own rebuild through hiddenVariablesChanged, so a second one
    // is left out here.
    if (m_controller.hiddenVariables() == before)
        rebuildAll(); // the side of speed changed all the same
}

// Takes the keys of zones, such as "hr_zones", as well as those of variables. The map raises no
// signal, hence the rebuild by hand. A chip's handler must defer this call, because rebuildAll
// replaces that very chip.
void TrainingMultiValueGraph::setAxisSide(const QString &key, YAxisSide side)
{
    m_axisSides[key] = side;
    rebuildAll();
}

void TrainingMultiValueGraph::rebuildAll()
{
    // Notes which layout is being built, so that resizeEvent can tell when the window has crossed
    // the mobile width.
    m_wasMobile = isMobileLayout();
    rebuildControls();
    rebuildSelectionPanel();
    rebuildCharts();
}

// The dividers, the panel's border and the statistics carry theme colours written into style
// sheets when they were made, so they are built again to pick up the new theme.
void TrainingMultiValueGraph::refreshKitStyle()
{
    // After the theme's walk over the widgets, which must not meet children deleted under it.
    QTimer::singleShot(0, this, [this] {
        rebuildControls();
        rebuildSelectionPanel();
    });
}

void TrainingMultiValueGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizes that stay on one side of the mobile width rebuild nothing. The rebuild is deferred
    // because it adds and removes widgets, which should not happen in the midst of the layout pass
    // that sent this event.
    if (isMobileLayout() != m_wasMobile)
        QTimer::singleShot(0, this, &TrainingMultiValueGraph::rebuildAll);
}

void TrainingMultiValueGraph::rebuildControls()
{
    if (m_controls) {
        m_layout->removeWidget(m_controls);
        // Hidden at once but destroyed later, since the call may come while a widget of the old
        // row is still handling its event.
        m_controls->hide();
        m_controls->deleteLater();
    }
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("sampleChartControls"));
    m_layout->insertWidget(0, m_controls);
    // Without samples an empty, hidden row stays in m_controls, so the next call finds and removes
    // it like any other.
    if (!m_data || m_data->isEmpty()) {
        m_controls->hide();
        return;
    }
    TrainingSessionDetailsController &c = m_controller;
    if (isMobileLayout()) {
        auto *mobileRow = new QHBoxLayout(m_controls);
        mobileRow->setContentsMargins(0, 0, 0, 0);
        auto *button = new ZavorizOutlinedIconButton(materialIcon("tune"), QStringLiteral("Select Data"), {}, m_controls);
        button->setObjectName(QStringLiteral("selectDataButton"));
        // The sheet writes sides straight into m_axisSides, bypassing setAxisSide, so the callback
        // has to run rebuildAll itself.
        button->setPressHandler([this] { openSessionChartVariableSheet(m_controller, m_axisSides, this, [this] { rebuildAll(); }); });
        mobileRow->addWidget(button);
        mobileRow->addStretch(1);
        return;
    }
    // The chips wrap onto further rows where the chart is narrow (a details window of half the
    // screen) instead of squeezing their names.
    auto *row = new FlowLayout(m_controls, 6, 6);
    const QStringList available = c.availableVariables();
    for (const QString &key : available) {
        row->addWidget(sideChip(
            key, !c.hiddenVariables().contains(key), axisSideOf(m_axisSides, key),
            [this, key](bool) {
                // Deferred because toggleVariable leads through the controller's signal to
                // rebuildControls, which replaces the chip whose click is being answered. The
                // timer is bound to this, so the call is dropped if the graph is destroyed first.
                QTimer::singleShot(0, this, [this, key] { m_controller.toggleVariable(key); });
            },
            [this, key](YAxisSide side) {
                QTimer::singleShot(0, this, [this, key, side] { setAxisSide(key, side); });
            },
            m_controls, sessionSeriesColor(key, !c.showMultipleGraphs())));
    }
    row->addWidget(sampleChartDivider(m_controls));
    // The variable decides whether the chip appears, while the key names the zone's own entry in
    // m_axisSides. The two are separate so that the heart rate zones can use the right axis while
    // the heart rate line stays on the left.
    struct ZoneChip {
        const char *variable;
        const char *label;
        const char *key;
        bool shown;
        void (TrainingSessionDetailsController::*toggle)(bool);
    };
    const ZoneChip zoneChips[] = {
        {"hr", "HR Zones", "hr_zones", c.showHrZones(), &TrainingSessionDetailsController::toggleHRZones},
        {"pace", "Pace Zones", "pace_zones", c.showPaceZones(), &TrainingSessionDetailsController::togglePaceZones},
        {"power", "Power Zones", "power_zones", c.showPowerZones(), &TrainingSessionDetailsController::togglePowerZones},
    };
    for (const ZoneChip &zone : zoneChips) {
        if (!available.contains(QString::fromLatin1(zone.variable)))
            continue;
        const QString key = QString::fromLatin1(zone.key);
        const auto toggle = zone.toggle;
        row->addWidget(sideChip(
            QString::fromLatin1(zone.label), zone.shown, axisSideOf(m_axisSides, key),
            [this, toggle](bool on) {
                QTimer::singleShot(0, this, [this, toggle, on] { (m_controller.*toggle)(on); });
            },
            [this, key](YAxisSide side) {
                QTimer::singleShot(0, this, [this, key, side] { setAxisSide(key, side); });
            },
            m_controls)); // zones are bands, not lines: no colour of their own
    }
    row->addWidget(sampleChartDivider(m_controls));
    // Icon, tooltip and handler are fixed to the mode at the time of this build and offer the
    // opposite one. That holds because showMultipleGraphsChanged rebuilds the row.
    const bool multiple = c.showMultipleGraphs();
    auto *mode = new ZavorizIconButton(materialIcon(multiple ? "show_chart" : "stacked_line_chart"), {}, 18, m_controls);
    mode->setObjectName(QStringLiteral("modeButton"));
    mode->setTooltipText(multiple ? QStringLiteral("Single Graph") : QStringLiteral("Multiple Graphs"));
    mode->setPressHandler([this, multiple] {
        QTimer::singleShot(0, this, [this, multiple] { m_controller.toggleMultipleGraphs(!multiple); });
    });
    row->addWidget(mode);
    // Both the flag and the callback are needed. The callback may be set after construction, in
    // which case rebuildControls must be called again for the button to appear.
    if (m_options.showFullScreenButton && m_options.onFullScreen) {
        auto *full = new ZavorizIconButton(materialIcon("fullscreen"), {}, 18, m_controls);
        full->setObjectName(QStringLiteral("fullScreenButton"));
        full->setTooltipText(QStringLiteral("Full Screen"));
        full->setPressHandler([this] { m_options.onFullScreen(); });
        row->addWidget(full);
    }
}

// Gives an empty table unless both ends of the selection are set, and rebuildSelectionPanel takes
// an empty table as the sign to show no panel. Hidden variables are left out of the figures.
SessionStatisticTable TrainingMultiValueGraph::shownStatistics() const
{
    const auto &start = m_controller.selectionStart();
    const auto &end = m_controller.selectionEnd();
    if (!start || !end || !m_data)
        return {};
    SessionChartInputs inputs = chartInputs();
    return sessionRangeStatistics(*m_data, inputs.visibleVariables(), *start, *end);
}

// Returns either the compact chart or a notice. m_mini is set only for a chart, so the caller must
// have cleared it, or it would still point at the chart of the previous panel.
QWidget *TrainingMultiValueGraph::buildMiniGraph(const QDateTime &start, const QDateTime &end, QWidget *parent)
{
    // A centred text in the compact chart's place, as high as the chart.
    auto notice = [parent](const QString &text, const QString &name) -> QWidget * {
        auto *none = new QLabel(text, parent);
        none->setObjectName(name);
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(110);
        return none;
    };
    const QStringList visible = chartInputs().visibleVariables();
    const auto points = m_data ? m_data->pointsBetween(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch())
                               : std::span<const SessionChartPoint>{};
    // With every variable hidden the panel says so before it looks at the samples.
    if (visible.isEmpty())
        return notice(QStringLiteral("No variables selected"), QStringLiteral("noVariablesSelected"));
    // No sample lies strictly inside the range (a range of two neighbouring samples, say).
    if (points.empty())
        return notice(QStringLiteral("No data in selection"), QStringLiteral("noDataInSelection"));
    m_mini = new ChartView(parent);
    m_mini->setObjectName(QStringLiteral("mini_graph_widget_%1_%2").arg(start.toMSecsSinceEpoch()).arg(end.toMSecsSinceEpoch()));
    m_mini->setFixedHeight(110);
    m_mini->setSpec(sessionMiniChartSpec(points, visible, m_axisSides));
    // The "_mini" ending matters: registerChart goes by it to connect the pointer signals, and
    // chart() to find this chart.
    registerChart(m_options.graphId + QStringLiteral("_mini"), m_mini);
    return m_mini;
}

void TrainingMultiValueGraph::rebuildSelectionPanel()
{
    if (m_panel) {
        m_layout->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    // The compact chart is a child of the panel and goes with it. Clearing the pointer keeps
    // chart() and the hide timer from reaching a chart that is on its way out.
    m_mini = nullptr;
    const SessionStatisticTable statistics = shownStatistics();
    if (statistics.empty())
        return;
    // A non-empty table means shownStatistics found both ends set, so neither needs another check
    // before it is dereferenced.
    const QDateTime start = *m_controller.selectionStart();
    const QDateTime end = *m_controller.selectionEnd();
    const ThemeColors &theme = currentTheme();

    auto *panel = new QFrame(this);
    m_panel = panel;
    panel->setObjectName(QStringLiteral("selectionPanel"));
    // The selector names the panel because QLabel derives from QFrame; a plain QFrame rule would
    // draw the border around the labels inside as well.
    panel->setStyleSheet(QStringLiteral("QFrame#selectionPanel { border: 1px solid %1; border-radius: 8px; }")
                             .arg(withOpacity(theme.onSurface, 0.2).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Snapshot - %1 to %2")
                                 .arg(start.toString(QStringLiteral("HH:mm:ss")), end.toString(QStringLiteral("HH:mm:ss"))),
                             panel);
    title->setObjectName(QStringLiteral("selectionTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    auto *open = new ZavorizIconButton(materialIcon("open_in_new"), {}, 16, panel);
    open->setObjectName(QStringLiteral("openInDetailView"));
    open->setTooltipText(QStringLiteral("Open in Detail View"));
    open->setPressHandler([this] { openSelectionInDetailView(); });
    header->addWidget(open);
    auto *close = new ZavorizIconButton(materialIcon("close"), {}, 16, panel);
    close->setObjectName(QStringLiteral("clearSelection"));
    // Deferred because clearing the selection rebuilds the panel that holds this button.
    close->setPressHandler([this] { QTimer::singleShot(0, this, [this] { m_controller.clearSelection(); }); });
    header->addWidget(close);
    header->addStretch(1);
    column->addLayout(header);

    column->addWidget(buildMiniGraph(start, end, panel));

    // The figures wrap onto more rows where the panel is narrow (a details window, say), so the
    // panel never asks for more width than its chart is given.
    auto *figures = new FlowLayout(nullptr, 8, 6);
    figures->setObjectName(QStringLiteral("selectionStatistics"));
    for (const auto &entry : statistics)
        figures->addWidget(statisticItem(entry, panel));
    column->addLayout(figures);
    // Placed relative to the chart area, which puts the panel right above the charts and below the
    // controls without counting the items before it.
    m_layout->insertWidget(m_layout->indexOf(m_chartArea), panel);
}

// Gathers the state that the chart descriptions are made from. The result points into m_data and
// at the controller's athlete settings instead of copying them, so it is meant for use within the
// calling function and must not be kept.
SessionChartInputs TrainingMultiValueGraph::chartInputs() const
{
    SessionChartInputs inputs;
    inputs.data = m_data.get();
    inputs.availableVariables = m_controller.availableVariables();
    inputs.hiddenVariables = m_controller.hiddenVariables();
    inputs.axisSides = m_axisSides;
    inputs.lapStarts = sessionLapStarts(m_controller.session());
    // Lap colours given in the options replace the controller's altogether; the two are not
    // merged.
    inputs.lapColors = m_options.lapColors ? *m_options.lapColors : m_controller.lapColors();
    // The ends are passed on separately, so a selection that has only its start so far reaches the
    // description as just that.
    if (m_controller.selectionStart())
        inputs.selectionStart = m_controller.selectionStart()->toMSecsSinceEpoch();
    if (m_controller.selectionEnd())
        inputs.selectionEnd = m_controller.selectionEnd()->toMSecsSinceEpoch();
    inputs.primary = currentTheme().primary;
    inputs.showHrZones = m_controller.showHrZones();
    inputs.showPaceZones = m_controller.showPaceZones();
    inputs.athlete = m_controller.athleteSettings() ? &*m_controller.athleteSettings() : nullptr;
    return inputs;
}

ChartView *TrainingMultiValueGraph::chart(const QString &key) const
{
    // The compact chart is not in m_charts and has to be matched by its key first.
    if (m_mini && key == m_options.graphId + QStringLiteral("_mini"))
        return m_mini;
    const auto it = m_charts.find(key);
    return it == m_charts.end() ? nullptr : it->second.data();
}

// Lists the keys in the order of the map, which need not be the order on screen. The compact chart
// is not among them.
QStringList TrainingMultiValueGraph::chartKeys() const
{
    QStringList keys;
    for (const auto &[key, chart] : m_charts)
        if (chart)
            keys << key;
    return keys;
}

int TrainingMultiValueGraph::chartAreaHeight() const { return m_chartArea->height(); }

// Brings m_charts in line with the keys wanted now and keeps each chart whose key remains, with
// its connections and its record of drawn lines. In multiple mode with "hr" and "speed" visible,
// hiding "speed" deletes one chart and leaves the other in place.
void TrainingMultiValueGraph::rebuildCharts()
{
    if (!m_data || m_data->isEmpty()) {
        for (auto &[key, chart] : m_charts)
            if (chart)
                chart->deleteLater();
        m_charts.clear();
        if (!m_chartArea->findChild<QLabel *>(QStringLiteral("noSampleData"))) {
            auto *none = new QLabel(QStringLiteral("No sample data available"), m_chartArea);
            none->setObjectName(QStringLiteral("noSampleData"));
            none->setAlignment(Qt::AlignCenter);
            m_chartColumn->addWidget(none);
        }
        m_chartArea->setFixedHeight(120);
        return;
    }
    const bool multiple = m_controller.showMultipleGraphs();
    const QStringList visible = chartInputs().visibleVariables();
    QStringList keys;
    // With every variable hidden, multiple mode ends up with no chart, while single mode keeps its
    // one.
    if (multiple)
        for (const QString &v : visible)
            keys << sessionVariableChartKey(v);
    else
        keys << m_options.graphId;

    // Also drops entries whose chart was destroyed elsewhere, which leaves a null pointer behind.
    // The iterator moves on through the return value of erase, because the erased one is no longer
    // valid.
    for (auto it = m_charts.begin(); it != m_charts.end();) {
        if (!keys.contains(it->first) || !it->second) {
            if (it->second)
                it->second->deleteLater();
            it = m_charts.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &key : keys) {
        ChartView *view = chartFor(key, m_chartArea);
        // Each chart is taken out and added again so that the column follows the order of keys. If
        // "hr" and "power" are kept and "speed" returns between them, merely adding the new chart
        // would put it last.
        m_chartColumn->removeWidget(view);
        m_chartColumn->addWidget(view, 1);
    }
    m_shownMultiple = multiple;
    m_chartArea->setFixedHeight(sessionChartAreaHeight(multiple, int(visible.size())));
    // Comes last because it walks m_charts, which is complete only now, and registers the new
    // charts with the trackball sync.
    updateChartSpecs();
}

// Returns the chart kept under the key or makes one. Filter and signals are connected only on
// creation, so a reused chart does not report each enter or leave twice.
ChartView *TrainingMultiValueGraph::chartFor(const QString &key, QWidget *parent)
{
    if (const auto it = m_charts.find(key); it != m_charts.end() && it->second)
        return it->second;
    auto *view = new ChartView(parent);
    view->setObjectName(key);
    m_charts[key] = view;
    view->plotWidget()->installEventFilter(this);
    connect(view, &ChartView::pointerEntered, this, [this, key] { handleChartEnter(key); });
    connect(view, &ChartView::pointerLeft, this, [this, key] { handleChartExit(key); });
    return view;
}

// Runs after each new description of a chart, so the sync entries are handed over every time. The
// property set below marks a chart that is already connected, and the function stops there for it.
void TrainingMultiValueGraph::registerChart(const QString &key, ChartView *chart)
{
    m_sync->addTrackball(key, chart, chart);
    m_sync->addChartController(key, chart, chart);
    training_log::debug(QStringLiteral("Added chart controller for key: %1, total controllers: %2")
                            .arg(key)
                            .arg(m_sync->chartControllerCount()));
    // Connected once per chart, however often its description is replaced.
    if (chart->property("sessionChartKey").toString() == key)
        return;
    chart->setProperty("sessionChartKey", key);
    connect(chart, &ChartView::trackballMoved, this, [this, key](const ChartTrackballMove &move) {
        if (!m_touched.count(key))
            return; // only the chart under the pointer leads
        // A move without a point or with no x value sets no time, but it still goes to the sync
        // below so that the other charts hear of it.
        if (move.hasPoint && hasValue(move.x)) {
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(move.x)));
            // A callback in the options takes the place of the controller's update; the time never
            // goes to both.
            if (m_options.onTimeChanged)
                m_options.onTimeChanged(time);
            else
                m_controller.updateCurrentTime(time);
        }
        m_sync->handleTrackballPositionChanging(key, move);
    });
    // The charts of the chart area get their filter and pointer signals in chartFor. The compact
    // chart is not made there, so it gets them here.
    if (key.endsWith(QLatin1String("_mini"))) {
        chart->plotWidget()->installEventFilter(this);
        connect(chart, &ChartView::pointerEntered, this, [this, key] { handleChartEnter(key); });
        connect(chart, &ChartView::pointerLeft, this, [this, key] { handleChartExit(key); });
    }
}

// Gives each chart in m_charts a new description without replacing the widget. The compact chart
// is not covered, since it is made anew with the selection panel.
void TrainingMultiValueGraph::updateChartSpecs()
{
    if (!m_data || m_data->isEmpty())
        return;
    const SessionChartInputs inputs = chartInputs();
    const bool mobile = isMobileLayout();
    for (auto &[key, chart] : m_charts) {
        if (!chart)
            continue;
        // The key tells the kind of chart: what follows the prefix is the variable, so
        // "multi_graph_hr" is drawn for "hr". The prefix must stay the one that
        // sessionVariableChartKey puts in front.
        ChartSpec spec = key.startsWith(QLatin1String("multi_graph_"))
                             ? sessionVariableChartSpec(inputs, key.mid(int(qstrlen("multi_graph_"))))
                             : sessionSingleChartSpec(inputs);
        // The lines grow in when they are new to the chart, not when a band, a zone or the
        // selection changes under them.
        QString lines = QString::number(quintptr(m_data.get()));
        // The record is the data's address followed by the name and axis of each series. A new
        // session with the same variables, or a line moved to the other axis, therefore counts as
        // new and is animated.
        for (const ChartSeries &series : spec.series)
            lines += QLatin1Char('|') + series.name + QLatin1Char('@') + series.yAxis;
        if (chart->property("sessionChartLines").toString() == lines)
            spec.clearAnimations();
        chart->setProperty("sessionChartLines", lines);
        chart->setSpec(std::move(spec));
        // A snapshot on a mobile-size window: the pointer reaches no chart.
        chart->setAttribute(Qt::WA_TransparentForMouseEvents, mobile);
        // The flag is passed as a value, not just switched on, so the charts answer the pointer
        // again once the window is wide enough.
        chart->plotWidget()->setAttribute(Qt::WA_TransparentForMouseEvents, mobile);
        registerChart(key, chart);
    }
    emit chartsRebuilt();
}

// Makes this chart the only one that leads. Only its own pending exit is stopped; that of another
// chart may still fire, but it erases just its own key and so cannot take the lead away.
void TrainingMultiValueGraph::handleChartEnter(const QString &key)
{
    // Re-entering within the exit delay: the pending exit report is void.
    if (const auto it = m_exitTimers.find(key); it != m_exitTimers.end())
        it->second->stop();
    m_touched.clear();
    m_touched.insert(key);
    m_hideTimer->stop();
    m_sync->handleChartTouchDown(key);
}

// The hide timer adds its 100 ms to the delay here, so the trackballs vanish 100 ms after the
// pointer leaves a chart of the column and 150 ms after it leaves the single or compact one.
void TrainingMultiValueGraph::handleChartExit(const QString &key)
{
    const auto report = [this, key] {
        m_touched.erase(key);
        m_hideTimer->start();
    };
    // The charts of the column report at once, the single and compact charts 50 ms late.
    if (key.startsWith(QLatin1String("multi_graph_"))) {
        report();
        return;
    }
    // A reference into the map, so the timer made on the first exit is stored and used again for
    // later ones. Starting a running timer begins its 50 ms afresh.
    QTimer *&timer = m_exitTimers[key];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, report);
    }
    timer->start();
}

// Turns press, move and release on a plot into startSelection, updateSelection and endSelection.
// Each path ends in the base class's filter and does not swallow the event here, so the plot still
// gets it and the trackball goes on following the pointer during a drag.
bool TrainingMultiValueGraph::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    if (isMobileLayout() || !m_data || m_data->isEmpty())
        return QWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_chartArea->isAncestorOf(widget))
        return QWidget::eventFilter(watched, event); // the compact chart selects nothing
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF local = widget->mapTo(m_chartArea, mouse->position().toPoint());
    const auto timeAt = [&]() -> std::optional<QDateTime> {
        // The time drawn under the pointer, read through the plot it is over: its axis labels
        // move the plot's left edge, so fixed insets would start the range off the pointer.
        std::optional<qint64> ms;
        // Climbs from the widget under the pointer to the chart that holds it and stops there, or
        // at the chart area if there is none.
        for (QWidget *w = widget; w && w != m_chartArea; w = w->parentWidget()) {
            auto *view = qobject_cast<ChartView *>(w);
            if (!view)
                continue;
            QWidget *plot = view->plotWidget();
            const QPointF at = plot ? QPointF(widget->mapTo(plot, mouse->position().toPoint())) : QPointF();
            if (const auto point = plot ? view->pixelToPoint(at) : std::nullopt;
                point && std::isfinite(point->x()))
                ms = std::clamp<qint64>(std::llround(point->x()), m_data->firstMs(), m_data->lastMs());
            break;
        }
        // Without a finite point from the plot the time is estimated from the pointer's position
        // across the width of the chart area.
        if (!ms)
            ms = sessionTimeAtPosition(*m_data, local.x(), m_chartArea->width());
        return ms ? std::optional(QDateTime::fromMSecsSinceEpoch(*ms)) : std::nullopt;
    };
    if (type == QEvent::MouseButtonPress) {
        // Compares the whole set of pressed buttons, so a left press while another button is held
        // down starts no selection.
        if (mouse->buttons() == Qt::LeftButton)
            if (const auto time = timeAt()) {
                m_isSelecting = true;
                m_controller.startSelection(*time);
            }
    } else if (type == QEvent::MouseMove) {
        // Without this check, moving the pointer with no drag under way would change the
        // selection. A position that gives no time leaves the range as it was.
        if (m_isSelecting)
            if (const auto time = timeAt())
                m_controller.updateSelection(*time);
    } else if (m_isSelecting) {
        // The release of any button ends the drag, and a release with no drag under way does
        // nothing.
        m_isSelecting = false;
        m_controller.endSelection();
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing without a full selection, without samples inside it or without a window manager in
// the service registry. The last is looked up on each call and may be absent.
void TrainingMultiValueGraph::openSelectionInDetailView()
{
    const auto start = m_controller.selectionStart();
    const auto end = m_controller.selectionEnd();
    if (!start || !end || !m_data)
        return;
    const auto points = m_data->pointsBetween(start->toMSecsSinceEpoch(), end->toMSecsSinceEpoch());
    if (points.empty())
        return;
    auto *windows = ServiceRegistry::instance().find<ZavorizWindowManagerController>();
    if (!windows)
        return;
    SamplesGraphInputs inputs;
    // The samples are copied because points is only a view into m_data, which is replaced when the
    // session changes, while the new window may stay open.
    inputs.samples.assign(points.begin(), points.end());
    inputs.athleteSettings = m_controller.athleteSettings();
    inputs.title = QStringLiteral("Snapshot - %1 to %2")
                       .arg(start->toString(QStringLiteral("HH:mm:ss")), end->toString(QStringLiteral("HH:mm:ss")));
    inputs.startTime = *start;
    inputs.endTime = *end;
    inputs.axisSides = m_axisSides; // a copy: later changes stay apart
    const TrainingSession &session = m_controller.session();
    windows->openInDetailView(new SamplesGraphWrapper(std::move(inputs)),
                              QStringLiteral("Snapshot %1 - %2")
                                  .arg(session.startTime.toString(QStringLiteral("HH:mm")), session.type));
}

// Registers the function that makes the sample chart for the details view. The view asks for a
// chart through this factory, so the call has to come before the first view that should show one.
void installSessionSampleChart()
{
    TrainingSessionDetails::setSampleChartFactory([](TrainingSessionDetailsController &controller, QWidget *parent) {
        TrainingMultiValueGraph::Options options;
        options.graphId = controller.session().id;
        auto *chart = new TrainingMultiValueGraph(controller, std::move(options), parent);
        // The callback is stored inside the chart it refers to. The guarded pointer turns null
        // when the chart is destroyed, so a copy of the callback that outlives it does nothing.
        QPointer<TrainingMultiValueGraph> guard(chart);
        chart->m_options.onFullScreen = [guard, &controller] {
            if (!guard)
                return;
            auto *dialog = new TrainingGraphFullScreenDialog(controller.session(), controller.lapColors(), guard->window());
            // open() returns at once, so no caller is left to delete the dialog. Without this
            // attribute each closed dialog would stay in memory until its parent window is
            // destroyed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        };
        // The constructor built the controls before onFullScreen was set and so left the full
        // screen button out; this second build can add it.
        chart->rebuildControls();
        return chart;
    });
}

} // namespace zavoriz

#include "moc_training_multi_value_graph.cpp"
