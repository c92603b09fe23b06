#include "home/widgets/views/zavoriz_widget_kinds.h"

#include "app/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/graph/views/graph_with_data_query.h"
#include "common_components/clock_graph/clock_graph_with_query_controller.h"
#include "common_components/clock_graph/views/clock_graph_editor.h"
#include "common_components/clock_graph/views/clock_graph_with_query.h"
#include "common_components/progress/progress_bar_controller.h"
#include "common_components/progress/views/progress_bar.h"
#include "common_components/progress/views/progress_bar_editor.h"
#include "common_components/query/text_query_widget_controller.h"
#include "common_components/query/views/text_query_editor.h"
#include "common_components/query/views/text_query_widget.h"
#include "common_components/widget_metric_query.h"
#include "home/home_page_controller.h"
#include "home/widgets/graph_widget_controller.h"
#include "home/widgets/views/onboarding_widget.h"
#include "training/components/views/training_session_card.h"
#include "utils/logging/zavoriz_logger.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace zavoriz {

namespace {

ZavorizWidgetKind graphWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createController = [](const ZavorizWidget &widget, ServiceRegistry &registry) {
        GraphMetricQuery *query = registry.find<GraphMetricQuery>();
        GraphMetricQuery none = [](const QStringList &, const DateTimeRange &, const std::optional<ZavorizFilters> &) {
            return QtFuture::makeReadyFuture<ValueList>(ValueList{});
        };
        return std::make_shared<GraphWidgetController>(widget, query ? *query : none);
    };
    kind.ownsController = [](const AbstractZavorizWidgetController &controller) {
        return dynamic_cast<const GraphWidgetController *>(&controller) != nullptr;
    };
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        auto *graph = dynamic_cast<GraphWidgetController *>(controller);
        return graph ? new GraphWithDataQuery(graph->graphController()) : nullptr;
    };
    return kind;
}

// The registered metric query of the widget controllers; one without rows when there is none.
WidgetMetricQuery widgetMetricQuery(ServiceRegistry &registry)
{
    WidgetMetricQuery *query = registry.find<WidgetMetricQuery>();
    return query ? *query : emptyWidgetMetricQuery();
}

// A controller check for the kinds whose controller is of class T.
template <typename T> std::function<bool(const AbstractZavorizWidgetController &)> ownedBy()
{
    return [](const AbstractZavorizWidgetController &controller) { return dynamic_cast<const T *>(&controller) != nullptr; };
}

ZavorizWidgetKind valueWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createController = [](const ZavorizWidget &widget, ServiceRegistry &registry) {
        return std::make_shared<TextQueryWidgetController>(widget, widgetMetricQuery(registry));
    };
    kind.ownsController = ownedBy<TextQueryWidgetController>();
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        return new TextQueryWidget(dynamic_cast<TextQueryWidgetController *>(controller));
    };
    kind.createEditor = [](const ZavorizWidget &widget, const QString &) -> QWidget * {
        return new TextQueryEditor(widget, ServiceRegistry::instance());
    };
    return kind;
}

// Both shapes of progress bar share the controller, the view and the editor.
ZavorizWidgetKind progressBarWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createController = [](const ZavorizWidget &widget, ServiceRegistry &registry) {
        return std::make_shared<ProgressBarController>(widget, widgetMetricQuery(registry));
    };
    kind.ownsController = ownedBy<ProgressBarController>();
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        return new ProgressBar(dynamic_cast<ProgressBarController *>(controller));
    };
    kind.createEditor = [](const ZavorizWidget &widget, const QString &) -> QWidget * {
        return new ProgressBarEditor(widget, ServiceRegistry::instance());
    };
    return kind;
}

ZavorizWidgetKind clockGraphWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createController = [](const ZavorizWidget &widget, ServiceRegistry &registry) {
        return std::make_shared<ClockGraphWithQueryController>(widget, widgetMetricQuery(registry));
    };
    kind.ownsController = ownedBy<ClockGraphWithQueryController>();
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        return new ClockGraphWithQuery(dynamic_cast<ClockGraphWithQueryController *>(controller));
    };
    kind.createEditor = [](const ZavorizWidget &widget, const QString &) -> QWidget * {
        return new ClockGraphEditor(widget, ServiceRegistry::instance());
    };
    return kind;
}

ZavorizWidgetKind onboardingWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *, bool) -> QWidget * {
        return new OnboardingWidget(ServiceRegistry::instance().find<HomePageController>());
    };
    return kind;
}

ZavorizWidgetKind dragTargetWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *, bool) -> QWidget * {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("dragTarget"));
        return empty;
    };
    return kind;
}

ZavorizWidgetKind recentTrainingWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *, bool) -> QWidget * {
        return TrainingCardWithFuture::create();
    };
    return kind;
}

// One row per kind that a feature provides.
const std::vector<std::pair<ZavorizWidgetType, ZavorizWidgetKind>> &zavorizWidgetKinds()
{
    static const std::vector<std::pair<ZavorizWidgetType, ZavorizWidgetKind>> kinds{
        {ZavorizWidgetType::Graph, graphWidgetKind()},
        {ZavorizWidgetType::Onboarding, onboardingWidgetKind()},
        {ZavorizWidgetType::DragTarget, dragTargetWidgetKind()},
        {ZavorizWidgetType::RecentTraining, recentTrainingWidgetKind()},
        {ZavorizWidgetType::QueryValue, valueWidgetKind()},
        {ZavorizWidgetType::ProgressBar, progressBarWidgetKind()},
        {ZavorizWidgetType::CircularProgressBar, progressBarWidgetKind()},
        {ZavorizWidgetType::ClockGraph, clockGraphWidgetKind()},
    };
    return kinds;
}

}  // namespace

const ZavorizWidgetKind *zavorizWidgetKind(ZavorizWidgetType type)
{
    for (const auto &[kindType, kind] : zavorizWidgetKinds()) {
        if (kindType == type)
            return &kind;
    }
    return nullptr;
}

AbstractZavorizWidgetController *ensureWidgetController(const ZavorizWidget &widget, ServiceRegistry &registry)
{
    const ZavorizWidgetKind *kind = zavorizWidgetKind(widget.type);
    if (!kind || !kind->createController)
        return nullptr;
    if (AbstractZavorizWidgetController *found = registry.find<AbstractZavorizWidgetController>(widget.id)) {
        if (!kind->ownsController || kind->ownsController(*found))
            return found;
        getLogger(QStringLiteral("HomePage"))
            .info(QStringLiteral("Widget %1 changed its kind; replacing its controller").arg(widget.id));
        registry.unregister<AbstractZavorizWidgetController>(widget.id);
    }
    std::shared_ptr<AbstractZavorizWidgetController> created = kind->createController(widget, registry);
    if (!created)
        return nullptr;
    return &registry.registerNow<AbstractZavorizWidgetController>(std::move(created), widget.id);
}

}  // namespace zavoriz
