/*
 * Drives the progress calendar, the view that pairs it with a controller, and the editor for its
 * settings through real Qt widgets and events. Canned data sources answer the controller's
 * fetches, the controller holds the date range and the record, and the tests read the result back
 * from the view's page, the day cells, the tooltip or the saved records. Controllers are created
 * before the views and editors that refer to them, so they outlive them. The application theme and
 * the tooltip are shared by the whole process, so what one test sets there can reach the next.
 */
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "home/widgets/calendar/progress_calendar_with_query_controller.h"
#include "home/widgets/calendar/views/edit_progress_calendar.h"
#include "home/widgets/calendar/views/progress_calendar.h"
#include "home/widgets/calendar/views/progress_calendar_with_query.h"
#include "common_components/views/querable_metrics_dropdown2.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/date_format_source.h"
#include "common_components/day_menu_test_support.h"
#include "core/service_registry.h"
#include "common_components/views/zavoriz_tabs.h"
#include "support/fixed_date_format.h"
#include "support/editor_sections.h"
#include "support/test_support.h"
#include "utils/future_chain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace zavoriz {
namespace {

// A complete record: query, target and calendar configuration are all filled in. Tests that need a
// record without a target or a configuration reset that field afterwards. The query variable has
// to match the key that sampleSources() writes into its rows, otherwise the rows carry no value
// for it.
ZavorizWidget progressWidget(CalendarType type)
{
    ZavorizWidget widget;
    widget.id = QStringLiteral("progress");
    widget.type = ZavorizWidgetType::ProgressCalendar;
    widget.queryVariable = TextQueryVariable{QStringLiteral("oura.sleep.score"), CalculationType::Sum,
                                             CalculationTimeType::Daily};
    ProgressTarget target;
    // The sample values run from 55 to 110, so a target of 100 leaves days on both sides of it.
    target.target = 100;
    target.limitType = LimitType::MoreThan;
    widget.progressTarget = target;
    CalendarConfiguration configuration;
    configuration.calendarType = type;
    configuration.startOnMonday = true;
    widget.calendarConfiguration = configuration;
    return widget;
}

// Rows for every day of the asked range: a wave between 55 and 110, some days empty; a tag on
// the 3rd of each month.
WidgetDataSources sampleSources()
{
    WidgetDataSources sources;
    // The asked variables and options are ignored; only the range shapes the answer. The future is
    // already complete when it is returned.
    sources.metricQuery = [](const QStringList &, const DateTimeRange &range, const MetricQueryOptions &) {
        ValueList rows;
        int i = 0;
        // Both ends of the range are included. The counter advances in the loop header, so a
        // skipped day still moves the wave on: indexes 5, 11, 17, 23 and 29 give no row, which
        // leaves 26 rows in a month of 31 days.
        for (QDate day = range.start.date(); day <= range.end.date(); day = day.addDays(1), ++i) {
            if (i % 6 == 5)
                continue;
            // The remainder lies between 0 and 55, which bounds the value to 55 to 110. Index 0
            // gives 55, index 1 gives 92, index 2 gives 74 % 56 = 18 and so 73, and index 3 gives
            // 111 % 56 = 55 and so 110.
            rows.push_back(Value::map(
                {{"date", Value(QDateTime(day, QTime(0, 0)))}, {"oura.sleep.score", 55.0 + (i * 37 % 56)}}));
        }
        return readyFuture(rows);
    };
    // Each call returns a single tag, on the 3rd of the month in which the range starts; the end
    // is ignored. A range that covers a whole year therefore gets its tag on 3 January alone.
    sources.tagsForDateRange = [](const QDateTime &start, const QDateTime &) {
        TagModel tag;
        tag.id = QStringLiteral("t");
        tag.tagTypeCode = QStringLiteral("sick");
        tag.startDay = QDateTime(QDate(start.date().year(), start.date().month(), 3), QTime(0, 0));
        return readyFuture(std::vector<TagModel>{tag});
    };
    return sources;
}

// Waits for at most 40 rounds of 50 ms, about two seconds, and stops as soon as the controller is
// no longer loading. A timeout is not reported here, so the caller's own checks have to notice it.
// The last round of events lets the widgets take in the final state.
void waitLoaded(ProgressCalendarWithQueryController &controller)
{
    for (int i = 0; i < 40 && controller.isLoading(); ++i)
        QSignalSpy(&controller, &ProgressCalendarWithQueryController::stateChanged).wait(50);
    QApplication::processEvents();
}

TEST(ProgressCalendarView, DrawsTheMonthAndTheYearInBothThemes)
{
    for (const CalendarType type : {CalendarType::Monthly, CalendarType::Yearly}) {
        for (const bool dark : {false, true}) {
            applyApplicationTheme(dark);
            ProgressCalendarWithQueryController controller(progressWidget(type), sampleSources());
            // The view is attached before onInit(), so it goes through the whole load, from the
            // first state to the filled calendar.
            ProgressCalendarWithQuery view(controller);
            view.resize(type == CalendarType::Yearly ? QSize(960, 260) : QSize(300, 320));
            controller.onInit();
            waitLoaded(controller);
            // Page 2 holds the calendar; page 1 is the failure message, as the failed fetch test
            // shows. The check stops the test here, since the cells mean nothing on another page.
            ASSERT_EQ(view.shownPage(), 2);
            const QDate start = controller.dateRange().start.date();
            // There is one cell for each day of the period and none for days of the neighbouring
            // months. The count comes from the controller's own start date, so leap years and
            // short months work whenever the test runs.
            const size_t days =
                type == CalendarType::Yearly ? size_t(start.daysInYear()) : size_t(start.daysInMonth());
            EXPECT_EQ(view.calendar()->cells().size(), days);
            const QString name =
                QStringLiteral("widget_progressCalendar_%1_%2")
                    .arg(type == CalendarType::Yearly ? QStringLiteral("year") : QStringLiteral("month"),
                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // The name carries period and theme, so the four rounds write four different pictures.
            // An empty result means that none was saved.
            EXPECT_FALSE(testing::saveScreenshot(view, name).isEmpty());
        }
    }
}

TEST(ProgressCalendarView, NavigationHandsTheNeighbouringMonthToTheController)
{
    ProgressCalendarWithQueryController controller(progressWidget(CalendarType::Monthly), sampleSources());
    ProgressCalendarWithQuery view(controller);
    view.resize(300, 320);
    controller.onInit();
    waitLoaded(controller);
    // A copy taken before navigating, because the controller's range is replaced by the step back.
    // The last argument of neighbouringCalendarPeriod() below selects the earlier period.
    const DateTimeRange before = controller.dateRange();
    view.calendar()->navigatePrevious();
    waitLoaded(controller);
    EXPECT_EQ(controller.dateRange(), neighbouringCalendarPeriod(CalendarType::Monthly, before, false));
    // The expected header is built with the default locale, so the month's name matches on
    // machines set to any language.
    EXPECT_EQ(view.calendar()->headerText(),
              QLocale().toString(controller.dateRange().start, QStringLiteral("MMMM yyyy")));
}

// A year in a narrow tile keeps days of side 8 and scrolls sideways, the scroll bar always shown;
// scrolled to its end, the last week stands inside the calendar and the first is out of reach.
TEST(ProgressCalendarView, ANarrowYearScrollsInsteadOfShrinkingItsDays)
{
    CalendarConfiguration configuration;
    configuration.calendarType = CalendarType::Yearly;
    configuration.startOnMonday = true;
    const DateTimeRange year = calendarPeriodHolding(CalendarType::Yearly, QDate(2025, 3, 1));
    // 2025 begins on a Wednesday, so with weeks from Monday it spans 53 of them: 2 + 365 = 367
    // days' places, more than 52 * 7 = 364. At 8 wide, 53 columns need at least 424, more than
    // either width offers.
    for (const QSize size : {QSize(300, 200), QSize(200, 300)}) {
        ProgressCalendar calendar;
        calendar.resize(size);
        calendar.setInputs({}, configuration, year, {});
        calendar.show();
        QApplication::processEvents();
        // Also guards the loop below and the calls to front() and back(), which need a list that
        // is not empty.
        ASSERT_EQ(calendar.cells().size(), 365u);
        for (const ProgressCalendar::DayCell &cell : calendar.cells())
            ASSERT_DOUBLE_EQ(cell.rect.width(), 8.0);
        auto *bar = calendar.findChild<QScrollBar *>(QStringLiteral("yearScroll"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        ASSERT_GT(bar->maximum(), 0);
        // A copy of the rect at the unscrolled position, where the first day must still be found
        // under its own centre.
        const QRectF first = calendar.cells().front().rect;
        EXPECT_EQ(calendar.cellAt(first.center())->input.date.date(), QDate(2025, 1, 1));
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        // Read after the scroll, since the cell rects follow the scroll bar. The right edge can
        // then be compared directly with the calendar's width.
        const ProgressCalendar::DayCell &last = calendar.cells().back();
        EXPECT_EQ(last.input.date.date(), QDate(2025, 12, 31));
        EXPECT_LE(last.rect.right(), size.width());
        const ProgressCalendar::DayCell *hit = calendar.cellAt(last.rect.center());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->input.date.date(), QDate(2025, 12, 31));
        // Days scrolled out of view stay in cells(), but cellAt() answers null for them, so they
        // can be neither clicked nor hovered. The button test below relies on the same rule to
        // leave out hidden days.
        EXPECT_EQ(calendar.cellAt(calendar.cells().front().rect.center()), nullptr);
    }
}

// The previous and next buttons stand whole inside the calendar, clear of its days, in both
// layouts, wide and tall.
TEST(ProgressCalendarView, ThePeriodButtonsStandClearOfTheDays)
{
    for (const CalendarType type : {CalendarType::Monthly, CalendarType::Yearly}) {
        for (const QSize size : {QSize(960, 260), QSize(300, 320), QSize(420, 260)}) {
            CalendarConfiguration configuration;
            configuration.calendarType = type;
            ProgressCalendar calendar;
            calendar.resize(size);
            calendar.setInputs({}, configuration, calendarPeriodHolding(type, QDate(2025, 6, 1)), {});
            calendar.show();
            QApplication::processEvents();
            // These are the object names by which the buttons are found; renaming them in the
            // calendar breaks this lookup.
            for (const char *name : {"previousPeriod", "nextPeriod"}) {
                auto *button = calendar.findChild<QWidget *>(QLatin1String(name));
                ASSERT_NE(button, nullptr);
                const QRect box = button->geometry();
                // A button that was squeezed to fit would still pass the containment check, so its
                // size is compared with the hint as well.
                EXPECT_EQ(box.size(), button->sizeHint()) << name;
                EXPECT_TRUE(calendar.rect().contains(box)) << name << " " << size.width();
                // Days scrolled out of the year band's view are not shown.
                for (const ProgressCalendar::DayCell &cell : calendar.cells())
                    if (calendar.cellAt(cell.rect.center()))
                        ASSERT_FALSE(cell.rect.intersects(QRectF(box))) << name << " " << size.width();
            }
        }
    }
}

// The view shows its own fixed sentence on page 1; the exception's text, "disk gone", does not
// reach the user.
TEST(ProgressCalendarView, AFailedFetchShowsTheMessage)
{
    WidgetDataSources failing;
    failing.metricQuery = [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return failedFuture<ValueList>(std::make_exception_ptr(std::runtime_error("disk gone")));
    };
    ProgressCalendarWithQueryController controller(progressWidget(CalendarType::Monthly), failing);
    ProgressCalendarWithQuery view(controller);
    controller.onInit();
    waitLoaded(controller);
    EXPECT_EQ(view.shownPage(), 1);
    EXPECT_EQ(view.shownError(), QStringLiteral("Failed to load calendar data. Please try again."));
}

// The failure's icon and message take the error colour of the theme switched to.
TEST(ProgressCalendarView, AFailedFetchFollowsTheThemeSwitch)
{
    WidgetDataSources failing;
    failing.metricQuery = [](const QStringList &, const DateTimeRange &, const MetricQueryOptions &) {
        return failedFuture<ValueList>(std::make_exception_ptr(std::runtime_error("disk gone")));
    };
    for (const bool dark : {false, true}) {
        // Starts in the opposite theme, so the labels are first styled with the other colours. The
        // switch comes only after the failure is on display, which means the right colour can come
        // only from following the change.
        applyApplicationTheme(!dark);
        ProgressCalendarWithQueryController controller(progressWidget(CalendarType::Monthly), failing);
        ProgressCalendarWithQuery view(controller);
        controller.onInit();
        waitLoaded(controller);
        applyApplicationTheme(dark);
        QApplication::processEvents();
        // Read after the switch, as "#rrggbb" text, the form in which the label's style sheet must
        // contain it.
        const QString colour = currentTheme().error.name();
        for (const QLabel *label : view.findChildren<QLabel *>())
            if (label->isVisibleTo(&view))
                EXPECT_TRUE(label->styleSheet().contains(colour))
                    << (dark ? "dark: " : "light: ") << label->text().toStdString();
    }
    applyApplicationTheme(true);
}

// A month calendar of March 2025 with one entry, on 7 March (95 of 100), shown in a window.
struct MarchCalendar {
    MarchCalendar()
    {
        // The host is shown, laid out and able to receive events without a window appearing on the
        // screen. The attribute has to be set before show().
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(1000, 800);
        calendar = new ProgressCalendar(&host);
        calendar->setGeometry(0, 0, 400, 420);
        CalendarConfiguration configuration;
        configuration.calendarType = CalendarType::Monthly;
        // One input for a range of 31 days: the other days get cells without an entry, so the
        // seventh is looked up by date and not by its place among the inputs.
        calendar->setInputs(
            {CalendarInput{QDateTime(QDate(2025, 3, 7), QTime(0, 0)), 95.0, 100.0}}, configuration,
            {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 31), QTime(23, 59))}, {});
        host.show();
        QApplication::processEvents();
    }
    // Null when no cell has that date, which callers check first. The pointer leads into the
    // calendar's list of cells, so it must be used before new inputs rebuild that list.
    const ProgressCalendar::DayCell *seventh() const
    {
        for (const ProgressCalendar::DayCell &cell : calendar->cells())
            if (cell.input.date.date() == QDate(2025, 3, 7))
                return &cell;
        return nullptr;
    }

    QWidget host;
    // Owned by the host as its child and deleted with it.
    ProgressCalendar *calendar = nullptr;
};

// A click on a day opens its menu; "Assign Tag" and "Custom Metric Manual Input" run what the
// application installed, for that day, over the calendar.
TEST(ProgressCalendarView, ADaysMenuOpensTagAssignmentAndManualInputForThatDay)
{
    for (const QString &entry :
         {QStringLiteral("Assign Tag"), QStringLiteral("Custom Metric Manual Input")}) {
        // Each entry gets a new recorder and a new calendar, so ranOnly() judges one menu choice
        // alone. The recorder is created first and so outlives the calendar whose menu uses it.
        testing::DayMenuRecorder recorder;
        MarchCalendar march;
        ProgressCalendar *calendar = march.calendar;
        const ProgressCalendar::DayCell *seventh = march.seventh();
        ASSERT_NE(seventh, nullptr);
        // The cell's rect is in the calendar's own coordinates, so its centre can serve as the
        // click position without mapping.
        QTest::mouseClick(calendar, Qt::LeftButton, {}, seventh->rect.center().toPoint());
        ASSERT_TRUE(testing::chooseMenuEntry(calendar, entry)) << entry.toStdString();
        EXPECT_TRUE(recorder.ranOnly(entry, QDate(2025, 3, 7), calendar)) << entry.toStdString();
    }
}

// The tooltip has a fixed order: date, label, target, value, then the heading "Tags" and one line
// for each tag. A tag with a custom name shows that name, as "Sauna" does; the other shows its
// type code, "sick".
TEST(ProgressCalendarView, TooltipListsDateLabelTargetValueAndTags)
{
    CalendarInput input;
    input.date = QDateTime(QDate(2025, 3, 7), QTime(0, 0));
    input.value = 95;
    input.target = 100;
    input.label = QStringLiteral("oura.sleep.score");
    TagModel tag;
    tag.tagTypeCode = QStringLiteral("sick");
    TagModel commented;
    commented.tagTypeCode = QStringLiteral("tag_generic_sauna");
    commented.customName = QStringLiteral("Sauna");
    commented.comment = QStringLiteral("20 min, hot");
    input.tags = {tag, commented};
    // A tag's comment follows its name behind a divider.
    EXPECT_EQ(
        ProgressCalendar::tooltipText(input, QStringLiteral("dd.MM.yyyy")),
        QStringLiteral(
            "07.03.2025\noura.sleep.score\nTarget: 100.0\nValue: 95.0\nTags\nsick\nSauna | 20 min, hot"));
    // With only a date set, no line is dropped: the label leaves a blank line, the target stays
    // empty after its caption, the value reads 0.0 and the "Tags" heading stands alone.
    CalendarInput empty;
    empty.date = input.date;
    EXPECT_EQ(ProgressCalendar::tooltipText(empty, QStringLiteral("dd.MM.yyyy")),
              QStringLiteral("07.03.2025\n\nTarget: \nValue: 0.0\nTags"));
}

// Hovering a day shows its date in the user's format; without settings, the kit's own.
TEST(ProgressCalendarView, TheHoverTooltipShowsTheDateInTheUsersFormat)
{
    // For 7 March day and month differ, so a swapped order would show: 03/07/2025 against
    // 07.03.2025. The case without a pattern expects the day first, with dots.
    struct Case {
        std::optional<QString> userPattern;
        QString firstLine;
    };
    const Case cases[] = {
        {QStringLiteral("yyyy-MM-dd"), QStringLiteral("2025-03-07")},
        {QStringLiteral("MM/dd/yyyy"), QStringLiteral("03/07/2025")},
        {std::nullopt, QStringLiteral("07.03.2025")},
    };
    for (const Case &c : cases) {
        // Holds for one round of the loop and must stay alive until the tooltip has been read.
        const testing::ScopedDateFormat format(c.userPattern.value_or(QString()));
        MarchCalendar march;
        ProgressCalendar *calendar = march.calendar;
        const ProgressCalendar::DayCell *seventh = march.seventh();
        ASSERT_NE(seventh, nullptr);
        const QPointF at = seventh->rect.center();
        // A move without any button pressed, which is a plain hover. It is sent straight to the
        // calendar, so the real pointer's position plays no part.
        QMouseEvent move(QEvent::MouseMove, at, calendar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(calendar, &move);
        QApplication::processEvents();
        // Only the first line is compared, as the date stands there; the lines after it have their
        // own test.
        EXPECT_EQ(QToolTip::text().section(QLatin1Char('\n'), 0, 0), c.firstLine)
            << c.userPattern.value_or(QStringLiteral("none")).toStdString();
        // The tooltip belongs to the application and not to the calendar, so it is dismissed
        // before the next case hovers.
        QToolTip::hideText();
    }
}

// The saved records are read directly after each call, so an edit must reach the callback before
// the method returns. Each accepted edit adds one record, and back() is the newest.
TEST(EditProgressCalendar, EachChangeGoesToTheControllerThenIsSaved)
{
    ZavorizWidget widget = progressWidget(CalendarType::Monthly);
    widget.progressTarget.reset();
    ProgressCalendarWithQueryController controller(widget, sampleSources());
    controller.onInit();
    std::vector<ZavorizWidget> saved;
    EditProgressCalendar editor(widget, controller, [&saved](const ZavorizWidget &w) { saved.push_back(w); });

    // A lone point is no number and saves nothing. Empty text does count as an entry: it stores 0
    // and, as the record had no target, creates one with LessThan and Sum.
    editor.saveTarget(QStringLiteral("."));
    EXPECT_TRUE(saved.empty());
    editor.saveTarget(QString());
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved.back().progressTarget);
    EXPECT_EQ(saved.back().progressTarget->target, 0.0);
    EXPECT_EQ(saved.back().progressTarget->limitType, LimitType::LessThan);
    EXPECT_EQ(saved.back().progressTarget->type, CalculationType::Sum);

    editor.saveLimitType(LimitType::MoreThan);
    // A trailing point is accepted, so "12." is stored as 12. The limit type chosen just before
    // must survive, since changing the number edits the existing target and does not start a new
    // one.
    editor.saveTarget(QStringLiteral("12."));
    EXPECT_EQ(saved.back().progressTarget->target, 12.0);
    EXPECT_EQ(saved.back().progressTarget->limitType, LimitType::MoreThan);

    editor.saveCalendarType(CalendarType::Yearly);
    ASSERT_TRUE(saved.back().calendarConfiguration);
    EXPECT_EQ(saved.back().calendarConfiguration->calendarType, CalendarType::Yearly);
    // The new type also moves the controller from the month to the current year. That range is
    // what the record saved by the next edit carries, marked Custom.
    EXPECT_EQ(controller.dateRange(), currentCalendarPeriod(CalendarType::Yearly));
    // The time range goes with the next save.
    editor.saveQueryVariable(TextQueryVariable{QStringLiteral("garmin.sleep.score"), CalculationType::Sum,
                                               CalculationTimeType::Daily});
    EXPECT_EQ(saved.back().timeRange.quickSelection, ZavorizWidgetTimeRangeQuickSelection::Custom);
    EXPECT_EQ(saved.back().queryVariable->variable, QStringLiteral("garmin.sleep.score"));
    applyApplicationTheme(false);
    editor.resize(520, 1000);
    testing::saveScreenshot(editor, QStringLiteral("widget_progressCalendar_editor_light"));
    // Switched while the editor exists, so the second picture shows the same widget after it has
    // followed the theme.
    applyApplicationTheme(true);
    testing::saveScreenshot(editor, QStringLiteral("widget_progressCalendar_editor_dark"));
}

// The editor's sections sit at one inset, like those of the other widget editors, and its
// dropdowns fill their rows as the metric picker does.
TEST(EditProgressCalendar, SectionsShareOneInsetAndTheDropdownsFillTheirRows)
{
    const ZavorizWidget widget = progressWidget(CalendarType::Monthly);
    ProgressCalendarWithQueryController controller(widget, sampleSources());
    controller.onInit();
    QWidget window;
    window.resize(520, 900);
    auto *editor = new EditProgressCalendar(
        widget, controller, [](const ZavorizWidget &) {}, &window);
    // The window has no layout, so the editor is sized by hand. Widths can be trusted only after
    // show() and a round of events.
    editor->resize(window.size());
    window.show();
    QApplication::processEvents();

    testing::expectSectionsShareOneInset(editor, 4); // header, filters, target, calendar type
    const int metricWidth = editor->metricPicker()->width();
    // Keeps the comparisons below from passing on widths that are equal but collapsed; in a window
    // 520 wide a filled row is well over 300.
    EXPECT_GT(metricWidth, 300);
    EXPECT_EQ(editor->limitTypePicker()->width(), metricWidth);
    EXPECT_EQ(editor->calendarTypePicker()->width(), metricWidth);
}

// Choosing a calendar type in the editor, the one shown included, stores it (a record without a
// configuration gets one) and brings the calendar back to the current month or year.
TEST(EditProgressCalendar, ChoosingACalendarTypeStoresItAndShowsTheCurrentPeriod)
{
    struct Case {
        std::optional<CalendarType> stored;
        int chosen; // the dropdown's item: 0 monthly, 1 yearly
        CalendarType expected;
    };
    const Case cases[] = {{std::nullopt, 0, CalendarType::Monthly},
                          {CalendarType::Monthly, 0, CalendarType::Monthly},
                          {CalendarType::Yearly, 1, CalendarType::Yearly},
                          {CalendarType::Monthly, 1, CalendarType::Yearly}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "stored " << (c.stored ? int(*c.stored) : -1) << " chosen " << c.chosen);
        ZavorizWidget widget = progressWidget(c.stored.value_or(CalendarType::Monthly));
        // progressWidget() always fills in a configuration, so the case of a record without one
        // has to remove it.
        if (!c.stored)
            widget.calendarConfiguration.reset();
        ProgressCalendarWithQueryController controller(widget, sampleSources());
        controller.onInit();
        waitLoaded(controller);
        // The user has gone back a long way in the calendar.
        const QDateTime earlier = QDateTime(QDate(2019, 2, 1), QTime(0, 0));
        // 1 February 2019 plus 27 days is 28 February, a whole month. It is far from today, so the
        // return to the current period shows even when the chosen type equals the stored one.
        controller.onDateRangeChanged({earlier, earlier.addDays(27)});
        waitLoaded(controller);
        std::vector<ZavorizWidget> saved;
        QWidget window; // a desktop-size window: the dropdown is a select
        window.resize(1000, 800);
        auto *editor = new EditProgressCalendar(
            widget, controller, [&saved](const ZavorizWidget &w) { saved.push_back(w); }, &window);
        window.show();
        QComboBox *combo = editor->calendarTypePicker()->comboBox();
        ASSERT_NE(combo, nullptr);
        // activated is the signal for a user's choice and also fires when the item already shown
        // is picked again. Setting the index from code would not emit it, and two of the cases
        // would have no change of index to report.
        emit combo->activated(c.chosen);
        // Exactly one save for each choice, including a choice that leaves the type as it was.
        ASSERT_EQ(saved.size(), 1u);
        ASSERT_TRUE(saved.back().calendarConfiguration);
        EXPECT_EQ(saved.back().calendarConfiguration->calendarType, c.expected);
        EXPECT_EQ(controller.dateRange(), currentCalendarPeriod(c.expected));
        EXPECT_EQ(controller.widget().timeRange.quickSelection, ZavorizWidgetTimeRangeQuickSelection::Custom);
    }
}

// Full screen the calendar offers "Month" and "Year": the toggle switches the layout and the
// period shown without touching the record, and closing hands the dashboard's calendar its
// period back. On the dashboard there is no toggle.
TEST(ProgressCalendarView, FullScreenTogglesTheYearWithoutChangingTheRecord)
{
    struct Case {
        CalendarType stored;
        bool fullScreen;
        bool hasToggle;
        int togglesTo; // -1: the toggle is not touched
        CalendarType shown;
    };
    const Case cases[] = {{CalendarType::Monthly, false, false, -1, CalendarType::Monthly},
                          {CalendarType::Monthly, true, true, -1, CalendarType::Monthly},
                          {CalendarType::Monthly, true, true, 1, CalendarType::Yearly},
                          {CalendarType::Yearly, true, true, 0, CalendarType::Monthly}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.stored) << " full screen " << c.fullScreen << " to " << c.togglesTo);
        ProgressCalendarWithQueryController controller(progressWidget(c.stored), sampleSources());
        controller.onInit();
        waitLoaded(controller);
        // Taken before the view exists, as the period that has to be back once the view is gone.
        const DateTimeRange dashboardPeriod = controller.dateRange();
        {
            // The view lives in its own block because its destruction is what stands for closing
            // the full screen. The controller lives on, as the dashboard's does.
            ProgressCalendarWithQuery view(controller, c.fullScreen);
            view.resize(960, 600);
            waitLoaded(controller);
            ASSERT_EQ(view.yearToggle() != nullptr, c.hasToggle);
            if (c.togglesTo >= 0) {
                // Segment 0 is the month and segment 1 the year.
                view.yearToggle()->segmentButton(c.togglesTo)->click();
                waitLoaded(controller);
            }
            EXPECT_EQ(view.shownCalendarType(), c.shown);
            ASSERT_EQ(view.shownPage(), 2);
            // While the toggle is in use the controller's range really changes: a monthly record
            // switched to the year gives 365 or 366 cells. Only the stored calendar type keeps its
            // value, as checked below.
            const QDate start = controller.dateRange().start.date();
            const size_t days =
                c.shown == CalendarType::Yearly ? size_t(start.daysInYear()) : size_t(start.daysInMonth());
            EXPECT_EQ(view.calendar()->cells().size(), days);
            EXPECT_EQ(controller.calendarConfiguration().calendarType, c.stored);
        }
        // Compared after the view's destructor has run, for it is the closing that gives the
        // period back. In the cases without a toggle the range must simply have stayed the same.
        EXPECT_EQ(controller.dateRange(), dashboardPeriod);
    }
}

} // namespace
} // namespace zavoriz
