/*
 * Maps page indexes and view requests to the widgets that show them, and tells how each kind of
 * view is presented. makePage() and makeView() are switches that look up what a view needs in
 * ServiceRegistry as they build it; where a checked service or factory result is missing, a
 * placeholder takes its place, so an unknown index or slot also yields a widget. Most handlers
 * given to the views look up their controller, navigation or page stack again when they run and do
 * nothing if it is absent. viewSlotName() goes through makeView() too, so each slot has to accept
 * an empty request.
 */
#include "app/navigation/views/page_table.h"

#include "activity/components/views/activity_details_with_query.h"
#include "application_logs/views/application_logs_page.h"
#include "authentication/views/login_view.h"
#include "chat/views/agent_chat_page.h"
#include "http_logs/views/http_logs_settings_page.h"
#include "settings_pages/views/settings_page.h"
#include "settings_pages/views/settings_tags_page.h"
#include "settings/data_access_notice.h"
#include "tags/views/tag_list_dialog.h"
#include "navigation/views/placeholder_page.h"
#include "app/navigation/views/view_opener.h"
#include "app/navigation/views/planning_page_entry.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/session_explorer/views/session_explorer_page.h"
#include "navigation/zavoriz_destination.h"
#include "navigation/main_navigation_controller.h"
#include "app/navigation/views/view_opener.h"
#include "agent/api/chat_qanda.h"
#include "home/dashboard/views/dashboard_dialogs.h"
#include "home/export/views/export_dialogs.h"
#include "home/home_page_controller.h"
#include "home/import/views/import_dashboard_dialog.h"
#include "home/views/add_dashboard_dialog_content.h"
#include "home/views/home_page.h"
#include "home/widget_add/views/home_page_add_widget_panel.h"
#include "navigation/views/zavoriz_page_stack.h"
#include "utils/when_done.h"
#include "home/widgets/views/onboarding_widget.h"
#include "integrations/views/integrations_page.h"
#include "sleep/sleep_explorer/views/sleep_explorer_page_with_drawer.h"
#include "sleep/views/sleep_details.h"
#include "settings_pages/custom_scripts/views/custom_zavoriz_script_help_widget.h"
#include "settings_pages/custom_scripts/views/settings_custom_scripts_page.h"
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"
#include "custom_metrics/views/custom_metric_list.h"
#include "metrics/metrics_page_controller.h"
#include "metrics/views/graph_widget_editor.h"
#include "metrics/views/metrics_page.h"
#include "utils/then_in.h"

namespace zavoriz {

namespace {

// Both strings are read as Latin-1, so keep them to that character set.
QWidget *placeholder(const char *name, const char *shows)
{
    return new PlaceholderPage(QString::fromLatin1(name), QString::fromLatin1(shows));
}

// The assistant's question call, as the add-widget panel asks it.
WidgetQuestion askForWidgets()
{
    return [](const QString &question) -> QFuture<std::vector<QuestionResponse>> {
        // The service is looked up for each question rather than when the page is built, so one
        // registered later is still found.
        ChatQandAService *service = ServiceRegistry::instance().find<ChatQandAService>();
        // This throws out of the call itself, before a QFuture exists, so a caller has to catch
        // here as well as handle a failed future.
        if (!service)
            throw std::runtime_error("The assistant is not available");
        // Each answer becomes one response in the same order, carrying only its explanation and
        // widgets; no answers give an empty vector.
        return andThen(service->getChatQandA(question, {}), [](const std::vector<ChatQandA> &answers) {
            std::vector<QuestionResponse> out;
            for (const ChatQandA &answer : answers)
                out.push_back(QuestionResponse{answer.explanation, answer.widgets});
            return out;
        });
    };
}

QWidget *homePage()
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    HomePageController *controller = registry.find<HomePageController>();
    if (!controller)
        return placeholder("HomePage", "Dashboards of widgets.");
    // These handlers sit behind a static call rather than on the page being built, so each
    // homePage() call assigns them again. They capture nothing, so they hold no pointer to an
    // earlier page or controller.
    OnboardingWidget::actions().showLogin = [] {
        openRequestedView(ViewRequest{ViewSlot::Login, {}, {}, {}, {}});
    };
    OnboardingWidget::actions().showIntegrations = [] {
        if (auto *navigation = ServiceRegistry::instance().find<MainNavigationController>())
            navigation->showPage(IntegrationsPageIndex);
    };
    HomePage::Shell shell;
    shell.openView = [](const ViewRequest &request) { openRequestedView(request); };
    shell.askForWidgets = askForWidgets();
    // Unlike the handlers that look the controller up when run, this one keeps the pointer found
    // above, and HomePage receives the same object by reference. The controller therefore has to
    // outlive the page.
    shell.editGraphWidget = [controller](const ZavorizWidget &widget) {
        editGraphWidgetInExplorer(*controller, widget, ServiceRegistry::instance());
    };
    shell.pushPage = [](QWidget *page, const QString &title, const QList<QWidget *> &actions,
                        std::function<void()> &closePage) {
        ZavorizPageStack *stack = ZavorizPageStack::current();
        // The handler takes over page and actions. Without a stack to hold them they are deleted
        // here, and closePage keeps whatever value the caller passed in, so a caller can't rely on
        // it being set.
        if (!stack) {
            delete page;
            qDeleteAll(actions);
            return;
        }
        stack->push(page, title, actions);
        // Set only after the push. It pops the stack that is current when it runs, not one
        // remembered from here, so it is meant to be called while the pushed page is on top.
        closePage = [] {
            if (ZavorizPageStack *current = ZavorizPageStack::current())
                current->pop();
        };
    };
    shell.dataAccess = registry.find<DataAccessNotice>();
    return new HomePage(*controller, std::move(shell));
}

// The home-page controller's dashboards as the dashboard dialogs change them.
HomePageController *homeController()
{
    // Handlers call this each time they run instead of capturing the pointer, so a form left open
    // does not hold on to a controller; the result may be null and is checked at each use.
    return ServiceRegistry::instance().find<HomePageController>();
}

QWidget *createDashboardView()
{
    // The form gets three callbacks: one to store the dashboard, one to ask whether the user is
    // signed in, and one to leave the page.
    return new AddDashboardDialogContent(
        [](const QString &name, const std::optional<std::vector<ZavorizWidget>> &widgets) {
            // A dashboard without a widget list is added with an empty one. The result of
            // addDashboard() goes to logFailures(), so the form is not told about an error.
            if (HomePageController *controller = homeController())
                logFailures(controller->addDashboard(name, widgets.value_or(std::vector<ZavorizWidget>{})),
                            QStringLiteral("Adding a dashboard"));
        },
        [] {
            HomePageController *controller = homeController();
            // No controller counts as not signed in.
            return controller && controller->isSignedIn();
        },
        [] {
            if (ZavorizPageStack *stack = ZavorizPageStack::current(); stack && stack->canPop())
                stack->pop();
        });
}

// The add-widget panel as a page: a new widget goes on the open dashboard and the page closes.
QWidget *addWidgetPage()
{
    AddWidgetPanel::Options options;
    options.showHeader = false;
    options.askForWidgets = askForWidgets();
    options.onSave = [](const ZavorizWidget &widget) {
        if (HomePageController *controller = homeController())
            logFailures(controller->addWidget(widget), QStringLiteral("Adding a widget"));
        // The page closes right after addWidget() is called, without waiting for its result; a
        // failure is left to logFailures(). The canPop() check comes first so that pop() runs only
        // when the stack allows it.
        if (ZavorizPageStack *stack = ZavorizPageStack::current(); stack && stack->canPop())
            stack->pop();
    };
    return new AddWidgetPanel(std::move(options));
}

} // namespace

// One line per page. A feature replaces the placeholder of its page with its own view, e.g.
//     case HomePageIndex: return new HomePage;
// (and includes its header above).
QWidget *makePage(int index)
{
    switch (index) {
    // Page 0, "Home":
    case HomePageIndex:
        return homePage();
    // Page 1, "Explore" / "Sessions":
    case SessionExplorerPageIndex:
        return SessionExplorerPageWithDrawer::create();
    // Page 2, "Explore" / "Sleep":
    case SleepExplorerPageIndex:
        // The explorer takes the database by reference, so it can be built only when one is
        // registered, and the database has to outlive it.
        if (auto *database = ServiceRegistry::instance().find<ZavorizDatabase>())
            return new SleepExplorerPageWithDrawer(*database);
        return placeholder("SleepExplorerPageWithDrawer", "The sleep explorer.");
    // Page 3, "Explore" / "Metrics":
    case MetricsExplorerPageIndex:
        // The factory receives the whole registry and no controller pointer, so a check that the
        // controller is registered is enough here.
        if (ServiceRegistry::instance().isRegistered<MetricsPageController>())
            return makeMetricsExplorerPage(ServiceRegistry::instance());
        return placeholder("MetricsExplorerPage", "The metrics explorer.");
    // Page 4, "Planning":
    case PlanningPageIndex:
        // The factory may return null; the placeholder then fills the page so that callers still
        // get a widget. The integrations, settings, metrics and scripts pages follow the same
        // pattern.
        if (QWidget *page = makePlanningPage())
            return page;
        return placeholder("PlanningPage", "Templates and the planning calendars.");
    // Page 5, "Integrations":
    case IntegrationsPageIndex:
        if (QWidget *page = makeIntegrationsPage())
            return page;
        return placeholder("IntegrationsPage", "The integration catalogue.");
    // Page 6, "Settings" / "General":
    case SettingsPageIndex: {
        // Pages 10 and 11 have no menu entry: the settings page leads to them.
        auto showPage = [](int index) {
            if (auto *navigation = ServiceRegistry::instance().find<MainNavigationController>())
                navigation->showPage(index);
        };
        // showPage is captured by value because these callbacks outlive this block. The third
        // callback answers true only when navigation exists and its layout is not compact; without
        // navigation it answers false.
        SettingsPage::LogPages logPages{
            [showPage] { showPage(HttpLogsPageIndex); }, [showPage] { showPage(ApplicationLogsPageIndex); },
            [] {
                auto *navigation = ServiceRegistry::instance().find<MainNavigationController>();
                return navigation && !navigation->isCompactLayout();
            }};
        if (QWidget *page = SettingsPage::create([](QWidget *) { openRequestedView(ViewRequest{ViewSlot::Login, {}, {}, {}, {}}); },
                                                 std::move(logPages)))
            return page;
    }
        // Reached when SettingsPage::create() returned null. The braces close before this return
        // so that showPage and logPages are out of scope at the later case labels, since C++
        // forbids jumping past their initialisation.
        return placeholder("SettingsPage", "The general settings.");
    // Page 7, "Settings" / "Custom Metrics":
    case SettingsMetricsPageIndex:
        if (QWidget *page = SettingsMetricsPage::create())
            return page;
        return placeholder("SettingsMetricsPage", "Custom metrics.");
    // Page 8, "Settings" / "Tags":
    case SettingsTagsPageIndex:
        return SettingsTagsPage::create();
    // Page 9, "Settings" / "Custom Scripts":
    case SettingsCustomScriptsPageIndex:
        if (QWidget *page = SettingsCustomScriptsPage::create([] {
                openRequestedView(
                    ViewRequest{ViewSlot::ScriptHelp, {}, {}, {}, QStringLiteral("Zavoriz Scripting Help")});
            }))
            return page;
        return placeholder("SettingsCustomScriptsPage", "Custom scripts.");
    // Page 10, the HTTP request log:
    case HttpLogsPageIndex:
        return HttpLogsSettingsPage::create();
    // Page 11, the application logs:
    case ApplicationLogsPageIndex:
        return ApplicationLogsPage::create();
    // Page 12, the assistant:
    case AgentChatPageIndex: {
        AgentChatApp::Options options;
        // No initial message is set here, unlike the AssistantChat view in makeView(), which also
        // forces a new state.
        options.page.autoSendInitialMessage = true;
        auto *chat = new AgentChatApp(std::move(options));
        chat->page()->makeAssistantPage();
        return chat;
    }
    }
    // The switch has no default, so an index that matches no case ends up here and gets a
    // placeholder instead of null.
    return placeholder("Page", "No page of this index.");
}

// One line per view. `request.text` carries the view's argument (see ViewSlot).
QWidget *makeView(const ViewRequest &request)
{
    // viewSlotName() calls this with only the slot filled in, so a new case must cope with empty
    // text, an empty integration and an invalid date.
    switch (request.slot) {
    // The new-dashboard form:
    case ViewSlot::CreateDashboard:
        return createDashboardView();
    // The rename dialog of the current dashboard:
    case ViewSlot::RenameDashboard:
        // The old name is copied into the handler because request is only a reference and may be
        // gone by the time the user confirms. Renaming from "A" to "B" calls renameDashboard("A",
        // "B").
        return new DashboardRenameForm(request.text, [old = request.text](const QString &name) {
            if (HomePageController *controller = homeController())
                logFailures(controller->renameDashboard(old, name), QStringLiteral("Renaming a dashboard"));
        });
    // The delete confirmation of the current dashboard:
    case ViewSlot::DeleteDashboard:
        // The name is fixed when the form is built, so confirming deletes that dashboard even if
        // another one has become current meanwhile.
        return new DashboardDeleteForm([name = request.text] {
            if (HomePageController *controller = homeController())
                logFailures(controller->removeDashboard(name), QStringLiteral("Deleting a dashboard"));
        });
    // The dashboard import:
    case ViewSlot::ImportDashboard:
        return new ImportDashboardDialog([](const DashboardList &dashboards) {
            if (HomePageController *controller = homeController())
                controller->addDashboardsInBackground(dashboards);
        });
    // The dashboard export:
    case ViewSlot::ExportDashboard:
        // The current dashboard and its widgets are read while the view is being built, so without
        // a controller there is nothing to export and the placeholder is shown.
        if (HomePageController *controller = homeController())
            return new ExportDashboardDialog(controller->currentDashboard(), controller->widgets());
        return placeholder("ExportDashboardDialog", "Exports the current dashboard.");
    // The add-widget panel as a page:
    case ViewSlot::AddWidget:
        return addWidgetPage();
    // The custom-metric list:
    case ViewSlot::CustomMetricList:
        return new CustommetricListDialog;
    // The tag list:
    case ViewSlot::TagList:
        if (auto *database = ServiceRegistry::instance().find<ZavorizDatabase>()) {
            auto *view = new TagListDialog(*database);
            // viewSlotName() reads the object name, so it is set here, to the same string the
            // placeholder below is given.
            view->setObjectName(QStringLiteral("TagListDialog"));
            return view;
        }
        return placeholder("TagListDialog", "The tag definitions.");
    // The assistant chat with a first message:
    case ViewSlot::AssistantChat: {
        AgentChatApp::Options options;
        // The request text becomes the first message, and autoSendInitialMessage is set along with
        // it. The forced new state is requested for this view only, not for the assistant page in
        // makePage().
        options.page.initialMessage = request.text;
        options.page.autoSendInitialMessage = true;
        options.forceNewState = true;
        return new AgentChatApp(std::move(options));
    }
    // The details of a training session by id:
    case ViewSlot::TrainingSessionDetails:
        if (auto *database = ServiceRegistry::instance().find<ZavorizDatabase>())
            return new TrainingSessionDetailsWithQuery(request.text, *database);
        return placeholder("TrainingSessionDetailsView", "The details of one training session.");
    // The details of a sleep by id and source:
    case ViewSlot::SleepDetails:
        // Both a database and a sleep id are needed. A request with empty text, such as the one
        // from viewSlotName(), gets the placeholder even when the database is registered.
        if (auto *database = ServiceRegistry::instance().find<ZavorizDatabase>();
            database && !request.text.isEmpty()) {
            // An empty integration means no particular source and is passed as nullopt, not as an
            // empty string; any other text is passed on as the source.
            auto *view = new SleepDetailsViewWithQuery(
                *database, request.text,
                request.integration.isEmpty() ? std::nullopt : std::optional<QString>(request.integration));
            view->setObjectName(QStringLiteral("SleepDetailsViewWithQuery"));
            return view;
        }
        return placeholder("SleepDetailsViewWithQuery", "The details of one sleep.");
    // The activity of a day:
    case ViewSlot::ActivityDetails:
        // The day comes from request.date, not from the text. Without a valid date the placeholder
        // is returned, whether or not a database exists.
        if (auto *database = ServiceRegistry::instance().find<ZavorizDatabase>();
            database && request.date.isValid())
            return new ActivityDetailsWithQuery(
                *database, request.date,
                request.integration.isEmpty() ? std::nullopt : std::optional<QString>(request.integration));
        return placeholder("ActivityDetailsWithQuery", "The activity of one day.");
    // The sign-in form:
    case ViewSlot::Login:
        return new LoginView(true);
    // The scripting help of the script editor:
    case ViewSlot::ScriptHelp:
        return new CustomZavorizScriptHelpWidget;
    }
    // Reached by a slot value without a case, so makeView() still returns a widget that
    // viewSlotName() can read and delete.
    return placeholder("View", "No view of this kind.");
}

ViewPresentation presentationOf(ViewSlot slot)
{
    // A slot not named here opens as a dialog, so a new view that needs its own window or a page
    // has to be added to this switch as well as to makeView().
    switch (slot) {
    case ViewSlot::AssistantChat:
    case ViewSlot::TrainingSessionDetails:
    case ViewSlot::SleepDetails:
    case ViewSlot::ActivityDetails:
    case ViewSlot::ScriptHelp:
        return ViewPresentation::Window;
    // Has to stay a page: the save handler in addWidgetPage() closes the panel by popping the page
    // stack.
    case ViewSlot::AddWidget:
        return ViewPresentation::Page;
    default:
        return ViewPresentation::Dialog;
    }
}

QString viewSlotName(ViewSlot slot)
{
    // Builds the real view just to read its name, so this costs a full construction and, as with
    // any QWidget, must run on the GUI thread.
    QWidget *view = makeView(ViewRequest{slot, {}, {}, {}, {}});
    // The name is copied out before the view is deleted. A view that never sets an object name
    // yields an empty string.
    const QString name = view->objectName();
    delete view;
    return name;
}

} // namespace zavoriz
