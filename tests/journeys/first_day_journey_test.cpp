// A new user's first steps that need no account, and what the app says where one is needed:
// adding a custom metric, the new-dashboard form and the assistant while signed out, planning a
// session from the day view of the planner, and the appearance after a restart. Screenshots
// journey_<step>_<size>.png.

#include "journeys/journey.h"

#include "core/service_registry.h"
#include "common_components/theme/theme_controller.h"
#include "chat/agent_chat_state_notifier.h"
#include "chat/views/agent_chat_page.h"
#include "app/commands/command_palette_controller.h"
#include "app/commands/views/command_dialog.h"
#include "common_components/top_bar/views/desktop_window_top_bar.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_text_field.h"
#include "home/views/add_dashboard_dialog_content.h"
#include "custom_metrics/views/custom_metric_add_dialog.h"
#include "custom_metrics/views/custom_metric_list.h"
#include "app/navigation/views/base_navigation.h"
#include "navigation/zavoriz_destination.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/calendar/views/week_day_column.h"
#include "planning/dialogs/views/template_assignment_dialog.h"
#include "planning/state/planning_state.h"
#include "planning/views/planning_page.h"
#include "settings_pages/custom_metrics/views/settings_metrics_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace zavoriz::testing {
namespace {

// Fixture for the cases that run at both window sizes. Its helpers check with ASSERT, and a failed
// ASSERT leaves just the helper it stands in, so callers wrap each call in ASSERT_NO_FATAL_FAILURE
// to stop the case as well.
class FirstDayJourney : public Journey {
protected:
    // A click where the widget is seen: on whatever the window shows at its middle, which must
    // be the widget or a part of it (a widget drawn under another cannot be clicked).
    void clickWhereShown(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        keepWindowActive();
        // A widget can be visible before its layout has given it a size, and the middle of an
        // empty rectangle would not be a point on it.
        ASSERT_TRUE(waitUntil([&] { return widget->isVisible() && !widget->size().isEmpty(); }, 10000));
        const QPoint centre = widget->mapTo(&window(), widget->rect().center());
        // childAt works in window coordinates and gives the deepest visible child there, so for a
        // compound widget the hit is often one of its inner parts. It is null where no child
        // covers the point.
        QWidget *hit = window().childAt(centre);
        ASSERT_TRUE(hit && (hit == widget || widget->isAncestorOf(hit)))
            << widget->metaObject()->className() << " lies under "
            << (hit ? hit->metaObject()->className() : "nothing");
        // QTest delivers the event straight to the widget it is given, whatever lies on top. That
        // is why the click goes to the hit, with the point mapped into the hit's own coordinates.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window(), centre));
    }

    // The palette from its hot key, the text typed into its search, and Enter on the command
    // with that name.
    void runFromPalette(const QString &typed, const QString &commandName)
    {
        ASSERT_NO_FATAL_FAILURE(press(&window(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
        ASSERT_TRUE(waitUntil([] { return openCommandDialog() != nullptr; }));
        CommandDialog *palette = openCommandDialog();
        typeIntoFocus(typed);
        // Worked out anew on each call, since filtering moves the rows. A negative position means
        // that the command is not shown.
        auto position = [&] { return shownCommandPosition(*palette, commandName); };
        // The list filtered for the typed text: its first row asks the assistant about it.
        ASSERT_TRUE(waitUntil([&] {
            // Finding the command is not enough: it may already stand in the list before the
            // filter has taken in all the typed text, and its row could still move before Enter.
            // The "Ask: " row carrying the whole text shows that the filter has caught up.
            const QList<Command> &commands = palette->controller().shownCommands();
            return !commands.isEmpty() &&
                   commands.front().secondaryParts == QStringList{QStringLiteral("Ask: ") + typed} &&
                   position() >= 0;
        })) << commandName.toStdString();
        // With the selection on row 0 and the command on row 2, Down is pressed twice; if the
        // command is already selected, not at all.
        while (palette->controller().selectedIndex() < position())
            press(palette->searchField(), Qt::Key_Down);
        press(palette->searchField(), Qt::Key_Return);
        // The dialog must be gone before the caller goes on, or its next step would meet the
        // palette instead of the page. The palette pointer is not used after this.
        ASSERT_TRUE(waitUntil([] { return openCommandDialog() == nullptr; }));
    }
};

TEST_P(FirstDayJourney, AddMetricOpensTheFormAndStoresTheMetric)
{
    ASSERT_NO_FATAL_FAILURE(showPage(SettingsMetricsPageIndex));
    SettingsMetricsPage *page = nullptr;
    // The assignment inside the condition keeps the page found by the last poll for the steps
    // below.
    ASSERT_TRUE(waitUntil([&] { return (page = firstShown<SettingsMetricsPage>(&window())) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(clickWhereShown(page->addButton()));
    ASSERT_TRUE(waitUntil([&] { return page->form() && page->form()->isVisible(); }));
    // A name of its own each time the case runs: the journeys share one app, whose metrics stay.
    static int runs = 0;
    // The counter is raised before use and shared by the sizes. A size name of 1000x800 on the
    // first run gives load_1000_800_1.
    const QString name = QStringLiteral("load_") + sizeName().replace(QLatin1Char('x'), QLatin1Char('_')) +
                         QStringLiteral("_%1").arg(++runs);
    ASSERT_NO_FATAL_FAILURE(clickWhereShown(page->form()->nameField()->lineEdit()));
    QTest::keyClicks(page->form()->nameField()->lineEdit(), name);
    screenshot(QStringLiteral("custom_metric_form"));
    ASSERT_NO_FATAL_FAILURE(clickWhereShown(page->form()->saveButton()));
    ASSERT_TRUE(waitUntil([&] {
        if (!page->list())
            return false;
        // The stored name has a prefix that is not typed: load_1000_800_1 is listed as
        // custom.load_1000_800_1.
        for (const CustomMetricListRow *row : page->list()->rows())
            if (row->metric().name == QStringLiteral("custom.") + name)
                return true;
        return false;
    }));
    EXPECT_TRUE(waitUntil([&] { return page->formCard() == nullptr; }));
}

TEST_P(FirstDayJourney, SignedOutTheNewDashboardFormSaysWhyItCannotAdd)
{
    ASSERT_NO_FATAL_FAILURE(
        runFromPalette(QStringLiteral("new dashboard"), QStringLiteral("Create new dashboard")));
    AddDashboardDialogContent *form = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (form = firstShown<AddDashboardDialogContent>(&window())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return form->signInHint()->isVisible(); }));
    EXPECT_EQ(form->signInHint()->text(), QStringLiteral("Sign in to create a dashboard"));
    EXPECT_FALSE(form->addButton()->isEnabled());
    EXPECT_FALSE(form->nameField()->isEnabled());
    screenshot(QStringLiteral("new_dashboard_signed_out"));
    ASSERT_NO_FATAL_FAILURE(clickWhereShown(form->cancelButton()));
    EXPECT_TRUE(waitUntil([&] { return firstShown<AddDashboardDialogContent>(&window()) == nullptr; }));
}

TEST_P(FirstDayJourney, SignedOutTheAssistantSaysItNeedsAnAccount)
{
    ASSERT_NO_FATAL_FAILURE(
        runFromPalette(QStringLiteral("How far did I run this week?"), QStringLiteral("Ask Zavoriz AI")));
    AgentChatPage *chat = nullptr;
    // Captures chat by reference, so it can be written before the page is found but must not be
    // called until the wait for the page has passed. It gives the first message not from the user,
    // or an empty text while there is none, which lets the polling go on.
    auto answer = [&]() -> QString {
        const std::optional<AgentConversation> &current = chat->notifier().state().currentConversation;
        if (!current)
            return {};
        for (const AgentMessage &message : current->messages)
            if (message.type != AgentMessageType::User)
                return message.content;
        return {};
    };
    ASSERT_TRUE(waitUntil([&] { return (chat = firstShown<AgentChatPage>(&window())) != nullptr; }));
    // Waits on a part of the text and compares the whole afterwards, so a change in the wording
    // around it shows up as a readable difference instead of a timeout.
    ASSERT_TRUE(waitUntil([&] { return answer().contains(QStringLiteral("Authentication required")); }))
        << answer().toStdString();
    EXPECT_EQ(answer(), QStringLiteral("❌ Error: Authentication required - no token available"));
    screenshot(QStringLiteral("assistant_signed_out"));
}

TEST_P(FirstDayJourney, ASessionPlannedInTheDayViewShowsThere)
{
    ASSERT_NO_FATAL_FAILURE(showPage(PlanningPageIndex));
    PlanningPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = firstShown<PlanningPage>(&window());
        return page && !page->planningState().isLoading() && page->calendarState() &&
               page->calendar()->monthView();
    }));
    // A template of its own, stored as the editor stores it.
    TrainingSessionTemplate easy;
    // The size in the id keeps the templates of different sizes apart; the planned session is
    // found by this id further down.
    easy.id = QStringLiteral("template_journey_") + sizeName();
    easy.title = QStringLiteral("Easy Run ") + sizeName();
    easy.workoutType = WorkoutType::Run;
    easy.createdDate = QDateTime::currentDateTime();
    QFuture<bool> saved = page->planningState().saveTemplate(easy);
    // QFuture::result blocks the calling thread until there is a result, so it is read after the
    // future has finished.
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    ASSERT_TRUE(saved.result());

    // Today's cell opens the day; its 09:00 slot schedules the template there.
    const QDate today = QDate::currentDate();
    MonthCalendarView *month = page->calendar()->monthView();
    ASSERT_TRUE(waitUntil([&] { return month->dayRect(today).has_value(); }));
    // Beside the day's number, clear of its session blocks.
    const QPoint cell = month->dayRect(today)->topRight().toPoint() + QPoint(-8, 8);
    QTest::mouseClick(month, Qt::LeftButton, {}, cell);
    ZavorizDialog *day = nullptr;
    // The day's dialog is recognised by the column inside it, as another dialog could be the
    // topmost one.
    ASSERT_TRUE(waitUntil([&] {
        return (day = ZavorizDialog::topmost(&window())) && day->content()->findChild<WeekDayColumn *>();
    }));
    WeekDayColumn *column = day->content()->findChild<WeekDayColumn *>();
    const TimeSlotInfo grid = column->timeSlotInfo();
    // Runs on either side of 1200 pixels use different slots, 09:00 or 11:00, so they do not click
    // into the same hour of the day.
    const int hour = GetParam().width() < 1200 ? 9 : 11;
    // Half an hour is added to hit the middle of the slot. With a slot height of 60, hour 9 gives
    // y = 570, between 540 and 600.
    QTest::mouseClick(column, Qt::LeftButton, {},
                      QPoint(column->width() / 2, int((hour + 0.5) * grid.slotHeight)));
    TemplateAssignmentDialog *assignment = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ZavorizDialog *top = ZavorizDialog::topmost(&window());
        // The day's dialog stays open below, so it is ruled out first. findChild searches
        // descendants but not the object itself, hence the cast below for when the content is the
        // assignment dialog.
        assignment = top && top != day ? top->content()->findChild<TemplateAssignmentDialog *>() : nullptr;
        if (!assignment && top && top != day)
            assignment = qobject_cast<TemplateAssignmentDialog *>(top->content());
        return assignment != nullptr;
    }));
    assignment->selectTemplate(easy.id);
    QFuture<bool> scheduled = assignment->scheduleSession();
    ASSERT_TRUE(waitUntil([&] { return scheduled.isFinished(); }));
    ASSERT_TRUE(scheduled.result());
    QString planned;
    for (const PlannedTrainingSession &session : page->planningState().plannedSessions())
        if (session.templateId == easy.id)
            planned = session.id;
    // An empty id means that no planned session refers to the template.
    ASSERT_FALSE(planned.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return column->blockRect(planned).has_value(); }));
    // The block must start inside the clicked slot: at a slot height of 60 and hour 9, from 540 up
    // to but not including 600.
    EXPECT_GE(column->blockRect(planned)->top(), hour * grid.slotHeight);
    EXPECT_LT(column->blockRect(planned)->top(), (hour + 1) * grid.slotHeight);
    screenshot(QStringLiteral("planning_day_planned"));
}

JOURNEY_AT_BOTH_SIZES(FirstDayJourney);

// The appearance is not kept: every start is dark, whatever was chosen before.
class RestartAppearanceJourney : public Journey {};

TEST_P(RestartAppearanceJourney, EveryStartIsDark)
{
    ASSERT_NE(app().registry().find<ThemeController>(), nullptr);
    // The click below toggles the theme, so the case has to begin in dark mode to reach light.
    ASSERT_TRUE(app().registry().get<ThemeController>().isDarkMode());
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(navigation().topBar(), QStringLiteral("themeButton"))));
    // Light mode must really be reached before the restart, or the last check would pass without
    // proving anything.
    ASSERT_TRUE(waitUntil([&] { return !app().registry().get<ThemeController>().isDarkMode(); }));
    ASSERT_TRUE(app().restart()) << app().startError().toStdString();
    // The controller is looked up again, as no pointer from before the restart may be relied on.
    ASSERT_NE(app().registry().find<ThemeController>(), nullptr);
    EXPECT_TRUE(app().registry().get<ThemeController>().isDarkMode());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RestartAppearanceJourney, ::testing::Values(QSize(1000, 800)),
                         ::zavoriz::testing::journeySizeName);

} // namespace
} // namespace zavoriz::testing
