#include "home/widgets/views/zavoriz_widget_kinds.h"

#include "app/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "common_components/graph/views/graph_with_data_query.h"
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
