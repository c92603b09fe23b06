// The mobile-size form of GraphDataSelector: the compact row (position, moves, remove, name,
// "Edit metric") and the bottom sheets it opens, which edit their own copy of the variable and
// hand each change up at once.

#include "common_components/graph/views/graph_data_selector.h"

#include "common_components/graph/views/graph_editor_parts.h"
#include "common_components/graph/views/graph_limit_editor.h"
#include "common_components/material_icons.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/ios_settings.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_color_dialog.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "common_components/views/zavoriz_widget_timerange_picker.h"
#include "filter/views/filter_input.h"
#include "utils/call_handler.h"
#include "utils/enum_names.h"
#include "utils/when_done.h"

#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace zavoriz {

namespace {

// The dropdowns of the edit sheet fill their row: a fixed width ran past a phone's sheet.
constexpr int kSheetFill = 0;

} // namespace

// Lays out the row and wires its buttons, but leaves the position and name labels empty, since
// neither text is known from the layout alone. The new widget is kept in m_compact and appended to
// the column passed in.
void GraphDataSelector::buildCompactRow(QVBoxLayout *column)
{
    m_compact = new QWidget(this);
    auto *compact = new QHBoxLayout(m_compact);
    compact->setContentsMargins(0, 0, 0, 0);
    compact->setSpacing(4);
    m_compactPosition = new QLabel(m_compact);
    m_compactPosition->setFont(textFont(TextStyle::MediumBody, 0, 600));
    compact->addWidget(m_compactPosition);
    // On a phone the icon buttons have no tooltips: their names are for screen readers.
    auto nameButton = [](ZavorizIconButton *button, const QString &name) {
        // One name serves two purposes: "Move up" is what a screen reader announces, while the
        // object name becomes "compact Move up", so a lookup by object name can tell this row's
        // buttons from others.
        button->setAccessibleName(name);
        button->setObjectName(QStringLiteral("compact ") + name);
        return button;
    };
    // The handlers read m_inputs at the moment of the click instead of capturing a copy, so
    // callbacks replaced by a later rebuild of the inputs take effect without recreating the
    // buttons.
    compact->addWidget(nameButton(
        new ZavorizIconButton(
            materialIcon(u"arrow_upward"), [this] { callHandler(m_inputs.onMoveUp); }, 18, m_compact),
        QStringLiteral("Move up")));
    compact->addWidget(nameButton(
        new ZavorizIconButton(
            materialIcon(u"arrow_downward"), [this] { callHandler(m_inputs.onMoveDown); }, 18, m_compact),
        QStringLiteral("Move down")));
    compact->addWidget(
        nameButton(new ZavorizIconButton(
                       materialIcon(u"delete_outline"),
                       [this] { callHandler(m_inputs.onRemove, m_inputs.graphVariable); }, 18, m_compact),
                   QStringLiteral("Remove variable")));
    m_compactName = new ElidingLabel(QString(), m_compact);
    // The name takes all spare width through its stretch of 1, and the 40 pixel minimum keeps a
    // piece of it visible when the icons crowd a narrow row.
    m_compactName->setMinimumWidth(40);
    compact->addWidget(m_compactName, 1);
    compact->addWidget(
        nameButton(new ZavorizIconButton(
                       materialIcon(u"edit"), [this] { showEditBottomSheet(); }, 18, m_compact),
                   QStringLiteral("Edit metric")));
    column->addWidget(m_compact);
}

QString GraphDataSelector::compactName() const
{
    // A custom name wins; without one the metric's own identifier is shown, so a variable with an
    // empty name and the variable "steps" reads "steps".
    const ZavorizVariable &v = m_inputs.graphVariable;
    return v.name.isEmpty() ? v.variable : v.name;
}

void GraphDataSelector::showEditBottomSheet()
{
    // The copy is taken afresh at each opening and is engaged only while the sheet is open. The
    // handlers below test it to learn whether there is still something to edit.
    m_sheetCopy = m_inputs.graphVariable;
    auto *body = new QWidget;
    body->setMinimumWidth(300);
    // renderEditSheet() casts the body's layout to QVBoxLayout without checking, so the layout has
    // to exist, and m_sheet has to be set, before the first render.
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
    // This must come after setWidget(), because QScrollArea turns autoFillBackground on for the
    // widget it takes over. Set earlier, it would be undone and the body would paint over the
    // sheet's own background.
    body->setAutoFillBackground(false);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Edit Metric");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    QPointer<GraphDataSelector> self(this);
    // Closing the sheet, whatever the result, only drops the working copy. Nothing needs saving
    // here because each edit has already been handed up.
    whenDone(ZavorizDialog::show(scroll, this, options), this,
             [this](const ZavorizDialog::Result &) { m_sheetCopy.reset(); });
}

// The single path for edits made in the sheet. The copy is replaced before the hand-up, so
// anything the host triggers synchronously already sees the new state, and the sheet is then
// redrawn from that copy and not from m_inputs.
void GraphDataSelector::updateVariable(const ZavorizVariable &variable)
{
    m_sheetCopy = variable;
    // The host may rebuild its rows while handling the change and delete this one, so no member is
    // touched after handUp() unless the pointer still holds.
    QPointer<GraphDataSelector> self(this);
    handUp(variable);
    if (self)
        renderEditSheet();
}

// Rebuilds the whole sheet from m_sheetCopy after every edit, which keeps dependent rows, such as
// the filter count or the time range picker, in step with the data. It does nothing once the sheet
// or the copy is gone.
void GraphDataSelector::renderEditSheet()
{
    if (!m_sheet || !m_sheetCopy)
        return;
    auto *layout = static_cast<QVBoxLayout *>(m_sheet->layout());
    // A render can be started by a control that sits in this very layout and whose handler is
    // still running, so the old rows are cleared with a delay and not deleted on the spot.
    clearLayoutLater(layout);
    layout->setContentsMargins(8, 4, 8, 12);
    layout->setSpacing(16);
    // This snapshot only fills the controls with their starting values. The handlers go back to
    // m_sheetCopy when they run, so an edit builds on the latest state and not on what was drawn.
    const ZavorizVariable copy = *m_sheetCopy;
    const GraphConfiguration &g = m_inputs.configuration;
    const bool rangeGraph = g.baseGraphType == BaseGraphType::Range;
    const bool sub = m_inputs.isSubRangeVariable;
    // Callers set just the field they edit. The current stackedColumn is filled in when they leave
    // it unset, so changing a name, for example, passes the existing stacking choice along
    // explicitly. The copy must be engaged when this runs.
    auto change = [this](ZavorizVariable::Changes changes) {
        if (!changes.stackedColumn)
            changes.stackedColumn = m_sheetCopy->stackedColumn;
        updateVariable(m_sheetCopy->copyWith(changes));
    };

    QList<QWidget *> main;
    // A row is as tall as its field needs (at least 44): a fixed minimum taken from the field's
    // size before it was laid out squeezed the "Display Name" field to a sliver.
    auto formRow = [](QWidget *content) { return new IosFormRow(QString(), content); };
    main << formRow(new ZavorizSaveableTextField(
        copy.name,
        [change](const QString &text) {
            ZavorizVariable::Changes c;
            c.name = text;
            change(c);
        },
        QStringLiteral("Display Name"), QStringLiteral("Use custom name")));
    // A range graph takes its data from range variables, so metric and calculation type are left
    // out here and the "Range End Variable" section at the bottom offers a metric instead.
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
        // The labels are matched to the calculation types by position, so this list must be built
        // in the same order as m_calculationItems.
        for (CalculationType t : m_calculationItems)
            texts << enumName(t);
        main << formRow(enumDropdown<CalculationType>(
            m_calculationItems, copy.calculationType, texts, QStringLiteral("Calculation Type"),
            QStringLiteral("Select calculation type"), kSheetFill,
            [change](CalculationType t) {
                ZavorizVariable::Changes c;
                c.calculationType = t;
                change(c);
            },
            nullptr));
    }
    // The graph type can be chosen only for a top-level variable of a basic graph with box
    // coordinates. The values and labels are parallel lists: a new type needs its label at the
    // same position.
    if (g.coordinatesType == GraphCoordinatesType::Box && g.baseGraphType == BaseGraphType::Basic && !sub)
        main << formRow(enumDropdown<GraphType>(
            {GraphType::Line, GraphType::SmoothLine, GraphType::Bar, GraphType::Point, GraphType::Range},
            copy.type, {"Line", "Smooth Line", "Bar", "Point", "Range"}, QStringLiteral("Visualization"),
            QStringLiteral("Graph type"), kSheetFill,
            [change](GraphType t) {
                ZavorizVariable::Changes c;
                c.type = t;
                change(c);
            },
            nullptr));
    if (g.coordinatesType != GraphCoordinatesType::Polar && !sub && !rangeGraph) {
        auto *color = new ZavorizButton(QStringLiteral("Color"), [this] {
            const quint32 start = ensureColorNotTransparent(m_inputs.initialColor);
            // The picked colour starts at the dialog's opening colour, so saving without choosing
            // another one still commits a defined, non-transparent value.
            m_pickedColor = start;
            QPointer<GraphDataSelector> self(this);
            whenDone(showZavorizColorDialog(this, QColor::fromRgba(start),
                                            [self](const QColor &c) {
                                                if (self)
                                                    self->changeColor(c);
                                            }),
                     this, [this](bool saved) {
                         // Colours tried in the dialog go through changeColor() and are not handed
                         // up from here. Only a confirmed dialog commits, and only if the edit
                         // sheet still has its copy.
                         if (!saved || !m_sheetCopy)
                             return;
                         // The saved colour is updated before updateVariable(), because the redraw
                         // that follows paints the sheet's new colour button from m_savedColor.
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
            rows << new IosFormRow(offered.text, new QWidget,
                                   new ZavorizCheckbox(offered.value, [this, which](bool value) {
                                       // The switch is applied to the current copy, and the redraw
                                       // then asks offeredVisualizations() again, so the list of
                                       // switches can follow the new state.
                                       updateVariable(withVisualization(*m_sheetCopy, which, value));
                                   }));
        }
        layout->addWidget(new IosSettingsSection(QStringLiteral("Visualizations"), rows));
    }
    if (g.baseGraphType != BaseGraphType::StackedArea100 && !rangeGraph) {
        // The editor's own sheets stay open over this one while its lines change: a change is
        // handed up and given back to the same editor, without rebuilding this sheet around it.
        auto editor = std::make_shared<QPointer<GraphLimitEditorMobile>>();
        // The callback needs the editor that is still being constructed, so it holds a shared slot
        // that is filled right after. The slot is a QPointer and turns null if the editor is
        // deleted, for example by a redraw of the sheet.
        auto *limits =
            new GraphLimitEditorMobile(copy.limits, [this, editor](const std::vector<GraphLimit> &next) {
                // A limit can still change after the edit sheet's copy was dropped, so the edit
                // then falls back to the variable from the inputs. In that case the copy is not
                // recreated.
                const ZavorizVariable base = m_sheetCopy ? *m_sheetCopy : m_inputs.graphVariable;
                ZavorizVariable::Changes c;
                c.limits = next;
                c.stackedColumn = base.stackedColumn;
                const ZavorizVariable changed = base.copyWith(c);
                if (m_sheetCopy)
                    m_sheetCopy = changed;
                // updateVariable() is avoided on purpose: its redraw would replace the limit
                // editor in use. The new lines go straight back to the same editor, provided that
                // both it and this row survived the hand-up.
                QPointer<GraphDataSelector> self(this);
                handUp(changed);
                if (self && *editor)
                    (*editor)->setLimits(next);
            });
        *editor = limits;
        layout->addWidget(new IosSettingsSection(QStringLiteral("Extra visualizations"), {limits}));
    }
    if (!sub && !rangeGraph) {
        QList<QWidget *> rows;
        const bool filtered = !copy.filters.empty();
        auto *filterIcon = new QLabel;
        filterIcon->setFont(iconFont(20));
        filterIcon->setText(QString(materialIcon(filtered ? u"filter_alt" : u"filter_list")));
        rows << new IosFormRow(filtered
                                   ? QStringLiteral("Metric specific filters (%1)").arg(copy.filters.size())
                                   : QStringLiteral("Add metric specific filters"),
                               new QWidget, filterIcon, nullptr, [this] { showFilterEditorBottomSheet(); });
        // Without an own range the row offers to create one, starting from the page's range or, if
        // there is none, from the last 30 days. With one, a clear button and a picker take its
        // place.
        if (!copy.timeRange) {
            rows << new IosFormRow(QStringLiteral("Use metric specific time"), new QWidget, nullptr, nullptr,
                                   [this, change] {
                                       ZavorizVariable::Changes c;
                                       c.timeRange = m_inputs.globalTimeRange ? *m_inputs.globalTimeRange
                                                                              : lastThirtyDaysRange();
                                       change(c);
                                   });
        } else {
            auto *clear = new ZavorizIconButton(
                materialIcon(u"close"),
                [this] {
                    callHandler(m_inputs.onClearTimeRange);
                    if (!m_sheetCopy)
                        return;
                    // The range is removed by resetting the optional on a full copy; the Changes
                    // route is used in this method only to set a range.
                    ZavorizVariable cleared = *m_sheetCopy;
                    cleared.timeRange.reset();
                    updateVariable(cleared);
                },
                16);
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
                chips->layout()->addWidget(new ZavorizFilterChip(
                    filter,
                    [this, filter, change] {
                        if (!m_sheetCopy)
                            return;
                        ZavorizFilters next;
                        // Removal goes by equality and not by position, so identical filters leave
                        // together: removing A from A, B, A leaves only B.
                        for (const ZavorizFilter &f : m_sheetCopy->filters)
                            if (!(f == filter))
                                next.push_back(f);
                        ZavorizVariable::Changes c;
                        c.filters = next;
                        change(c);
                    },
                    {}, chips));
            }
            rows << chips;
        }
        layout->addWidget(new IosSettingsSection(QStringLiteral("Metric specific Settings"), rows));
    }
    // A pick replaces the whole list with one new range variable built from the current copy. With
    // two or more range variables the section is absent, so a longer list cannot be overwritten
    // from here.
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
    // Runs last, when all the new rows are in the sheet, so that none of them misses the refresh.
    refreshKitControls(m_sheet);
}

void GraphDataSelector::showFilterEditorBottomSheet()
{
    if (!m_sheetCopy)
        return;
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 8, 16, 16);
    QPointer<GraphDataSelector> self(this);
    // An edit here also redraws the edit sheet underneath, so its filter count and chips are
    // current when this sheet closes. The filter sheet itself is not rebuilt, which leaves the
    // input in place while the user works.
    layout->addWidget(makeFilterInput(m_sheetCopy->filters, [self](const ZavorizFilters &filters) {
        if (!self || !self->m_sheetCopy)
            return;
        ZavorizVariable::Changes changes;
        changes.filters = filters;
        changes.stackedColumn = self->m_sheetCopy->stackedColumn;
        self->updateVariable(self->m_sheetCopy->copyWith(changes));
    }));
    layout->addStretch(1);
    // A sheet has no action row of its own: the foot is part of the body.
    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(new ZavorizTextButton(
        QStringLiteral("Use Global Filters"),
        [self, body] {
            // An explicitly empty list is handed up, which removes the variable's own filters at
            // once. The sheet closes even when there is no copy left to change.
            if (self && self->m_sheetCopy) {
                ZavorizVariable::Changes changes;
                changes.filters = ZavorizFilters{};
                changes.stackedColumn = self->m_sheetCopy->stackedColumn;
                self->updateVariable(self->m_sheetCopy->copyWith(changes));
            }
            if (ZavorizDialog *sheet = ZavorizDialog::containing(body))
                sheet->dismiss();
        },
        body));
    foot->addWidget(new ZavorizButton(
        QStringLiteral("Apply"),
        [body] {
            // Finished edits were handed up as they were made, so only entries still pending in
            // the input are left to apply. This has to happen before the sheet is dismissed, while
            // the body and its input are still in use.
            applyPendingFilterEntries(body);
            if (ZavorizDialog *sheet = ZavorizDialog::containing(body))
                sheet->dismiss();
        },
        body));
    layout->addLayout(foot);
    ZavorizDialogOptions options;
    options.title = QStringLiteral("Metric specific Filters");
    options.useBottomSheet = true;
    options.draggableSheet = ZavorizSheetHeights{};
    options.closeButton = true;
    ZavorizDialog::show(body, this, options);
}
} // namespace zavoriz
