/*
 * Maps each widget type to a set of functions that make its controller, view and editor, and keeps
 * one controller per widget id in the service registry. zavorizWidgetKind() looks a type up in a
 * table built once; ensureWidgetController() uses the entry to reuse, replace or create the
 * controller. Functions a kind does not need stay unset, so callers have to test them before use.
 * Queries and data sources are looked up when a controller is made and fall back to empty ones,
 * while the session map gets no controller without a database.
 */
#include "home/widgets/views/zavoriz_widget_kinds.h"

#include "core/service_registry.h"
#include "common_components/abstract_zavoriz_widget_controller.h"
#include "home/widgets/calendar/basic_calendar_query_controller.h"
#include "home/widgets/calendar/progress_calendar_with_query_controller.h"
#include "home/widgets/calendar/views/basic_calendar_editor.h"
#include "home/widgets/calendar/views/basic_calendar_widget.h"
#include "home/widgets/calendar/views/edit_progress_calendar.h"
#include "home/widgets/calendar/views/progress_calendar_with_query.h"
#include "home/widgets/data_table/data_table_with_data_query_controller.h"
#include "home/widgets/data_table/views/data_table_widget_editor.h"
#include "home/widgets/data_table/views/data_table_with_query.h"
#include "home/widgets/widget_data_sources.h"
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
#include "data/database.h"
#include "sleep/components/views/sleep_card.h"
#include "training/components/map/multi_session_map_with_query_controller.h"
#include "training/components/map/views/multi_session_map_edit_view.h"
#include "training/components/map/views/multi_session_map_with_query.h"
#include "training/components/views/training_session_card.h"
#include "training/details_view/views/training_session_details_view.h"
#include "utils/logging/zavoriz_logger.h"

#include <QLabel>
#include <QWidget>

#include <utility>
#include <vector>

namespace zavoriz {

namespace {

// The graph kind sets no editor function. Its controller wraps a graph data controller, and the
// view is built on that inner one, so the view needs the outer controller to stay alive.
ZavorizWidgetKind graphWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createController = [](const ZavorizWidget &widget, ServiceRegistry &registry) {
        GraphMetricQuery *query = registry.find<GraphMetricQuery>();
        // Stands in when no query is registered: the future is already finished and holds no rows,
        // so a graph without a data source completes its fetch instead of waiting.
        GraphMetricQuery none = [](const QStringList &, const DateTimeRange &, const std::optional<ZavorizFilters> &) {
            return QtFuture::makeReadyFuture<ValueList>(ValueList{});
        };
        auto controller = std::make_shared<GraphWidgetController>(widget, query ? *query : none);
        // The tag query is optional and is set before the controller is handed out, so it is in
        // place before registration.
        if (GraphTagQuery *tags = registry.find<GraphTagQuery>())
            controller->graphController().setTagQuery(*tags);
        return controller;
    };
    kind.ownsController = [](const AbstractZavorizWidgetController &controller) {
        return dynamic_cast<const GraphWidgetController *>(&controller) != nullptr;
    };
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        // A null controller or one of another class gives no view, so the caller must be ready for
        // null.
        auto *graph = dynamic_cast<GraphWidgetController *>(controller);
        return graph ? new GraphWithDataQuery(graph->graphController()) : nullptr;
    };
    return kind;
}

WidgetDataSources widgetDataSources(ServiceRegistry &registry)
{
    // Returns a copy, so a controller can move the sources into itself without emptying the
    // registered ones.
    WidgetDataSources *sources = registry.find<WidgetDataSources>();
    return sources ? *sources : WidgetDataSources{};
}

// Saves an edited record into the open dashboard; a failed write reaches the user as the
// dashboards' save-failure notice.
std::function<void(const ZavorizWidget &)> dashboardSaver()
{
    return [](const ZavorizWidget &widget) {
        // The home controller is looked up at each save, not when the editor is made, so the saver
        // holds no pointer that could go stale; without one registered the save does nothing.
        if (HomePageController *home = ServiceRegistry::instance().find<HomePageController>())
            home->modifyWidgetInBackground(widget);
    };
}

// The kind whose controller is of class Controller and whose view and editor take it.
template <typename Controller>
ZavorizWidgetKind controllerKind(std::function<std::shared_ptr<Controller>(const ZavorizWidget &widget, WidgetDataSources sources)> create,
                                 std::function<QWidget *(Controller &controller, bool isFullScreen)> view,
                                 std::function<QWidget *(const ZavorizWidget &widget, Controller &controller)> editor)
{
    // The three functions passed in are copied into the lambdas, since the kind lives on in the
    // table long after this call. They work with the concrete Controller, and the lambdas do the
    // casts from and to the base class.
    ZavorizWidgetKind kind;
    kind.createController = [create](const ZavorizWidget &widget, ServiceRegistry &registry) {
        return std::static_pointer_cast<AbstractZavorizWidgetController>(create(widget, widgetDataSources(registry)));
    };
    kind.ownsController = [](const AbstractZavorizWidgetController &controller) {
        // The test goes by dynamic type, so an object of a class derived from Controller is
        // accepted as well.
        return dynamic_cast<const Controller *>(&controller) != nullptr;
    };
    kind.createView = [view](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool isFullScreen) -> QWidget * {
        auto *typed = dynamic_cast<Controller *>(controller);
        // The view function takes a reference, so a null or foreign controller has to be stopped
        // here.
        return typed ? view(*typed, isFullScreen) : nullptr;
    };
    kind.createEditor = [editor](const ZavorizWidget &widget, const QString &) -> QWidget * {
        // Unlike a view, an editor is not handed a controller: it takes the one registered under
        // the widget's id, or has it created. The lookup goes by the type in the record passed in,
        // so a record with a changed type can replace the controller here.
        auto *typed = dynamic_cast<Controller *>(ensureWidgetController(widget, ServiceRegistry::instance()));
        return typed ? editor(widget, *typed) : nullptr;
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
    // Gives the same class test as controllerKind(), for kinds that fill in their functions by
    // hand.
    return [](const AbstractZavorizWidgetController &controller) { return dynamic_cast<const T *>(&controller) != nullptr; };
}

// The controller gets a copy of the metric query when it is made; a query registered later does
// not reach it. The editor works from the record and the registry, not from the controller.
ZavorizWidgetKind valueWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createController = [](const ZavorizWidget &widget, ServiceRegistry &registry) {
        return std::make_shared<TextQueryWidgetController>(widget, widgetMetricQuery(registry));
    };
    kind.ownsController = ownedBy<TextQueryWidgetController>();
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        // The cast yields null for a missing controller or one of another class, and the view is
        // then constructed with that null.
        return new TextQueryWidget(dynamic_cast<TextQueryWidgetController *>(controller));
    };
    kind.createEditor = [](const ZavorizWidget &widget, const QString &) -> QWidget * {
        return new TextQueryEditor(widget, ServiceRegistry::instance());
    };
    return kind;
}

// Of the kinds made with controllerKind(), this is the one whose view is told whether it is shown
// full screen. The editor saves through dashboardSaver().
ZavorizWidgetKind progressCalendarWidgetKind()
{
    return controllerKind<ProgressCalendarWithQueryController>(
        [](const ZavorizWidget &widget, WidgetDataSources sources) {
            return std::make_shared<ProgressCalendarWithQueryController>(widget, std::move(sources));
        },
        [](ProgressCalendarWithQueryController &controller, bool isFullScreen) -> QWidget * {
            return new ProgressCalendarWithQuery(controller, isFullScreen);
        },
        [](const ZavorizWidget &widget, ProgressCalendarWithQueryController &controller) -> QWidget * {
            return new EditProgressCalendar(widget, controller, dashboardSaver());
        });
}

// The view ignores the full-screen flag, so it is built the same way in both places.
ZavorizWidgetKind basicCalendarWidgetKind()
{
    return controllerKind<BasicCalendarQueryController>(
        [](const ZavorizWidget &widget, WidgetDataSources sources) {
            return std::make_shared<BasicCalendarQueryController>(widget, std::move(sources));
        },
        [](BasicCalendarQueryController &controller, bool) -> QWidget * { return new BasicCalendarWidget(controller); },
        [](const ZavorizWidget &widget, BasicCalendarQueryController &controller) -> QWidget * {
            return new BasicCalendarEditor(widget, controller, dashboardSaver());
        });
}

// The domain argument serves only the ownership test; the controller and the editor derive theirs
// from the record's type. The two have to agree, or a fresh controller would be refused at the
// next lookup.
ZavorizWidgetKind dataTableWidgetKind(DomainType domain)
{
    ZavorizWidgetKind kind = controllerKind<DataTableWithDataQueryController>(
        [](const ZavorizWidget &widget, WidgetDataSources sources) {
            return std::make_shared<DataTableWithDataQueryController>(dataTableDomainOf(widget.type), widget,
                                                                      std::move(sources));
        },
        [](DataTableWithDataQueryController &controller, bool) -> QWidget * {
            return new DataTableWithQuery(controller);
        },
        [](const ZavorizWidget &widget, DataTableWithDataQueryController &controller) -> QWidget * {
            return new DataTableWidgetEditor(widget, dataTableDomainOf(widget.type), controller, dashboardSaver());
        });
    // Both lists share the class; a training list turned into a sleep list (or back) needs the
    // rows of its new domain.
    kind.ownsController = [domain](const AbstractZavorizWidgetController &controller) {
        // This replaces the plain class test set by controllerKind(). If a widget's type goes from
        // TrainingList to SleepList, its id still finds a table controller, but that one's domain
        // is Training while this entry holds Sleep, so the test fails and ensureWidgetController()
        // makes a new one.
        const auto *table = dynamic_cast<const DataTableWithDataQueryController *>(&controller);
        return table && table->domain() == domain;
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
    // The test looks at the class alone and both progress bar types use this kind, so switching
    // between the bar and the circle keeps the registered controller.
    kind.ownsController = ownedBy<ProgressBarController>();
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *controller, bool) -> QWidget * {
        return new ProgressBar(dynamic_cast<ProgressBarController *>(controller));
    };
    kind.createEditor = [](const ZavorizWidget &widget, const QString &) -> QWidget * {
        return new ProgressBarEditor(widget, ServiceRegistry::instance());
    };
    return kind;
}

// Same pattern as the value and progress bar kinds: the metric query goes into the controller, the
// view takes the controller, and the editor takes the record and the registry.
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

// No controller function is set, so ensureWidgetController() returns null for this type and the
// view ignores its controller argument. The home controller may be absent; the widget tests it
// before opening the add panel.
ZavorizWidgetKind onboardingWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *, bool) -> QWidget * {
        return new OnboardingWidget(ServiceRegistry::instance().find<HomePageController>());
    };
    return kind;
}

// An empty placeholder without controller or editor; the object name lets style sheets and lookups
// find it.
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

// The card is made without the record or a controller, so two such widgets differ in nothing
// passed to them here.
ZavorizWidgetKind recentTrainingWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *, bool) -> QWidget * {
        return TrainingCardWithFuture::create();
    };
    return kind;
}

ZavorizWidgetKind recentSleepWidgetKind()
{
    ZavorizWidgetKind kind;
    kind.createView = [](const ZavorizWidget &, AbstractZavorizWidgetController *, bool) -> QWidget * {
        // The database is looked up each time a view is made. Without it the user sees a centred
        // message, so this kind gives a widget in either case.
        if (auto *database = ServiceRegistry::instance().find<ZavorizDatabase>())
            return new SleepCardWithFuture(*database);
        auto *failed = new QLabel(QStringLiteral("Failed to load sleep data"));
        failed->setAlignment(Qt::AlignCenter);
        return failed;
    };
    return kind;
}

ZavorizWidgetKind sessionMapWidgetKind()
{
    ZavorizWidgetKind kind;
    // The return type is spelled out because the lambda returns both nullptr and a shared pointer
    // to the derived class, from which no single type could be deduced.
    kind.createController = [](const ZavorizWidget &widget,
                               ServiceRegistry &registry) -> std::shared_ptr<AbstractZavorizWidgetController> {
        ZavorizDatabase *database = registry.find<ZavorizDatabase>();
        // Without a database there is nothing to build on; ensureWidgetController() passes the
        // null on and registers nothing, so a later call tries again.
        if (!database)
            return nullptr;
        return std::make_shared<MultiSessionMapWithQueryController>(widget, *database);
    };
    kind.ownsController = ownedBy<MultiSessionMapWithQueryController>();
    kind.createView = [](const ZavorizWidget &widget, AbstractZavorizWidgetController *, bool) -> QWidget * {
        // "Show training session" opens the session's details view by its id.
        return new MultiSessionMapWithQuery(
            widget.id,
            [](const Value &session) {
                // A session without an id cannot be looked up, so the request is dropped.
                const QString id = session["id"].toQString();
                if (!id.isEmpty())
                    openTrainingSessionDetailsById(id);
            },
            widget.sessionMapOptions);
    };
    kind.createEditor = [](const ZavorizWidget &widget, const QString &) -> QWidget * {
        return new MultiSessionMapEditView(widget, ServiceRegistry::instance());
    };
    return kind;
}

// One row per kind that a feature provides.
const std::vector<std::pair<ZavorizWidgetType, ZavorizWidgetKind>> &zavorizWidgetKinds()
{
    // Built on the first call and constant from then on, so pointers to its entries stay valid
    // until the program ends. The two list types and the two progress bar types each get their own
    // copy of a shared kind. A new type needs a row here, or zavorizWidgetKind() returns null for
    // it.
    static const std::vector<std::pair<ZavorizWidgetType, ZavorizWidgetKind>> kinds{
        {ZavorizWidgetType::Graph, graphWidgetKind()},
        {ZavorizWidgetType::Onboarding, onboardingWidgetKind()},
        {ZavorizWidgetType::ProgressCalendar, progressCalendarWidgetKind()},
        {ZavorizWidgetType::BasicCalendar, basicCalendarWidgetKind()},
        {ZavorizWidgetType::TrainingList, dataTableWidgetKind(DomainType::Training)},
        {ZavorizWidgetType::SleepList, dataTableWidgetKind(DomainType::Sleep)},
        {ZavorizWidgetType::DragTarget, dragTargetWidgetKind()},
        {ZavorizWidgetType::RecentTraining, recentTrainingWidgetKind()},
        {ZavorizWidgetType::RecentSleep, recentSleepWidgetKind()},
        {ZavorizWidgetType::QueryValue, valueWidgetKind()},
        {ZavorizWidgetType::ProgressBar, progressBarWidgetKind()},
        {ZavorizWidgetType::CircularProgressBar, progressBarWidgetKind()},
        {ZavorizWidgetType::ClockGraph, clockGraphWidgetKind()},
        {ZavorizWidgetType::SessionMap, sessionMapWidgetKind()},
    };
    return kinds;
}

}  // namespace

const ZavorizWidgetKind *zavorizWidgetKind(ZavorizWidgetType type)
{
    // The binding is a reference, so the address returned points into the table and not to a copy
    // that ends with the loop. The first matching row wins.
    for (const auto &[kindType, kind] : zavorizWidgetKinds()) {
        if (kindType == type)
            return &kind;
    }
    return nullptr;
}

// Returns the controller registered under the widget's id, creating it when needed. Null means
// that the type has no row, that its kind has no controller, or that the kind could not make one.
// The caller does not own the result, and a later call with a changed type may replace it, so it
// should not be kept across such a change.
AbstractZavorizWidgetController *ensureWidgetController(const ZavorizWidget &widget, ServiceRegistry &registry)
{
    const ZavorizWidgetKind *kind = zavorizWidgetKind(widget.type);
    if (!kind || !kind->createController)
        return nullptr;
    if (AbstractZavorizWidgetController *found = registry.find<AbstractZavorizWidgetController>(widget.id)) {
        // A kind without an ownership test accepts whatever is registered. A controller that is
        // kept is returned as it stands; the record passed in is not handed to it here.
        if (!kind->ownsController || kind->ownsController(*found))
            return found;
        getLogger(QStringLiteral("HomePage"))
            .info(QStringLiteral("Widget %1 changed its kind; replacing its controller").arg(widget.id));
        // The old controller leaves the registry before the new one is made. If creation then
        // gives null, the id has no controller at all rather than one of the wrong kind.
        registry.unregister<AbstractZavorizWidgetController>(widget.id);
    }
    std::shared_ptr<AbstractZavorizWidgetController> created = kind->createController(widget, registry);
    if (!created)
        return nullptr;
    // Registered under the base class and the widget's id, the same key the lookup above uses;
    // under the derived class that lookup would not match it.
    return &registry.registerNow<AbstractZavorizWidgetController>(std::move(created), widget.id);
}

}  // namespace zavoriz
