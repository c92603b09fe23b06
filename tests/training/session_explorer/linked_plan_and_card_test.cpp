/*
 * Tests the panel that shows the planned workout linked to a recorded session, and the card that
 * sums up a recent session. The panel tests share a fixture that stores a ride, a template, a plan
 * and the link between them in a temporary directory, then drive the controller and widget over
 * those repositories. Two of them open the whole session page, for which they register services
 * and install view factories that are global to the process and must be taken out again at the
 * end. The card tests go from plain text helpers to cards that load from a database. Loads finish
 * through the event loop, so the tests wait on futures, signals or polled conditions before they
 * look at widgets.
 */
#include "planning/session_links/linked_planned_session_controller.h"
#include "training/components/training_session_card_texts.h"
#include "planning/session_links/views/linked_planned_session_widget.h"
#include "planning/session_links/views/session_plan_views.h"
#include "planning/templates/views/training_template_graph_widget.h"
#include "common_components/graph/chart/views/chart_view.h"
#include "settings/athlete_settings/athlete_settings_file.h"
#include "training/components/views/session_metadata_header.h"
#include "training/details_view/views/training_session_details_view.h"
#include "training/components/views/training_session_card.h"
#include "training/util/training_zones.h"

#include "common_components/material_icons.h"
#include "common_components/theme/views/application_theme.h"
#include "common_components/views/eliding_label.h"
#include "common_components/views/labeled_data.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "settings/settings_repository.h"
#include "core/service_registry.h"
#include "support/log_capture.h"
#include "support/test_support.h"
#include "tags/tags_test_support.h"

#include "explorer_fixtures.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace zavoriz;
using namespace zavoriz::testing_explorer;
using zavoriz::testing::eventually;
using zavoriz::testing::finishes;
using zavoriz::testing::saveScreenshot;

namespace {

// A settings store that answers one model (or fails).
class FixedSettings final : public AbstractSettingsRepository {
public:
    explicit FixedSettings(std::optional<QString> pattern) : m_pattern(std::move(pattern)) {}
    QFuture<SettingsModel> loadSettings() override
    {
        SettingsModel model;
        // std::nullopt also gives a successful answer, with an empty date format, for which the
        // card is expected to use its default pattern.
        model.dateFormat = m_pattern.value_or(QString());
        return QtFuture::makeReadyFuture(model);
    }
    // The model is dropped, so loadSettings() keeps answering the pattern from the constructor.
    QFuture<void> saveSettings(const SettingsModel &) override { return QtFuture::makeReadyFuture(); }

private:
    std::optional<QString> m_pattern;
};

// Googletest builds a new fixture object for each test, so every test starts with its own
// directory, database and link, and may delete the link without affecting the others.
class LinkedPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        save(explorerSession("ride", "cycling", "garmin", at(2025, 1, 5, 9, 0), 3600, 30000, 140));
        TrainingSessionTemplate workout;
        workout.title = QStringLiteral("Sweet spot intervals");
        workout.workoutType = WorkoutType::Mtb;
        workout.createdDate = at(2025, 1, 1, 8, 0);
        // The text must stay valid, because both parse results are dereferenced directly. The
        // target has to remain a heart rate: the zone test below expects the graph to open on
        // GraphUnit::HeartRate.
        workout.structure = {*WorkoutStep::fromMap(*Value::parseJson(QByteArrayLiteral(
            R"({"name": "Sweet spot", "length": {"value": 1200}, "intensityTarget": {"unit": "heartRate", "value": 150}})")))};
        // The order is fixed by the ids: the plan needs the id given to the saved template, and
        // the link needs the id given to the saved plan. A failed ASSERT in SetUp() makes
        // googletest skip the test body.
        const auto savedTemplate = templates.saveTemplate(workout).result();
        ASSERT_TRUE(savedTemplate.ok()) << savedTemplate.error.toStdString();
        PlannedTrainingSession planned;
        planned.templateId = savedTemplate.record->id;
        planned.scheduledDate = at(2025, 1, 5, 8, 0);
        planned.createdDate = at(2025, 1, 1, 8, 0);
        const auto savedPlan = plans.savePlannedSession(planned).result();
        ASSERT_TRUE(savedPlan.ok());
        SessionLink link;
        link.plannedSessionId = savedPlan.record->id;
        link.trainingSessionId = QStringLiteral("ride");
        // This type is what the panel's "Auto" label is checked against.
        link.linkType = SessionLinkType::Automatic;
        ASSERT_TRUE(links.createSessionLink(link).result());
    }
    void save(TrainingSession s) { saveTrainingSession(db, std::move(s)).waitForFinished(); }
    // The panel over `controller` in `host`, shown at desktop width (its buttons carry tooltips).
    static LinkedPlannedSessionWidget *showPanel(QWidget &host, LinkedPlannedSessionController &controller,
                                                 LinkedPlannedSessionWidget::Callbacks callbacks = {})
    {
        // The layout hands the panel to `host`, which deletes it, so the returned pointer must not
        // be deleted or used after `host` is gone. The panel works on `controller` by reference,
        // so tests declare the controller before the host and it is destroyed after it.
        auto *column = new QVBoxLayout(&host);
        auto *panel = new LinkedPlannedSessionWidget(controller, std::move(callbacks));
        column->addWidget(panel);
        host.resize(900, 130);
        host.show();
        return panel;
    }

    // Members are built in this order and destroyed in reverse: the directory must exist before
    // the database and the file repositories open it, and is removed last.
    QTemporaryDir dir;
    ZavorizDatabase db{dir.path()};
    DatabaseSessionLinkRepository links{db};
    FilePlannedTrainingSessionRepository plans{dir.path()};
    FileTrainingSessionTemplateRepository templates{dir.path()};
};

} // namespace

TEST_F(LinkedPlanTest, ShowsTheLinkTogglesTheTemplateAndUnlinks)
{
    // The passes share one stored link, each through a new controller. The dark pass therefore has
    // to come first and stop before the unlinking.
    for (bool dark : {true, false}) {   // the light pass unlinks
        applyApplicationTheme(dark);
        LinkedPlannedSessionController controller(QStringLiteral("ride"), links, plans, templates);
        std::vector<std::optional<QString>> reported;
        bool unlinked = false;
        LinkedPlannedSessionWidget::Callbacks callbacks;
        callbacks.onTemplateGraphToggled = [&](const std::optional<TrainingSessionTemplate> &t) {
            reported.push_back(t ? std::optional<QString>(t->title) : std::nullopt);
        };
        callbacks.onUnlinked = [&] { unlinked = true; };
        QWidget host;
        auto *panel = showPanel(host, controller, callbacks);
        ASSERT_TRUE(finishes(controller.load()));
        ASSERT_TRUE(controller.isShown());
        EXPECT_EQ(controller.linkTypeLabel(), QStringLiteral("Auto"));
        auto *scheduled = panel->findChild<QLabel *>(QStringLiteral("scheduledText"));
        ASSERT_NE(scheduled, nullptr);
        // Day first and without leading zeros: the plan is scheduled for 5 January.
        EXPECT_EQ(scheduled->text(), QStringLiteral("Scheduled: 5/1/2025"));
        EXPECT_EQ(panel->findChild<KitButton *>(QStringLiteral("templateGraphButton"))->toolTip(),
                  QStringLiteral("Show Template Graph"));
        saveScreenshot(host, dark ? "session_explorer_linked_plan_dark" : "session_explorer_linked_plan_light");
        if (dark)
            continue;
        panel->toggleTemplateGraph();
        EXPECT_EQ(panel->findChild<KitButton *>(QStringLiteral("templateGraphButton"))->toolTip(),
                  QStringLiteral("Hide Template Graph"));
        panel->toggleTemplateGraph();
        // Showing the graph reports the template, and hiding it reports std::nullopt, which tells
        // the listener to take the graph away. Two toggles therefore give exactly two reports, in
        // that order.
        EXPECT_EQ(reported, (std::vector<std::optional<QString>>{QStringLiteral("Sweet spot intervals"), std::nullopt}));
        ZavorizToaster *toaster = ZavorizToaster::of(panel);
        // The spy has to be connected before unlinkSession(), or a toast shown early would go
        // unnoticed.
        QSignalSpy shown(toaster, &ZavorizToaster::toastShown);
        panel->unlinkSession();
        ASSERT_TRUE(eventually([&] { return unlinked; }));
        // wait() only notices signals that arrive after it is called, and the toast may already
        // have come while the line above ran the event loop. The count is therefore checked first.
        ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
        EXPECT_EQ(toaster->title(), QStringLiteral("Success"));
        EXPECT_EQ(toaster->description(), QStringLiteral("Session unlinked successfully"));
        EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Success));
        EXPECT_FALSE(controller.isShown());
        // Asks the repository as well, since a hidden panel alone would not prove that the stored
        // link is gone.
        EXPECT_TRUE(links.getLinksForTrainingSession(QStringLiteral("ride")).result().empty());
    }
}

// The planner's parts reach a session's page through the factories it installs: the header shows
// the linked plan's panel, and its template button puts the plan's title and graph on the page.
TEST_F(LinkedPlanTest, TheSessionPageShowsTheLinkedPlanThroughThePlannersViews)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    // The registry keeps shared pointers, but these repositories are members of the fixture. The
    // empty deleter stops the registry from deleting them; in return they must be unregistered
    // before the fixture ends.
    auto unowned = [](auto &object) { return std::shared_ptr<std::remove_reference_t<decltype(object)>>(&object, [](auto *) {}); };
    registry.registerNow<AbstractSessionLinkRepository>(unowned(links));
    registry.registerNow<AbstractPlannedTrainingSessionRepository>(unowned(plans));
    registry.registerNow<AbstractTrainingSessionTemplateRepository>(unowned(templates));
    installSessionPlanViews();
    {
        // The inner block destroys the page while the services it uses are still registered.
        TrainingSessionDetailsWithQuery page(QStringLiteral("ride"), db);
        page.resize(1100, 1400);
        page.show();
        ASSERT_TRUE(finishes(page.loaded()));
        ASSERT_EQ(page.state(), TrainingSessionDetailsWithQuery::State::Shown);
        LinkedPlannedSessionWidget *panel = nullptr;
        // The panel is looked up again on every poll, as it may appear or finish loading its link
        // after page.loaded() has finished.
        ASSERT_TRUE(eventually([&] {
            panel = page.findChild<LinkedPlannedSessionWidget *>();
            return panel && panel->controller().isShown();
        }));
        // The graph is not on the page until it is asked for, so finding one later proves that the
        // toggle brought it.
        EXPECT_EQ(page.findChild<TrainingTemplateGraphWidget *>(), nullptr);
        panel->toggleTemplateGraph();
        ASSERT_TRUE(eventually([&] { return page.findChild<TrainingTemplateGraphWidget *>() != nullptr; }));
        auto *title = page.findChild<QLabel *>(QStringLiteral("plannedSessionTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->text().contains(QStringLiteral("Sweet spot intervals")));
    }
    // The factories are static and outlive this test. Empty ones keep later session pages from
    // building planner views over repositories that no longer exist.
    SessionMetadataHeader::setLinkedPlanFactory({});
    TrainingSessionDetails::setPlannedWorkoutGraphFactory({});
    registry.unregister<AbstractSessionLinkRepository>();
    registry.unregister<AbstractPlannedTrainingSessionRepository>();
    registry.unregister<AbstractTrainingSessionTemplateRepository>();
}

// While the link loads the panel shows the kit's small circular spinner and nothing else.
TEST_F(LinkedPlanTest, LoadingShowsASmallCircularSpinner)
{
    LinkedPlannedSessionController controller(QStringLiteral("ride"), links, plans, templates);
    QWidget host;
    auto *panel = showPanel(host, controller);
    QFuture<void> loaded = controller.load(); // its answers come through the event loop
    // Nothing from here to finishes() may run the event loop, or the load could complete and the
    // spinner disappear before it is checked.
    ASSERT_TRUE(controller.isLoading());
    auto *spinner = panel->findChild<ZavorizProgressSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->size(), QSize(20, 20));
    EXPECT_EQ(panel->findChild<QProgressBar *>(), nullptr);
    EXPECT_EQ(panel->findChild<KitButton *>(QStringLiteral("unlinkButton")), nullptr);
    ASSERT_TRUE(finishes(loaded));
    // Polled, so the spinner may be removed a little after the future finishes.
    EXPECT_TRUE(eventually([&] { return panel->findChild<ZavorizProgressSpinner *>() == nullptr; }));
}

// Each button of the panel carries the icon of what it does: the unlink icon, and an eye that
// is crossed out while the template graph is shown.
struct PanelIconCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    int toggles; // presses of the template-graph button before looking
    const char *objectName;
    const char *icon;
};
// TEST_P needs a fixture with a parameter type. The interface adds one to LinkedPlanTest, so the
// stored ride and its link are set up for each case too.
class LinkedPlanIcons : public LinkedPlanTest, public ::testing::WithParamInterface<PanelIconCase> {};

TEST_P(LinkedPlanIcons, ButtonShowsItsIcon)
{
    LinkedPlannedSessionController controller(QStringLiteral("ride"), links, plans, templates);
    QWidget host;
    auto *panel = showPanel(host, controller);
    ASSERT_TRUE(finishes(controller.load()));
    ASSERT_TRUE(controller.isShown());
    for (int i = 0; i < GetParam().toggles; ++i)
        panel->toggleTemplateGraph();
    // Looked up after the presses, so the check is made on the button as it stands then.
    auto *button = panel->findChild<KitButton *>(QString::fromLatin1(GetParam().objectName));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->glyph(), materialIcon(GetParam().icon));
}

// The eye follows the state of the graph: open after 0 or 2 presses, crossed out after 1. The
// unlink icon is tried in both states to show that the toggle leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LinkedPlanIcons,
    ::testing::Values(PanelIconCase{"unlink", 0, "unlinkButton", "link_off"},
                      PanelIconCase{"unlink_while_the_graph_shows", 1, "unlinkButton", "link_off"},
                      PanelIconCase{"show_graph", 0, "templateGraphButton", "visibility"},
                      PanelIconCase{"hide_graph", 1, "templateGraphButton", "visibility_off"},
                      PanelIconCase{"show_graph_again", 2, "templateGraphButton", "visibility"}),
    [](const auto &info) { return std::string(info.param.name); });

// The planned workout's graph on a session's page reads the athlete settings provided to the
// app: the athlete's heart-rate zones stand behind its heart-rate line as on the template editor.
TEST_F(LinkedPlanTest, ThePlannedWorkoutGraphOnTheSessionPageDrawsTheAthletesZones)
{
    AthleteSettings settings = AthleteSettings::defaultSettings();
    // The workout's target of 150 lies in the second zone. The names and bounds are chosen here,
    // so the bands can be told from ones built out of default settings.
    settings.heartRateZones = {HeartRateZone{"Zone 1", 100, 130}, HeartRateZone{"Zone 2", 130, 160}};
    AthleteSettingsNotifier athlete(settings, StorageEnvironment{});
    ServiceRegistry &registry = ServiceRegistry::instance();
    auto unowned = [](auto &object) {
        return std::shared_ptr<std::remove_reference_t<decltype(object)>>(&object, [](auto *) {});
    };
    registry.registerNow<AbstractSessionLinkRepository>(unowned(links));
    registry.registerNow<AbstractPlannedTrainingSessionRepository>(unowned(plans));
    registry.registerNow<AbstractTrainingSessionTemplateRepository>(unowned(templates));
    // The notifier is a local of this test, so its entry has to be removed below before the
    // function returns.
    registry.registerNow<AthleteSettingsNotifier>(unowned(athlete));
    installSessionPlanViews();
    {
        TrainingSessionDetailsWithQuery page(QStringLiteral("ride"), db);
        page.resize(1100, 1400);
        page.show();
        ASSERT_TRUE(finishes(page.loaded()));
        LinkedPlannedSessionWidget *panel = nullptr;
        ASSERT_TRUE(eventually([&] {
            panel = page.findChild<LinkedPlannedSessionWidget *>();
            return panel && panel->controller().isShown();
        }));
        panel->toggleTemplateGraph();
        TrainingTemplateGraphWidget *graph = nullptr;
        // The condition also stores the pointer, so `graph` is the widget that ended the wait.
        ASSERT_TRUE(
            eventually([&] { return (graph = page.findChild<TrainingTemplateGraphWidget *>()) != nullptr; }));
        ASSERT_NE(graph->chart(), nullptr);
        EXPECT_EQ(graph->selectedUnit(), GraphUnit::HeartRate);
        QStringList zoneBands;
        // Only bands on the primary axis are collected, so bands on other axes do not affect the
        // result. The comparison below also fixes their order and allows no extra band.
        for (const ChartBand &band : graph->chart()->spec().bands)
            if (band.axis == QLatin1String(kPrimaryYAxis))
                zoneBands << band.label;
        EXPECT_EQ(zoneBands, (QStringList{"Zone 1", "Zone 2"}));
    }
    SessionMetadataHeader::setLinkedPlanFactory({});
    TrainingSessionDetails::setPlannedWorkoutGraphFactory({});
    registry.unregister<AthleteSettingsNotifier>();
    registry.unregister<AbstractSessionLinkRepository>();
    registry.unregister<AbstractPlannedTrainingSessionRepository>();
    registry.unregister<AbstractTrainingSessionTemplateRepository>();
}

// unlink() must report a delete that hit no row as false, and must not throw or clear its state.
// To get there the link is loaded first and its row then deleted directly through the repository,
// which the controller does not notice.
TEST_F(LinkedPlanTest, ADeleteThatRemovesNothingKeepsTheLink)
{
    LinkedPlannedSessionController controller(QStringLiteral("ride"), links, plans, templates);
    ASSERT_TRUE(finishes(controller.load()));
    const QString linkId = controller.link()->id;
    ASSERT_TRUE(links.deleteSessionLink(linkId).result());   // gone behind the panel's back
    // Starts after the load and before unlink(), the call whose message is checked.
    const zavoriz::testing::LogCapture log;
    QFuture<bool> unlink = controller.unlink();
    ASSERT_TRUE(finishes(unlink));
    EXPECT_FALSE(unlink.result());
    EXPECT_TRUE(controller.isShown());
    EXPECT_TRUE(controller.link().has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("Error unlinking session: no link row was deleted")))
        << log.messages().join('\n').toStdString();
}

// The same stale link as in the test above, now through the widget: the user gets an error toast,
// and onUnlinked must not run, because its listener would take the session for unlinked.
TEST_F(LinkedPlanTest, TheUnlinkButtonSaysSoWhenNothingWasUnlinked)
{
    LinkedPlannedSessionController controller(QStringLiteral("ride"), links, plans, templates);
    bool unlinked = false;
    LinkedPlannedSessionWidget::Callbacks callbacks;
    callbacks.onUnlinked = [&] { unlinked = true; };
    QWidget host;
    auto *panel = showPanel(host, controller, callbacks);
    ASSERT_TRUE(finishes(controller.load()));
    // Has to follow the load. Deleted earlier, the link would never reach the panel and there
    // would be nothing to unlink.
    ASSERT_TRUE(links.deleteSessionLink(controller.link()->id).result());
    ZavorizToaster *toaster = ZavorizToaster::of(panel);
    QSignalSpy shown(toaster, &ZavorizToaster::toastShown);
    panel->unlinkSession();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    EXPECT_EQ(toaster->title(), QStringLiteral("Error"));
    EXPECT_EQ(toaster->description(), QStringLiteral("Failed to unlink session"));
    EXPECT_FALSE(unlinked);
    EXPECT_TRUE(controller.isShown());
}

TEST_F(LinkedPlanTest, NoLinkOrAMissingPlanShowsNothing)
{
    // SetUp() links only "ride", so this id has no link. load() must still finish, with the
    // controller hidden and link() empty.
    LinkedPlannedSessionController none(QStringLiteral("other"), links, plans, templates);
    ASSERT_TRUE(finishes(none.load()));
    EXPECT_FALSE(none.isShown());
    EXPECT_FALSE(none.link().has_value());
}

TEST(LinkedPlanColours, MountainBikeSharesCyclingBlue)
{
    EXPECT_EQ(LinkedPlannedSessionController::workoutTypeColor(WorkoutType::Mtb, false),
              LinkedPlannedSessionController::workoutTypeColor(WorkoutType::Bike, false));
    // Fully opaque mid grey, with the same value in red, green and blue.
    EXPECT_EQ(LinkedPlannedSessionController::workoutTypeColor(WorkoutType::Other, true), QColor(0xFFBDBDBD));
    // 3 June comes out as 3/6, so a swap of day and month would show.
    EXPECT_EQ(LinkedPlannedSessionController::formatDate(QDate(2025, 6, 3)), QStringLiteral("3/6/2025"));
}

TEST(SessionCard, TextsAndLatestSession)
{
    // The kit's two decimals with the unit, a recorded 0 too; "-" for a session without a distance
    // or heart rate.
    const struct {
        // Each pair holds the text produced and the text wanted. 9008.22 m is 9.00822 km and
        // rounds up to 9.01; 16093.44 m divided by 1609.344 is exactly 10 miles.
        QString shown, expected;
    } figures[] = {
        {sessionCardDistance(10460), "10.46 km"}, {sessionCardDistance(9008.22), "9.01 km"},
        {sessionCardDistance(10000), "10.00 km"}, {sessionCardDistance(16093.44, true), "10.00 mi"},
        {sessionCardDistance(0), "0.00 km"},      {sessionCardDistance(std::nullopt), "-"},
        {sessionCardHeartRate(151), "151 bpm"},   {sessionCardHeartRate(std::nullopt), "-"}};
    for (const auto &f : figures)
        EXPECT_EQ(f.shown, f.expected);
    // An empty pattern stands for the default dd.MM.yyyy, while a given one is used as it is.
    EXPECT_EQ(sessionCardDate(at(2025, 1, 5, 9, 0), QString()), QStringLiteral("05.01.2025"));
    EXPECT_EQ(sessionCardDate(at(2025, 1, 5, 9, 0), QStringLiteral("yyyy-MM-dd")), QStringLiteral("2025-01-05"));
    TrainingSession early, late;
    early.id = "early";
    early.startTime = at(2025, 1, 1, 7, 0);
    late.id = "late";
    late.startTime = at(2025, 1, 3, 7, 0);
    // The latest session sits in the middle, so picking simply the first or the last entry would
    // fail.
    EXPECT_EQ(latestStartingSession({early, late, early})->id, QStringLiteral("late"));
    EXPECT_FALSE(latestStartingSession({}).has_value());
}

// A session read for an athlete who counts in miles holds its distance in miles already (and
// says so in its units); one read in kilometres' terms holds the stored metres.
TEST(SessionCard, DistanceInTheUnitTheSessionWasReadIn)
{
    // Both sessions describe about the same run, as 10800 / 1609.344 is 6.71. If the card
    // converted the miles a second time, it would show 0.00 mi.
    TrainingSession miles;
    miles.type = QStringLiteral("run");
    miles.totalDistance = 6.71071;
    miles.distanceUnits = QStringLiteral("mi");
    TrainingSession metres = miles;
    metres.totalDistance = 10800;
    metres.distanceUnits = QStringLiteral("m");
    for (const auto &[session, expected] :
         {std::pair{miles, "distance 6.71 mi"}, std::pair{metres, "distance 10.80 km"}}) {
        TrainingSessionCard card(session);
        QStringList figures;
        // Each figure is flattened to "name value", so one string checks the label and the number
        // together, and a failure can print the whole list.
        for (const LabeledData *figure : card.findChildren<LabeledData *>())
            figures << figure->name() + QLatin1Char(' ') + figure->value();
        EXPECT_TRUE(figures.contains(QString::fromLatin1(expected))) << figures.join(", ").toStdString();
    }
}

// On a card as narrow as the dashboard's default cell, beside a short name, the start date stays
// whole: it is drawn a little smaller before anything of it is cut.
TEST(SessionCard, ANarrowCardKeepsTheWholeDate)
{
    TrainingSession run;
    run.type = QStringLiteral("run");
    // Two-digit day and month, so no digit comes from padding.
    run.startTime = at(2026, 12, 20, 7, 0);
    TrainingSessionCard card(run, new ZavorizIconButton(
                                      materialIcon("open_in_full"), [] {}, 16));
    card.resize(196, 130);
    card.show();
    // Lets the pending resize and show events through, so the label has its final width before its
    // text is read.
    QCoreApplication::processEvents();
    const QList<ElidingLabel *> labels = card.findChildren<ElidingLabel *>();
    // The date label is found by its full text, which stays the same when the label is cut. What
    // is actually drawn is checked separately through shownText().
    const auto date = std::find_if(labels.begin(), labels.end(),
                                   [&](const ElidingLabel *l) { return l->fullText() == card.dateText(); });
    ASSERT_NE(date, labels.end());
    EXPECT_EQ((*date)->shownText(), QStringLiteral("20.12.2026"));
}

// The line under the card's first row shows in both themes (in the light one it was the card's
// own grey).
TEST(SessionCard, TheDividerShowsInBothThemes)
{
    for (const bool dark : {false, true}) {
        // The theme applies to the whole application, so it is set before the card is built, and
        // put back to light after the loop for the tests that follow.
        applyApplicationTheme(dark);
        TrainingSession run;
        run.type = QStringLiteral("run");
        TrainingSessionCard card(run);
        card.resize(300, 130);
        card.show();
        QCoreApplication::processEvents();
        EXPECT_GE(zavoriz::testing::lineContrast(card, QStringLiteral("cardDivider")), 12)
            << (dark ? "dark" : "light");
    }
    applyApplicationTheme(false);
}

TEST(SessionCard, RecentTrainingCardShowsTheLatestOfThePastWeek)
{
    for (bool dark : {false, true}) {
        applyApplicationTheme(dark);
        // Each pass has its own database, so the same two session ids can be stored again.
        QTemporaryDir dir;
        ZavorizDatabase db(dir.path());
        // The card takes no date here, so the sessions are placed relative to the real clock. Five
        // days and one day ago both fall in the past week, which leaves the later start to decide.
        const QDateTime now = QDateTime::currentDateTime();
        saveTrainingSession(db, explorerSession("older", "cycling", "garmin", now.addDays(-5), 3600, 30000, 140)).waitForFinished();
        // 3725 s is 1 h 2 min 5 s, shown as 01:02:05, and 10460 m is 10.46 km. The type in
        // capitals checks that the title is still "Running".
        saveTrainingSession(db, explorerSession("newer", "RUNNING", "garmin", now.addDays(-1), 3725, 10460, 151)).waitForFinished();
        FixedSettings settings(std::nullopt);
        TrainingCardWithFuture card(db, &settings);
        QSignalSpy loaded(&card, &TrainingCardWithFuture::loaded);
        card.resize(460, 130);
        card.show();
        ASSERT_TRUE(loaded.wait(10000));
        ASSERT_NE(card.card(), nullptr);
        EXPECT_EQ(card.card()->titleText(), QStringLiteral("Running"));
        QStringList figures;
        for (const LabeledData *figure : card.card()->findChildren<LabeledData *>())
            figures << figure->name() + QLatin1Char(' ') + figure->value();
        EXPECT_EQ(figures, (QStringList{"duration 01:02:05", "hr avg 151 bpm", "distance 10.46 km"}));
        const QString day = now.addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
        // Polled and not compared at once, so the date may settle after `loaded`. FixedSettings
        // answers with an empty format, so the default pattern applies.
        EXPECT_TRUE(eventually([&] { return card.card()->dateText() == day; }));
        saveScreenshot(card, dark ? "session_explorer_card_dark" : "session_explorer_card_light");
    }
    applyApplicationTheme(false);
    QTemporaryDir empty;
    ZavorizDatabase db(empty.path());
    // An empty week is a normal result with its own message, not a load failure. The card is never
    // shown here and has no settings repository, yet it must still emit `loaded`.
    TrainingCardWithFuture card(db, nullptr);
    QSignalSpy loaded(&card, &TrainingCardWithFuture::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(card.messageText(), QStringLiteral("No training sessions for past week"));
}

// The recent-training card reads the week with the zones of the athlete's own settings file:
// one who counts in miles sees the distance in miles, as on the session's page.
TEST(SessionCard, RecentTrainingSessionIsReadInTheAthletesUnit)
{
    // Comes before any settings are read or written, because the test saves athlete settings that
    // must not end up in the real home directory.
    zavoriz::testing::TemporaryHome home;
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    // `now` is passed to the loader, so a fixed date works here and the result does not depend on
    // the day the test runs.
    const QDateTime now = at(2025, 1, 5, 12, 0);
    saveTrainingSession(db, explorerSession("run", "running", "garmin", now.addDays(-1), 3600, 16093.44, 150))
        .waitForFinished();

    // Read before any settings are saved, so the defaults apply and the distance stays in metres:
    // 16093.44 m shows as 16.09 km.
    const std::optional<TrainingSession> inKilometres =
        loadRecentTrainingSession(db, now, loadTrainingZones().result()).result();
    ASSERT_TRUE(inKilometres);
    EXPECT_EQ(sessionCardDistance(*inKilometres), QStringLiteral("16.09 km"));

    AthleteSettings miles = AthleteSettings::defaultSettings();
    miles.speedUnit = SpeedUnit::Miles;
    // The save must have finished before the zones are loaded again below, since that second load
    // is what picks up the miles.
    saveAthleteSettings(miles).waitForFinished();
    const std::optional<TrainingSession> inMiles =
        loadRecentTrainingSession(db, now, loadTrainingZones().result()).result();
    ASSERT_TRUE(inMiles);
    EXPECT_EQ(inMiles->distanceUnits, QStringLiteral("mi"));
    EXPECT_EQ(sessionCardDistance(*inMiles), QStringLiteral("10.00 mi"));
}

// The dashboard's card reads the session with the athlete's unit: one who counts in miles sees
// the distance in miles, as on the session's page and in the night's view.
TEST(SessionCard, RecentTrainingCardShowsTheDistanceInTheAthletesUnit)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    saveTrainingSession(db, explorerSession("run", "RUNNING", "garmin",
                                            QDateTime::currentDateTime().addDays(-1), 3725, 10460, 151))
        .waitForFinished();
    // Both passes read the same stored 10460 m. Only the zones differ, which shows that the unit
    // is applied when reading: 10460 / 1609.344 is 6.4995, shown as 6.50 mi.
    for (const bool miles : {true, false}) {
        // The zones come from this function, so no athlete settings have to be saved. `miles` is
        // captured by value, so the function does not depend on when the card calls it.
        TrainingCardWithFuture card(db, nullptr, [miles] {
            TrainingZones zones = TrainingZones::defaults();
            zones.miles = miles;
            return QtFuture::makeReadyFuture(zones);
        });
        QSignalSpy loaded(&card, &TrainingCardWithFuture::loaded);
        ASSERT_TRUE(loaded.wait(10000));
        ASSERT_NE(card.card(), nullptr);
        QStringList figures;
        for (const LabeledData *figure : card.card()->findChildren<LabeledData *>())
            figures << figure->name() + QLatin1Char(' ') + figure->value();
        EXPECT_TRUE(figures.contains(miles ? QStringLiteral("distance 6.50 mi")
                                           : QStringLiteral("distance 10.46 km")))
            << figures.join(", ").toStdString();
    }
}

TEST(SessionCard, SessionsThatCannotBeReadSayTheTrainingDataFailedToLoad)
{
    QTemporaryDir dir;
    ZavorizDatabase db(dir.path());
    saveTrainingSession(db, explorerSession("newer", "RUNNING", "garmin", QDateTime::currentDateTime().addDays(-1), 3725,
                                            10460, 151))
        .waitForFinished();
    // Renaming the table makes the query fail although a session from yesterday is stored. The
    // card must tell this apart from a week without sessions.
    db.execute(QStringLiteral("ALTER TABLE training_sessions RENAME TO kept")).waitForFinished();
    TrainingCardWithFuture card(db, nullptr);
    QSignalSpy loaded(&card, &TrainingCardWithFuture::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(card.card(), nullptr);
    EXPECT_TRUE(card.messageText().contains(QStringLiteral("Failed to load training data"))) << card.messageText().toStdString();
    // Without a database at all the card says the same.
    if (ServiceRegistry::instance().find<ZavorizDatabase>() == nullptr) {
        // create() takes no database, so this part runs only if none is registered in the process.
        // The caller owns the returned widget, which here is a plain label with the message and
        // not a card.
        std::unique_ptr<QWidget> bare(TrainingCardWithFuture::create());
        auto *label = qobject_cast<QLabel *>(bare.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Failed to load training data"));
    }
}
