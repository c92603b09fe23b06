#include "home/dashboard_grid_v2/views/dashboard_grid.h"

#include "common_components/views/zavoriz_icon_svg.h"
#include "home/dashboard_grid_v2/views/dashboard_grid_layout_view.h"
#include "home/home_page_controller.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zavoriz {

namespace {

// What the desktop first steps need to be read without scrolling: the heading and three step
// cards with their buttons.
constexpr double kOnboardingWidth = 420;
constexpr double kOnboardingHeight = 560;

}  // namespace

DashboardGrid::DashboardGrid(HomePageController &controller, DashboardWidgetCallbacks callbacks, bool mobileLayout,
                             QWidget *parent)
    : QWidget(parent), m_controller(controller), m_callbacks(std::move(callbacks)), m_mobile(mobileLayout)
{
    setObjectName(QStringLiteral("DashboardGrid"));
    m_pages = new QStackedLayout(this);
    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    auto *spinner = new ZavorizIconSvgBouncySpinAnimated(ZavorizSvgVariant::Bike);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view = new DashboardGridLayoutView;
    m_view->setPositionCallback([this](const QString &id, const DashboardItemLayout &layout) { positionChanged(id, layout); });
    m_scroll->setWidget(m_view);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_pages->addWidget(busyPage);
    m_pages->addWidget(m_scroll);
    for (auto signal : {&HomePageController::widgetsChanged, &HomePageController::isLoadingChanged,
                        &HomePageController::isEditingDashboardChanged, &HomePageController::currentDashboardChanged})
        connect(&controller, signal, this, &DashboardGrid::scheduleRebuild);
    rebuildNow();
}

bool DashboardGrid::isShowingBusyIndicator() const { return m_pages->currentIndex() == 0; }

void DashboardGrid::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // After the current event: an item's own button may be what changed the widgets.
    QTimer::singleShot(0, this, &DashboardGrid::rebuildNow);
}

void DashboardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scheduleRebuild();
}

void DashboardGrid::rebuildNow()
{
    m_rebuildPending = false;
    if (m_controller.isLoading()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    const double granted = width();
    if (!m_columnsWidth || std::abs(granted - *m_columnsWidth) > 20) {
        const QWidget *win = window();
        m_columns = dashboard_grid::calculateGridColumns(win ? win->width() : granted, m_mobile);
        m_columnsWidth = granted;
    }
    const std::vector<ZavorizWidget> &widgets = m_controller.widgets();
    m_view->setGrid(m_columns, dashboard_grid::calculateSlotHeight(widgets, granted), m_mobile ? 8 : 0);
    m_view->setEditing(m_controller.isEditingDashboard());
    // A tile shows one kind: a record saved with another kind in the same place needs new tiles.
    const auto sameKinds = [&widgets](const std::vector<ZavorizWidget> &built) {
        return std::equal(built.begin(), built.end(), widgets.begin(), widgets.end(),
                          [](const ZavorizWidget &a, const ZavorizWidget &b) { return a.type == b.type; });
    };
    if (m_builtWidgets && m_builtColumns == m_columns &&
        dashboard_grid::widgetsEqual(*m_builtWidgets, widgets) && sameKinds(*m_builtWidgets)) {
        // The items stay; a record saved without a move reaches its item, whose buttons copy,
        // export and edit what was saved.
        for (const ZavorizWidget &widget : widgets)
            if (auto *item = qobject_cast<DashboardWidgetWithActionButtons *>(m_view->widgetOf(widget.id)))
                item->setWidget(widget);
        return;
    }
    // Records may share slots, and the view settles them in list order; a record saved by an
    // editor moves to the end of the list. A widget whose record keeps its place therefore
    // keeps the place it is shown at, so an edit does not send it below the others.
    QHash<QString, DashboardItemLayout> memory = m_memory;
    if (m_builtWidgets && m_builtColumns == m_columns) {
        const QHash<QString, DashboardItemLayout> none;
        QHash<QString, DashboardItemLayout> builtPlaces;
        for (const ZavorizWidget &built : *m_builtWidgets)
            builtPlaces.insert(built.id, dashboard_grid::itemLayout(built, m_columns, m_mobile, none));
        for (const ZavorizWidget &widget : widgets) {
            if (memory.contains(widget.id) || !builtPlaces.contains(widget.id) ||
                builtPlaces.value(widget.id) != dashboard_grid::itemLayout(widget, m_columns, m_mobile, none))
                continue;
            if (const std::optional<DashboardItemLayout> shown = m_view->layoutOf(widget.id))
                memory.insert(widget.id, *shown);
        }
    }
    // The old items go first: a record that changed its kind gets a new controller below.
    m_view->setItems({});
    std::vector<DashboardGridLayoutView::Item> items;
    items.reserve(widgets.size());
    QSet<QString> ids;
    const double slotHeight = dashboard_grid::calculateSlotHeight(widgets, granted);
    const double columnWidth = std::max(1.0, (granted - 16) / std::max(1, m_columns));
    for (const ZavorizWidget &widget : widgets) {
        ids.insert(widget.id);
        DashboardItemLayout layout = dashboard_grid::itemLayout(widget, m_columns, m_mobile, memory);
        // The first steps are read whole: their tile takes the slots they need (their record
        // keeps its 4 by 4), so they neither scroll inside the tile nor sideways.
        if (widget.type == ZavorizWidgetType::Onboarding && !m_mobile && !memory.contains(widget.id)) {
            layout.width = std::max<qint64>(layout.width, qint64(std::ceil(kOnboardingWidth / columnWidth)));
            layout.height = std::max<qint64>(layout.height, qint64(std::ceil(kOnboardingHeight / slotHeight)));
            layout = dashboard_grid::validatePosition(layout, m_columns);
        }
        items.push_back({widget.id, layout, new DashboardWidgetWithActionButtons(widget, m_controller, m_callbacks)});
    }
    m_view->setItems(std::move(items));
    m_builtWidgets = widgets;
    m_builtColumns = m_columns;
    for (auto it = m_memory.begin(); it != m_memory.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_memory.erase(it);
    ++m_builds;
}

void DashboardGrid::positionChanged(const QString &id, const DashboardItemLayout &layout)
{
    m_memory.insert(id, layout);
    if (!m_controller.isEditingDashboard())
        return;
    for (const ZavorizWidget &widget : m_controller.widgets()) {
        if (widget.id == id) {
            m_controller.updateWidget(dashboard_grid::withLayout(widget, layout, m_mobile));
            m_controller.saveInBackground();
            return;
        }
    }
}

}  // namespace zavoriz

#include "moc_dashboard_grid.cpp"
