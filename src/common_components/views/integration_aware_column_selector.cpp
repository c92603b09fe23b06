/*
 * Lets the user edit a list of column names through a picker that adds and chips that delete. The
 * picker's entries are computed once, in the constructor, from the catalogue tables of the domain.
 * A pick or a delete does not change what is shown: it builds a new list and hands it to
 * onChanged. The chips follow when the owner passes a list to setColumns, which rebuilds them. An
 * owner that ignores onChanged therefore sees the old chips stay.
 */
#include "common_components/views/integration_aware_column_selector.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_button.h"
#include "core/querable_data_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

// One chosen column: its variable and a delete icon.
class ColumnChip final : public QWidget {
public:
    // The delete callback goes straight to the icon button, so the chip knows nothing of the list
    // it belongs to.
    ColumnChip(const QString &variable, std::function<void()> onDelete, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("columnChip"));
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(10, 2, 4, 2);
        line->setSpacing(4);
        auto *label = new QLabel(variable, this);
        label->setFont(textFont(TextStyle::SmallBody));
        line->addWidget(label);
        auto *remove = new ZavorizIconButton(materialIcon(u"cancel"), std::move(onDelete), 16, this);
        remove->setBorderless(true);
        remove->setTooltipText(QStringLiteral("Remove column"));
        line->addWidget(remove);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 wide border on whole pixels inside the widget; on the
        // widget's edge half of it would be cut off. Half the height as radius makes round ends,
        // 12 for a chip 24 high.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, withOpacity(t.onSurface, 0.06),
                        withOpacity(t.onSurface, 0.2), 1);
    }
};

// Appends the entries of the catalogue's table of that name whose variable begins with the
// prefix (all of them for an empty one); a table no feature registered adds nothing.
void append(std::vector<ZavorizQuerableMetric> &into, const char *table, const QString &prefix = {})
{
    // The loop runs on after a match, so several slots of one name add their entries in slot
    // order. Names are compared by their text, since equal literals need not share an address.
    for (const CatalogueSlot &slot : catalogueTables()) {
        if (qstrcmp(slot.name, table) != 0 || !slot.table)
            continue;
        for (const ZavorizQuerableMetric &metric : slot.table())
            if (metric.variable.startsWith(prefix))
                into.push_back(metric);
    }
}

}  // namespace

// Options are read from m_options here, as the parameter has been moved from. Chosen columns stay
// on offer in the picker, so addColumn has to turn repeats away.
IntegrationAwareColumnSelector::IntegrationAwareColumnSelector(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("columnSelector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QuerableMetricsDropdown2::Options picker;
    picker.label = QStringLiteral("Add column");
    picker.items = getAvailableColumns(m_options.domain);
    picker.width = QuerableMetricsDropdown2::fillWidth;
    picker.onSelected = [this](const ZavorizQuerableMetric &metric) { addColumn(metric.variable); };
    m_picker = new QuerableMetricsDropdown2(picker, this);
    column->addWidget(m_picker);
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("columnChips"));
    // The layout installs itself on m_chips, which owns it; renderChips gets it back through
    // m_chips->layout().
    new FlowLayout(m_chips, 4, 4);
    column->addWidget(m_chips);
    renderChips();
}

// Collects the domain's tables, drops entries of other sources, then sorts. The sort is stable:
// entries with the same variable are both kept, in catalogue order.
std::vector<ZavorizQuerableMetric> IntegrationAwareColumnSelector::getAvailableColumns(DomainType domain)
{
    // Copies of the catalogue lists of the domain, in their order.
    std::vector<ZavorizQuerableMetric> all;
    // The Garmin table is shared between domains, so the prefix picks the part: "garmin.sleep.x"
    // is taken for Sleep and left out for Training. A domain without a case would give an empty
    // list.
    switch (domain) {
    case DomainType::Training:
        append(all, "polarQuerableTrainingColumns");
        append(all, "querableGarminMetrics", QStringLiteral("garmin.training."));
        break;
    case DomainType::Sleep:
        append(all, "querableOuraSleepMetrics");
        append(all, "querablePolarSleepColumns");
        append(all, "querableGarminMetrics", QStringLiteral("garmin.sleep."));
        break;
    case DomainType::Activity:
        append(all, "querableOuraActivityMetrics");
        break;
    case DomainType::Sensing:
        append(all, "querableOuraSensingMetrics");
        append(all, "polarQuerableSensingColumns");
        break;
    case DomainType::Stress:
        append(all, "quearableOuraStressMetrics");
        append(all, "polarQuerableStressColumns");
        break;
    }
    static const QStringList integrations{QStringLiteral("polar"), QStringLiteral("garmin"), QStringLiteral("oura")};
    std::vector<ZavorizQuerableMetric> offered;
    for (const ZavorizQuerableMetric &metric : all) {
        // Lower-cased for the test alone; the entry keeps its spelling. The name may stand
        // anywhere in the variable.
        const QString lower = metric.variable.toLower();
        if (std::any_of(integrations.begin(), integrations.end(), [&lower](const QString &name) { return lower.contains(name); }))
            offered.push_back(metric);
    }
    // "tags" holds none of the three names, so it has to be added after the filter, and before the
    // sort to get its place: behind lower-case "polar..." entries.
    if (domain == DomainType::Training)
        offered.push_back(ZavorizQuerableMetric{QStringLiteral("tags"), QStringLiteral("Training session tags"), false, false});
    // QString's operator< compares UTF-16 code units.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const ZavorizQuerableMetric &a, const ZavorizQuerableMetric &b) { return a.variable < b.variable; });
    return offered;
}

// Does not call onChanged, so an owner may call it from within that callback without a loop.
void IntegrationAwareColumnSelector::setColumns(const QStringList &columns)
{
    m_options.columns = columns;
    renderChips();
}

// Works on a copy: with {a, b} shown, picking c reports {a, b, c} while m_options.columns stays
// {a, b} until setColumns.
void IntegrationAwareColumnSelector::addColumn(const QString &variable)
{
    if (m_options.columns.contains(variable))
        return;
    QStringList next = m_options.columns;
    next << variable;
    if (m_options.onChanged)
        m_options.onChanged(next);
}

void IntegrationAwareColumnSelector::removeColumn(const QString &variable)
{
    QStringList next = m_options.columns;
    if (!next.removeOne(variable))
        return;
    // Kept as the last step, because the owner may replace the selector in answer to the call.
    if (m_options.onChanged)
        m_options.onChanged(next);
}

// The chips' boxes read the theme at each paint, so a repaint recolours them without a rebuild.
void IntegrationAwareColumnSelector::refreshKitStyle()
{
    update();
}

void IntegrationAwareColumnSelector::renderChips()
{
    // The old chips must leave the layout before new ones are added. The new lambdas hold their
    // variable by value, because setColumns replaces the list that the loop refers to.
    QLayout *layout = m_chips->layout();
    clearLayoutLater(layout);
    for (const QString &variable : m_options.columns)
        layout->addWidget(new ColumnChip(variable, [this, variable] { removeColumn(variable); }, m_chips));
    // A hidden box takes no room in the column, so an empty list also leaves no 8 pixel gap under
    // the picker.
    m_chips->setVisible(!m_options.columns.isEmpty());
}

}  // namespace zavoriz

#include "moc_integration_aware_column_selector.cpp"
