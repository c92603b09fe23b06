#include "common_components/graph/views/graph_data_selector.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/graph/views/graph_limit_editor.h"
#include "common_components/material_icons.h"
#include "common_components/popover_controller.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_color_dialog.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/anchored_popover.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "filter/views/filter_input.h"
#include "common_components/views/zavoriz_text_field.h"
#include "core/queryable_metrics_provider.h"
#include "core/custom_metrics_notifier.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/call_handler.h"
#include "utils/when_done.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zavoriz {

namespace {

Logger selectorLog()
{
    return getLogger(QStringLiteral("GraphDataSelector"));
}

QStringList customMetricNames()
{
    QStringList names;
    if (auto *notifier = ServiceRegistry::instance().find<CustomMetricsNotifier>()) {
        for (const CustomMetric &metric : notifier->customMetrics())
            names << metric.name;
    }
    return names;
}

// The catalogue's entries for a row; starts the catalogue's loading without waiting for it.
std::vector<ZavorizQuerableMetric> catalogueEntries()
{
    QueryableMetricsProvider *catalogue = ServiceRegistry::instance().find<QueryableMetricsProvider>();
    if (catalogue && !catalogue->isInitialized() && !catalogue->isLoading())
        catalogue->initialize();
    return metricsOnOffer(catalogue);
}

QLabel *panelTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setFont(textFont(TextStyle::MediumTitle, 0, 600));
    return title;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(currentTheme().onSurface, 0.15))));
    return line;
}

// The dropdowns of the edit sheet fill their row: a fixed width ran past a phone's sheet.
constexpr int kSheetFill = 0;

template <typename E>
ZavorizDropdownButton *enumDropdown(const QList<E> &values, E current, const QStringList &texts, const QString &label,
                                    const QString &placeholder, int width, std::function<void(E)> onChanged, QWidget *parent)
{
    QList<QVariant> items;
    for (E v : values)
        items << QVariant(int(v));
    ItemLabel text = [values, texts](const QVariant &v) {
        const int i = int(values.indexOf(E(v.toInt())));
        return i >= 0 && i < texts.size() ? texts[i] : QString();
    };
    return new ZavorizDropdownButton(
        {items, QVariant(int(current)), [onChanged](const QVariant &v) { onChanged(E(v.toInt())); }, text, placeholder, label, width, true},
        parent);
}

// The thin line joining nested range rows to their parent.
class RangeConnector final : public QWidget {
public:
    explicit RangeConnector(QWidget *parent) : QWidget(parent) { setFixedWidth(56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor c = withOpacity(currentTheme().outline, 0.5);
        p.setPen(QPen(c, 1));
        p.drawLine(QPointF(36, 0), QPointF(36, height()));
        p.drawLine(QPointF(36, 24), QPointF(50, 24));
    }
};

}  // namespace

ZavorizWidgetTimeRange lastThirtyDaysRange()
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.addSecs(-2592000), now, ZavorizWidgetTimeRangeQuickSelection::Custom};
}

QString timeRangeSummary(const ZavorizWidgetTimeRange &range)
{
    const QString start = range.start ? range.start->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("…");
    const QString end = range.end ? range.end->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("now");
    return QStringLiteral("%1 – %2").arg(start, end);
}

quint32 GraphDataSelector::ensureColorNotTransparent(quint32 argb)
{
    return (argb >> 24) == 0 ? (argb | 0xFF000000u) : argb;
}

GraphDataSelector::GraphDataSelector(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_visualizationsPopover(new PopoverController(this)),
      m_extraPopover(new PopoverController(this)), m_filterPopover(new PopoverController(this))
{
    m_savedColor = ensureColorNotTransparent(m_inputs.initialColor);
    m_pickedColor = m_savedColor;
    build();
    if (auto *notifier = ServiceRegistry::instance().find<CustomMetricsNotifier>())
        connect(notifier, &CustomMetricsNotifier::customMetricsChanged, this, &GraphDataSelector::render);
    render();
}

GraphDataSelector::~GraphDataSelector() = default;

std::vector<VariableControl> GraphDataSelector::shownControls() const
{
    return shownVariableControls(VariableRowContext::of(m_inputs.graphVariable, m_inputs.configuration, m_inputs.isSubRangeVariable));
}

QWidget *GraphDataSelector::control(VariableControl which) const
{
    const auto found = m_controls.find(which);
    return found == m_controls.end() ? nullptr : found->second;
}

std::vector<ZavorizQuerableMetric> GraphDataSelector::metricList() const
{
    return m_metricList;
}

void GraphDataSelector::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

void GraphDataSelector::showColorDialog()
{
    const quint32 start = ensureColorNotTransparent(m_inputs.initialColor);
    m_pickedColor = start;
    QPointer<GraphDataSelector> self(this);
    whenDone(showZavorizColorDialog(this, QColor::fromRgba(start),
                                    [self](const QColor &color) {
                                        if (self)
                                            self->changeColor(color);
                                    }),
             this, [this](bool saved) {
                 if (saved)
                     saveColor();
             });
}

void GraphDataSelector::changeColor(const QColor &color)
{
    m_pickedColor = ensureColorNotTransparent(color.rgba());
}

void GraphDataSelector::saveColor()
{
    m_savedColor = m_pickedColor;
    paintColorButton(m_color, m_savedColor);
    ZavorizVariable::Changes changes;
    changes.color = m_pickedColor;
    handUpChanges(changes);
}

void GraphDataSelector::setSpecificTimeRange()
{
    ZavorizVariable::Changes changes;
    changes.timeRange = m_inputs.globalTimeRange ? *m_inputs.globalTimeRange : lastThirtyDaysRange();
    handUpChanges(changes);
}

void GraphDataSelector::addRangeVariable()
{
    const ZavorizVariable &parent = m_inputs.graphVariable;
    if (parent.rangeVariables.size() >= 2)
        return;
    std::vector<ZavorizVariable> next = parent.rangeVariables;
    next.push_back(newRangeVariable(parent, qint64(next.size())));
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(next);
    handUpChanges(changes);
}

void GraphDataSelector::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    if (isMobileSize(this) != m_mobile)
        render();
    QWidget::showEvent(event);
}

void GraphDataSelector::refreshKitStyle()
{
    if (isMobileSize(this) != m_mobile)
        render();
    update();
}

QString GraphDataSelector::compactName() const
{
    const ZavorizVariable &v = m_inputs.graphVariable;
    return v.name.isEmpty() ? v.variable : v.name;
}

void GraphDataSelector::showEditBottomSheet()
{
    m_sheetCopy = m_inputs.graphVariable;
    auto *body = new QWidget;
    body->setMinimumWidth(300);
    new QVBoxLayout(body);
    m_sheet = body;
    renderEditSheet();
    // The settings scroll inside the sheet's height.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Edit Metric");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    QPointer<GraphDataSelector> self(this);
    whenDone(ZavorizDialog::show(scroll, this, options), this, [this](const ZavorizDialog::Result &) { m_sheetCopy.reset(); });
}

void GraphDataSelector::updateVariable(const ZavorizVariable &variable)
{
    m_sheetCopy = variable;
    QPointer<GraphDataSelector> self(this);
    handUp(variable);
    if (self)
        renderEditSheet();
}

void GraphDataSelector::renderEditSheet()
{
    if (!m_sheet || !m_sheetCopy)
        return;
    auto *layout = static_cast<QVBoxLayout *>(m_sheet->layout());
    clearLayoutLater(layout);
    layout->setContentsMargins(8, 4, 8, 12);
    layout->setSpacing(16);
    const ZavorizVariable copy = *m_sheetCopy;
    const GraphConfiguration &g = m_inputs.configuration;
    const bool rangeGraph = g.baseGraphType == BaseGraphType::Range;
    const bool sub = m_inputs.isSubRangeVariable;
    auto change = [this](ZavorizVariable::Changes changes) {
        if (!changes.stackedColumn)
            changes.stackedColumn = m_sheetCopy->stackedColumn;
        updateVariable(m_sheetCopy->copyWith(changes));
    };

    QList<QWidget *> main;
    // A row is as tall as its field needs (at least 44): a fixed minimum taken from the field's
    // size before it was laid out squeezed the "Display Name" field to a sliver.
    auto formRow = [](QWidget *content) { return new IosFormRow(QString(), content); };
    main << formRow(new ZavorizSaveableTextField(copy.name, [change](const QString &text) {
        ZavorizVariable::Changes c;
        c.name = text;
        change(c);
    }, QStringLiteral("Display Name"), QStringLiteral("Use custom name")));
    if (!rangeGraph) {
        QuerableMetricsDropdown2::Options picker;
        picker.label = QStringLiteral("Metric");
        picker.width = QuerableMetricsDropdown2::fillWidth;
        picker.items = m_metricList;
        picker.selectedMetric = selectedMetricEntry(m_metricList, copy.variable);
        picker.onSelected = [change](const ZavorizQuerableMetric &m) {
            ZavorizVariable::Changes c;
            c.variable = m.variable;
            change(c);
        };
        main << formRow(new QuerableMetricsDropdown2(std::move(picker)));
        QStringList texts;
        for (CalculationType t : m_calculationItems)
            texts << enumName(t);
        main << formRow(enumDropdown<CalculationType>(m_calculationItems, copy.calculationType, texts,
                                                                        QStringLiteral("Calculation Type"),
                                                                        QStringLiteral("Select calculation type"), kSheetFill,
                                                                        [change](CalculationType t) {
                                                                            ZavorizVariable::Changes c;
                                                                            c.calculationType = t;
                                                                            change(c);
                                                                        },
                                                                        nullptr));
    }
    if (g.coordinatesType == GraphCoordinatesType::Box && g.baseGraphType == BaseGraphType::Basic && !sub)
        main << formRow(enumDropdown<GraphType>({GraphType::Line, GraphType::SmoothLine, GraphType::Bar, GraphType::Point, GraphType::Range},
                                                                  copy.type, {"Line", "Smooth Line", "Bar", "Point", "Range"},
                                                                  QStringLiteral("Visualization"), QStringLiteral("Graph type"), kSheetFill,
                                                                  [change](GraphType t) {
                                                                      ZavorizVariable::Changes c;
                                                                      c.type = t;
                                                                      change(c);
                                                                  },
                                                                  nullptr));
    if (g.coordinatesType != GraphCoordinatesType::Polar && !sub && !rangeGraph) {
        auto *color = new ZavorizButton(QStringLiteral("Color"), [this] {
            const quint32 start = ensureColorNotTransparent(m_inputs.initialColor);
            m_pickedColor = start;
            QPointer<GraphDataSelector> self(this);
            whenDone(showZavorizColorDialog(this, QColor::fromRgba(start), [self](const QColor &c) { if (self) self->changeColor(c); }),
                     this, [this](bool saved) {
                         if (!saved || !m_sheetCopy)
                             return;
                         m_savedColor = m_pickedColor;
                         paintColorButton(m_color, m_savedColor);
                         ZavorizVariable::Changes c;
                         c.color = m_pickedColor;
                         c.stackedColumn = m_sheetCopy->stackedColumn;
                         updateVariable(m_sheetCopy->copyWith(c));
                     });
        });
        paintColorButton(color, m_savedColor);
        main << formRow(color);
    }
    layout->addWidget(new IosSettingsSection(QString(), main));

    if (!sub && !rangeGraph) {
        QList<QWidget *> rows;
        for (const OfferedVisualization &offered : offeredVisualizations(copy, g)) {
            const VisualizationSwitch which = offered.which;
            rows << new IosFormRow(offered.text, new QWidget, new ZavorizCheckbox(offered.value, [this, which](bool value) {
                updateVariable(withVisualization(*m_sheetCopy, which, value));
            }));
        }
        layout->addWidget(new IosSettingsSection(QStringLiteral("Visualizations"), rows));
    }
    if (g.baseGraphType != BaseGraphType::StackedArea100 && !rangeGraph) {
        auto *limits = new GraphLimitEditorMobile(copy.limits, [change](const std::vector<GraphLimit> &next) {
            ZavorizVariable::Changes c;
            c.limits = next;
            change(c);
        });
        layout->addWidget(new IosSettingsSection(QStringLiteral("Extra visualizations"), {limits}));
    }
    if (!sub && !rangeGraph) {
        QList<QWidget *> rows;
        const bool filtered = !copy.filters.empty();
        auto *filterIcon = new QLabel;
        filterIcon->setFont(iconFont(20));
        filterIcon->setText(QString(materialIcon(filtered ? u"filter_alt" : u"filter_list")));
        rows << new IosFormRow(filtered ? QStringLiteral("Metric specific filters (%1)").arg(copy.filters.size())
                                        : QStringLiteral("Add metric specific filters"),
                               new QWidget, filterIcon, nullptr, [this] { showFilterEditorBottomSheet(); });
        if (!copy.timeRange) {
            rows << new IosFormRow(QStringLiteral("Use metric specific time"), new QWidget, nullptr, nullptr, [this, change] {
                ZavorizVariable::Changes c;
                c.timeRange = m_inputs.globalTimeRange ? *m_inputs.globalTimeRange : lastThirtyDaysRange();
                change(c);
            });
        } else {
            auto *clear = new ZavorizIconButton(materialIcon(u"close"), [this] {
                callHandler(m_inputs.onClearTimeRange);
                if (!m_sheetCopy)
                    return;
                ZavorizVariable cleared = *m_sheetCopy;
                cleared.timeRange.reset();
                updateVariable(cleared);
            }, 16);
            clear->setTooltipText(QStringLiteral("Clear metric specific time range"));
            clear->setObjectName(QStringLiteral("clearMetricTimeRange"));
            // The label wraps: beside the clear button a phone's sheet has no room for it on one line.
            auto *label = new QLabel(QStringLiteral("Metric specific time range"));
            label->setFont(textFont(TextStyle::MediumBody));
            label->setWordWrap(true);
            rows << new IosFormRow(QString(), label, clear);
            rows << makeTimeRangePicker(*copy.timeRange, [change](const ZavorizWidgetTimeRange &chosen) {
                ZavorizVariable::Changes c;
                c.timeRange = chosen;
                change(c);
            });
        }
        if (filtered) {
            auto *chips = new QWidget;
            new FlowLayout(chips, 4, 4);
            for (const ZavorizFilter &filter : copy.filters) {
                chips->layout()->addWidget(new ZavorizFilterChip(filter, [this, filter, change] {
                    if (!m_sheetCopy)
                        return;
                    ZavorizFilters next;
                    for (const ZavorizFilter &f : m_sheetCopy->filters)
                        if (!(f == filter))
                            next.push_back(f);
                    ZavorizVariable::Changes c;
                    c.filters = next;
                    change(c);
                }, {}, chips));
            }
            rows << chips;
        }
        layout->addWidget(new IosSettingsSection(QStringLiteral("Metric specific Settings"), rows));
    }
    if (rangeGraph && !sub && copy.rangeVariables.size() < 2) {
        QuerableMetricsDropdown2::Options picker;
        picker.label = QStringLiteral("Metric");
        picker.items = m_metricList;
        picker.onSelected = [this, change](const ZavorizQuerableMetric &m) {
            ZavorizVariable range = newRangeVariable(*m_sheetCopy, 0);
            range.variable = m.variable;
            ZavorizVariable::Changes c;
            c.rangeVariables = std::vector<ZavorizVariable>{range};
            change(c);
        };
        layout->addWidget(new IosSettingsSection(QStringLiteral("Range End Variable"),
                                                 {formRow(new QuerableMetricsDropdown2(std::move(picker)))}));
    }
    layout->addStretch(1);
    refreshKitControls(m_sheet);
}

void GraphDataSelector::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QWidget(this);
    m_row = row;
    m_flow = new FlowLayout(row, 8, 8, true);
    column->addWidget(row);

    m_compact = new QWidget(this);
    auto *compact = new QHBoxLayout(m_compact);
    compact->setContentsMargins(0, 0, 0, 0);
    compact->setSpacing(4);
    m_compactPosition = new QLabel(m_compact);
    m_compactPosition->setFont(textFont(TextStyle::MediumBody, 0, 600));
    compact->addWidget(m_compactPosition);
    // On a phone the icon buttons have no tooltips: their names are for screen readers.
    auto named = [](ZavorizIconButton *button, const QString &name) {
        button->setAccessibleName(name);
        button->setObjectName(QStringLiteral("compact ") + name);
        return button;
    };
    compact->addWidget(named(new ZavorizIconButton(materialIcon(u"arrow_upward"), [this] { callHandler(m_inputs.onMoveUp); }, 18, m_compact),
                             QStringLiteral("Move up")));
    compact->addWidget(named(new ZavorizIconButton(materialIcon(u"arrow_downward"), [this] { callHandler(m_inputs.onMoveDown); }, 18, m_compact),
                             QStringLiteral("Move down")));
    compact->addWidget(named(new ZavorizIconButton(materialIcon(u"delete_outline"),
                                                   [this] { callHandler(m_inputs.onRemove, m_inputs.graphVariable); }, 18, m_compact),
                             QStringLiteral("Remove variable")));
    m_compactName = new QLabel(m_compact);
    m_compactName->setMinimumWidth(40);
    compact->addWidget(m_compactName, 1);
    compact->addWidget(named(new ZavorizIconButton(materialIcon(u"edit"), [this] { showEditBottomSheet(); }, 18, m_compact),
                             QStringLiteral("Edit metric")));
    column->addWidget(m_compact);

    m_position = new QLabel(row);
    m_position->setFont(textFont(TextStyle::MediumBody, 0, 600));
    m_position->setMinimumHeight(30);
    m_controls[VariableControl::Position] = m_position;

    auto *move = new QWidget(row);
    auto *moveRow = new QHBoxLayout(move);
    moveRow->setContentsMargins(0, 0, 0, 0);
    moveRow->setSpacing(0);
    auto *up = new ZavorizIconButton(materialIcon(u"arrow_upward"), [this] { callHandler(m_inputs.onMoveUp); }, 18, move);
    up->setBorderless(true);
    up->setTooltipText(QStringLiteral("Move up"));
    auto *down = new ZavorizIconButton(materialIcon(u"arrow_downward"), [this] { callHandler(m_inputs.onMoveDown); }, 18, move);
    down->setBorderless(true);
    down->setTooltipText(QStringLiteral("Move down"));
    moveRow->addWidget(up);
    moveRow->addWidget(down);
    m_controls[VariableControl::MoveButtons] = move;

    auto *copy = new ZavorizIconButton(materialIcon(u"content_copy"), [this] { callHandler(m_inputs.onCopy, m_inputs.graphVariable); }, 18, row);
    copy->setBorderless(true);
    copy->setTooltipText(QStringLiteral("Copy metric"));
    m_controls[VariableControl::CopyButton] = copy;
    auto *remove = new ZavorizIconButton(materialIcon(u"delete_outline"), [this] { callHandler(m_inputs.onRemove, m_inputs.graphVariable); }, 18, row);
    remove->setBorderless(true);
    remove->setTooltipText(QStringLiteral("Remove metric"));
    m_controls[VariableControl::RemoveButton] = remove;

    m_nameHolder = new QWidget(row);
    new QHBoxLayout(m_nameHolder);
    m_nameHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_controls[VariableControl::DisplayName] = m_nameHolder;

    QuerableMetricsDropdown2::Options picker;
    picker.label = QStringLiteral("Metric");
    picker.showLabel = true;
    picker.width = 240;
    picker.items = std::vector<ZavorizQuerableMetric>{};
    picker.onSelected = [this](const ZavorizQuerableMetric &metric) {
        ZavorizVariable::Changes changes;
        changes.variable = metric.variable;
        handUpChanges(changes);
    };
    m_metric = new QuerableMetricsDropdown2(std::move(picker), row);
    m_controls[VariableControl::MetricPicker] = m_metric;

    m_calculationHolder = new QWidget(row);
    new QHBoxLayout(m_calculationHolder);
    m_calculationHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_controls[VariableControl::CalculationType] = m_calculationHolder;

    m_categoryHolder = new QWidget(row);
    new QHBoxLayout(m_categoryHolder);
    m_categoryHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_controls[VariableControl::Category] = m_categoryHolder;

    m_seriesType = enumDropdown<GraphType>({GraphType::Line, GraphType::SmoothLine, GraphType::Bar, GraphType::Point, GraphType::Range},
                                           m_inputs.graphVariable.type, {"Line", "Smooth Line", "Bar", "Point", "Range"},
                                           QStringLiteral("Visualization"), QStringLiteral("Graph type"), 120,
                                           [this](GraphType type) {
                                               ZavorizVariable::Changes changes;
                                               changes.type = type;
                                               handUpChanges(changes);
                                           },
                                           row);
    m_controls[VariableControl::SeriesType] = m_seriesType;
    m_yAxis = enumDropdown<YAxisSide>({YAxisSide::Left, YAxisSide::Right}, m_inputs.graphVariable.yAxisSide, {"Left", "Right"},
                                      QStringLiteral("Y-Axis"), QStringLiteral("Y-Axis Side"), 100,
                                      [this](YAxisSide side) {
                                          ZavorizVariable::Changes changes;
                                          changes.yAxisSide = side;
                                          handUpChanges(changes);
                                      },
                                      row);
    m_controls[VariableControl::YAxis] = m_yAxis;
    m_xAxis = enumDropdown<XAxisSide>({XAxisSide::Bottom, XAxisSide::Top}, m_inputs.graphVariable.xAxisSide, {"Bottom", "Top"},
                                      QStringLiteral("X-Axis"), QStringLiteral("X-Axis Side"), 100,
                                      [this](XAxisSide side) {
                                          ZavorizVariable::Changes changes;
                                          changes.xAxisSide = side;
                                          handUpChanges(changes);
                                      },
                                      row);
    m_controls[VariableControl::XAxis] = m_xAxis;

    m_color = new ZavorizButton(QStringLiteral("Color"), [this] { showColorDialog(); }, row);
    m_color->setGlyph(materialIcon(u"palette"));
    m_controls[VariableControl::Color] = m_color;

    m_visualizationsButton = new ZavorizOutlinedIconButton(materialIcon(u"insights"), QStringLiteral("Visualizations"),
                                                           [this] { m_visualizationsPopover->toggle(); }, row);
    m_controls[VariableControl::Visualizations] = m_visualizationsButton;
    m_visualizationsPanel = new QWidget;
    m_visualizationsPanel->setFixedWidth(288);
    new QVBoxLayout(m_visualizationsPanel);
    new AnchoredPopover(*m_visualizationsPopover, m_visualizationsButton, m_visualizationsPanel, {288, 400, true});

    m_extraButton = new ZavorizOutlinedIconButton(materialIcon(u"tune"), QStringLiteral("Extra Visualizations"),
                                                  [this] { m_extraPopover->toggle(); }, row);
    m_controls[VariableControl::ExtraVisualizations] = m_extraButton;
    auto *extraPanel = new QWidget;
    auto *extraLayout = new QVBoxLayout(extraPanel);
    extraLayout->setContentsMargins(12, 12, 12, 12);
    extraLayout->addWidget(panelTitle(QStringLiteral("Extra Visualizations"), extraPanel));
    extraLayout->addWidget(divider(extraPanel));
    m_limitEditor = new GraphLimitEditor(m_inputs.limitLines, [this](const std::vector<GraphLimit> &limits) {
        ZavorizVariable::Changes changes;
        changes.limits = limits;
        handUpChanges(changes);
    }, extraPanel);
    extraLayout->addWidget(m_limitEditor);
    new AnchoredPopover(*m_extraPopover, m_extraButton, extraPanel, {400, 420, true});

    m_timeRangeButton = new ZavorizOutlinedIconButton(materialIcon(u"date_range"), QString(), [this] {
        if (m_inputs.graphVariable.timeRange) {
            callHandler(m_inputs.onClearTimeRange);
        } else {
            setSpecificTimeRange();
        }
    }, row);
    m_timeRangeButton->setRequestedIconSize(20);
    m_controls[VariableControl::TimeRangeButton] = m_timeRangeButton;
    m_timeRangeBox = new QWidget(row);
    new QHBoxLayout(m_timeRangeBox);
    m_timeRangeBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_timeRangeBox->setMaximumWidth(360);
    m_controls[VariableControl::TimeRangePicker] = m_timeRangeBox;

    m_filterButton = new ZavorizOutlinedIconButton(materialIcon(u"filter_list"), QString(), [this] { m_filterPopover->toggle(); }, row);
    m_filterButton->setRequestedIconSize(20);
    m_controls[VariableControl::FilterButton] = m_filterButton;
    auto *filterPanel = new QWidget;
    auto *filterLayout = new QVBoxLayout(filterPanel);
    filterLayout->setContentsMargins(12, 12, 12, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(panelTitle(QStringLiteral("Metric specific Filters"), filterPanel), 1);
    auto *close = new ZavorizIconButton(materialIcon(u"close"), [this] { m_filterPopover->hide(); }, 18, filterPanel);
    close->setBorderless(true);
    head->addWidget(close);
    filterLayout->addLayout(head);
    m_filterEditorBox = new QWidget(filterPanel);
    new QVBoxLayout(m_filterEditorBox);
    m_filterEditorBox->layout()->setContentsMargins(0, 8, 0, 8);
    filterLayout->addWidget(m_filterEditorBox);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(new ZavorizTextButton(QStringLiteral("Use global filters"), [this] {
        ZavorizVariable::Changes changes;
        changes.filters = ZavorizFilters{};
        handUpChanges(changes);
        m_filterPopover->hide();
    }, filterPanel));
    actions->addWidget(new ZavorizButton(QStringLiteral("Apply"), [this] { m_filterPopover->hide(); }, filterPanel));
    filterLayout->addLayout(actions);
    new AnchoredPopover(*m_filterPopover, m_filterButton, filterPanel, {540, 400, false});

    m_filterChips = new QWidget(row);
    new FlowLayout(m_filterChips, 4, 4);
    m_controls[VariableControl::FilterChips] = m_filterChips;

    for (const VariableControlRule &rule : variableControlRules())
        m_flow->addWidget(m_controls[rule.control]);

    auto *range = new QWidget(this);
    m_rangeLayout = new QVBoxLayout(range);
    m_rangeLayout->setContentsMargins(0, 0, 0, 0);
    m_rangeLayout->setSpacing(6);
    m_rangeHeader = new QWidget(range);
    auto *header = new QHBoxLayout(m_rangeHeader);
    header->setContentsMargins(24, 0, 0, 0);
    header->addWidget(new QLabel(QStringLiteral("Range metrics"), m_rangeHeader));
    m_addRange = new ZavorizOutlinedIconButton(materialIcon(u"add"), QString(), [this] { addRangeVariable(); }, m_rangeHeader);
    m_addRange->setRequestedIconSize(16);
    m_addRange->setTooltipText(QStringLiteral("Add range metric"));
    header->addWidget(m_addRange);
    header->addStretch(1);
    m_rangeLayout->addWidget(m_rangeHeader);
    column->addWidget(range);
}

void GraphDataSelector::render()
{
    const ZavorizVariable &v = m_inputs.graphVariable;
    const GraphConfiguration &g = m_inputs.configuration;
    const VariableRowContext context = VariableRowContext::of(v, g, m_inputs.isSubRangeVariable);
    const std::vector<VariableControl> shown = shownVariableControls(context);
    m_mobile = isMobileSize(this);
    m_row->setVisible(!m_mobile);
    m_compact->setVisible(m_mobile);
    m_compactPosition->setText(QString::number(v.position + 1));
    m_compactName->setText(QFontMetrics(m_compactName->font()).elidedText(compactName(), Qt::ElideRight, qMax(160, m_compactName->width())));
    for (const auto &[which, widget] : m_controls)
        widget->setVisible(std::find(shown.begin(), shown.end(), which) != shown.end());

    m_position->setText(QString::number(v.position + 1));

    if (!m_name || m_name->value() != v.name) {
        delete m_name;
        m_name = new ZavorizSaveableTextField(v.name, [this](const QString &text) {
            ZavorizVariable::Changes changes;
            changes.name = text;
            handUpChanges(changes);
        }, QStringLiteral("Display Name"), QStringLiteral("Use custom name"), 150, m_nameHolder);
        m_nameHolder->layout()->addWidget(m_name);
    }

    m_metricList = variableMetricList(catalogueEntries(), g.xAxisType, customMetricNames());
    m_metric->setItems(m_metricList);
    m_metric->setSelectedMetric(selectedMetricEntry(m_metricList, v.variable));

    const std::vector<CalculationType> calculations = availableCalculationTypes(g.xAxisType);
    const QList<CalculationType> items(calculations.begin(), calculations.end());
    if (!m_calculation || items != m_calculationItems) {
        delete m_calculation;
        m_calculationItems = items;
        QStringList texts;
        for (CalculationType t : items)
            texts << enumName(t);
        m_calculation = enumDropdown<CalculationType>(items, v.calculationType, texts, QStringLiteral("Calc type"),
                                                      QStringLiteral("Calc type"), 120,
                                                      [this](CalculationType type) {
                                                          ZavorizVariable::Changes changes;
                                                          changes.calculationType = type;
                                                          handUpChanges(changes);
                                                      },
                                                      m_calculationHolder);
        m_calculationHolder->layout()->addWidget(m_calculation);
    }
    m_calculation->setValue(items.contains(v.calculationType) ? std::optional<QVariant>(int(v.calculationType)) : std::nullopt);

    const QStringList categoryTexts = categoryItemsFor(v.variable);
    if (!m_category || categoryTexts != m_categoryTexts) {
        // The items follow the variable string: a new dropdown for new items.
        delete m_category;
        m_categoryTexts = categoryTexts;
        QList<QVariant> categories;
        for (const QString &c : categoryTexts)
            categories << c;
        m_category = new ZavorizDropdownButton({categories, std::nullopt, [this](const QVariant &) { handUp(m_inputs.graphVariable); },
                                                {}, QStringLiteral("Category"), QStringLiteral("Category"), 110, true},
                                               m_categoryHolder);
        m_categoryHolder->layout()->addWidget(m_category);
    }
    m_seriesType->setValue(QVariant(int(v.type)));
    m_yAxis->setValue(QVariant(int(v.yAxisSide)));
    m_xAxis->setValue(QVariant(int(v.xAxisSide)));
    paintColorButton(m_color, m_savedColor);

    m_visualizationsButton->setText(countedTitle(QStringLiteral("Visualizations"), visualizationCount(v, g)));
    renderVisualizations();
    m_extraButton->setText(countedTitle(QStringLiteral("Extra Visualizations"), int(m_inputs.limitLines.size())));
    m_limitEditor->setLimits(m_inputs.limitLines);

    if (v.timeRange) {
        m_timeRangeButton->setTooltipText(QStringLiteral("Clear metric-specific time range"));
        m_timeRangeButton->setGlyph(materialIcon(u"event"));
        m_timeRangeButton->setDestructive(true);
    } else {
        m_timeRangeButton->setTooltipText(QStringLiteral("Set metric-specific time range"));
        m_timeRangeButton->setGlyph(materialIcon(u"date_range"));
        m_timeRangeButton->setDestructive(false);
    }
    const bool filtered = !v.filters.empty();
    m_filterButton->setTooltipText(filtered ? QStringLiteral("Metric specific filters active") : QStringLiteral("Add metric specific filters"));
    m_filterButton->setGlyph(materialIcon(filtered ? u"filter_alt" : u"filter_list"));
    renderTimeRangePicker();
    renderFilterEditor();
    renderFilterChips();
    renderRangeSection();
    m_flow->invalidate();
    updateGeometry();
}

void GraphDataSelector::renderVisualizations()
{
    auto *layout = static_cast<QVBoxLayout *>(m_visualizationsPanel->layout());
    clearLayoutLater(layout);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    layout->addWidget(panelTitle(QStringLiteral("Visualizations"), m_visualizationsPanel));
    layout->addWidget(divider(m_visualizationsPanel));
    for (const OfferedVisualization &offered : offeredVisualizations(m_inputs.graphVariable, m_inputs.configuration)) {
        const VisualizationSwitch which = offered.which;
        const bool value = offered.value;
        layout->addWidget(new ZavorizCheckbox(value, [this, which, value](bool) {
            handUp(withVisualization(m_inputs.graphVariable, which, !value));
        }, offered.text, m_visualizationsPanel));
    }
}

ZavorizWidgetTimeRangePicker *GraphDataSelector::makeTimeRangePicker(const ZavorizWidgetTimeRange &range,
                                                                     std::function<void(const ZavorizWidgetTimeRange &)> onChanged)
{
    ZavorizWidgetTimeRangePicker::Options options;
    options.timeRange = range;
    options.onChanged = [onChanged = std::move(onChanged)](const ZavorizWidgetTimeRange &chosen) {
        selectorLog().debug(QStringLiteral("onChanged time range: ") + chosen.toString());
        onChanged(chosen);
    };
    auto *picker = new ZavorizWidgetTimeRangePicker(options);
    picker->setObjectName(QStringLiteral("metricTimeRangePicker"));
    picker->setMaximumWidth(360);
    return picker;
}

FilterInput *GraphDataSelector::makeFilterInput(const ZavorizFilters &filters, std::function<void(const ZavorizFilters &)> onChanged)
{
    FilterInput::Options options;
    options.initialFilters = filters;
    options.onChanged = std::move(onChanged);
    options.valueSuggestions = [this](const QString &field) {
        return QtFuture::makeReadyFuture(fieldValueTexts(m_inputs.variableRows, field));
    };
    auto *input = new FilterInput(options);
    input->setObjectName(QStringLiteral("metricFilterInput"));
    return input;
}

void GraphDataSelector::renderTimeRangePicker()
{
    const std::optional<ZavorizWidgetTimeRange> &range = m_inputs.graphVariable.timeRange;
    if (!range) {
        if (m_timeRangePicker) {
            m_timeRangePicker->hide();
            m_timeRangePicker->deleteLater();   // its own choice may have led here
            m_timeRangePicker = nullptr;
        }
        return;
    }
    if (m_timeRangePicker) {
        m_timeRangePicker->setTimeRange(*range);
        return;
    }
    m_timeRangePicker = makeTimeRangePicker(*range, [this](const ZavorizWidgetTimeRange &chosen) {
        ZavorizVariable::Changes changes;
        changes.timeRange = chosen;
        handUpChanges(changes);
    });
    m_timeRangeBox->layout()->addWidget(m_timeRangePicker);
    refreshKitControls(m_timeRangeBox);
}

void GraphDataSelector::renderFilterEditor()
{
    // The editor's own edits come back here as the list it already shows.
    if (m_filterInput && m_filterInput->filters() == m_inputs.graphVariable.filters)
        return;
    if (m_filterInput) {
        m_filterInput->hide();
        m_filterInput->deleteLater();
    }
    m_filterInput = makeFilterInput(m_inputs.graphVariable.filters, [this](const ZavorizFilters &filters) {
        ZavorizVariable::Changes changes;
        changes.filters = filters;
        handUpChanges(changes);
    });
    m_filterEditorBox->layout()->addWidget(m_filterInput);
    refreshKitControls(m_filterEditorBox);
}

void GraphDataSelector::showFilterEditorBottomSheet()
{
    if (!m_sheetCopy)
        return;
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 8, 16, 16);
    QPointer<GraphDataSelector> self(this);
    layout->addWidget(makeFilterInput(m_sheetCopy->filters, [self](const ZavorizFilters &filters) {
        if (!self || !self->m_sheetCopy)
            return;
        ZavorizVariable::Changes changes;
        changes.filters = filters;
        self->updateVariable(self->m_sheetCopy->copyWith(changes));
    }));
    layout->addStretch(1);
    // A sheet has no action row of its own: the foot is part of the body.
    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(new ZavorizTextButton(QStringLiteral("Use Global Filters"), [self, body] {
        if (self && self->m_sheetCopy) {
            ZavorizVariable::Changes changes;
            changes.filters = ZavorizFilters{};
            self->updateVariable(self->m_sheetCopy->copyWith(changes));
        }
        if (ZavorizDialog *sheet = ZavorizDialog::containing(body))
            sheet->dismiss();
    }, body));
    foot->addWidget(new ZavorizButton(QStringLiteral("Apply"), [body] {
        if (ZavorizDialog *sheet = ZavorizDialog::containing(body))
            sheet->dismiss();
    }, body));
    layout->addLayout(foot);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Metric specific Filters");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    ZavorizDialog::show(body, this, options);
}

void GraphDataSelector::renderFilterChips()
{
    for (QWidget *box : {m_filterChips}) {
        QLayout *layout = box->layout();
        clearLayoutLater(layout);
        for (const ZavorizFilter &filter : m_inputs.graphVariable.filters) {
            layout->addWidget(new ZavorizFilterChip(filter, [this, filter] {
                ZavorizFilters next;
                for (const ZavorizFilter &f : m_inputs.graphVariable.filters) {
                    if (!(f == filter))
                        next.push_back(f);
                }
                ZavorizVariable::Changes changes;
                changes.filters = next;
                handUpChanges(changes);
            }, {}, box));
        }
    }
}

void GraphDataSelector::renderRangeSection()
{
    const ZavorizVariable &parent = m_inputs.graphVariable;
    const bool rangeMode = m_inputs.configuration.baseGraphType == BaseGraphType::Range || parent.type == GraphType::Range;
    m_rangeHeader->setVisible(rangeMode && !m_inputs.isSubRangeVariable);
    m_addRange->setVisible(parent.rangeVariables.size() < 2);
    const size_t count = rangeMode ? parent.rangeVariables.size() : 0;
    while (m_rangeRows.size() > count) {
        QWidget *holder = m_rangeRows.back()->parentWidget();
        m_rangeRows.pop_back();
        holder->hide();
        holder->deleteLater();   // its remove button may be the sender
    }
    for (size_t i = 0; i < count; ++i) {
        const int index = int(i);
        Inputs nested;
        nested.graphVariable = parent.rangeVariables[i];
        nested.configuration = m_inputs.configuration;
        nested.initialColor = parent.rangeVariables[i].color;
        nested.limitLines = m_inputs.limitLines;
        nested.isSubRangeVariable = true;
        nested.onChanged = [this, index](const ZavorizVariable &v) { updateRangeVariable(index, v); };
        nested.onRemove = [this, index](const ZavorizVariable &) { removeRangeVariable(index); };
        nested.onCopy = [this](const ZavorizVariable &) { callHandler(m_inputs.onCopy, m_inputs.graphVariable); };
        nested.onMoveUp = [this, index] { moveRangeVariable(index, true); };
        nested.onMoveDown = [this, index] { moveRangeVariable(index, false); };
        nested.onClearTimeRange = [this] { callHandler(m_inputs.onClearTimeRange); };
        if (i < m_rangeRows.size()) {
            m_rangeRows[i]->setInputs(std::move(nested));
            continue;
        }
        auto *holder = new QWidget(m_rangeHeader->parentWidget());
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(new RangeConnector(holder));
        auto *rowEditor = new GraphDataSelector(std::move(nested), holder);
        line->addWidget(rowEditor, 1);
        m_rangeLayout->addWidget(holder);
        m_rangeRows.push_back(rowEditor);
    }
}

void GraphDataSelector::handUp(const ZavorizVariable &variable)
{
    callHandler(m_inputs.onChanged, variable);
}

void GraphDataSelector::handUpChanges(ZavorizVariable::Changes changes)
{
    // copyWith always takes the given stacked column: keep the variable's own.
    if (!changes.stackedColumn)
        changes.stackedColumn = m_inputs.graphVariable.stackedColumn;
    handUp(m_inputs.graphVariable.copyWith(changes));
}

void GraphDataSelector::updateRangeVariable(int index, const ZavorizVariable &variable)
{
    std::vector<ZavorizVariable> next = m_inputs.graphVariable.rangeVariables;
    if (index < 0 || index >= int(next.size()))
        return;
    next[size_t(index)] = variable;
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(next);
    handUpChanges(changes);
}

void GraphDataSelector::removeRangeVariable(int index)
{
    std::vector<ZavorizVariable> next = m_inputs.graphVariable.rangeVariables;
    if (index < 0 || index >= int(next.size()))
        return;
    next.erase(next.begin() + index);
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(next);
    handUpChanges(changes);
}

void GraphDataSelector::moveRangeVariable(int index, bool up)
{
    auto moved = movedRangeVariable(m_inputs.graphVariable.rangeVariables, index, up);
    if (!moved)
        return;
    ZavorizVariable::Changes changes;
    changes.rangeVariables = std::move(*moved);
    handUpChanges(changes);
}

}  // namespace zavoriz

#include "moc_graph_data_selector.cpp"
