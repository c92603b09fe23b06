/*
 * Turns the graph provider's state into a toolbar, a chart and a legend, or into a message or busy
 * indicator in their place. Each change of the provider schedules one render(), which reads the
 * provider afresh and sets every control from it. The controls only call the provider and wait for
 * its signal, so the provider stays the single source of what is shown. Two stacks choose the
 * content: the outer one between message, busy and main page, the inner one between a message and
 * the chart below the toolbar.
 */
#include "sleep/sleep_explorer/views/sleep_multi_session_graph.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_popover.h"
#include "common_components/views/zavoriz_progress_indicator.h"
#include "sleep/components/views/legend_line_swatch.h"
#include "sleep/sleep_explorer/sleep_multi_session_chart.h"
#include "sleep/sleep_explorer/sleep_multi_session_graph_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

// Word wrap lets the message fit a narrow pane; the outer and the inner message both come from
// here.
QLabel *centredText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::MediumBody));
    return label;
}

// The toolbar's controls stand on one line at their bottom edges: the toolbar's row aligns its
// items at the bottom, and each control sits at the bottom of a box at least as high as the
// x-axis dropdown with its caption.
QWidget *bottomAligned(QWidget *control, int height, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    // Takes over controls that were made without a parent, such as the chip row.
    control->setParent(box);
    column->addWidget(control);
    // A minimum and not a fixed height, so the chip row can grow when its chips wrap onto more
    // lines.
    box->setMinimumHeight(height);
    return box;
}

}  // namespace

SleepMultiSessionGraph::SleepMultiSessionGraph(SleepMultiSessionGraphProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(&provider)
{
    m_pages = new QStackedLayout(this);
    m_message = centredText(this);
    m_pages->addWidget(m_message);

    m_busy = centredProgressIndicator(this);
    m_pages->addWidget(m_busy);

    m_main = new QWidget(this);
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pages->addWidget(m_main);
    // Must run after the main page has its column and before the chart area is added, since it
    // appends the toolbar to that column. The order puts the toolbar on top.
    buildToolbar();

    auto *area = new QWidget(m_main);
    m_area = new QStackedLayout(area);
    m_areaMessage = centredText(area);
    m_area->addWidget(m_areaMessage);
    m_chartPane = new QWidget(area);
    auto *chartColumn = new QVBoxLayout(m_chartPane);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(4);
    m_chart = new ChartView(m_chartPane);
    m_chart->setMinimumHeight(160);
    // The stretch gives the chart all the height that the legend does not need.
    chartColumn->addWidget(m_chart, 1);
    m_legend = new QWidget(m_chartPane);
    new FlowLayout(m_legend, 12, 12);
    m_legend->layout()->setContentsMargins(10, 0, 10, 4);
    chartColumn->addWidget(m_legend);
    m_area->addWidget(m_chartPane);
    column->addWidget(area, 1);

    // Changes go through the scheduler, while the call below fills the widget at once so that it
    // is never shown unset.
    connect(&provider, &SleepMultiSessionGraphProvider::changed, this, &SleepMultiSessionGraph::scheduleRender);
    render();
}

SleepMultiSessionGraph::~SleepMultiSessionGraph() = default;

// Both stacks must agree: the inner one keeps the chart as its current page while the outer one
// shows a message or the busy indicator. It tells which page is chosen, even if the graph itself
// is not on screen.
bool SleepMultiSessionGraph::isChartShown() const
{
    return m_pages->currentWidget() == m_main && m_area->currentWidget() == m_chartPane;
}

// The list has three entries in a fixed order, the first possibly null. isHidden() reports only
// the explicit hiding done in render(); isVisible() would also be false whenever the popover is
// closed.
QList<ZavorizCheckbox *> SleepMultiSessionGraph::visualizationCheckboxes() const
{
    return {m_combined->isHidden() ? nullptr : m_combined, m_individual, m_hide};
}

// Joins a burst of changes into one rebuild: three signals in the same handler start one timer, as
// the flag is already set for the second and third.
void SleepMultiSessionGraph::scheduleRender()
{
    if (m_renderPending)
        return;
    m_renderPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct render() in the meantime has cleared the flag, and the timer then has nothing
        // left to do.
        if (m_renderPending)
            render();
    });
}

// Creates the controls once; render() later only sets their values. The chips are the exception
// and are rebuilt each time.
void SleepMultiSessionGraph::buildToolbar()
{
    auto *toolbar = new QWidget(m_main);
    auto *row = new FlowLayout(toolbar, 16, 8, true);
    row->setContentsMargins(8, 8, 8, 8);

    ZavorizDropdownButton::Options axis;
    // The enum values travel through QVariant as plain integers, so the label and change callbacks
    // cast them back.
    axis.items = {QVariant(int(SleepXAxisDisplayMode::timeFromStart)), QVariant(int(SleepXAxisDisplayMode::timeOfDay))};
    axis.itemLabel = [](const QVariant &item) {
        return SleepXAxisDisplayMode(item.toInt()) == SleepXAxisDisplayMode::timeOfDay ? QStringLiteral("Time of Day")
                                                                                       : QStringLiteral("Time from Start");
    };
    axis.label = QStringLiteral("X-axis");
    axis.placeholder = QStringLiteral("Select X-Axis Mode");
    axis.width = 200;
    axis.onChanged = [this](const QVariant &item) {
        // The guarded pointer turns null when the provider is deleted, which lets the graph
        // outlive it without calling into it. The other callbacks check for the same reason.
        if (m_provider)
            m_provider->setXAxisMode(SleepXAxisDisplayMode(item.toInt()));
    };
    m_xAxis = new ZavorizDropdownButton(axis, toolbar);
    row->addWidget(m_xAxis);

    m_popoverController = new ZavorizPopoverController(this);
    // The dropdown with its caption sets the height for the whole row, so it has to be built
    // before the other controls.
    const int rowHeight = m_xAxis->sizeHint().height();
    m_visualizations = new ZavorizOutlinedIconButton(materialIcon("tune"), QStringLiteral("Visualizations"),
                                                     [this] { m_popoverController->toggle(); }, toolbar);
    row->addWidget(bottomAligned(m_visualizations, rowHeight, toolbar));

    auto *options = new QWidget;
    options->setFixedWidth(288);
    auto *optionColumn = new QVBoxLayout(options);
    optionColumn->setContentsMargins(0, 0, 0, 0);
    optionColumn->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Visualizations"), options);
    title->setFont(textFont(TextStyle::MediumTitle));
    optionColumn->addWidget(title);
    auto *divider = new QFrame(options);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    optionColumn->addWidget(divider);
    // Builds a box that calls one of the provider's toggle methods. The box's own new state is
    // ignored: the provider flips its flag, and render() writes that flag back to the box. The
    // method pointer is captured by value because it must last as long as the box.
    const auto checkbox = [&](const QString &label, void (SleepMultiSessionGraphProvider::*toggle)()) {
        auto *box = new ZavorizCheckbox(false, [this, toggle](bool) {
            if (m_provider)
                (m_provider.data()->*toggle)();
        }, label, options);
        optionColumn->addWidget(box);
        return box;
    };
    m_combined = checkbox(QStringLiteral("Show combined average"), &SleepMultiSessionGraphProvider::toggleShowAverages);
    m_individual =
        checkbox(QStringLiteral("Show individual averages"), &SleepMultiSessionGraphProvider::toggleShowIndividualAverages);
    m_hide = checkbox(QStringLiteral("Hide individual sessions"), &SleepMultiSessionGraphProvider::toggleHideIndividualSessions);
    m_popover = new ZavorizPopover(m_visualizations, options, *m_popoverController, this);

    m_chipRow = new QWidget;
    new FlowLayout(m_chipRow, 8, 4);
    m_chipBox = bottomAligned(m_chipRow, rowHeight, toolbar);
    row->addWidget(m_chipBox);
    // The cast relies on the constructor giving the main page a QVBoxLayout.
    static_cast<QVBoxLayout *>(m_main->layout())->addWidget(toolbar);
}

// Walks from the outermost obstacle inwards: no provider or no nights, still loading, nothing to
// draw, and finally the chart. Each of the first three returns early, so the parts further in keep
// what they last showed and are not visible.
void SleepMultiSessionGraph::render()
{
    // Reset before anything else, so that a change arriving during the rebuild schedules another
    // one.
    m_renderPending = false;
    m_stateText.clear();
    if (!m_provider || m_provider->sessions().empty()) {
        m_stateText = QStringLiteral("No sleep sessions to display.");
        m_message->setText(m_stateText);
        m_pages->setCurrentWidget(m_message);
        return;
    }
    const SleepMultiSessionGraphProvider &provider = *m_provider;
    if (provider.isLoading()) {
        m_pages->setCurrentWidget(m_busy);
        return;
    }
    m_pages->setCurrentWidget(m_main);

    m_xAxis->setValue(QVariant(int(provider.xAxisMode())));
    // A combined average needs at least two nights to combine.
    m_combined->setVisible(provider.sessions().size() > 1);
    m_combined->setState(provider.showAverages());
    m_individual->setState(provider.showIndividualAverages());
    m_hide->setState(provider.hideIndividualSessions());
    renderChips();

    // With chips on offer but none selected, the user is asked to select. With a selection that
    // yields no series, the text says so. With neither chips nor a selection, both tests fail and
    // the chart is shown empty.
    if (provider.selectedVariables().isEmpty() && !provider.availableChipVariables().isEmpty()) {
        m_stateText = QStringLiteral("Select variables to display.");
    } else if (provider.chartSeries().empty() && !provider.selectedVariables().isEmpty()) {
        // Nights without any samples offer nothing to select: they get the empty chart.
        m_stateText = QStringLiteral("No data available for selected variables.");
    }
    if (!m_stateText.isEmpty()) {
        m_areaMessage->setText(m_stateText);
        m_area->setCurrentWidget(m_areaMessage);
        return;
    }
    m_area->setCurrentWidget(m_chartPane);
    // The theme's text colour becomes part of the spec, so a theme switch needs a new spec;
    // refreshKitStyle() gets it by calling render().
    m_chart->setSpec(sleepMultiSessionChartSpec(provider, currentTheme().onSurface));
    renderLegend();
}

// Makes all chips anew, so pointers obtained from chips() hold only until the next render. It uses
// the provider unchecked and may be called only after render() has tested it.
void SleepMultiSessionGraph::renderChips()
{
    const SleepMultiSessionGraphProvider &provider = *m_provider;
    clearLayoutLater(m_chipRow->layout());
    m_chips.clear();
    for (const QString &variable : provider.availableChipVariables()) {
        ZavorizChipWithDropdown::Options chip;
        chip.label = sleepGraphVariableTitle(variable);
        chip.selected = provider.selectedVariables().contains(variable);
        // Captures its own copy of the name. As with the checkboxes, the passed state is ignored
        // and the provider toggles its selection.
        chip.onSelectedChanged = [this, variable](bool) {
            if (m_provider)
                m_provider->toggleVariable(variable);
        };
        chip.items = {QVariant(int(SleepGraphAxisSide::left)), QVariant(int(SleepGraphAxisSide::right))};
        chip.itemLabel = [](const QVariant &item) {
            return SleepGraphAxisSide(item.toInt()) == SleepGraphAxisSide::right ? QStringLiteral("Right")
                                                                                 : QStringLiteral("Left");
        };
        chip.placeholder = QStringLiteral("Axis");
        chip.value = QVariant(int(provider.axisSide(variable)));
        chip.onValueChanged = [this, variable](const QVariant &item) {
            if (m_provider)
                m_provider->setVariableAxisSide(variable, SleepGraphAxisSide(item.toInt()));
        };
        auto *widget = new ZavorizChipWithDropdown(chip, m_chipRow);
        m_chipRow->layout()->addWidget(widget);
        m_chips << widget;
    }
    m_chipBox->setVisible(!m_chips.isEmpty());
}

// Adds one entry per series in the chart's order, with the same colour, width, dashes and opacity,
// so a line can be matched to its text. Like renderChips() it relies on render()'s check of the
// provider.
void SleepMultiSessionGraph::renderLegend()
{
    clearLayoutLater(m_legend->layout());
    m_legendTexts.clear();
    for (const SleepGraphSeries &series : m_provider->chartSeries()) {
        m_legend->layout()->addWidget(legendEntry(series.color, series.width, series.dashes, series.opacity,
                                                  series.legendText, TextStyle::MediumLabel, m_legend));
        m_legendTexts << series.legendText;
    }
}

}  // namespace zavoriz

#include "moc_sleep_multi_session_graph.cpp"
