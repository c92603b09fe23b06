/*
 * Opens a dashboard graph widget in the explorer page and carries the saved result back. The
 * widget is looked up afresh by id, a controller is registered under that id if needed, and then
 * the page is built and pushed. That order matters because the page looks up its controller while
 * it is being constructed. The save callback runs later, so it holds its own copy of the widget
 * and a guarded pointer to the home controller.
 */
#include "metrics/views/graph_widget_editor.h"

#include "core/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/tabs/views/window_button_scaffold.h"
#include "home/home_page_controller.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/views/metrics_page.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "platform/preferences_store.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <QPointer>

namespace zavoriz {

namespace {

Logger editorLog()
{
    return getLogger(QStringLiteral("GraphWidgetEditor"));
}

}  // namespace

QWidget *editGraphWidgetInExplorer(HomePageController &home, const ZavorizWidget &widget, ServiceRegistry &registry)
{
    // Only the id of the passed widget is used; the name, graph, filters and range come from the
    // dashboard's own entry.
    const ZavorizWidget *found = nullptr;
    for (const ZavorizWidget &w : home.widgets())
        if (w.id == widget.id)
            found = &w;
    if (!found) {
        editorLog().error(QStringLiteral("Cannot edit widget %1: it is not on the open dashboard").arg(widget.id));
        return nullptr;
    }
    ZavorizPageStack *stack = ZavorizPageStack::current();
    if (!stack) {
        editorLog().error(QStringLiteral("Cannot edit widget %1: no navigator").arg(widget.id));
        return nullptr;
    }
    const ZavorizWidget original = *found;
    // A controller already registered under this id is used as it stands and is not seeded again
    // from the widget.
    if (!registry.isRegistered<MetricsPageController>(original.id)) {
        // The explorer's services serve the widget's controller as well.
        MetricsPageController *explorer = registry.find<MetricsPageController>();
        MetricsPageServices services =
            explorer ? explorer->services() : MetricsPageServices::fromRegistry(registry, defaultPreferencesStore());
        MetricsPageController::Initial initial;
        initial.graphConfiguration = original.graphConfiguration;
        initial.filters = original.filters;
        initial.dashboardWidgetTimeRange = original.timeRange;
        registry.registerNow<MetricsPageController>(std::make_shared<MetricsPageController>(services, initial), original.id);
    }

    // The page needs its save callback before the push returns a widget, so the callback shares
    // this holder, which is filled after the push.
    auto pushed = std::make_shared<QPointer<QWidget>>();
    MetricsPage::Parameters parameters;
    parameters.title = original.name;
    parameters.widgetId = original.id;
    parameters.hideHeader = original.hideHeader;
    QPointer<HomePageController> homeGuard(&home);
    parameters.onSave = [homeGuard, original, pushed, &registry](const MetricsPageSaveResult &result) {
        // Pops only while the pushed page is on top, so a page opened above it is not closed in
        // its place.
        if (ZavorizPageStack *stack = ZavorizPageStack::current(); stack && *pushed && stack->topPage() == *pushed)
            stack->pop();
        if (!homeGuard)
            return;
        const ZavorizWidget edited = editedGraphWidget(original, result);
        if (auto *graph = registry.find<AbstractZavorizWidgetController>(original.id))
            logFailures(graph->updateWidget(edited), QStringLiteral("Showing the edited graph widget"));
        homeGuard->modifyWidgetInBackground(edited);
    };
    auto *page = new MetricsPage(std::move(parameters), registry);
    *pushed = stack->pushBare(new WindowButtonScaffold(page));
    return *pushed;
}

}  // namespace zavoriz
