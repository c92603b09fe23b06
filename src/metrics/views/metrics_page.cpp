/*
 * Draws the explorer page from a controller and passes the user's changes back to it. The
 * constructor connects the controller's signals and builds the containers; after that, the signals
 * call render methods that refill them. renderGraphs keeps one item per graph id, and
 * renderGraphData hands a card its inputs, whose callbacks change the controller and so lead to
 * the next redraw. The layout mode is cached in m_grid and must be set before the graphs are
 * drawn, since the cards, their toolbar controllers and their widths depend on it.
 */
#include "metrics/views/metrics_page.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "chat/views/agent_chat_page.h"
#include "common_components/graph/graph_with_control_buttons_controller.h"
#include "common_components/graph/views/data_graph_with_control_buttons.h"
#include "common_components/material_icons.h"
#include "common_components/views/flow_layout.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_card.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/views/metrics_page_log.h"
#include "navigation/views/zavoriz_app_bar.h"
#include "platform/preferences_store.h"
#include "utils/when_done.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace zavoriz {

namespace {

constexpr int listGraphHeight = 440;
constexpr int gridGraphHeight = 220;
constexpr int graphGap = 16;

// Holds one child at a set width and shows as much of it as its own (animated) width allows.
class ClippingPanel final : public QWidget {
public:
    ClippingPanel(int contentWidth, QWidget *parent) : QWidget(parent), m_contentWidth(contentWidth) {}

    // Resizes the child at once, whatever width the panel itself has at that moment, so the
    // content can take its final width before the panel starts to open.
    void setContentWidth(int width)
    {
        m_contentWidth = width;
        if (m_content)
            m_content->setGeometry(0, 0, m_contentWidth, height());
    }

    // The child is placed by hand because a layout would squeeze it as the panel narrows.
    // Reparenting hides a widget in Qt, hence the explicit show().
    void setContent(QWidget *content)
    {
        m_content = content;
        content->setParent(this);
        content->setGeometry(0, 0, m_contentWidth, height());
        content->show();
    }

protected:
    // Only the child's height follows the panel. Its width stays at m_contentWidth, so a panel 200
    // wide over content 600 wide shows the left 200.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (m_content)
            m_content->setGeometry(0, 0, m_contentWidth, height());
    }

private:
    int m_contentWidth;
    QWidget *m_content = nullptr;
};

} // namespace

// One shown graph. The toolbar pointer refers either to own or to a controller found in the
// registry, which this item neither owns nor unregisters. The shown fields record what the card
// was last given, so that renderGraphs can skip a card whose graph, page ids and time range are
// unchanged.
struct MetricsPage::GraphItem {
    QString id;
    QWidget *frame = nullptr; // the card, or its grid card
    DataGraphWithControlButtons *card = nullptr;
    std::shared_ptr<GraphWithControlButtonsController> own; // made here (registered in the list)
    GraphWithControlButtonsController *toolbar = nullptr;
    // True only when makeItem has put own into the registry, which it does in the list layout and
    // not in the grid.
    bool registered = false;
    GraphConfiguration shown;
    QStringList shownIds;
    std::optional<ZavorizWidgetTimeRange> shownRange;
};

MetricsPage::MetricsPage(Parameters parameters, ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent), m_parameters(std::move(parameters)), m_registry(registry)
{
    setObjectName(QStringLiteral("MetricsPage"));
    m_currentTitle = m_parameters.title.value_or(QString());
    m_hideHeader = m_parameters.hideHeader;
    m_mobile = isMobileSize(this);
    // The signals below are connected to the controller found at this moment, so it has to be
    // registered before the page is built. Other methods look the controller up again on each
    // call.
    m_watched = controller();
    if (MetricsPageController *c = m_watched.data()) {
        m_grid = c->layoutMode() == GraphLayoutMode::Grid;
        connect(c, &MetricsPageController::graphsChanged, this, [this] { renderGraphs(false); });
        connect(c, &MetricsPageController::graphsDataChanged, this, &MetricsPage::renderGraphData);
        connect(c, &MetricsPageController::dashboardWidgetTimeRangeChanged, this, [this] {
            renderPicker();
            renderGraphs(false);
        });
        connect(c, &MetricsPageController::layoutModeChanged, this, [this] {
            const bool grid = controller() && controller()->layoutMode() == GraphLayoutMode::Grid;
            // A repeated signal for the mode already shown stops here; otherwise all cards would
            // be rebuilt and faded in again for no change.
            if (grid == m_grid)
                return;
            m_grid = grid;
            renderGraphs(true);
            renderActions();
            fadeInGraphs();
        });
        connect(c, &MetricsPageController::savedViewsChanged, this, &MetricsPage::renderActions);
        connect(c, &MetricsPageController::selectedSavedViewChanged, this, &MetricsPage::renderActions);
        connect(c, &MetricsPageController::isChatVisibleChanged, this, [this] { renderChatPanel(true); });
    } else {
        metricsPageLog().warning(
            QStringLiteral("No metrics explorer controller is registered%1")
                .arg(m_parameters.widgetId ? QStringLiteral(" under ") + *m_parameters.widgetId : QString()));
    }
    buildLayout();
}

// The frames are deleted by hand because m_items is destroyed before QWidget deletes its children,
// and the toolbar controllers that the cards refer to would go with it. The registry lookup makes
// sure that only this page's own controller is unregistered, not one that has since taken the same
// id.
MetricsPage::~MetricsPage()
{
    // The registered toolbar controllers live only while their cards do.
    for (auto &[id, item] : m_items) {
        if (item->registered && m_registry.find<GraphWithControlButtonsController>(id) == item->toolbar)
            m_registry.unregister<GraphWithControlButtonsController>(id);
        delete item->frame; // before the toolbar controllers it uses
    }
}

MetricsPageController *MetricsPage::controller() const
{
    // An absent widget id becomes an empty tag, which stands for the untagged controller.
    return m_registry.find<MetricsPageController>(m_parameters.widgetId.value_or(QString()));
}

// Takes the configuration and variables from the first graph only. With no graph they stay at
// their defaults, and with no controller just the title and the hide-header flag are filled in. An
// empty title is returned as none.
MetricsPageSaveResult MetricsPage::saveResult() const
{
    MetricsPageSaveResult result;
    result.title = m_currentTitle.isEmpty() ? std::nullopt : std::optional<QString>(m_currentTitle);
    result.hideHeader = m_hideHeader;
    if (MetricsPageController *c = controller()) {
        if (!c->graphs().empty()) {
            result.configuration = c->graphs().front();
            result.variables = c->graphs().front().variables;
        }
        result.filters = c->filters();
        result.timeRange = c->dashboardWidgetTimeRange();
    }
    return result;
}

// Follows the controller's graph order, since m_items is sorted by id. A graph without a card is
// left out.
QList<DataGraphWithControlButtons *> MetricsPage::graphCards() const
{
    QList<DataGraphWithControlButtons *> cards;
    if (MetricsPageController *c = controller()) {
        for (const GraphConfiguration &g : c->graphs())
            if (DataGraphWithControlButtons *card = graphCard(g.id))
                cards << card;
    }
    return cards;
}

DataGraphWithControlButtons *MetricsPage::graphCard(const QString &graphId) const
{
    const auto found = m_items.find(graphId);
    return found == m_items.end() ? nullptr : found->second->card;
}

GraphWithControlButtonsController *MetricsPage::toolbarController(const QString &graphId) const
{
    const auto found = m_items.find(graphId);
    return found == m_items.end() ? nullptr : found->second->toolbar;
}

// Returns 0 for a closed chat and in the editor role. Otherwise the panel gets what the graphs'
// minimum leaves over, held between its own limits: a page 1000 wide gives 1000 - 400 = 600, one
// of 1300 gives 900, capped to 720, and one of 700 gives 300, raised to 376, which leaves 324 for
// the graphs.
int MetricsPage::chatPanelTargetWidth() const
{
    MetricsPageController *c = controller();
    if (!c || !c->isChatVisible() || isEditorRole())
        return 0;
    return std::clamp(width() - minimumGraphsWidth, minimumChatPanelWidth, chatPanelWidth);
}

KitButton *MetricsPage::action(const QString &name) const
{
    // The buttons of the last render (older ones may still wait for their deletion).
    for (QWidget *root : {static_cast<QWidget *>(m_header), m_actions}) {
        for (KitButton *button : root->findChildren<KitButton *>(name)) {
            if (!button->property("stale").toBool())
                return button;
        }
    }
    return nullptr;
}

// --- layout ---------------------------------------------------------------------------------

void MetricsPage::buildLayout()
{
    // The containers are created before the render calls at the end, because those calls fill them
    // and read their sizes.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = new ZavorizAppBar(QString(), this);
    m_header->setObjectName(QStringLiteral("metricsPageHeader"));
    m_column->addWidget(m_header);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_column->addLayout(body, 1);

    m_chatPanel = new ClippingPanel(chatPanelWidth, this);
    m_chatPanel->setObjectName(QStringLiteral("metricsChatPanel"));
    // The fixed width is what opens and closes the panel: 0 hides it, and the animation below
    // steps it towards its target.
    m_chatPanel->setFixedWidth(0);
    body->addWidget(m_chatPanel);
    m_chatAnimation = new QVariantAnimation(this);
    m_chatAnimation->setDuration(animationMs);
    m_chatAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_chatAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &width) { m_chatPanel->setFixedWidth(width.toInt()); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("metricsPageScroll"));
    // The list takes the viewport's width and gets no horizontal scroll bar, so the cards have to
    // fit. In the grid, updateGridWidths sees to that.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->addWidget(m_scroll, 1);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("metricsPageList"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 16, 16, 16);
    listColumn->setSpacing(0);
    m_actions = new QWidget(list);
    m_actions->setObjectName(QStringLiteral("metricsPageActions"));
    m_actionsFlow = new FlowLayout(m_actions, 8, 8);
    m_actionsFlow->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(m_actions);
    listColumn->addSpacing(8);
    // Holds a single box widget, either the list or the grid, which renderGraphs replaces when the
    // layout switches.
    m_graphsArea = new QWidget(list);
    m_graphsArea->setObjectName(QStringLiteral("metricsPageGraphs"));
    new QVBoxLayout(m_graphsArea);
    m_graphsArea->layout()->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(m_graphsArea);
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    // The list narrows without the page doing so while the chat panel opens.
    m_scroll->viewport()->installEventFilter(this);

    renderHeader();
    renderActions();
    renderGraphs(true);
    renderChatPanel(false);
}

void MetricsPage::renderChatPanel(bool animate)
{
    // The chat is built on its first opening and then kept, so reopening shows the same chat
    // widget. With a target of 0 its width is left alone, and the panel slides shut over it
    // without laying it out again.
    const int target = chatPanelTargetWidth();
    if (target > 0 && !m_chatContent) {
        m_chatContent = new QWidget;
        m_chatContent->setObjectName(QStringLiteral("metricsChatContent"));
        auto *row = new QHBoxLayout(m_chatContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *chatColumn = new QVBoxLayout;
        chatColumn->setContentsMargins(0, 0, 0, 0);
        chatColumn->setSpacing(0);
        auto *close = new ZavorizIconButton(materialIcon("close"), [this] {
            // The button only flips the controller's flag; the signal that follows closes the
            // panel through renderChatPanel(true).
            if (MetricsPageController *c = controller(); c && c->isChatVisible())
                c->toggleChatVisible();
        });
        close->setObjectName(QStringLiteral("closeChatButton"));
        close->setToolTip(QStringLiteral("Close the chat"));
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(8, 8, 8, 0);
        bar->addStretch(1);
        bar->addWidget(close);
        chatColumn->addLayout(bar);
        m_chat = new AgentChatApp(AgentChatApp::Options{});
        chatColumn->addWidget(m_chat, 1);
        row->addLayout(chatColumn);
        row->addSpacing(16);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
        row->addWidget(divider);
        row->addStretch(1);
        static_cast<ClippingPanel *>(m_chatPanel)->setContent(m_chatContent);
        refreshKitControls(m_chatContent);
    }
    // The chat is narrower than the panel by chatPanelWidth - chatWidth = 36, the room for the
    // spacing and the divider. A panel of 600 therefore holds a chat of 564.
    if (target > 0) {
        // The chat is laid out at the width it opens to; the animated panel clips it.
        m_chat->setFixedWidth(target - (chatPanelWidth - chatWidth));
        static_cast<ClippingPanel *>(m_chatPanel)->setContentWidth(target);
    }
    // A running animation is stopped first, or its next step would overwrite the width set here. A
    // new one starts from the current width, so reversing halfway does not jump.
    m_chatAnimation->stop();
    if (!animate) {
        m_chatPanel->setFixedWidth(target);
        return;
    }
    m_chatAnimation->setStartValue(m_chatPanel->width());
    m_chatAnimation->setEndValue(target);
    m_chatAnimation->start();
}

// --- graphs ---------------------------------------------------------------------------------

std::unique_ptr<MetricsPage::GraphItem> MetricsPage::makeItem(const QString &graphId,
                                                              const ZavorizFilters *carriedFilters)
{
    MetricsPageController *c = controller();
    const GraphConfiguration *g = c ? c->graph(graphId) : nullptr;
    // A graph the controller does not know gives no item, and renderGraphs skips it.
    if (!g)
        return nullptr;
    auto item = std::make_unique<GraphItem>();
    item->id = graphId;
    PreferencesStore &preferences =
        c->services().preferences ? *c->services().preferences : defaultPreferencesStore();
    GraphWithControlButtonsController *existing =
        m_grid ? nullptr : m_registry.find<GraphWithControlButtonsController>(graphId);
    // In the list layout a controller already registered under the graph's id is used as it is,
    // and the carried filters are not applied to it. The grid does not look in the registry and
    // makes its own, unregistered controller.
    if (existing) {
        item->toolbar = existing;
    } else {
        item->own = std::make_shared<GraphWithControlButtonsController>(
            carriedFilters ? *carriedFilters : g->filters, preferences);
        item->toolbar = item->own.get();
        if (!m_grid) {
            m_registry.registerNow<GraphWithControlButtonsController>(item->own, graphId);
            item->registered = true;
        }
    }
    // The card starts with empty inputs. The missing onRemoveGraph handler later tells
    // renderGraphs that the card has not been filled yet.
    DataGraphWithControlButtons::Inputs none;
    item->card = new DataGraphWithControlButtons(none, *item->toolbar);
    item->card->setObjectName(QStringLiteral("metricsGraphCard"));
    if (m_grid) {
        ZavorizCard::Options options;
        options.padding = 0;
        item->frame = new ZavorizCard(item->card, options);
    } else {
        item->frame = item->card;
    }
    return item;
}

void MetricsPage::dropItem(std::unique_ptr<GraphItem> item)
{
    if (!item)
        return;
    // Unregistering happens at once, although the card lives on for a while, so that makeItem does
    // not pick up the old controller for a new card of the same graph.
    if (item->registered && m_registry.find<GraphWithControlButtonsController>(item->id) == item->toolbar)
        m_registry.unregister<GraphWithControlButtonsController>(item->id);
    // The card may be the one whose button led here: it goes later, keeping its controller.
    item->frame->hide();
    // The slot does nothing; its capture is what holds the controller. Qt releases the connection
    // when the frame is destroyed, and by then the card that uses the controller is gone too.
    if (item->own)
        connect(item->frame, &QObject::destroyed, item->frame, [keep = item->own] {});
    item->frame->deleteLater();
}

void MetricsPage::dropAllItems()
{
    // The map is moved out first, so a lookup made while the items are being dropped does not meet
    // a half-removed entry.
    auto items = std::move(m_items);
    m_items.clear();
    for (auto &[id, item] : items)
        dropItem(std::move(item));
}

void MetricsPage::renderGraphs(bool relayout)
{
    MetricsPageController *c = controller();
    QLayout *outer = m_graphsArea->layout();
    // A layout switch builds every card anew with a new toolbar controller; the filters typed
    // into a card's filter editor and not yet applied go over to the new card's controller, so
    // they are still there when its filter pop-over opens.
    std::map<QString, ZavorizFilters> workingFilters;
    // An empty outer layout means the first draw, which needs its box even when no relayout was
    // asked for.
    if (relayout || !outer->count()) {
        // The filters are read before the items are dropped, because a toolbar controller may go
        // away with its item.
        for (const auto &[id, item] : m_items)
            workingFilters.emplace(id, item->toolbar->filters());
        dropAllItems();
        clearLayoutLater(outer);
        auto *box = new QWidget(m_graphsArea);
        box->setObjectName(m_grid ? QStringLiteral("metricsGraphGrid") : QStringLiteral("metricsGraphList"));
        if (m_grid) {
            new FlowLayout(box, graphGap, graphGap);
        } else {
            auto *list = new QVBoxLayout(box);
            list->setSpacing(graphGap);
        }
        box->layout()->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(box);
    }
    QWidget *box = outer->itemAt(outer->count() - 1)->widget();
    QLayout *layout = box->layout();
    if (!c) {
        dropAllItems();
        return;
    }

    QStringList ids;
    for (const GraphConfiguration &g : c->graphs())
        ids << g.id;
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!ids.contains(it->first)) {
            // The item is moved out before its entry is erased, and erase returns the next
            // position, so the loop goes on with a valid iterator.
            std::unique_ptr<GraphItem> gone = std::move(it->second);
            it = m_items.erase(it);
            dropItem(std::move(gone));
        } else {
            ++it;
        }
    }
    for (const GraphConfiguration &g : c->graphs()) {
        auto found = m_items.find(g.id);
        if (found == m_items.end()) {
            // workingFilters is filled only when the box is rebuilt, so a graph newly added to the
            // page starts on its own filters.
            const auto carried = workingFilters.find(g.id);
            std::unique_ptr<GraphItem> item =
                makeItem(g.id, carried == workingFilters.end() ? nullptr : &carried->second);
            if (!item)
                continue;
            found = m_items.emplace(g.id, std::move(item)).first;
        }
        GraphItem &item = *found->second;
        // A card is refilled when it has never had inputs or when its graph, the page's graph ids
        // or the page-wide range differ from what it last got. The ids count because each card
        // receives the whole list, so adding one graph refreshes the others too. New data alone
        // does not pass through here; it reaches renderGraphData by its own signal.
        if (!item.card->inputs().onRemoveGraph || !(item.shown == g) || item.shownIds != ids ||
            item.shownRange != c->dashboardWidgetTimeRange()) {
            item.shown = g;
            item.shownIds = ids;
            item.shownRange = c->dashboardWidgetTimeRange();
            renderGraphData(g.id);
        }
    }
    // Page order.
    for (auto &[id, item] : m_items)
        layout->removeWidget(item->frame);
    // The map is sorted by graph id and not by page position, so the frames were all taken out of
    // the layout and are now put back in the order of ids.
    for (const QString &id : ids) {
        if (auto found = m_items.find(id); found != m_items.end()) {
            layout->addWidget(found->second->frame);
            found->second->frame->show();
        }
    }
    // Frames made above have no fixed width yet, so the grid widths are set after they are in
    // place.
    updateGridWidths();
    refreshKitControls(box);
}

// Rebuilds the full inputs of one card. It also runs directly when only a graph's data has
// changed, and it ignores an id that has no graph in the controller or no card on the page.
void MetricsPage::renderGraphData(const QString &graphId)
{
    MetricsPageController *c = controller();
    const auto found = m_items.find(graphId);
    const GraphConfiguration *g = c ? c->graph(graphId) : nullptr;
    if (!g || found == m_items.end())
        return;
    DataGraphWithControlButtons::Inputs in;
    in.configuration = *g;
    in.variables = g->variables;
    in.data = c->graphData(graphId);
    in.graphHeight = m_grid ? gridGraphHeight : listGraphHeight;
    in.globalTimeRange = c->dashboardWidgetTimeRange();
    for (const GraphConfiguration &other : c->graphs())
        in.pageGraphIds << other.id;
    // The callbacks outlive this call, so they capture a copy of the id instead of the reference
    // parameter. Each looks the controller up again when it runs and does nothing if none is
    // registered.
    const QString id = graphId;
    in.onGraphConfigurationChanged = [this](const GraphConfiguration &next) {
        if (MetricsPageController *c = controller())
            c->onChangeGraphChanged(next);
    };
    in.onVariablesChanged = [this, id](const std::vector<ZavorizVariable> &variables) {
        if (MetricsPageController *c = controller())
            logFailures(c->saveVariables(id, variables), QStringLiteral("Saving a graph's metrics"));
    };
    in.onRemoveGraph = [this, id] {
        if (MetricsPageController *c = controller())
            c->removeGraph(id);
    };
    // Left unset in the editor role, so a card there has no handler for adding its graph to a
    // dashboard.
    if (!m_parameters.title)
        in.onAddToDashboard = [this, id] { openAddToDashboard(id); };
    in.onClearVariableTimeRange = [this, id](const QString &key) {
        if (MetricsPageController *c = controller())
            c->onClearVariableTimeRange(id, key);
    };
    in.onGraphSpecificFiltersChanged = [this, id](const ZavorizFilters &filters) {
        if (MetricsPageController *c = controller())
            c->setGraphSpecificFilters(id, filters);
    };
    in.onClearGraphSpecificFilters = [this, id] {
        if (MetricsPageController *c = controller())
            c->clearGraphSpecificFilters(id);
    };
    in.onGraphSpecificTimeRangeChanged = [this, id](const ZavorizWidgetTimeRange &range) {
        if (MetricsPageController *c = controller())
            c->setGraphSpecificTimeRange(id, range);
    };
    in.onClearGraphSpecificTimeRange = [this, id] {
        if (MetricsPageController *c = controller())
            c->clearGraphSpecificTimeRange(id);
    };
    found->second->card->setInputs(std::move(in));
}

void MetricsPage::updateGridWidths()
{
    if (!m_grid)
        return;
    // Two cards a row as the window's width allows, but never wider than the list beside an
    // open chat (the list does not scroll sideways, so a wider card would be cut off).
    const QMargins margins = m_scroll->widget()->layout()->contentsMargins();
    const int available = m_scroll->viewport()->width() - margins.left() - margins.right();
    // In a window 1000 wide the window's share is (1000 - 120) / 2 - 32 = 408. If an open chat
    // leaves a viewport of 400, the two margins of 16 make available 368, and that smaller value
    // wins. The window's share does not go below 240, nor the final width below 120.
    const int width = std::max(120, std::min(qMax(240, (window()->width() - 120) / 2 - 32), available));
    for (auto &[id, item] : m_items)
        item->frame->setFixedWidth(width);
}

void MetricsPage::fadeInGraphs()
{
    // setGraphicsEffect deletes the effect it replaces, and the animation is a child of its
    // effect, so a second switch during a fade drops the first fade as a whole.
    auto *effect = new QGraphicsOpacityEffect(m_graphsArea);
    effect->setOpacity(0.0);
    m_graphsArea->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(animationMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, [this, effect] {
        // The effect is taken off once the graphs are opaque, so they paint directly again. The
        // comparison leaves alone an effect that has replaced this one.
        if (m_graphsArea->graphicsEffect() == effect)
            m_graphsArea->setGraphicsEffect(nullptr);
    });
    fade->start();
}

// --- actions --------------------------------------------------------------------------------

void MetricsPage::setParameters(Parameters parameters)
{
    // New values are compared with the previous parameters and not with the edited state, so
    // passing the same parameters again keeps unsaved edits: if the title "CPU" was edited to "CPU
    // load", another "CPU" leaves "CPU load". The comparisons have to come before the move below.
    if (parameters.hideHeader != m_parameters.hideHeader)
        m_hideHeader = parameters.hideHeader;
    if (parameters.title && parameters.title != m_parameters.title)
        m_currentTitle = *parameters.title;
    m_parameters = std::move(parameters);
    renderHeader();
    renderActions();
}

void MetricsPage::save()
{
    // Without a save handler nothing happens. The page does not close itself; that is left to the
    // handler.
    if (m_parameters.onSave)
        m_parameters.onSave(saveResult());
}

void MetricsPage::refreshKitStyle()
{
    update();
}

void MetricsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header and the actions are redrawn only when the size crosses the mobile limit, not on
    // each resize.
    if (isMobileSize(this) != m_mobile) {
        m_mobile = !m_mobile;
        renderHeader();
        renderActions();
    }
    // An open chat follows the page's width; one that opens or closes goes on to its end.
    if (m_chatAnimation->state() != QAbstractAnimation::Running && m_chatPanel->width() > 0 &&
        chatPanelTargetWidth() != m_chatPanel->width())
        renderChatPanel(false);
    updateGridWidths();
}

bool MetricsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateGridWidths();
    // The resize is only observed here; passing it on lets the viewport handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void MetricsPage::showEvent(QShowEvent *event)
{
    watchWindowSize(this);
    QWidget::showEvent(event);
    // The constructor took the size class before the page was shown, when it may not yet have been
    // in its window, so it is checked again here.
    if (isMobileSize(this) != m_mobile) {
        m_mobile = !m_mobile;
        renderHeader();
        renderActions();
    }
    updateGridWidths();
}

QWidget *makeMetricsExplorerPage(ServiceRegistry &registry)
{
    // The page is created without a parent, so the caller has to place it in a window or delete
    // it.
    return new MetricsPage(MetricsPage::Parameters{}, registry);
}

} // namespace zavoriz

#include "moc_metrics_page.cpp"
