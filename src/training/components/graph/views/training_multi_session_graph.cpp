#include "training/components/graph/views/training_multi_session_graph.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "training/components/graph/training_multi_session_graph_provider.h"
#include "utils/util.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

QLabel *centred(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::MediumBody, 13));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentTheme().kitMutedForeground.name()));
    return label;
}

// The legend under the plot: one coloured line and name per series, wrapping.
QWidget *legendOf(const std::vector<ChartSeries> &series)
{
    auto *legend = new QWidget;
    auto *wrap = new FlowLayout(legend, 10, 10);
    wrap->setContentsMargins(8, 0, 8, 4);
    for (const ChartSeries &s : series) {
        auto *item = new QLabel(QStringLiteral("<span style=\"color:%1\">&#9644;</span> %2")
                                    .arg(s.color.name(), s.name.toHtmlEscaped()));
        item->setFont(textFont(TextStyle::SmallBody, 11));
        item->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentTheme().onSurface.name()));
        wrap->addWidget(item);
    }
    return legend;
}

} // namespace

TrainingMultiSessionGraph::TrainingMultiSessionGraph(TrainingMultiSessionGraphProvider &provider, QWidget *parent)
    : QWidget(parent), m_provider(provider)
{
    setObjectName(QStringLiteral("TrainingMultiSessionGraph"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&provider, &TrainingMultiSessionGraphProvider::changed, this,
            &TrainingMultiSessionGraph::providerChanged);
    rebuild();
}

QString TrainingMultiSessionGraph::messageText() const
{
    return m_message ? m_message->text() : QString();
}

QString TrainingMultiSessionGraph::formatSeconds(double value)
{
    const qint64 seconds = qint64(value);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two((seconds % 3600) / 60) + QLatin1Char(':') + two(seconds % 60);
}

ChartSpec TrainingMultiSessionGraph::buildSpec(const TrainingMultiSessionGraphProvider &provider)
{
    const bool timeOfDay = provider.xAxisMode() == XAxisDisplayMode::TimeOfDay;
    const ThemeColors &theme = currentTheme();
    ChartLineStyle grid{1.0, withOpacity(theme.outlineVariant.isValid() ? theme.outlineVariant : theme.kitBorder, 0.2), {}};
    ChartSpec spec;
    ChartAxis x = timeOfDay ? ChartAxis::dateTime(QString::fromLatin1(kPrimaryXAxis), QStringLiteral("HH:mm"))
                            : ChartAxis::numeric(QString::fromLatin1(kPrimaryXAxis), ChartAxisSide::Bottom);
    x.title = timeOfDay ? QStringLiteral("Time of Day") : QStringLiteral("Time from Start (HH:mm:ss)");
    if (!timeOfDay) {
        x.labelFormatter = [](double v) { return formatSeconds(v); };
        // The labels write whole seconds: ticks a fraction of a second apart on a short span
        // would all read the same second.
        x.tickSteps = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                       600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    }
    x.majorGrid = grid;
    spec.axes.push_back(x);
    ChartAxis left = ChartAxis::numeric(QString::fromLatin1(kPrimaryYAxis), ChartAxisSide::Left);
    left.title = provider.selectedVariables().isEmpty() ? QStringLiteral("Left Axis")
                                                        : cap(provider.selectedVariables().front());
    left.majorGrid = grid;
    spec.axes.push_back(left);
    if (provider.hasRightAxis()) {
        ChartAxis right = ChartAxis::numeric(QString::fromLatin1(kSecondaryYAxis), ChartAxisSide::Right);
        for (const QString &variable : provider.selectedVariables()) {
            if (provider.axisSide(variable) == YAxisSide::Right) {
                right.title = cap(variable);
                break;
            }
        }
        right.majorGrid = ChartLineStyle{0, {}, {}};
        spec.axes.push_back(right);
    }
    spec.series = provider.chartSeries();
    spec.margin = 4; // the chart shares its half of the workbench with the bar and the legend
    spec.trackball.enabled = true;
    const std::vector<ChartSeries> series = provider.chartSeries();
    const std::vector<std::vector<qint64>> originals = provider.originalTimestamps();
    spec.trackball.labelBuilder = [series, originals, timeOfDay](const TrackballInfo &info) {
        TrackballLabel label;
        if (info.points.empty())
            return label;
        const TrackballPoint &first = info.points.front();
        std::optional<qint64> reference;
        if (first.series >= 0 && size_t(first.series) < originals.size() &&
            first.point >= 0 && size_t(first.point) < originals[size_t(first.series)].size())
            reference = originals[size_t(first.series)][size_t(first.point)];
        else if (timeOfDay && hasValue(info.x))
            reference = qint64(info.x);
        const auto clock = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss")); };
        if (timeOfDay)
            label.header = reference ? clock(*reference) : QStringLiteral("Time N/A");
        else {
            label.header = formatSeconds(info.x);
            // The wall-clock time at which the first series' session passed this elapsed time.
            if (reference)
                label.subheader = QLatin1Char('(') + clock(*reference) + QLatin1Char(')');
        }
        for (size_t i = 0; i < info.points.size(); ++i) {
            const TrackballPoint &p = info.points[i];
            TrackballLabelRow row;
            const bool known = p.series >= 0 && size_t(p.series) < series.size();
            row.name = known && !series[size_t(p.series)].name.isEmpty() ? series[size_t(p.series)].name
                                                                         : QStringLiteral("Series %1").arg(i);
            if (known)
                row.iconColor = series[size_t(p.series)].color;
            if (!hasValue(p.y))
                row.value = QStringLiteral("N/A");
            else if (row.name.toLower().contains(QLatin1String("pace"))) {
                const qint64 s = qint64(p.y);
                row.value = QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
            } else
                row.value = QString::number(p.y, 'f', 1);
            label.rows.push_back(row);
        }
        return label;
    };
    return spec;
}

void TrainingMultiSessionGraph::providerChanged()
{
    // A hover changes only the widths and opacities of the session series: drawing the chart
    // anew for it (axes, every line, the bar of controls) kept the window busy for a second per
    // tab with long sessions.
    if (m_chart && m_provider.contentRevision() == m_builtRevision) {
        std::vector<ChartLineRestyle> styles;
        for (const ChartSeries &series : m_provider.chartSeries())
            styles.push_back({series.lineWidth, series.opacity});
        if (m_chart->restyleLines(styles))
            return;
    }
    rebuild();
}

void TrainingMultiSessionGraph::rebuild()
{
    m_builtRevision = m_provider.contentRevision();
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);   // out of the tree at once; deleted later
        m_content->deleteLater();
    }
    m_chart = nullptr;
    m_message = nullptr;
    const TrainingMultiSessionGraphProvider &p = m_provider;
    if (p.sessions().empty()) {
        m_content = m_message = centred(QStringLiteral("No sessions to display."));
        m_layout->addWidget(m_content);
        m_content->show();
        return;
    }
    if (p.isLoading()) {
        auto *bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(120, 4);
        m_content = new QWidget;
        auto *column = new QVBoxLayout(m_content);
        column->addWidget(bar, 0, Qt::AlignCenter);
        m_layout->addWidget(m_content);
        m_content->show();
        return;
    }
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    // The bar and, under it, the body: no gap between them, the plot takes all the height left.
    column->setContentsMargins(8, 4, 8, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("controlBar"));
    auto *wrap = new FlowLayout(bar, 16, 8);
    wrap->setRowAlignment(Qt::AlignVCenter);
    wrap->setContentsMargins(0, 0, m_controlsRightInset, 0);
    ZavorizDropdownButton::Options mode;
    mode.items = {int(XAxisDisplayMode::TimeFromStart), int(XAxisDisplayMode::TimeOfDay)};
    mode.value = int(p.xAxisMode());
    mode.itemLabel = [](const QVariant &v) {
        return v.toInt() == int(XAxisDisplayMode::TimeOfDay) ? QStringLiteral("Time of Day") : QStringLiteral("Time from Start");
    };
    mode.placeholder = QStringLiteral("Select X-Axis Mode");
    mode.label = QStringLiteral("X-axis");
    mode.width = 200;
    mode.onChanged = [this](const QVariant &v) { m_provider.setXAxisMode(XAxisDisplayMode(v.toInt())); };
    wrap->addWidget(new ZavorizDropdownButton(mode));
    if (p.sessions().size() >= 2)
        wrap->addWidget(new ZavorizCheckbox(p.showAverages(), [this](bool) { m_provider.toggleShowAverages(); },
                                            QStringLiteral("Show Averages")));
    // The chips of the standard variables and of the selected scripts, and one for each session
    // script not selected yet, so a script can be chosen; in the order of their texts.
    QStringList chipVariables = p.availableChipVariables();
    for (const CustomZavorizScript &script : p.localSessionScripts())
        if (!chipVariables.contains(script.name))
            chipVariables.push_back(script.name);
    chipVariables.sort();
    // The chips wrap among themselves, closer than the bar's items, in a row of their own.
    QWidget *chipRow = nullptr;
    FlowLayout *chipWrap = nullptr;
    if (!chipVariables.isEmpty()) {
        chipRow = new QWidget;
        chipRow->setObjectName(QStringLiteral("variableChips"));
        chipWrap = new FlowLayout(chipRow, 8, 4);
    }
    for (const QString &variable : chipVariables) {
        ZavorizChipWithDropdown::Options chip;
        chip.label = cap(variable);
        chip.selected = p.selectedVariables().contains(variable);
        chip.onSelectedChanged = [this, variable](bool) { m_provider.toggleVariable(variable); };
        chip.items = {int(YAxisSide::Left), int(YAxisSide::Right)};
        chip.value = int(p.axisSide(variable));
        chip.itemLabel = [](const QVariant &v) { return v.toInt() == int(YAxisSide::Right) ? QStringLiteral("Right") : QStringLiteral("Left"); };
        chip.placeholder = QStringLiteral("Axis");
        chip.onValueChanged = [this, variable](const QVariant &v) { m_provider.setVariableAxisSide(variable, YAxisSide(v.toInt())); };
        chipWrap->addWidget(new ZavorizChipWithDropdown(chip));
    }
    if (chipRow)
        wrap->addWidget(chipRow);
    column->addWidget(bar);

    const bool chips = !p.availableChipVariables().isEmpty() || !p.localSessionScripts().isEmpty();
    if (!p.selectedVariables().isEmpty() || !chips) {
        if (!p.chartSeries().empty() || p.selectedVariables().isEmpty()) {
            m_chart = new ChartView;
            m_chart->setSpec(buildSpec(p));
            column->addWidget(m_chart, 1);
            column->addWidget(legendOf(p.chartSeries()));
        } else {
            m_message = centred(QStringLiteral("No data available for selected variables or scripts."));
            column->addWidget(m_message, 1);
        }
    } else {
        m_message = centred(QStringLiteral("Select variables to display."));
        column->addWidget(m_message, 1);
    }
    m_layout->addWidget(m_content);
    // The bar's controls were made outside any window and took the variant of a narrow one:
    // they take this window's before they are shown. Restyled after showing, they would swap
    // their children for ones that show only at a later turn of the event loop, leaving the
    // dropdowns out of the frames drawn meanwhile.
    refreshKitControls(bar);
    m_content->show();   // a child added to a shown widget stays hidden otherwise
}

void TrainingMultiSessionGraph::setControlsRightInset(int inset)
{
    if (inset == m_controlsRightInset)
        return;
    m_controlsRightInset = inset;
    rebuild();
}

void TrainingMultiSessionGraph::refreshKitStyle()
{
    rebuild();
}

} // namespace zavoriz

#include "moc_training_multi_session_graph.cpp"
