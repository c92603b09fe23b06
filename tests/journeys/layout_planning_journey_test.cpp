// The planner passes the layout check at each desktop window size in both themes: the month and
// the week of this week's workouts beside a sidebar of templates, with the main navigation's
// sidebar folded and open (screenshots planning_<view>_<size>_<theme>.png); the dialogs the
// planner opens for a day, a planned session and its settings, the session's menu and the
// template editor. The compact layout has no planner.

#include "journeys/layout_journey.h"

#include "common_components/views/zavoriz_button.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/zavoriz_destination.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/calendar/views/week_calendar_view.h"
#include "planning/state/planning_state.h"
#include "planning/views/planning_page.h"
#include "planning/templates/views/complex_template_editor.h"
#include "planning/templates/views/phase_editor_widget.h"
#include "planning/views/template_sidebar.h"
#include "common_components/views/zavoriz_context_menu.h"

#include <QMenu>

#include <QTest>

namespace zavoriz::testing {
namespace {

class PlanningLayout : public LayoutJourney {
protected:
    // The planned week in the month and the week, beside the folded and the open sidebar.
    void checkMonthAndWeek();
    // Two templates in the sidebar, once per run of the binary, and each planned this week.
    void planThisWeek(PlanningPage *page)
    {
        PlanningState &planning = page->planningState();
        if (planning.templates().size() >= 2)
            return;
        const QDate monday = CalendarState::weekStart(QDate::currentDate());
        struct Planned {
            const char *title;
            const char *description;
            WorkoutType type;
            double hours;
            double metres;
            int weekday;
            int hour;
        };
        for (const Planned &p : {Planned{"Threshold intervals", "Warm up, 4 x 8 min at threshold, cool down",
                                         WorkoutType::Run, 1.25, 14000, 1, 7},
                                 Planned{"Long endurance ride", "Steady, zone 2 throughout", WorkoutType::Bike, 3.5,
                                         95000, 6, 9}}) {
            TrainingSessionTemplate t;
            t.title = QString::fromUtf8(p.title);
            t.description = QString::fromUtf8(p.description);
            t.workoutType = p.type;
            t.totalTimePlanned = p.hours;
            t.distancePlanned = p.metres;
            t.createdDate = QDateTime::currentDateTime();
            QFuture<bool> saved = planning.saveTemplate(t);
            ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
            ASSERT_TRUE(saved.result());
            QString id;
            for (const TrainingSessionTemplate &stored : planning.templates())
                if (stored.title == t.title)
                    id = stored.id;
            ASSERT_FALSE(id.isEmpty());
            PlannedTrainingSession session;
            session.templateId = id;
            session.scheduledDate = QDateTime(monday.addDays(p.weekday - 1), QTime(p.hour, 0));
            session.createdDate = QDateTime::currentDateTime();
            QFuture<bool> planned = planning.savePlannedSession(session);
            ASSERT_TRUE(waitUntil([&] { return planned.isFinished(); }));
            ASSERT_TRUE(planned.result());
        }
        page->calendarState()->reloadCurrentView();
        settle();
    }


    // The mode's button of the calendar's header, then the new view once it has faded in.
    void switchTo(PlanningPage *page, CalendarViewMode mode)
    {
        QWidget *button = mode == CalendarViewMode::Week ? static_cast<QWidget *>(page->calendar()->weekButton())
                                                         : static_cast<QWidget *>(page->calendar()->monthButton());
        ASSERT_NE(button, nullptr);
        ASSERT_NO_FATAL_FAILURE(click(button));
        ASSERT_TRUE(waitUntil([&] {
            MultiLevelCalendarWidget *frame = page->calendar();
            QWidget *view = mode == CalendarViewMode::Week ? static_cast<QWidget *>(frame->weekView())
                                                           : static_cast<QWidget *>(frame->monthView());
            return page->calendarState()->viewMode() == mode && view && view->isVisible();
        }));
        settle();
        ASSERT_TRUE(waitUntil([&] { return page->calendar()->isViewShown(); }));
    }
};

TEST_P(PlanningLayout, TheMonthAndTheWeekBesideTheTemplatesWithTheSidebarFoldedAndOpen)
{
    if (isNarrow())
        GTEST_SKIP() << "the compact layout has no planner";
    checkMonthAndWeek();
}

void PlanningLayout::checkMonthAndWeek()
{
    PlanningPage *page = openPlanner();
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(planThisWeek(page));
    struct RestoreSidebar {
        LayoutJourney *journey;
        ~RestoreSidebar() { journey->setSidebarOpen(false); }
    } restore{this};
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "sidebar open" : "sidebar folded");
        ASSERT_NO_FATAL_FAILURE(setSidebarOpen(open));
        const QString sidebar = open ? QStringLiteral("_sidebar_open") : QString();
        ASSERT_NO_FATAL_FAILURE(switchTo(page, CalendarViewMode::Month));
        checkView(QStringLiteral("planning_month") + sidebar);
        ASSERT_NO_FATAL_FAILURE(switchTo(page, CalendarViewMode::Week));
        checkView(QStringLiteral("planning_week") + sidebar);
        // Only the week is drawn: the month it replaced is gone.
        for (MonthCalendarView *month : page->findChildren<MonthCalendarView *>())
            EXPECT_FALSE(month->isVisible());
    }
    ASSERT_NO_FATAL_FAILURE(switchTo(page, CalendarViewMode::Month));
}

// What the calendar's views ask the page for: a day, scheduling a template (new and the time of a
// planned one), linking a planned session, deleting it, the planner's settings; the session's
// menu; the template editor with its phases.
TEST_P(PlanningLayout, TheDialogsOfADayAPlannedSessionAndTheSettings)
{
    if (isNarrow())
        GTEST_SKIP() << "the compact layout has no planner";
    PlanningPage *page = openPlanner();
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(planThisWeek(page));
    PlanningState &planning = page->planningState();
    ASSERT_FALSE(planning.plannedSessions().isEmpty());
    const PlannedTrainingSession session = planning.plannedSessions().front();
    std::optional<TrainingSessionTemplate> planned;
    for (const TrainingSessionTemplate &t : planning.templates())
        if (t.id == session.templateId)
            planned = t;
    ASSERT_TRUE(planned.has_value());

    struct Dialog {
        const char *name;
        std::function<void()> open;
    };
    const std::vector<Dialog> dialogs{
        {"planning_day", [&] { page->openDay(session.scheduledDate.date()); }},
        {"planning_schedule_new", [&] { page->openScheduling(session.scheduledDate.addSecs(3600), std::nullopt); }},
        {"planning_schedule_edit_time", [&] { page->openScheduling(session.scheduledDate, planned, session); }},
        {"planning_link_session", [&] { page->openLinking(session); }},
        {"planning_delete_session", [&] { page->confirmSessionDelete(session, *planned); }},
        {"planning_delete_template", [&] { page->confirmTemplateDelete(*planned); }},
        {"planning_settings", [&] { page->openSettings(); }},
    };
    for (const Dialog &dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        dialog.open();
        ASSERT_NO_FATAL_FAILURE(checkDialog(QString::fromUtf8(dialog.name)));
    }
    // Nothing was deleted: every dialog was dismissed.
    EXPECT_EQ(planning.plannedSessions().size(), 2);

    page->showSessionMenu(session, *planned, page->mapToGlobal(page->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return openContextMenu(&window()) && openContextMenu(&window())->isVisible(); }));
    checkView(QStringLiteral("planning_session_menu"), [&]() -> QWidget * { return openContextMenu(&window()); });
    if (QMenu *menu = openContextMenu(&window()))
        menu->close();
    settle();

    page->openEditor(planned);
    ASSERT_TRUE(waitUntil([&] { return page->isEditorShown() && firstShown<ComplexTemplateEditor>(page); }));
    settle();
    checkView(QStringLiteral("planning_template_editor"));
    ComplexTemplateEditor *editor = firstShown<ComplexTemplateEditor>(page);
    ASSERT_NE(editor, nullptr);
    // With a phase: its editor under the intensity graph (the template is not saved).
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(editor, QStringLiteral("addPhase"))));
    ASSERT_TRUE(waitUntil([&] { return !editor->phaseEditors().empty() && editor->phaseEditors().front()->isVisible(); }));
    settle();
    checkView(QStringLiteral("planning_template_editor_phase"));
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(editor, QStringLiteral("backButton"))));
    ASSERT_TRUE(waitUntil([&] { return !page->isEditorShown() && page->calendar() && page->calendar()->monthView(); }));
    settle();
}

LAYOUT_JOURNEY_AT_ALL_SIZES(PlanningLayout);

// A window below the least size of the main window, as on a small screen: the planned week in
// the month and the week, beside the folded and the open sidebar.
class SmallWindowPlanningLayout : public PlanningLayout {};

TEST_P(SmallWindowPlanningLayout, TheMonthAndTheWeekBesideTheTemplatesWithTheSidebarFoldedAndOpen)
{
    checkMonthAndWeek();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindowPlanningLayout, ::testing::Values(QSize(800, 700)),
                         layoutSizeName);

}  // namespace
}  // namespace zavoriz::testing
