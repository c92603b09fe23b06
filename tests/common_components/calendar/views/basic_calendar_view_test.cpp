/*
 * Builds the month calendar, single day cells and the editor on real controllers and checks what
 * they show, how they move and how they answer the pointer. Sample sources answer at once for
 * whatever range is asked, so a test creates the controller, then the view, hands over the widget
 * record and waits for loading to end before reading cells. Day cells are also built alone from
 * hand-made data, which gives exact control over size and content. Animations are set to chosen
 * times instead of being waited for, and colours are checked on rendered pixels where no accessor
 * tells them. The editor tests collect what is saved, or look at widths, insets and theme colours.
 */
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "home/widgets/calendar/basic_calendar_query_controller.h"
#include "home/widgets/calendar/views/basic_calendar_day.h"
#include "home/widgets/calendar/views/basic_calendar_editor.h"
#include "home/widgets/calendar/views/basic_calendar_widget.h"
#include "core/service_registry.h"
#include "data/database.h"
#include "tags/abstract_tag.h"
#include "tags/tag_entity.h"
#include "tags/views/tag_chips.h"
#include "support/fixed_date_format.h"
#include "support/editor_sections.h"
#include "support/test_support.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace zavoriz {
namespace {

// The range covers the whole month of the given day, with its end at midnight of the last day. One
// metric is selected, the same one the sample metric query returns.
ZavorizWidget basicWidget(const QDate &month, bool startOnMonday)
{
    ZavorizWidget widget;
    widget.id = QStringLiteral("basic");
    widget.type = ZavorizWidgetType::BasicCalendar;
    widget.timeRange.start = QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0));
    widget.timeRange.end = QDateTime(QDate(month.year(), month.month(), month.daysInMonth()), QTime(0, 0));
    widget.timeRange.quickSelection = ZavorizWidgetTimeRangeQuickSelection::Custom;
    CalendarConfiguration configuration;
    configuration.startOnMonday = startOnMonday;
    ZavorizVariable sleep;
    sleep.key = QStringLiteral("k1");
    sleep.variable = QStringLiteral("oura.sleep.score");
    sleep.name = QStringLiteral("Sleep");
    configuration.selectedVariables = {sleep};
    widget.calendarConfiguration = configuration;
    return widget;
}

// Every answer is laid out from the start of the requested range, so each month shows the same
// pattern, and stepping to another month finds data there too. With a range from the 1st, the 5th
// holds two sessions and a completed plan.
WidgetDataSources basicSampleSources()
{
    WidgetDataSources sources;
    sources.trainingSessions = [](const QDateTime &start, const QDateTime &, const QStringList &) {
        const QDate first = start.date();
        ValueList rows;
        // Day 5 appears twice to give one day two sessions. The row count makes their ids differ,
        // and since two rows exist when the second one is built, that one becomes the cycling
        // session.
        for (int day : {2, 5, 5, 9, 16, 23}) {
            rows.push_back(Value::map(
                {{"garmin.training.id", QStringLiteral("s%1-%2").arg(day).arg(rows.size())},
                 {"garmin.training.type", day == 5 && rows.size() == 2 ? "Cycling" : "Running"},
                 {"garmin.training.start_time", Value(QDateTime(first.addDays(day - 1), QTime(7, 30)))},
                 {"garmin.training.duration", 3900}}));
        }
        return readyFuture(rows);
    };
    sources.plannedSessions = [](const QDateTime &start, const QDateTime &) {
        PlannedTrainingSession planned;
        planned.id = QStringLiteral("p");
        planned.templateId = QStringLiteral("tempo");
        // Eleven days after the 1st is the 12th; the completed copy below lands on the 5th, next
        // to that day's training sessions.
        planned.scheduledDate = QDateTime(start.date().addDays(11), QTime(18, 0));
        PlannedTrainingSession done = planned;
        done.status = PlannedSessionStatus::Completed;
        done.scheduledDate = QDateTime(start.date().addDays(4), QTime(6, 0));
        return readyFuture(QList<PlannedTrainingSession>{planned, done});
    };
    sources.tagsForDateRange = [](const QDateTime &start, const QDateTime &) {
        TagModel tag;
        tag.id = QStringLiteral("t");
        tag.tagTypeCode = QStringLiteral("sick");
        // The colour is stored as the decimal text of an ARGB number: 4294198070 is 0xFFF44336.
        tag.color = QStringLiteral("4294198070");
        tag.startDay = QDateTime(start.date().addDays(8), QTime(0, 0));
        return readyFuture(std::vector<TagModel>{tag});
    };
    sources.metricQuery = [](const QStringList &, const DateTimeRange &range, const MetricQueryOptions &) {
        ValueList rows;
        // Every third day has a value, beginning with the first of the range: 1, 4, 7 and so on.
        // The others stay without one, so the month mixes both kinds of day.
        for (QDate day = range.start.date(); day <= range.end.date(); day = day.addDays(3))
            rows.push_back(Value::map({{"date", Value(QDateTime(day, QTime(0, 0)))},
                                       {"oura.sleep.score", 70.0 + day.day() / 3.0}}));
        return readyFuture(rows);
    };
    return sources;
}

// Allows up to 40 waits of 50 ms, two seconds in all, and returns silently after that. The events
// handled at the end let the view finish work that was posted during loading before a test reads
// it.
void waitBasicLoaded(BasicCalendarQueryController &controller)
{
    QApplication::processEvents();
    for (int i = 0; i < 40 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &BasicCalendarQueryController::stateChanged).wait(50);
    QApplication::processEvents();
}

TEST(BasicCalendarWidget, DrawsTheMonthWithIsoWeekLabelsInBothThemes)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
        BasicCalendarQueryController controller(widget, basicSampleSources());
        BasicCalendarWidget view(controller);
        view.resize(1180, 640);
        // The record is handed over after the view exists, so the view goes through the
        // controller's change signals as it would in use.
        controller.updateWidget(widget);
        waitBasicLoaded(controller);
        EXPECT_EQ(view.title(), QLocale().toString(QDate(2026, 1, 1), QStringLiteral("MMMM yyyy")));
        // 1 January 2026 is a Thursday, so the first row starts on Monday 29 December, which ISO
        // counts as week 1. The sixth row starts on 2 February and is blank, but has its label.
        EXPECT_EQ(view.weekLabels(), (QStringList{"W1", "W2", "W3", "W4", "W5", "W6"}));
        EXPECT_EQ(view.weekdayHeaders().value(0), QStringLiteral("Mon"));
        // Only days of the month get a cell, so a cell's index is its day less one: index 4 below
        // is the 5th, the day with two sessions.
        ASSERT_EQ(view.dayCells().size(), 31u);
        EXPECT_EQ(view.dayCells()[4]->day().trainingSessions.size(), 2u);
        EXPECT_FALSE(
            testing::saveScreenshot(view, QStringLiteral("widget_basicCalendar_month_%1")
                                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                .isEmpty());
    }
}

// The grid always has six week rows, each with its label: a month of four weeks from a Sunday
// (February 2026 with the default Sunday start) fills the first four and leaves two blank rows
// that still show their labels.
TEST(BasicCalendarWidget, BlankWeeksBelowTheMonthKeepTheirLabels)
{
    const ZavorizWidget widget = basicWidget(QDate(2026, 2, 1), false);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarWidget view(controller);
    view.resize(700, 500);
    view.show();
    controller.updateWidget(widget);
    waitBasicLoaded(controller);
    // A row that starts on Sunday spans two ISO weeks, and these labels agree with the week of its
    // Sunday: 1 February closes ISO week 5, although the six days after it belong to week 6.
    EXPECT_EQ(view.weekLabels(), (QStringList{"W5", "W6", "W7", "W8", "W9", "W10"}));
    ASSERT_EQ(view.dayCells().size(), 28u);
    // Stays at -1 when no label reads W9, so the check after the loop also catches a missing
    // label.
    int fifthWeek = -1;
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("W9"))
            fifthWeek = label->mapTo(&view, QPoint(0, 0)).y();
    ASSERT_GT(fifthWeek, 0);
    // The last day's cell starts above the fifth row's label, so the month really ends in the
    // fourth row. Both positions are mapped to the view, since the widgets may have different
    // parents.
    EXPECT_LT(view.dayCells().back()->mapTo(&view, QPoint(0, 0)).y(), fifthWeek);
}

// Each week row keeps a readable, clickable day number in every size the card gives the month:
// where six weeks fit they fill the room and nothing scrolls; in a card of two slots high (the
// widget's default size, about 115 under its title) the weeks keep 18 and scroll under the
// month's title row, and the last week can be scrolled to.
struct WeekRowCase {
    const char *name;
    QSize size;
    // Tells whether the weeks are expected to be higher than the visible area, read from the
    // scroll bar's range.
    bool scrolls;
};
class BasicCalendarWeekRows : public ::testing::TestWithParam<WeekRowCase> {};

TEST_P(BasicCalendarWeekRows, StayReadable)
{
    const WeekRowCase &c = GetParam();
    // November 2026 begins on a Sunday, so its 30 days reach into the fifth row with the 29th and
    // 30th.
    const ZavorizWidget widget = basicWidget(QDate(2026, 11, 1), false);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarWidget view(controller);
    // The size is set before show(), so the first layout already happens in the room under test.
    view.resize(c.size);
    view.show();
    controller.updateWidget(widget);
    waitBasicLoaded(controller);
    ASSERT_EQ(view.dayCells().size(), 30u);
    for (const BasicCalendarDay *cell : view.dayCells())
        EXPECT_GE(cell->height(), 17) << cell->day().day.toString(Qt::ISODate).toStdString();
    QScrollArea *weeks = view.weeksArea();
    ASSERT_NE(weeks, nullptr);
    // A maximum of 0 means the content fits and there is nothing to scroll.
    EXPECT_EQ(weeks->verticalScrollBar()->maximum() > 0, c.scrolls);
    // The month's last day is reachable: scrolled into view it lies inside the visible area.
    BasicCalendarDay *last = view.dayCells().back();
    // Margins of 0 ask for no more scrolling than the cell itself needs, so the check below fails
    // if its last pixel row is cut off.
    weeks->ensureWidgetVisible(last, 0, 0);
    QApplication::processEvents();
    // Coordinates relative to the viewport change with the scroll position, which makes the
    // comparison with the viewport's own rectangle meaningful.
    const QRect shown(last->mapTo(weeks->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(weeks->viewport()->rect().contains(shown)) << shown.top() << " " << shown.bottom();
    testing::saveScreenshot(view, QStringLiteral("widget_basicCalendar_%1").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BasicCalendarWeekRows,
                         ::testing::Values(WeekRowCase{"tall", QSize(700, 500), false},
                                           WeekRowCase{"two_slots_high", QSize(380, 115), true}),
                         [](const auto &info) { return std::string(info.param.name); });

// January is chosen so that one step back also changes the year, and December's 31 cells show that
// the new month was really built.
TEST(BasicCalendarWidget, SundayWeeksAndStepsBackOverTheYear)
{
    const ZavorizWidget widget = basicWidget(QDate(2025, 1, 1), false);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarWidget view(controller);
    view.resize(700, 500);
    controller.updateWidget(widget);
    waitBasicLoaded(controller);
    EXPECT_EQ(view.weekdayHeaders().value(0), QStringLiteral("Sun"));
    view.navigateMonth(false);
    waitBasicLoaded(controller);
    EXPECT_FALSE(controller.navigatingForward());
    EXPECT_EQ(controller.dateRange().start, QDateTime(QDate(2024, 12, 1), QTime(0, 0)));
    EXPECT_EQ(view.dayCells().size(), 31u);
}

TEST(BasicCalendarWidget, ANewMonthSlidesInFromItsSideWhileItsCellsTakeClicks)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
        BasicCalendarQueryController controller(widget, basicSampleSources());
        BasicCalendarWidget view(controller);
        view.resize(900, 560);
        view.show();
        controller.updateWidget(widget);
        waitBasicLoaded(controller);
        EXPECT_EQ(view.monthSlide()->state(), QAbstractAnimation::Stopped); // the first month does not slide
        // Asks for the same range again: the data arrives anew, but the month is unchanged, and
        // only a change of month may slide.
        controller.fetchDataForRange(controller.dateRange());
        waitBasicLoaded(controller);
        EXPECT_EQ(view.monthSlide()->state(), QAbstractAnimation::Stopped); // nor does a reload of it

        view.navigateMonth(true);
        waitBasicLoaded(controller);
        ASSERT_EQ(view.monthSlide()->state(), QAbstractAnimation::Running);
        // Paused, the animation no longer follows the clock, so the picture is taken at exactly
        // 150 however slow the machine is.
        view.monthSlide()->pause();
        view.monthSlide()->setCurrentTime(150);
        EXPECT_FALSE(
            testing::saveScreenshot(view, QStringLiteral("widget_basicCalendar_slide_%1")
                                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                .isEmpty());
        // Mid-slide the pointer reaches February's cells at their final places, not the picture.
        BasicCalendarDay *first = view.dayCells().front();
        EXPECT_EQ(first->day().day, QDate(2026, 2, 1));
        const QPoint centre = first->mapTo(&view, first->rect().center());
        // childAt() passes over widgets that are transparent for mouse events, so a moving picture
        // on top must be one of those, or it would be returned here in place of the cell.
        EXPECT_EQ(view.childAt(centre), first);

        // Going on during the slide finishes it at once and slides March in from the start.
        view.navigateMonth(true);
        // Both states are allowed because the next month may or may not have arrived yet: either
        // the old slide has ended, or March's has just begun at time 0. A slide still at 150 would
        // fail.
        EXPECT_TRUE(view.monthSlide()->state() == QAbstractAnimation::Stopped ||
                    view.monthSlide()->currentTime() == 0);
        waitBasicLoaded(controller);
        EXPECT_EQ(controller.dateRange().start.date(), QDate(2026, 3, 1));
        EXPECT_EQ(view.monthSlide()->state(), QAbstractAnimation::Running);
        // Setting the time to the end stops a QAbstractAnimation by itself, so no waiting is
        // needed to see the settled month.
        view.monthSlide()->setCurrentTime(300);
        EXPECT_EQ(view.monthSlide()->state(), QAbstractAnimation::Stopped);
        EXPECT_EQ(view.dayCells().front()->day().day, QDate(2026, 3, 1));
        const QPoint march = view.dayCells().front()->mapTo(&view, view.dayCells().front()->rect().center());
        EXPECT_EQ(view.childAt(march), view.dayCells().front());
    }
}

TEST(BasicCalendarDay, ACrowdedCellGrowsOverItsNeighboursAndShrinksWhenLeft)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
        BasicCalendarQueryController controller(widget, basicSampleSources());
        BasicCalendarWidget view(controller);
        view.resize(900, 560);
        controller.updateWidget(widget);
        waitBasicLoaded(controller);
        // The cell is searched with the same crowding rule the cells follow, so the test does not
        // depend on which day of the sample data is crowded.
        BasicCalendarDay *busy = nullptr;
        for (BasicCalendarDay *cell : view.dayCells()) {
            if (isBasicCalendarDayCrowded(cell->day(), controller.configuration())) {
                busy = cell;
                break;
            }
        }
        ASSERT_TRUE(busy);
        busy->setHovered(true);
        ASSERT_TRUE(busy->isExpanded());
        ASSERT_EQ(busy->growthAnimation()->state(), QAbstractAnimation::Running);
        // Holding the animation still makes the growth at a given time a fixed number: halfway
        // through 200 it is half of the added 0.02, which gives 1.01.
        busy->growthAnimation()->pause();
        busy->growthAnimation()->setCurrentTime(100);
        EXPECT_NEAR(busy->growth(), 1.01, 1e-9);
        ASSERT_TRUE(busy->graphicsEffect());
        EXPECT_TRUE(busy->graphicsEffect()->isEnabled());
        // The effect has to reach past the cell, by 2 on the sides and the top and 4 below; what
        // lies outside its bounding rectangle would not be painted.
        EXPECT_TRUE(
            busy->graphicsEffect()->boundingRect().contains(QRectF(busy->rect()).adjusted(-2, -2, 2, 4)));
        busy->growthAnimation()->setCurrentTime(200);
        EXPECT_DOUBLE_EQ(busy->growth(), 1.02);
        EXPECT_FALSE(
            testing::saveScreenshot(view, QStringLiteral("widget_basicCalendar_grown_%1")
                                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                .isEmpty());

        busy->setHovered(false);
        ASSERT_EQ(busy->growthAnimation()->state(), QAbstractAnimation::Running);
        // The way back takes its time from zero again, so 200 is its end as well and the growth is
        // exactly 1.0 there.
        busy->growthAnimation()->setCurrentTime(200);
        EXPECT_DOUBLE_EQ(busy->growth(), 1.0);
        // The effect object stays on the cell and is switched off, which is why it can still be
        // asked here after the cell has shrunk.
        EXPECT_FALSE(busy->graphicsEffect()->isEnabled());

        // A quiet cell never grows.
        for (BasicCalendarDay *cell : view.dayCells()) {
            if (!isBasicCalendarDayCrowded(cell->day(), controller.configuration())) {
                cell->setHovered(true);
                EXPECT_EQ(cell->growthAnimation()->state(), QAbstractAnimation::Stopped);
                EXPECT_DOUBLE_EQ(cell->growth(), 1.0);
                break;
            }
        }
    }
}

TEST(BasicCalendarDay, ExpandsOnHoverOnlyWhenCrowdedAndListsTheDayMenu)
{
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    // One metric and one session are below the crowding limit; the copy further down adds a
    // planned session, and that is enough to cross it.
    BasicCalendarDayData quiet;
    quiet.day = QDate(2026, 1, 2);
    quiet.variables = {Value::map({{"name", "Sleep"}, {"value", 12.3456}})};
    quiet.trainingSessions = {CalendarTrainingSession{
        "s", "Running", QDateTime(QDate(2026, 1, 2), QTime(7, 30)), 3900, "Running", {}, {}}};
    BasicCalendarDay day(controller, QDate(2026, 1, 2), quiet);
    day.resize(170, 120);
    day.setHovered(true);
    EXPECT_FALSE(day.isExpanded());
    // Values are rounded to two decimals, so 12.3456 reads 12.35, and 3900 seconds read 1h 5m.
    EXPECT_TRUE(day.shownTexts().contains(QStringLiteral("Sleep: 12.35")));
    EXPECT_TRUE(day.shownTexts().contains(QStringLiteral("Running 07:30 (1h 5m)")));
    // The first entry is the day's header, disabled because it is not a command; the sessions and
    // their actions follow it.
    const QList<ZavorizMenuItem> items = day.dayMenuItems().result();
    ASSERT_GE(items.size(), 3);
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].label, QStringLiteral("Running - 07:30 (1h 5m)"));
    EXPECT_EQ(items[2].label, QStringLiteral("Add Tag to Session"));

    BasicCalendarDayData crowded = quiet;
    PlannedTrainingSession planned;
    planned.templateId = QStringLiteral("gone");
    planned.scheduledDate = QDateTime(QDate(2026, 1, 2), QTime(18, 0));
    crowded.plannedSessions = {planned};
    BasicCalendarDay busy(controller, QDate(2026, 1, 2), crowded);
    // So small a cell makes the counter appear. Once it is hovered, the same cell at the same size
    // lists the planned session by name, since the expanded view leaves nothing out.
    busy.resize(100, 60);
    EXPECT_TRUE(busy.shownTexts().contains(QStringLiteral(" +1"))); // the planned chip does not fit
    busy.setHovered(true);
    EXPECT_TRUE(busy.isExpanded());
    EXPECT_TRUE(busy.shownTexts().contains(QStringLiteral("Planned 18:00")));
    const QList<ZavorizMenuItem> busyItems = busy.dayMenuItems().result();
    // The chip says only "Planned", while the menu names the session by its template id, with its
    // time and its state.
    EXPECT_EQ(busyItems.last().label, QStringLiteral("gone - 18:00 (scheduled)"));
}

// A cell shows as many metric entries as the room below its day number allows, and counts the rest.
TEST(BasicCalendarDay, ShowsTheMetricEntriesItsHeightHoldsAndCountsTheRest)
{
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarDayData data;
    data.day = QDate(2026, 1, 2);
    data.variables = {Value::map({{"name", "Sleep"}, {"value", 7}}),
                      Value::map({{"name", "Rest"}, {"value", 55}}),
                      Value::map({{"name", "Steps"}, {"value", 9000}})};
    // The heights are picked round the steps of the rule: 60 holds one entry, 110 two and 140 all
    // three. The counter has to add up with the entries shown, as in 1 and "+2 more".
    struct Case {
        int height;
        QStringList shown;
        QString more;
    };
    for (const Case &c :
         {Case{110, {QStringLiteral("Sleep: 7"), QStringLiteral("Rest: 55")}, QStringLiteral("+1 more")},
          Case{140,
               {QStringLiteral("Sleep: 7"), QStringLiteral("Rest: 55"), QStringLiteral("Steps: 9000")},
               QString()},
          Case{60, {QStringLiteral("Sleep: 7")}, QStringLiteral("+2 more")}}) {
        BasicCalendarDay day(controller, data.day, data);
        day.resize(170, c.height);
        // The day number comes first in the list of shown texts. The whole list is compared, so an
        // entry too many or in another order fails too.
        QStringList expected{QStringLiteral("2")};
        expected << c.shown;
        if (!c.more.isEmpty())
            expected << c.more;
        EXPECT_EQ(day.shownTexts(), expected) << c.height;
    }
}

// A hovered crowded cell lists all its items; what does not fit below its day number scrolls with
// the wheel, and at the body's ends (or in a cell whose items fit) the wheel goes on to the page.
TEST(BasicCalendarDay, TheBodyOfAnExpandedCellScrollsWhenItDoesNotFit)
{
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarDayData data;
    data.day = QDate(2026, 1, 2);
    for (int i = 0; i < 6; ++i)
        data.variables.push_back(Value::map({{"name", QStringLiteral("M%1").arg(i)}, {"value", i}}));
    // Sends the event straight to the cell and reports whether it was accepted. One step is a
    // wheel notch of 120, negative for scrolling down; Qt offers an ignored wheel event to the
    // parent, which is how the page gets it.
    const auto wheel = [](QWidget &target, int steps) {
        QWheelEvent event(QPointF(20, 60), target.mapToGlobal(QPointF(20, 60)), QPoint(),
                          QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&target, &event);
        return event.isAccepted();
    };
    BasicCalendarDay day(controller, data.day, data);
    day.resize(170, 110);
    day.setHovered(true);
    ASSERT_TRUE(day.isExpanded());
    EXPECT_TRUE(day.shownTexts().contains(QStringLiteral("M5: 5")));
    // grab() makes the cell paint itself although it was never shown. The scroll range is read
    // after such a painting here and for the two cells below.
    day.grab();
    EXPECT_GT(day.maxScroll(), 0);
    EXPECT_TRUE(wheel(day, 1));
    EXPECT_GT(day.scrollOffset(), 0);
    // Twenty notches go far past the end, so the offset has to be held at the maximum instead of
    // running on.
    EXPECT_TRUE(wheel(day, 20));
    EXPECT_DOUBLE_EQ(day.scrollOffset(), day.maxScroll());
    EXPECT_FALSE(wheel(day, 1)); // at the end: the page scrolls on
    day.setHovered(false);
    EXPECT_DOUBLE_EQ(day.scrollOffset(), 0); // back to the counted view, from its top

    // Tags that do not fit beside each other wrap onto further lines, which scroll as well.
    BasicCalendarDayData tagged;
    tagged.day = data.day;
    for (int i = 0; i < 12; ++i) {
        TagModel tag;
        tag.id = QStringLiteral("t%1").arg(i);
        tag.tagTypeCode = QStringLiteral("long_tag_name_%1").arg(i);
        tagged.tags.push_back(tag);
    }
    // Twelve tags make the cell crowded, so it expands when hovered and has to place each tag
    // instead of counting the rest.
    BasicCalendarDay tags(controller, tagged.day, tagged);
    tags.resize(170, 110);
    tags.setHovered(true);
    ASSERT_TRUE(tags.isExpanded());
    tags.grab();
    EXPECT_GT(tags.maxScroll(), 0);

    BasicCalendarDayData fitting;
    fitting.day = data.day;
    fitting.variables = {data.variables[0]};
    BasicCalendarDay quiet(controller, fitting.day, fitting);
    quiet.resize(170, 110);
    quiet.grab();
    // Without a scroll range even the first notch is refused, so a quiet cell never holds up the
    // page under the pointer.
    EXPECT_DOUBLE_EQ(quiet.maxScroll(), 0);
    EXPECT_FALSE(wheel(quiet, 1));
}

// The tags row draws its chips in the colour the tag chip reads from the colour text: a kind
// made in the tag editor ("#" and eight digits) or for a template ("#" and six) in its own
// colour, a text that reads as no colour in the chip's blue.
TEST(BasicCalendarDay, TagChipsReadTheirColourAsTheTagChipDoes)
{
    applyApplicationTheme(false);
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    // The third text is the decimal form, in which 4294198070 stands for 0xFFF44336. The eight
    // digits after "#" begin with the alpha.
    for (const auto &[text, colour] :
         {std::pair{"#ff4caf50", 0xFF4CAF50u}, std::pair{"#2196f3", 0xFF2196F3u},
          std::pair{"4294198070", 0xFFF44336u}, std::pair{"no colour", 0xFF3B82F6u}}) {
        BasicCalendarDayData data;
        data.day = QDate(2026, 1, 2);
        TagModel tag;
        tag.id = QStringLiteral("t");
        tag.tagTypeCode = QStringLiteral("race");
        tag.color = QString::fromLatin1(text);
        data.tags = {tag};
        BasicCalendarDay day(controller, data.day, data);
        day.resize(170, 110);
        ASSERT_TRUE(day.shownTexts().contains(QStringLiteral("race"))) << text;
        // Drawn on opaque white, so that each pixel is a plain colour that can be compared with
        // the expected number.
        QImage image(day.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        day.render(&image);
        int dotPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dotPixels += image.pixel(x, y) == colour;
        EXPECT_GT(dotPixels, 0) << text;
    }
}

// The tags that do not fit a quiet cell's row are counted, and the pointer on the counter lists
// them in a card below it, which goes when the pointer moves on.
TEST(BasicCalendarDay, ThePointerOnTheHiddenTagsCounterListsThem)
{
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarDayData data;
    data.day = QDate(2026, 1, 2);
    for (const char *code : {"race", "long_recovery_day", "altitude_camp"}) {
        TagModel tag;
        tag.id = QString::fromLatin1(code);
        tag.tagTypeCode = QString::fromLatin1(code);
        tag.color = QStringLiteral("#ff4caf50");
        data.tags.push_back(tag);
    }
    data.tags.pop_back(); // two tags: not crowded, so the cell does not expand on hover
    BasicCalendarDay day(controller, data.day, data);
    // At this width just one of the two names has room, which leaves "+1" for the longer one.
    day.resize(110, 80);
    ASSERT_TRUE(day.shownTexts().contains(QStringLiteral("+1")));
    // The counter's area is read after a painting, and the check for an empty area guards the
    // pointer moves that aim at its middle.
    day.grab();
    const QRectF counter = day.hiddenTagsArea();
    ASSERT_FALSE(counter.isEmpty());
    // A move without buttons, sent directly to the cell, so the test does not depend on where the
    // real pointer is.
    const auto moveTo = [&day](const QPointF &at) {
        QMouseEvent move(QEvent::MouseMove, at, day.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&day, &move);
    };
    day.setHovered(true);
    ASSERT_FALSE(day.isExpanded());
    // First a point in the cell's corner: hovering the cell alone must not open the card, it takes
    // the counter itself.
    moveTo(QPointF(2, 2));
    EXPECT_EQ(day.hiddenTagsCard(), nullptr);
    moveTo(counter.center());
    QWidget *card = day.hiddenTagsCard();
    ASSERT_NE(card, nullptr);
    QStringList texts;
    for (const QLabel *label : card->findChildren<QLabel *>())
        texts << label->text();
    // The title is the card's only label; the tags are chips of their own class and are checked
    // apart, with name and colour.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Hidden Tags (1)")});
    const QList<TagChipSquared *> chips = card->findChildren<TagChipSquared *>();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->name(), QStringLiteral("long_recovery_day"));
    EXPECT_EQ(chips[0]->color().rgba(), 0xFF4CAF50u);
    EXPECT_GE(card->y(), int(counter.bottom()));
    moveTo(QPointF(2, 2));
    EXPECT_EQ(day.hiddenTagsCard(), nullptr);
}

// A planned chip carries its state's sign: done and skipped sessions each their own.
TEST(BasicCalendarDay, PlannedChipsShowTheSignOfTheirState)
{
    applyApplicationTheme(false);
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    // The sign's ink: the pixels of the sign's square that stand apart from the chip behind it.
    const auto sign = [&controller](PlannedSessionStatus status) {
        // The returned list has one entry per pixel of the sign's square, row by row, so the lists
        // of two states can be compared place by place.
        BasicCalendarDayData data;
        data.day = QDate(2026, 1, 2);
        PlannedTrainingSession planned;
        planned.templateId = QStringLiteral("t");
        planned.scheduledDate = QDateTime(data.day, QTime(18, 0));
        planned.status = status;
        data.plannedSessions = {planned};
        BasicCalendarDay day(controller, data.day, data);
        day.resize(170, 110);
        QImage image(day.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        day.render(&image);
        // This point lies just right of the square searched below, so it gives the chip's own
        // colour for this state.
        const QColor chip = image.pixelColor(19, 32);
        QList<int> distance;
        // The square runs from 26 to 38 down and from 6 to 18 across, 13 by 13, or 169 pixels.
        // These numbers follow the chip's place in a cell of this size and must move with it if
        // the layout changes.
        for (int y = 26; y < 39; ++y)
            for (int x = 6; x < 19; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The distance is the sum of the differences in red, green and blue, without a
                // sign, so lighter and darker ink count alike.
                distance << std::abs(pixel.red() - chip.red()) + std::abs(pixel.green() - chip.green()) +
                                std::abs(pixel.blue() - chip.blue());
            }
        // Ink is what stands at least half as far from the chip as the sign's strongest pixel.
        const int strongest = *std::max_element(distance.begin(), distance.end());
        QList<bool> ink;
        for (int d : distance)
            ink << (d * 2 > strongest);
        return ink;
    };
    const QList<bool> done = sign(PlannedSessionStatus::Completed);
    const QList<bool> skipped = sign(PlannedSessionStatus::Skipped);
    const QList<bool> scheduled = sign(PlannedSessionStatus::Scheduled);
    const auto differing = [](const QList<bool> &a, const QList<bool> &b) {
        int count = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            count += a[i] != b[i];
        return count;
    };
    // Makes sure there is a sign at all, since two empty squares would otherwise count as the same
    // shape.
    EXPECT_GT(done.count(true), 10);
    EXPECT_GE(differing(done, skipped), 5);
    EXPECT_GE(differing(done, scheduled), 5);
    EXPECT_GE(differing(skipped, scheduled), 5);
    // Up to 3 pixels may change sides, because another colour shifts smoothed edge pixels across
    // the half mark. Different signs have to differ in at least 5.
    EXPECT_LE(differing(scheduled, sign(PlannedSessionStatus::Rescheduled)),
              3); // the same sign, another colour
}

// The day menu's header gives the day in the format the user chose; the kit's own without one.
TEST(BasicCalendarDay, TheDayMenuHeaderShowsTheDateInTheUsersFormat)
{
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarDayData data;
    data.day = QDate(2026, 1, 2);
    for (const auto &[pattern, header] :
         {std::pair{QStringLiteral("yyyy-MM-dd"), QStringLiteral("2026-01-02")},
          std::pair{QStringLiteral("MM/dd/yyyy"), QStringLiteral("01/02/2026")},
          std::pair{QString(), QStringLiteral("02.01.2026")}}) {
        // The format holds for one pass of the loop, and the guard stands before the cell so that
        // it outlives both the cell and its menu.
        const testing::ScopedDateFormat format(pattern);
        BasicCalendarDay day(controller, data.day, data);
        const QList<ZavorizMenuItem> items = day.dayMenuItems().result();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(items[0].label, header) << pattern.toStdString();
    }
}

// The tag entries of the day menu carry their tag's colour as the dot: a kind's colour in "Add
// Tag to Session", a session tag's in "Remove Tag from Session".
TEST(BasicCalendarDay, TheDayMenuTagEntriesShowTheirTagsColour)
{
    // Declared first and so destroyed last: the folder is still there when the database in it
    // goes.
    QTemporaryDir dir;
    auto database = std::make_shared<ZavorizDatabase>(dir.path());
    ServiceRegistry::instance().registerNow<ZavorizDatabase>(database);
    struct Unregister {
        // Runs on every way out of the test, also when an ASSERT returns early, so the registry
        // does not keep this database for the tests that follow.
        ~Unregister() { ServiceRegistry::instance().unregister<ZavorizDatabase>(); }
    } unregister;
    const QDateTime start(QDate(2026, 1, 2), QTime(7, 30));
    // Both inserts are waited for, so the menu cannot read the database before the kind and the
    // session's tag are in it.
    insertAbstractTag(*database,
                      AbstractTag{QStringLiteral("race"), QStringLiteral("race"), QStringLiteral("Race"),
                                  QStringLiteral("zavoriz"), QStringLiteral("4294198070")})
        .waitForFinished();
    // The "s" ties the tag to the session of that id built below; that is what brings it into the
    // remove menu.
    insertTag(*database, Tag{QStringLiteral("t"), QStringLiteral("race"), start, start, start, start,
                             QStringLiteral("s"), std::nullopt, QStringLiteral("zavoriz")})
        .waitForFinished();
    const ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    BasicCalendarDayData data;
    data.day = QDate(2026, 1, 2);
    data.trainingSessions = {CalendarTrainingSession{"s", "Running", start, 3900, "Running", {}, {}}};
    BasicCalendarDay day(controller, data.day, data);
    QFuture<QList<ZavorizMenuItem>> loading = day.dayMenuItems();
    // This wait keeps the event loop running for up to ten seconds, while result() on an
    // unfinished future would block this thread.
    ASSERT_TRUE(QTest::qWaitFor([&loading] { return loading.isFinished(); }, 10000));
    const QList<ZavorizMenuItem> items = loading.result();
    // An unknown label gives an empty item, so the size check after the call fails cleanly instead
    // of indexing into nothing.
    const auto entry = [&items](const QString &label) {
        for (const ZavorizMenuItem &item : items)
            if (item.label == label)
                return item;
        return ZavorizMenuItem{};
    };
    const QColor red = QColor::fromRgba(0xFFF44336);
    const ZavorizMenuItem add = entry(QStringLiteral("Add Tag to Session"));
    // The entry has one sub-item for each session of the day, and the tags hang below that
    // session, hence the two levels.
    ASSERT_EQ(add.subItems.size(), 1);
    ASSERT_EQ(add.subItems[0].subItems.size(), 2); // the dialog, then the one kind
    EXPECT_EQ(add.subItems[0].subItems[1].label, QStringLiteral("Race"));
    EXPECT_EQ(add.subItems[0].subItems[1].iconColor, red);
    const ZavorizMenuItem remove = entry(QStringLiteral("Remove Tag from Session"));
    ASSERT_EQ(remove.subItems.size(), 1);
    // Removing lists just the tags the session has, without a dialog entry in front, so the first
    // sub-item is already the tag.
    ASSERT_EQ(remove.subItems[0].subItems.size(), 1);
    EXPECT_EQ(remove.subItems[0].subItems[0].iconColor, red);
}

TEST(BasicCalendarEditor, AddsRenamesResetsAndRemovesMetrics)
{
    ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    // Starting without metrics lets the test count exactly what it adds itself.
    widget.calendarConfiguration->selectedVariables.clear();
    BasicCalendarQueryController controller(widget, basicSampleSources());
    controller.updateWidget(widget);
    std::vector<ZavorizWidget> saved;
    // Each change calls back with the whole widget record, so the last saved one is the editor's
    // current state and the number of records is the number of changes.
    BasicCalendarEditor editor(widget, controller, [&saved](const ZavorizWidget &w) { saved.push_back(w); });
    // The same variable is added twice, first without a name. An empty name falls back to the
    // variable string, and the two entries are told apart by their keys.
    editor.addVariable(QStringLiteral("garmin.activity.steps"), QString());
    editor.addVariable(QStringLiteral("garmin.activity.steps"), QStringLiteral("Steps"));
    ASSERT_EQ(saved.size(), 2u);
    // A copy, because the next change appends to saved and may move its records, while the keys in
    // here are still needed.
    const std::vector<ZavorizVariable> added = saved.back().calendarConfiguration->selectedVariables;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].name, QStringLiteral("garmin.activity.steps"));
    EXPECT_EQ(added[1].position, 1);
    EXPECT_EQ(added[1].color, 0xFF2196F3u);
    EXPECT_NE(added[0].key, added[1].key);
    waitBasicLoaded(controller);
    ASSERT_EQ(editor.cards().size(), 2);
    EXPECT_FALSE(editor.cards()[0].second); // the variable string as name: no reset button
    EXPECT_TRUE(editor.cards()[1].second);
    // The reset finds its entry by key, so the other entry with the same variable is untouched.
    editor.resetVariableNameToDefault(added[1].key);
    EXPECT_EQ(saved.back().calendarConfiguration->selectedVariables[1].name,
              QStringLiteral("garmin.activity.steps"));
    editor.removeVariable(added[0].key);
    ASSERT_EQ(saved.back().calendarConfiguration->selectedVariables.size(), 1u);
    // The entry that is left keeps position 1: removing does not number the others again, so
    // positions may have gaps.
    EXPECT_EQ(saved.back().calendarConfiguration->selectedVariables[0].position, 1);
    CalendarConfiguration hidePlanned = controller.configuration();
    hidePlanned.showPlannedSessions = false;
    // Saving one changed option must not lose the metric that is left, which the size check below
    // confirms.
    editor.saveCalendarConfiguration(hidePlanned);
    EXPECT_FALSE(saved.back().calendarConfiguration->showPlannedSessions);
    EXPECT_EQ(saved.back().calendarConfiguration->selectedVariables.size(), 1u);
    waitBasicLoaded(controller);
    editor.resize(520, std::max(420, editor.sizeHint().height()));
    applyApplicationTheme(false);
    testing::saveScreenshot(editor, QStringLiteral("widget_basicCalendar_editor_light"));
    applyApplicationTheme(true);
    testing::saveScreenshot(editor, QStringLiteral("widget_basicCalendar_editor_dark"));
}

// The form scrolls vertically only: in the dashboard's narrow edit panel nothing in it needs
// more width than the panel has, so no part of a row is pushed out sideways.
TEST(BasicCalendarEditor, FitsTheNarrowEditPanelWithoutScrollingSideways)
{
    ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    controller.updateWidget(widget);
    waitBasicLoaded(controller);
    BasicCalendarEditor editor(widget, controller, [](const ZavorizWidget &) {});
    // The width of 320 is the limit that the hints are measured against; the height is free, since
    // the form scrolls that way.
    editor.resize(320, 900);
    editor.show();
    QApplication::processEvents();
    EXPECT_LE(editor.minimumSizeHint().width(), 320);
    // Goes through the single widgets as well, so a failure names the one that is too wide.
    // ADD_FAILURE does not end the loop, so each of them is reported. isVisible() needs the editor
    // to be shown first.
    for (QWidget *child : editor.findChildren<QWidget *>())
        if (child->isVisible() && child->minimumSizeHint().width() > 320)
            ADD_FAILURE() << child->metaObject()->className() << " " << child->objectName().toStdString()
                          << " needs " << child->minimumSizeHint().width();
}

// The editor's sections sit at one inset, like those of the other widget editors: the session
// options and the displayed metrics line up with the header and the filters.
TEST(BasicCalendarEditor, SectionsShareOneInset)
{
    ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    controller.updateWidget(widget);
    waitBasicLoaded(controller);
    QWidget window;
    window.resize(520, 900);
    // The window owns the editor and deletes it at the end of the test. There is no layout between
    // them, so the editor gets the window's size by hand.
    auto *editor = new BasicCalendarEditor(
        widget, controller, [](const ZavorizWidget &) {}, &window);
    editor->resize(window.size());
    window.show();
    QApplication::processEvents();

    testing::expectSectionsShareOneInset(editor, 4); // header, filters, session options, displayed metrics
}

// The cards follow a theme switch: their frame and the dimmed variable string take the new
// theme's colours without the editor being built again.
TEST(BasicCalendarEditor, CardsTakeTheNewThemesColours)
{
    ZavorizWidget widget = basicWidget(QDate(2026, 1, 1), true);
    BasicCalendarQueryController controller(widget, basicSampleSources());
    controller.updateWidget(widget);
    waitBasicLoaded(controller);
    applyApplicationTheme(false);
    BasicCalendarEditor editor(widget, controller, [](const ZavorizWidget &) {});
    editor.resize(520, 600);
    editor.show();
    QApplication::processEvents();
    // Labels and frames are found by their object names, so renaming them in the editor breaks
    // this test.
    const QList<QLabel *> names = editor.findChildren<QLabel *>(QStringLiteral("variableCardVariable"));
    ASSERT_FALSE(names.isEmpty());
    QFrame *card = editor.findChild<QFrame *>(QStringLiteral("variableCard"));
    ASSERT_NE(card, nullptr);
    // Colour and style sheet are kept as values before the switch. The same label and frame are
    // read again afterwards, which shows they were updated in place.
    const QColor lightText = names.first()->palette().color(QPalette::WindowText);
    const QString lightFrame = card->styleSheet();
    applyApplicationTheme(true);
    QApplication::processEvents();
    EXPECT_NE(names.first()->palette().color(QPalette::WindowText), lightText);
    EXPECT_NE(card->styleSheet(), lightFrame);
    // Being different is not enough: the frame has to carry the new theme's outline at half
    // opacity, written as #AARRGGBB, the form in which the style sheet holds it.
    EXPECT_TRUE(card->styleSheet().contains(withOpacity(currentTheme().outline, 0.5).name(QColor::HexArgb)));
}

} // namespace
} // namespace zavoriz
