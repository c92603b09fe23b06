/*
 * Tests the month view, the week view and the frame that switches between them, over real template
 * and session files and a database in a temporary directory. The tests write plans and recorded
 * sessions straight into the stores, load a CalendarState and the shared PlanningState from them,
 * and build a view over both. The order matters: a plan stored later has to be followed by a fresh
 * load of both states. Input comes as synthetic drag events and mouse clicks, and results are read
 * from signals, from the stores and from the views' own accessors for texts and rectangles.
 */
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/calendar/views/week_calendar_view.h"
#include "planning/calendar/views/week_day_column.h"

#include "app/await_future.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/theme_fonts.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/training_session_entity.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_drag_payload.h"
#include "planning/calendar/planning_hover_state.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/state/planning_state.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "planning_view_support.h"
#include "settings/storage_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace zavoriz {
namespace {

using testing::awaitFuture;

// The planned time is in hours, so 0.75 stands for 45 minutes. The fixed creation date keeps the
// stored templates the same from run to run.
TrainingSessionTemplate templateOf(const QString &id, const QString &title, WorkoutType type, double hours)
{
    TrainingSessionTemplate t;
    t.id = id;
    t.title = title;
    t.workoutType = type;
    t.totalTimePlanned = hours;
    t.createdDate = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    return t;
}

// Holds the stores, the database and one PlanningState for a test. The views take both the
// PlanningState, which knows the templates, and a CalendarState made with calendarOn(), which
// knows the sessions of the shown period.
class PlanningCalendarViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each save is waited for, so the templates are in the store before PlanningState reads it
        // below; templateById() would otherwise have nothing to give to the drag tests.
        for (const TrainingSessionTemplate &t :
             {templateOf("tempo", "Tempo Run", WorkoutType::Run, 1),
              templateOf("ride", "Long Endurance Ride", WorkoutType::Bike, 3),
              templateOf("swim", "Swim Technique", WorkoutType::Swim, 0.75),
              templateOf("core", "Strength & Core", WorkoutType::Strength, 0.5),
              templateOf("walk", "Recovery Walk", WorkoutType::Walk, 0.5),
              templateOf("intervals", "VO2max Intervals", WorkoutType::Run, 1.2)})
            templates.saveTemplate(t).waitForFinished();
        PlanningState::Services services;
        services.templates = &templates;
        services.plannedSessions = &sessions;
        // The path is copied into the lambda, so the function does not depend on how long the
        // fixture's members live.
        services.appDirectory = [path = dir.path()] { return QtFuture::makeReadyFuture(path); };
        services.settingsEnvironment = storage.environment();
        planning = std::make_unique<PlanningState>(std::move(services));
        awaitFuture(planning->refresh());
        // Recorded sessions carry a device id. The one this insert returns is kept and put into
        // each row that record() writes.
        device = insertCompanion(db, devicesTable(),
                                 DevicesCompanion::insert(DeviceEntity{0, "1", "garmin", "fr", "watch"}))
                     .result();
    }

    // Stores a plan straight through the repository, past PlanningState and CalendarState, and
    // returns the stored record. Callers need that record for its id, which is not set on the
    // session built here.
    PlannedTrainingSession plan(const char *templateId, const QDateTime &when)
    {
        PlannedTrainingSession s;
        s.templateId = QString::fromLatin1(templateId);
        s.scheduledDate = when;
        return sessions.savePlannedSession(s).result().record.value();
    }
    // The end time and the duration are both worked out from the minutes, so they cannot disagree:
    // 50 minutes from 06:05 give an end at 06:55 and 3000 seconds.
    void record(const QString &id, const char *type, const QDateTime &start, qint64 minutes, double metres)
    {
        TrainingSessionEntity row;
        row.id = id;
        row.type = QString::fromLatin1(type);
        row.integration = QStringLiteral("garmin");
        row.startTime = start;
        row.endTime = start.addSecs(minutes * 60);
        row.durationSeconds = minutes * 60;
        row.totalDistance = metres;
        row.deviceId = device;
        insertRow(db, trainingSessionsTable(), row).waitForFinished();
    }
    // With showAll false the calendar leaves the recorded sessions out. The state is given
    // pointers to the fixture's stores, so it has to go before they do; tests hold it as a local
    // or as a member of a derived fixture. Both loads are waited for, because the views draw from
    // what the two states have in memory.
    std::unique_ptr<CalendarState> calendarOn(const QDateTime &focused, bool showAll = true)
    {
        auto state = std::make_unique<CalendarState>(CalendarState::Services{&sessions, &linking, &db},
                                                     showAll, nullptr, focused);
        awaitFuture(state->reloadCurrentView());
        awaitFuture(planning->refresh());
        return state;
    }
    // A season's month around today: plans on most days, runs and rides recorded in the past.
    void seedSeason()
    {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        const char *week[] = {"core", "intervals", "swim", "tempo", "walk", "ride", nullptr};
        for (int d = 0; d < first.daysInMonth(); ++d) {
            const QDate day = first.addDays(d);
            // The weekday number 1 to 7 becomes an index from 0: Monday takes core, Saturday the
            // ride, and Sunday finds the null entry and is skipped.
            const char *t = week[(day.dayOfWeek() - 1) % 7];
            if (!t)
                continue;
            const PlannedTrainingSession p = plan(t, QDateTime(day, QTime(day.dayOfWeek() == 6 ? 8 : 7, 0)));
            // Wednesdays get a second plan, so the pictures also show a day with two.
            if (day.dayOfWeek() == 3)
                plan("core", QDateTime(day, QTime(18, 30)));
            // Recorded sessions exist just for days before today, with Fridays left out, so some
            // past plans stay without one. They begin ten minutes after the plan: at 07:10, or at
            // 08:10 for the Saturday ride. On the first of a month there are none yet.
            if (day < today && day.dayOfWeek() != 5) {
                const QString id = QStringLiteral("rec-%1").arg(d);
                const bool ride = day.dayOfWeek() == 6;
                record(id, ride ? "cycling" : "running",
                       QDateTime(day, QTime(day.dayOfWeek() == 6 ? 8 : 7, 10)), ride ? 175 : 52,
                       ride ? 84200 : 10400);
                // Days of the month that divide by three stay unlinked, so both link colours can
                // appear: a run on the 7th is linked to its plan, one on the 6th is not.
                if (day.day() % 3 != 0)
                    linking.createManualLink(p.id, id).waitForFinished();
            }
        }
    }

    // Plays a whole drag over a widget without the platform's drag loop; the position is in the
    // target's own coordinates. The entry has to come first, because QApplication hands moves and
    // the drop to the widget that accepted the entry. sendEvent() delivers at once, so signals
    // that a drop emits directly can be counted when this returns.
    static void sendDrop(QWidget *target, QMimeData *data, const QPoint &at)
    {
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

    // The order of these members is also their order of life: the directory is made first and
    // removed last, after the database and the stores kept in it, and planning, which points to
    // the stores, is destroyed before them.
    QTemporaryDir dir;
    testing::StorageFixture storage;
    ZavorizDatabase db{dir.path()};
    FileTrainingSessionTemplateRepository templates{dir.path()};
    FilePlannedTrainingSessionRepository sessions{dir.path()};
    DatabaseSessionLinkRepository links{db};
    SessionLinkingService linking{links, sessions, db};
    // Made in SetUp() and not here, since the templates must be stored before it loads them.
    std::unique_ptr<PlanningState> planning;
    qint64 device = 0;
};

TEST_F(PlanningCalendarViews, Screenshots)
{
    seedSeason();
    const QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<CalendarState> month = calendarOn(now);
    testing::savePlanningScreenshots(
        "calendar_month", [&] { return new MonthCalendarView(*planning, *month); }, QSize(1100, 780));
    // The week gets a state of its own: setViewMode() changes the state it is called on, and the
    // month state is used again for the frame below. After the change of mode the sessions are
    // loaded again for the week.
    std::unique_ptr<CalendarState> week = calendarOn(now);
    week->setViewMode(CalendarViewMode::Week);
    awaitFuture(week->reloadCurrentView());
    testing::savePlanningScreenshots(
        "calendar_week", [&] { return new WeekCalendarView(*planning, *week); }, QSize(1100, 820));
    testing::savePlanningScreenshots(
        "calendar_frame",
        [&] {
            // The frame shows its view after a fade, so the picture waits for viewShown, for a
            // second at most; the result of the wait is not checked.
            auto *frame = new MultiLevelCalendarWidget(*planning, *month);
            QSignalSpy shown(frame, &MultiLevelCalendarWidget::viewShown);
            shown.wait(1000);
            return frame;
        },
        QSize(1100, 860));
}

TEST_F(PlanningCalendarViews, TheFrameFadesOnlyOnAModeSwitchAndCrossFadesItsTitle)
{
    // A fixed month long before today, so that tapping the title visibly goes somewhere else.
    std::unique_ptr<CalendarState> calendar = calendarOn(QDateTime(QDate(2024, 5, 15), QTime(10, 0)));
    MultiLevelCalendarWidget frame(*planning, *calendar);
    frame.resize(1100, 860);
    frame.show();
    QSignalSpy shown(&frame, &MultiLevelCalendarWidget::viewShown);
    // viewShown comes from the event loop once the first view stands, which is why the spy can be
    // set up after show().
    ASSERT_TRUE(shown.wait(2000));
    ASSERT_TRUE(frame.isViewShown());
    const QString may = frame.titleText();
    EXPECT_EQ(may, calendar->displayTitle());
    EXPECT_TRUE(frame.fadingTitleText().isEmpty());
    // The title stands in the large title size, bold, where it fits between the arrows.
    const auto titleLabel = [&frame] {
        // The label is found by its text; the fading copy of the old title is told apart by its
        // object name.
        for (QLabel *label : frame.findChildren<QLabel *>())
            if (label->text() == frame.titleText() &&
                label->objectName() != QLatin1String("fadingCalendarTitle"))
                return label;
        // The cast gives both return statements the type QLabel *, without which the lambda's
        // return type could not be deduced.
        return static_cast<QLabel *>(nullptr);
    };
    ASSERT_NE(titleLabel(), nullptr);
    EXPECT_EQ(titleLabel()->font().pixelSize(), textFont(TextStyle::LargeTitle).pixelSize());
    EXPECT_EQ(titleLabel()->font().weight(), QFont::Bold);
    // The button of the shown mode stands out: semi-bold in the primary colour over a tint.
    EXPECT_EQ(frame.monthButton()->labelWeight(), 600);
    EXPECT_EQ(frame.weekButton()->labelWeight(), 400);

    // "Month" while the month view stands: no fade, nothing changes.
    MonthCalendarView *view = frame.monthView();
    frame.switchView(int(CalendarViewMode::Month));
    EXPECT_TRUE(frame.isViewShown());
    // The same pointer as before shows that the view was not built again.
    EXPECT_EQ(frame.monthView(), view);

    // "next": the view below changes at once; the old title fades out over the new one.
    // (The calendar state tells its change once the new month's data is loaded.)
    QTest::mouseClick(frame.findChild<QWidget *>(QStringLiteral("nextPeriodButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.titleText() != may; }, 2000));
    EXPECT_EQ(frame.titleText(), calendar->displayTitle());
    EXPECT_EQ(frame.fadingTitleText(), may);
    EXPECT_TRUE(frame.isViewShown());
    // 1 June 2024 is a Saturday, so the first row of June starts on Monday 27 May.
    EXPECT_EQ(frame.monthView()->firstShownDay(), QDate(2024, 5, 27));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.fadingTitleText().isEmpty(); }, 2000));

    // A tap on the title brings the calendar to today, in the same mode.
    QWidget *title = nullptr;
    // The fading title is gone by now, as the wait above has shown, so a label with the title's
    // text is the title itself.
    for (QLabel *label : frame.findChildren<QLabel *>())
        if (label->text() == frame.titleText())
            title = label;
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    // The state takes the new date within the click, while the title follows once the data is
    // loaded, so the first is checked at once and the second is waited for.
    EXPECT_EQ(calendar->focusedDate().date(), QDate::currentDate());
    EXPECT_EQ(calendar->viewMode(), CalendarViewMode::Month);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.titleText() == calendar->displayTitle(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.fadingTitleText().isEmpty(); }, 2000));

    // "Week" fades the month out first, then switches; the title cross-fades with it.
    frame.switchView(int(CalendarViewMode::Week));
    // Until the month has faded out the state still says Month. Code that needs the new mode, or
    // weekView(), has to wait for viewShown.
    EXPECT_FALSE(frame.isViewShown());
    EXPECT_EQ(calendar->viewMode(), CalendarViewMode::Month);
    ASSERT_TRUE(shown.wait(2000));
    EXPECT_EQ(calendar->viewMode(), CalendarViewMode::Week);
    EXPECT_NE(frame.weekView(), nullptr);
    EXPECT_EQ(frame.monthButton()->labelWeight(), 400);
    EXPECT_EQ(frame.weekButton()->labelWeight(), 600);
    EXPECT_EQ(frame.titleText(), calendar->displayTitle());
}

// Four sessions fall on the day: three plans and one recorded run. The cell takes the first two
// plans and the run, and counts the third plan in the marker. A recorded session shows its type as
// its title.
TEST_F(PlanningCalendarViews, AMonthDayShowsTwoPlannedTwoRecordedAndTheRest)
{
    const QDate day(2026, 3, 11);
    plan("tempo", QDateTime(day, QTime(6, 0)));
    plan("swim", QDateTime(day, QTime(12, 0)));
    plan("core", QDateTime(day, QTime(19, 0)));
    record(QStringLiteral("r1"), "running", QDateTime(day, QTime(6, 5)), 50, 10000);
    std::unique_ptr<CalendarState> withRecorded = calendarOn(QDateTime(day, QTime(10, 0)), true);
    MonthCalendarView view(*planning, *withRecorded);
    view.resize(1100, 780);
    EXPECT_EQ(view.dayBlockTitles(day), (QStringList{"Tempo Run", "Swim Technique", "running"}));
    EXPECT_EQ(view.moreMarker(day), QStringLiteral("+1 more"));
    EXPECT_EQ(view.weekButtonLabel(1), QStringLiteral("W10")); // the row of Monday 2 March 2026: ISO week 10
    // 1 March 2026 is a Sunday, so the row that holds it starts six days earlier, on 23 February;
    // row 1 starts on 2 March.
    EXPECT_EQ(view.firstShownDay(), QDate(2026, 2, 23));

    std::unique_ptr<CalendarState> plannedOnly = calendarOn(QDateTime(day, QTime(10, 0)), false);
    MonthCalendarView quiet(*planning, *plannedOnly);
    quiet.resize(1100, 780);
    EXPECT_EQ(quiet.dayBlockTitles(day), (QStringList{"Tempo Run", "Swim Technique"}));
    // Still one more: it is the evening plan that is left out, and the recorded run, which this
    // calendar does not show, is not counted.
    EXPECT_EQ(quiet.moreMarker(day), QStringLiteral("+1 more"));
}

TEST_F(PlanningCalendarViews, TheMoreMarkerStandsBelowTheBlocksOfItsDay)
{
    // Five sessions on one day; the heights are those of a month view on a laptop screen, where
    // the fourth block reached into the marker's line.
    const QDate day(2026, 3, 11);
    plan("tempo", QDateTime(day, QTime(6, 0)));
    plan("swim", QDateTime(day, QTime(12, 0)));
    plan("core", QDateTime(day, QTime(19, 0)));
    record(QStringLiteral("r1"), "running", QDateTime(day, QTime(6, 5)), 50, 10000);
    record(QStringLiteral("r2"), "cycling", QDateTime(day, QTime(17, 0)), 90, 40000);
    std::unique_ptr<CalendarState> calendar = calendarOn(QDateTime(day, QTime(10, 0)), true);
    MonthCalendarView view(*planning, *calendar);
    // Each height leaves the cell a different room for blocks. The rectangles follow from the
    // current size, so a resize is enough and the view need not be shown.
    for (const int height : {640, 680, 700, 720, 780}) {
        view.resize(1100, height);
        const std::optional<QRectF> marker = view.moreMarkerRect(day);
        ASSERT_TRUE(marker) << height;
        for (const QRectF &block : view.dayBlockRects(day))
            EXPECT_LE(block.bottom(), marker->top()) << "view height " << height;
        // However many blocks fit, blocks and marker add up to the five sessions: with three
        // blocks drawn the marker must say "+2 more".
        EXPECT_EQ(view.moreMarker(day), QStringLiteral("+%1 more").arg(5 - view.dayBlockRects(day).size()))
            << height;
    }
}

// How close the nearest pixel of an area comes to a colour (summed channel distance): a glyph
// drawn in that colour at full strength has pixels (almost) exactly of it.
int nearestDistanceTo(const QImage &image, const QRect &area, const QColor &colour)
{
    // 765 is the greatest possible sum, between black and white, and is returned unchanged for an
    // empty area. QRect's bottom() and right() belong to the rectangle, hence the <= in the loops.
    // A pixel of (10, 20, 30) against a colour of (12, 18, 30) gives 4.
    int best = 3 * 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = std::min(best, std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                      std::abs(c.blue() - colour.blue()));
        }
    return best;
}

TEST_F(PlanningCalendarViews, APastDayNumberIsDrawnInTheFullLabelColour)
{
    // March 2020 lies wholly in the past, whatever the day the test runs.
    const QDate day(2020, 3, 18);
    std::unique_ptr<CalendarState> calendar = calendarOn(QDateTime(day, QTime(10, 0)));
    MonthCalendarView view(*planning, *calendar);
    view.resize(1100, 780);
    // Drawn over the page's surface, as on the planning page (the view paints no background).
    const ThemeColors &theme = currentTheme();
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(theme.surface);
    // DrawChildren without DrawWindowBackground keeps the view from filling its background, so the
    // surface colour put into the image stays under the text.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRectF cell = *view.dayRect(day);
    // A box of 20 by 16 pixels just inside the top left corner of the cell, where the day number
    // is drawn.
    const QRect number(int(cell.left() + 4), int(cell.top() + 3), 20, 16);
    // Smoothing at a glyph's edges blends colours, so a small rest is allowed: 24 over the three
    // channels together, for instance 8 in each.
    EXPECT_LE(nearestDistanceTo(image, number, theme.onSurface), 24);
}

TEST_F(PlanningCalendarViews, ATemplateDroppedOnAMonthDayAsksToScheduleItAtNine)
{
    const QDate day(2026, 3, 11);
    std::unique_ptr<CalendarState> calendar = calendarOn(QDateTime(day, QTime(10, 0)));
    MonthCalendarView view(*planning, *calendar);
    view.resize(1100, 780);
    QSignalSpy requests(&view, &MonthCalendarView::scheduleRequested);
    const QPoint inside = view.dayRect(day)->center().toPoint();
    sendDrop(&view, templateDragData(*planning->templateById(QStringLiteral("swim"))), inside);
    ASSERT_EQ(requests.count(), 1);
    // A month cell stands for a day and has no hours, so the request carries 09:00 as the time.
    EXPECT_EQ(requests[0][0].toDateTime(), QDateTime(day, QTime(9, 0)));
    EXPECT_EQ(requests[0][1].value<std::optional<TrainingSessionTemplate>>()->id, QStringLiteral("swim"));

    // A day outside the month and a planned session (not a template) are refused.
    sendDrop(&view, templateDragData(*planning->templateById(QStringLiteral("swim"))),
             view.dayRect(QDate(2026, 2, 24))->center().toPoint());
    sendDrop(&view, plannedSessionDragData(plan("tempo", QDateTime(day, QTime(7, 0)))), inside);
    // Both drops above leave the count as it was. 24 February does have a cell, as the grid starts
    // on the 23rd, and is refused for its month, not for lack of a place.
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(PlanningCalendarViews, ADragFromTheSidebarEntersOverTheWeekButtonsAndDropsOnTheDayItReaches)
{
    // The sidebar lies left of the grid: a drag reaches the week buttons before any day. An
    // entry refused there gets no moves and no drop, so the entry must be taken.
    const QDate day(2026, 3, 11);
    std::unique_ptr<CalendarState> calendar = calendarOn(QDateTime(day, QTime(10, 0)));
    MonthCalendarView view(*planning, *calendar);
    view.resize(1100, 780);
    QSignalSpy requests(&view, &MonthCalendarView::scheduleRequested);
    const QRectF target = *view.dayRect(day);
    // Eight pixels left of the cell of Monday 9 March, in the same row as the target: a point
    // among the week buttons, outside the days.
    const QPoint entry(int(view.dayRect(QDate(2026, 3, 9))->left()) - 8, int(target.center().y()));
    ASSERT_FALSE(view.dayRect(QDate(2026, 3, 9))->contains(entry));
    // One payload serves both drags below, so it is held here until the end of the test.
    std::unique_ptr<QMimeData> data(templateDragData(*planning->templateById(QStringLiteral("swim"))));
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    // The events are sent one by one, not through sendDrop(), so that the acceptance of the entry
    // and of the move can be looked at.
    QDragEnterEvent enter(entry, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(target.center().toPoint(), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(target.center(), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests[0][0].toDateTime(), QDateTime(day, QTime(9, 0)));

    // Dropped where it entered, beside the days, it schedules nothing.
    QDragEnterEvent again(entry, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &again);
    QDropEvent beside(QPointF(entry), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &beside);
    // The second drag had no move over a day. If the view kept the day from the first drag, this
    // drop would have scheduled it again and the count would be 2.
    EXPECT_EQ(requests.count(), 1);
}

// The same stores with a week on show: the week of Monday 2 March 2026, holding one plan at 07:00
// on Monday, which the tests drag or compare with.
class WeekDrops : public PlanningCalendarViews {
protected:
    // The base SetUp() must run first, since plan() and calendarOn() work on what it fills. The
    // mode is changed before the view is built, and the sessions are loaded again for it.
    void SetUp() override
    {
        PlanningCalendarViews::SetUp();
        moved = plan("tempo", QDateTime(monday, QTime(7, 0)));
        calendar = calendarOn(QDateTime(monday.addDays(2), QTime(12, 0)));
        calendar->setViewMode(CalendarViewMode::Week);
        awaitFuture(calendar->reloadCurrentView());
        view = std::make_unique<WeekCalendarView>(*planning, *calendar);
        view->resize(1100, 820);
        // WA_DontShowOnScreen lets show() run the layout without a window on the screen. Columns,
        // headers and scroll bar get their real sizes from that, and the events processed
        // afterwards let it settle.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        QApplication::processEvents();
    }
    // Weekdays count from 1 for Monday, as in QDate::dayOfWeek(), while the columns count from 0.
    WeekDayColumn *column(int weekday) { return view->columns().at(weekday - 1); }
    // The middle of an hour's slot, in the column's own coordinates, which do not change with
    // scrolling. With slots of 60 minutes and a height of 60, hour 18 is slot 18 and gives y =
    // 18.5 * 60 = 1110.
    QPoint slotPoint(int hour) const
    {
        return QPoint(20, int((hour * 60 / view->timeSlotInfo().minutesPerSlot + 0.5) *
                              view->timeSlotInfo().slotHeight));
    }

    const QDate monday{2026, 3, 2};
    PlannedTrainingSession moved;
    std::unique_ptr<CalendarState> calendar;
    std::unique_ptr<WeekCalendarView> view;
};

TEST_F(WeekDrops, EachDayHeaderStandsAboveItsColumn)
{
    // The grid scrolls, so its scroll bar takes width from the columns but not from the headers.
    ASSERT_TRUE(view->scrollArea()->verticalScrollBar()->isVisible());
    for (int i = 0; i < 7; ++i) {
        const WeekDayColumn *day = view->columns().at(i);
        const QRect columnRect(day->mapTo(view.get(), QPoint(0, 0)), day->size());
        const QRectF header = view->dayHeaderRect(i);
        // Headers laid out over the full width, scroll bar included, would drift further from
        // their columns with each day, so the centre is held to one pixel. The width has more
        // play.
        EXPECT_NEAR(header.center().x(), QRectF(columnRect).center().x(), 1.0) << "day " << i;
        EXPECT_NEAR(header.width(), columnRect.width(), 5.0) << "day " << i;
    }
}

// A change redraws the week where the user had scrolled it, also when two changes arrive in one
// turn (a delete changes the calendar and the planner at once): the second redraw found the
// first's new grid at its top and sent the week back to midnight; and a place at the end of the
// day was cut short while the new day headers had not yet taken their room.
TEST_F(WeekDrops, RedrawsOfTheSameWeekKeepItsPlace)
{
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // Nine o'clock, with one slot to the hour: 9 * 60 = 540. The assertion after it makes sure
    // that the bar can go that far, since setValue() cuts a larger value down to the maximum.
    const int place = int(9 * view->timeSlotInfo().slotHeight);
    ASSERT_GT(bar->maximum(), place);
    bar->setValue(place);
    // The signals are emitted by hand, without a change in the data: both ask the view to redraw,
    // and both arrive before the event loop has turned once.
    emit calendar->changed();
    emit planning->changed();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
    emit calendar->changed();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
    // Scrolled to the end of the day, too.
    const int end = bar->maximum();
    bar->setValue(end);
    emit calendar->changed();
    emit planning->changed();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), end) << "of " << bar->maximum();
}

TEST_F(WeekDrops, APlannedSessionDroppedOnThursdayEveningMovesThereAndIsReported)
{
    EXPECT_EQ(view->timeSlotInfo(), (TimeSlotInfo{24, 60, 60}));
    ASSERT_TRUE(column(1)->blockRect(moved.id));
    // The move is stored and the calendar loaded again after the drop has returned, so the test
    // waits for the calendar to say that it has changed.
    QSignalSpy reloaded(calendar.get(), &CalendarState::changed);
    sendDrop(column(4), plannedSessionDragData(moved), slotPoint(18));
    ASSERT_TRUE(reloaded.wait(10000));
    QApplication::processEvents();

    const QList<PlannedTrainingSession> stored = sessions.getPlannedSessions().result();
    // One stored session with the old id means that it was moved and not copied. The creation date
    // stays as it was, and a modification date is set.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, moved.id);
    EXPECT_EQ(stored[0].status, PlannedSessionStatus::Scheduled);
    EXPECT_EQ(stored[0].createdDate, moved.createdDate);
    EXPECT_EQ(stored[0].scheduledDate, QDateTime(monday.addDays(3), QTime(18, 0)));
    EXPECT_TRUE(stored[0].modifiedDate);
    EXPECT_EQ(calendar->getPlannedSessionsForDate(monday.addDays(3).startOfDay()).size(), 1);
    EXPECT_TRUE(calendar->getPlannedSessionsForDate(monday.startOfDay()).isEmpty());
    EXPECT_EQ(ZavorizToaster::of(view.get())->description(), QStringLiteral("Moved \"Tempo Run\" to 18:00"));
    EXPECT_TRUE(column(4)->blockRect(moved.id)) << "the rebuilt week shows it on Thursday";
}

TEST_F(WeekDrops, ATemplateDroppedOnWednesdayAtTwoAsksToScheduleItThere)
{
    QSignalSpy requests(view.get(), &WeekCalendarView::scheduleRequested);
    sendDrop(column(3), templateDragData(*planning->templateById(QStringLiteral("ride"))), slotPoint(14));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests[0][0].toDateTime(), QDateTime(monday.addDays(2), QTime(14, 0)));
    EXPECT_EQ(requests[0][1].value<std::optional<TrainingSessionTemplate>>()->id, QStringLiteral("ride"));
    // The one session is the Monday plan from SetUp().
    EXPECT_EQ(sessions.getPlannedSessions().result().size(), 1) << "nothing is stored before the dialog";

    auto *other = new QMimeData;
    other->setText(QStringLiteral("just text"));
    // Plain text is neither a template nor a planned session, so it must not lead to a request.
    sendDrop(column(3), other, slotPoint(14));
    EXPECT_EQ(requests.count(), 1);
    delete other;
}

TEST_F(WeekDrops, TwoSessionsInOneSlotAreDrawnSideBySide)
{
    // 07:00 and 07:20 fall into the same hourly slot: 420 / 60 and 440 / 60 both give 7. Blocks
    // start at the top of their slot and not at their minute, hence the equal tops below.
    const PlannedTrainingSession second = plan("swim", QDateTime(monday, QTime(7, 20)));
    // The plan went straight to the store, so both states are loaded again, and the event loop
    // gets a turn to redraw the week.
    awaitFuture(calendar->reloadCurrentView());
    awaitFuture(planning->refresh());
    QApplication::processEvents();
    const std::optional<QRectF> a = column(1)->blockRect(moved.id);
    const std::optional<QRectF> b = column(1)->blockRect(second.id);
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->top(), b->top());
    EXPECT_LE(a->right(), b->left());
}

// Needs no stores: the picture is made by a static function from its arguments alone.
TEST(WeekDragImage, IsBorderedInTheLinkStatusOfTheDraggedSession)
{
    const TimeSlotInfo hourly{24, 60, 60};
    for (const bool linked : {false, true}) {
        const QImage image =
            WeekDayColumn::plannedDragImage("Easy run", linked, hourly, QSizeF(300, 58), QApplication::font())
                .toImage();
        // The size handed in is 300 by 58, and the picture still measures 120 by 40.
        EXPECT_EQ(image.size(), QSize(120, 40));
        // The middle of the left border.
        const QColor border = image.pixelColor(2, image.height() / 2);
        const QColor expected = linkStatusColor(linked);
        EXPECT_LE(std::abs(border.red() - expected.red()) + std::abs(border.green() - expected.green()) +
                      std::abs(border.blue() - expected.blue()),
                  24)
            << "linked " << linked << ": " << border.name().toStdString();
    }
}

} // namespace
} // namespace zavoriz
