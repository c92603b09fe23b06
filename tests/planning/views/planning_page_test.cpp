/*
 * Runs the planning page, its dialogs and parts of its sidebar against real files and a database
 * in a temporary directory. Many tests take a loaded page from makePage(), act on it through its
 * methods, signals or buttons, and then check what the page shows, what the stores hold and which
 * message was raised. Much of the work ends later on the event loop, so such outcomes are checked
 * after a wait for a signal, a future or a condition. The theme is shared by the whole
 * application, so tests that change it set the dark one again at their end.
 */
#include "planning/views/planning_page.h"

#include "app/await_future.h"
#include "common_components/views/kit_paint.h"
#include "common_components/views/zavoriz_dialog.h"
#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"
#include "data/tables/training_session_entity.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_drag_payload.h"
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/calendar/views/week_calendar_view.h"
#include "planning/calendar/views/week_day_column.h"
#include "planning/dialogs/views/manual_session_linking_dialog.h"
#include "planning/dialogs/views/template_assignment_dialog.h"
#include "common_components/views/zavoriz_button.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_icon.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/material_icons.h"
#include "planning/session_links/database_session_link_repository.h"
#include "planning/session_links/session_linking_service.h"
#include "planning/sessions/file_planned_training_session_repository.h"
#include "planning/templates/file_training_session_template_repository.h"
#include "planning/templates/template_tag_cache.h"
#include "planning/templates/views/complex_template_editor.h"
#include "common_components/theme/theme_colors.h"
#include "common_components/theme/views/application_theme.h"
#include "planning/views/template_sidebar.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/calendar/views/planning_calendar_actions.h"
#include "planning_view_support.h"
#include "settings/storage_fixture.h"
#include "support/test_support.h"
#include "support/theme_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMouseEvent>
#include <QGraphicsOpacityEffect>
#include <QFile>
#include <QLabel>
#include <QTimeEdit>
#include <QMenu>
#include <QMimeData>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace zavoriz {
namespace {

using testing::awaitFuture;

// The planned time is in hours and the distance in metres, so 0.75 is 45 minutes and 12340 shows
// as 12.3km. Without a description the field keeps its initial state and is not set to a text.
TrainingSessionTemplate pageTemplate(const char *id, const char *title, WorkoutType type, double hours, double metres,
                                     const char *description = nullptr)
{
    TrainingSessionTemplate t;
    t.id = QString::fromLatin1(id);
    t.title = QString::fromUtf8(title);
    t.workoutType = type;
    t.totalTimePlanned = hours;
    t.distancePlanned = metres;
    if (description)
        t.description = QString::fromUtf8(description);
    t.createdDate = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    return t;
}

class PlanningPageTest : public ::testing::Test {
protected:
    // A closed page's last loads still answer on the event loop: they end before the stores go.
    void TearDown() override { testing::settleBackgroundWork(); }
    // Stores four templates and one planned run, tomorrow at 07:00. Tomorrow may lie in the next
    // week or month, outside the period the page opens with, so tests that look for the plan go by
    // its own date. The counts in the tests start from these: one more plan makes 2, one template
    // less makes 3.
    void SetUp() override
    {
        // Saved one after another; the tests expect the sidebar to list Tempo Run first.
        for (const TrainingSessionTemplate &t :
             {pageTemplate("tempo", "Tempo Run", WorkoutType::Run, 1, 12340, "3 x 10 min at threshold with 2 min jogs"),
              pageTemplate("ride", "Long Endurance Ride", WorkoutType::Bike, 3, 90000, "Steady zone 2, fuel every 30 min"),
              pageTemplate("circuit", "Gym Circuit", WorkoutType::XTrain, 0.75, 0),
              pageTemplate("swim", "Swim Technique", WorkoutType::Swim, 0.75, 2500, "Drills: catch-up, fingertip drag")})
            templates.saveTemplate(t).waitForFinished();
        PlannedTrainingSession s;
        s.templateId = QStringLiteral("tempo");
        s.scheduledDate = QDateTime(QDate::currentDate().addDays(1), QTime(7, 0));
        sessions.savePlannedSession(s).waitForFinished();
    }

    // The page gets pointers to the fixture's members, so it must be destroyed before the fixture
    // is; tests keep it as a local. The directory is given as a function that answers with a
    // future, here one that is already finished.
    PlanningPage::Services pageServices()
    {
        PlanningPage::Services services;
        services.planning.templates = &templates;
        services.planning.plannedSessions = &sessions;
        services.planning.appDirectory = [path = dir.path()] { return QtFuture::makeReadyFuture(path); };
        services.planning.settingsEnvironment = storage.environment();
        services.linking = &linking;
        services.database = &db;
        return services;
    }
    std::unique_ptr<PlanningPage> makePage()
    {
        // The attribute is set before show(), so the page is laid out and receives events without
        // coming onto the screen. The planner appears after loading, hence the wait. An ASSERT
        // that fails in waitForPlanner() leaves that function and not the test, so the page is
        // returned in that case too.
        auto page = std::make_unique<PlanningPage>(pageServices());
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(1400, 860);
        page->show();
        waitForPlanner(*page);
        return page;
    }
    // A planning state over the stores alone (no page), loaded.
    std::unique_ptr<PlanningState> loadedPlanningState()
    {
        // Here appDirectory stays unset; the sidebar and the assignment dialog are tested over
        // this state without it.
        PlanningState::Services services;
        services.templates = &templates;
        services.plannedSessions = &sessions;
        services.settingsEnvironment = storage.environment();
        auto planning = std::make_unique<PlanningState>(services);
        awaitFuture(planning->refresh());
        return planning;
    }
    // Waits for the plans to be loaded and for the calendar, which the page has once loading is
    // done. Up to 50 waits of 200 ms make 10 seconds. They are kept short because changed may have
    // been sent just before a spy was made: the condition is then looked at again soon, instead of
    // the whole time being spent on a signal that has passed. Then the shown period is loaded and
    // the page gets a turn to redraw.
    static void waitForPlanner(PlanningPage &page)
    {
        for (int i = 0; i < 50 && (page.planningState().isLoading() || !page.calendarState()); ++i)
            QSignalSpy(&page.planningState(), &PlanningState::changed).wait(200);
        ASSERT_TRUE(page.calendarState());
        awaitFuture(page.calendarState()->reloadCurrentView());
        QApplication::processEvents();
    }

    // Members are destroyed from the last to the first: the linking service goes before the stores
    // and the database it works on, and the temporary directory is removed last, after what is
    // kept in it.
    QTemporaryDir dir;
    testing::StorageFixture storage;
    ZavorizDatabase db{dir.path()};
    FileTrainingSessionTemplateRepository templates{dir.path()};
    FilePlannedTrainingSessionRepository sessions{dir.path()};
    DatabaseSessionLinkRepository links{db};
    SessionLinkingService linking{links, sessions, db};
};

// Plans that cannot be read are shown as an error naming the file, never as an empty planner in
// which a new plan would seem to be all there is; the file keeps its bytes.
TEST_F(PlanningPageTest, APlannedSessionsFileThatCannotBeReadShowsAnErrorInsteadOfThePlanner)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("planned_training_sessions.json"));
    // Written over the store's own file, so the plan saved in SetUp() is gone and what is left is
    // JSON cut off in the middle of an object.
    const QByteArray corrupt = R"([{"id": "kept", "templateId": )";
    {
        // The file object lives in a block of its own, so it is closed, and its bytes are written
        // out, before the page reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(corrupt);
    }
    // Built by hand and not with makePage(), whose wait for a calendar would fail: with unreadable
    // plans the page makes none.
    PlanningPage page(pageServices());
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1400, 860);
    page.show();
    // The label is there from the start and becomes visible when loading has failed. That comes
    // through the event loop, so it is polled in the same way as the planner in waitForPlanner().
    auto *error = page.findChild<QLabel *>(QStringLiteral("PlanningStoreError"));
    ASSERT_TRUE(error);
    for (int i = 0; i < 50 && !error->isVisible(); ++i)
        QSignalSpy(&page.planningState(), &PlanningState::changed).wait(200);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(QStringLiteral("Your plans cannot be read")))
        << error->text().toStdString();
    EXPECT_TRUE(error->text().contains(path)) << error->text().toStdString();
    EXPECT_FALSE(page.calendarState());
    testing::saveScreenshot(page, QStringLiteral("planning_page_store_error"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), corrupt);
}

TEST_F(PlanningPageTest, SearchFindsTypesAndTellsWhenNothingMatches)
{
    std::unique_ptr<PlanningPage> page = makePage();
    TemplateSidebar *sidebar = page->sidebar();
    ASSERT_EQ(sidebar->items().size(), 4);
    // The labels come in the order title, type, description, time, distance. One hour shows as
    // 60min, and 12340 m, rounded to a tenth of a kilometre, as 12.3km.
    EXPECT_EQ(sidebar->items()[0]->labels(), (QStringList{"Tempo Run", "Run", "3 x 10 min at threshold with 2 min jogs", "60min", "12.3km"}));
    // The word is not in the title "Gym Circuit", and this template has no description, so the hit
    // comes from the workout type. The capitals in the next search show that case does not count
    // and that descriptions are searched too.
    sidebar->setSearchText(QStringLiteral("xtrain"));
    ASSERT_EQ(sidebar->items().size(), 1);
    EXPECT_EQ(sidebar->items()[0]->trainingTemplate().id, QStringLiteral("circuit"));
    sidebar->setSearchText(QStringLiteral("DRILLS"));
    ASSERT_EQ(sidebar->items().size(), 1);
    sidebar->setSearchText(QStringLiteral("marathon"));
    EXPECT_TRUE(sidebar->items().isEmpty());
    EXPECT_EQ(sidebar->emptyTitle(), QStringLiteral("No Results"));
}

// The empty list says why it is empty, with an icon of its own for each case; only an empty
// template list offers "Create Template".
struct EmptyListCase {
    // Becomes the last part of the test's name, so it is held to letters, digits and underscores,
    // which is what GoogleTest accepts there.
    const char *name;
    // Empties the store before loading; otherwise the four templates stay and the search text
    // alone empties the list.
    bool removeTemplates;
    const char *search;
    const char *title;
    const char *explanation;
    // A Material icon name, which materialIcon() turns into the glyph to compare with.
    const char *icon;
    bool offersCreate;
};
// WithParamInterface adds GetParam() to the page fixture, so each case starts with the same filled
// stores.
class PlanningEmptyList : public PlanningPageTest, public ::testing::WithParamInterface<EmptyListCase> {};

TEST_P(PlanningEmptyList, ShowsItsIconTitleAndExplanation)
{
    const EmptyListCase &c = GetParam();
    if (c.removeTemplates) {
        // These are the ids saved in SetUp(). A template added there has to be deleted here as
        // well, or the list would not be empty. The deletion comes before the state is loaded, so
        // the state starts without them.
        for (const char *id : {"tempo", "ride", "circuit", "swim"})
            awaitFuture(templates.deleteTemplate(QString::fromLatin1(id)));
    }
    std::unique_ptr<PlanningState> planning = loadedPlanningState();
    // The sidebar is tested by itself: a loaded PlanningState is enough for it, and no page is
    // made.
    TemplateSidebar sidebar(*planning);
    sidebar.setSearchText(QString::fromLatin1(c.search));
    ASSERT_TRUE(sidebar.items().isEmpty());
    EXPECT_EQ(sidebar.emptyTitle(), QString::fromLatin1(c.title));
    QStringList texts;
    // The texts are collected first, so that a failure can print what was there in place of the
    // explanation.
    for (QLabel *label : sidebar.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromLatin1(c.explanation))) << texts.join(" | ").toStdString();
    auto *icon = sidebar.findChild<ZavorizIcon *>(QStringLiteral("planningEmptyIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->glyph(), materialIcon(c.icon));
    bool create = false;
    // Goes through the buttons by label, because in one of the cases the button must be missing.
    for (KitButton *button : sidebar.findChildren<KitButton *>())
        create = create || button->text() == QStringLiteral("Create Template");
    EXPECT_EQ(create, c.offersCreate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanningEmptyList,
    ::testing::Values(EmptyListCase{"NoMatch", false, "marathon", "No Results",
                                    "No templates match your search", "search_off", false},
                      EmptyListCase{"NoTemplates", true, "", "No Templates",
                                    "Create your first template to get started", "playlist_add", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Planned time and distance stand behind their own icons; the Garmin badge has one too.
TEST_F(PlanningPageTest, PlannedTimeDistanceAndTheGarminBadgeCarryIcons)
{
    // 1.5 hours show as 90min. With no description the labels go from the type straight to the
    // time, and the Garmin workout id set on the next line is what adds the last one.
    TrainingSessionTemplate t = pageTemplate("synced", "Synced Intervals", WorkoutType::Run, 1.5, 10000);
    t.garminWorkoutId = QStringLiteral("77");
    TemplateListItem item(t, nullptr);
    EXPECT_EQ(item.labels(), (QStringList{"Synced Intervals", "Run", "90min", "10.0km", "Garmin Connect"}));
    QWidget *plans = item.findChild<QWidget *>(QStringLiteral("templatePlanRow"));
    ASSERT_TRUE(plans);
    // The glyphs are taken in the order of the row's children, so the comparison also fixes that
    // the time stands before the distance.
    QList<QChar> glyphs;
    for (ZavorizIcon *icon : plans->findChildren<ZavorizIcon *>(QStringLiteral("templatePlanIcon")))
        glyphs << icon->glyph();
    EXPECT_EQ(glyphs, (QList<QChar>{materialIcon("schedule"), materialIcon("straighten")}));
    QWidget *badge = item.findChild<QWidget *>(QStringLiteral("garminBadge"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->findChildren<ZavorizIcon *>().size(), 1);
}

// A long title and a long description take at most two lines each, the second cut with an
// ellipsis; a short one is shown whole.
TEST_F(PlanningPageTest, LongTitlesAndDescriptionsStopAfterTwoLines)
{
    const QString longText =
        QStringLiteral("Tempo run with a long title that wraps over several lines of the sidebar");
    // pageTemplate() takes plain character strings, so the long texts are set on the template
    // afterwards.
    TrainingSessionTemplate t = pageTemplate("long", "", WorkoutType::Run, 1, 0);
    t.title = longText;
    t.description = longText + QStringLiteral(" and then some more words to be sure");
    TemplateListItem item(t, nullptr);
    item.setAttribute(Qt::WA_DontShowOnScreen);
    // The width decides where the lines break. The labels wrap their text for the width they are
    // laid out in, hence show() and a turn of the event loop before looking.
    item.setFixedWidth(276);
    item.show();
    QApplication::processEvents();
    for (const char *name : {"templateTitle", "templateDescription"}) {
        auto *label = item.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        // The label's text holds its line breaks, so splitting at them gives the lines as drawn.
        // Each has to fit the label's width, or it would be cut or wrapped once more, and the
        // height must hold both.
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 2) << name << ": " << label->text().toStdString();
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << name << ": " << label->text().toStdString();
        for (const QString &line : lines)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width()) << name;
        EXPECT_GE(label->height(), 2 * label->fontMetrics().lineSpacing()) << name;
    }
    // The cut concerns the drawn label alone: labels() still gives the whole title.
    EXPECT_EQ(item.labels().first(), longText);

    TemplateListItem shortItem(pageTemplate("short", "Easy Run", WorkoutType::Run, 1, 0), nullptr);
    shortItem.setAttribute(Qt::WA_DontShowOnScreen);
    shortItem.setFixedWidth(276);
    shortItem.show();
    QApplication::processEvents();
    auto *title = shortItem.findChild<QLabel *>(QStringLiteral("templateTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Easy Run"));
}

// While a template is dragged, the entry left in the list shows at half opacity; it is whole
// again once the drag ends.
TEST_F(PlanningPageTest, TheDraggedTemplateStaysInTheListAtHalfOpacity)
{
    TemplateListItem item(pageTemplate("drag", "Hill Repeats", WorkoutType::Run, 1, 8000), nullptr);
    // The item is shown as a window and waited for, since the drag is started by a mouse press and
    // a move on it.
    item.resize(276, item.sizeHint().height());
    item.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
    // Stays empty if no drag starts. The opacity is read inside the dragStarted signal, because
    // the effect is taken off again before sendEvent() returns.
    std::optional<double> during;
    QObject::connect(&item, &TemplateListItem::dragStarted, &item, [&] {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(item.graphicsEffect()))
            during = effect->opacity();
    });
    // From x = 20 to x = 60 the pointer travels 40 pixels, well past Qt's default drag distance of
    // 10. The move is built by hand so that it says the left button is held.
    QTest::mousePress(&item, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 20), item.mapToGlobal(QPointF(60, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&item, &move);
    ASSERT_TRUE(during.has_value()) << "the drag did not start";
    EXPECT_DOUBLE_EQ(*during, 0.5);
    // No effect is left at all, rather than one set to full opacity.
    EXPECT_EQ(item.graphicsEffect(), nullptr);
}

// A refresh puts a circular progress indicator in place of the whole page while it loads; the
// planner comes back once it has loaded.
TEST_F(PlanningPageTest, ARefreshShowsTheLoadingIndicatorInPlaceOfThePage)
{
    std::unique_ptr<PlanningPage> page = makePage();
    // The future is kept and not yet waited for: the test looks at the page while the load is
    // under way, after a turn of the event loop in which the page can react.
    QFuture<void> refreshed = page->planningState().refresh();
    QApplication::processEvents();
    auto *loading = page->findChild<QWidget *>(QStringLiteral("PlanningLoading"));
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->isVisible());
    auto *spinner = loading->findChild<ZavorizProgressSpinner *>();
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    // While it loads, sidebar() gives null, so callers have to ask for it again once the planner
    // is back.
    EXPECT_FALSE(page->sidebar());
    awaitFuture(refreshed);
    waitForPlanner(*page);
    EXPECT_FALSE(loading->isVisible());
    EXPECT_TRUE(page->sidebar());
    EXPECT_TRUE(page->calendarState());
}

// The search typed into the sidebar is still there, still filtering, when the planner comes back
// from the template editor or from a refresh.
TEST_F(PlanningPageTest, TheSearchSurvivesTheEditorAndARefresh)
{
    std::unique_ptr<PlanningPage> page = makePage();
    // Leaves one of the four templates, so a lost filter would show as four items again.
    page->sidebar()->setSearchText(QStringLiteral("Swim"));
    ASSERT_EQ(page->sidebar()->items().size(), 1);

    // The signal is emitted by hand in place of a click in the list. The page answers by putting
    // the editor where the planner was, and sidebar() then gives null.
    emit page->sidebar()->editRequested(page->sidebar()->items().first()->trainingTemplate());
    QApplication::processEvents();
    ASSERT_FALSE(page->sidebar());
    auto *editor = page->findChild<ComplexTemplateEditor *>();
    ASSERT_TRUE(editor);
    // The button is told from the editor's others by its tooltip.
    KitButton *back = nullptr;
    for (KitButton *button : editor->findChildren<KitButton *>())
        if (button->toolTip() == QStringLiteral("Back to Planning"))
            back = button;
    ASSERT_TRUE(back);
    back->click();
    // The planner returns through the event loop. The sidebar is fetched anew from the page, and
    // text and items are checked on that one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->sidebar() != nullptr; }, 10000));
    waitForPlanner(*page);
    ASSERT_TRUE(page->sidebar());
    EXPECT_EQ(page->sidebar()->searchText(), QStringLiteral("Swim"));
    EXPECT_EQ(page->sidebar()->items().size(), 1);

    awaitFuture(page->planningState().refresh());
    waitForPlanner(*page);
    ASSERT_TRUE(page->sidebar());
    EXPECT_EQ(page->sidebar()->searchText(), QStringLiteral("Swim"));
    // The query is the typed text in lower case, which fits a search that takes no account of
    // case.
    EXPECT_EQ(page->sidebar()->searchQuery(), QStringLiteral("swim"));
    EXPECT_EQ(page->sidebar()->items().size(), 1);
}

// The sidebar built in one theme draws its heading and its templates in the other after a switch
// (they were white on white in the light theme).
TEST_F(PlanningPageTest, TheSidebarTakesTheColoursOfATheme)
{
    // True is the dark theme. The page is built under it and then sees the switch, so colours
    // fixed while building would still be the dark theme's.
    applyApplicationTheme(true);
    std::unique_ptr<PlanningPage> page = makePage();
    applyApplicationTheme(false);
    // Read after the switch, so this is the light theme's text colour. It is written with its
    // alpha, because that is the form looked for in the style sheets below; #rrggbb and #aarrggbb
    // do not match as texts.
    const QString light = currentTheme().onSurface.name(QColor::HexArgb);
    TemplateSidebar *sidebar = page->sidebar();
    QLabel *heading = nullptr;
    for (QLabel *label : sidebar->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Templates"))
            heading = label;
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->styleSheet().contains(light)) << heading->styleSheet().toStdString();
    ASSERT_FALSE(sidebar->items().isEmpty());
    QLabel *title = nullptr;
    for (QLabel *label : sidebar->items().front()->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Tempo Run"))
            title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->styleSheet().contains(light)) << title->styleSheet().toStdString();
    applyApplicationTheme(true);
}

TEST_F(PlanningPageTest, ATemplateDroppedOnAWeekSlotOpensTheDialogThereAndSchedulesIt)
{
    std::unique_ptr<PlanningPage> page = makePage();
    page->calendar()->switchView(int(CalendarViewMode::Week));
    // The spy can be made after switchView(), because the fade to the week runs on the event loop
    // and viewShown follows later.
    QSignalSpy shown(page->calendar(), &MultiLevelCalendarWidget::viewShown);
    ASSERT_TRUE(shown.wait(10000));
    awaitFuture(page->calendarState()->reloadCurrentView());
    QApplication::processEvents();
    WeekCalendarView *week = page->calendar()->weekView();
    ASSERT_TRUE(week);
    // Columns count from 0 for Monday, so index 2 is Wednesday; the assertion below checks that
    // against the start of the column's own week.
    WeekDayColumn *column = week->columns().at(2);
    // The week the page shows (this week when it opened), not the clock's week now: a case run
    // across midnight into a Monday still drops on the day it sees.
    const QDate wednesday = column->date();
    ASSERT_EQ(wednesday, CalendarState::weekStart(wednesday).addDays(2));
    const TimeSlotInfo info = week->timeSlotInfo();
    // The middle of the slot for 14:00, in the column's coordinates: with slots of 60 minutes, 60
    // high, that is 14.5 * 60 = 870.
    const QPoint at(20, int((14 * 60 / info.minutesPerSlot + 0.5) * info.slotHeight));
    QMimeData *data = templateDragData(*page->planningState().templateById(QStringLiteral("ride")));
    QSignalSpy requested(week, &WeekCalendarView::scheduleRequested);
    // The entry is sent before the drop, as QApplication passes a drop to the widget that took the
    // entry.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &drop);
    ASSERT_EQ(requested.count(), 1);
    delete data;
    QApplication::processEvents();

    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_TRUE(dialog);
    // findChild() looks at children and not at the object itself, so the content is also tried
    // directly: it may be the assignment dialog or a wrapper around it.
    auto *assignment = dialog->content()->findChild<TemplateAssignmentDialog *>();
    if (!assignment)
        assignment = qobject_cast<TemplateAssignmentDialog *>(dialog->content());
    ASSERT_TRUE(assignment);
    EXPECT_EQ(assignment->selectedDateTime(), QDateTime(wednesday, QTime(14, 0)));
    ASSERT_TRUE(assignment->selectedTemplate());
    EXPECT_EQ(assignment->selectedTemplate()->id, QStringLiteral("ride"));
    QApplication::processEvents();
    testing::saveScreenshotInBothThemes(*page, QStringLiteral("planning_assignment_dialog"));

    // Called directly instead of through the button, to have the future to wait for. True stands
    // for a stored session.
    ASSERT_TRUE(awaitFuture(assignment->scheduleSession()));
    const QList<PlannedTrainingSession> stored = sessions.getPlannedSessions().result();
    // The plan from SetUp() and the new one, which is the last in the list.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.last().templateId, QStringLiteral("ride"));
    EXPECT_EQ(stored.last().scheduledDate, QDateTime(wednesday, QTime(14, 0)));
    EXPECT_EQ(stored.last().status, PlannedSessionStatus::Scheduled);
}

TEST_F(PlanningPageTest, AssignmentWithoutTemplateWaitsForAPickAndKeepsTheDay)
{
    std::unique_ptr<PlanningState> state = loadedPlanningState();
    PlanningState &planning = *state;
    TemplateAssignmentDialog::Options options;
    // The 30 seconds are there to be dropped: the field shows 14:00, and a session is planned to
    // the minute. setTime() below does the same with 06:45:10. No template is set in the options,
    // so the dialog starts without a choice.
    options.dateTime = QDateTime(QDate(2026, 3, 4), QTime(14, 0, 30));
    TemplateAssignmentDialog dialog(planning, options);
    EXPECT_FALSE(dialog.selectedTemplate());
    dialog.selectTemplate(QStringLiteral("swim"));
    // The time is the kit's outlined time field, and what it shows is what gets scheduled.
    auto *field = dialog.findChild<QTimeEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_NE(dynamic_cast<KitControl *>(field), nullptr);
    EXPECT_TRUE(field->styleSheet().contains(cssColor(currentTheme().outline)))
        << field->styleSheet().toStdString();
    EXPECT_EQ(field->time(), QTime(14, 0));
    // Changing the field moves the time alone; the day stays 4 March, as the options gave it.
    field->setTime(QTime(7, 15));
    EXPECT_EQ(dialog.selectedDateTime(), QDateTime(QDate(2026, 3, 4), QTime(7, 15)));
    dialog.setTime(QTime(6, 45, 10));
    EXPECT_EQ(dialog.selectedDateTime(), QDateTime(QDate(2026, 3, 4), QTime(6, 45)));
    ASSERT_TRUE(awaitFuture(dialog.scheduleSession()));
    EXPECT_EQ(sessions.getPlannedSessions().result().last().scheduledDate, QDateTime(QDate(2026, 3, 4), QTime(6, 45)));
    // The date format is passed in, so dd.MM.yyyy puts the day first and fills it up to two
    // digits.
    EXPECT_EQ(TemplateAssignmentDialog::description(QDateTime(QDate(2026, 3, 4), QTime(6, 45)), QStringLiteral("dd.MM.yyyy")),
              QStringLiteral("Schedule a training session for 04.03.2026"));
}

// Each template of the list shows its type's icon in its type's colour (five types have icons of
// their own, the others share one), and while "Schedule" runs a 16 by 16 progress indicator
// stands in its place.
TEST_F(PlanningPageTest, AssignmentRowsShowTheTypeIconAndSchedulingShowsTheIndicator)
{
    std::unique_ptr<PlanningState> state = loadedPlanningState();
    PlanningState &planning = *state;
    TemplateAssignmentDialog::Options options;
    options.dateTime = QDateTime(QDate(2026, 3, 4), QTime(14, 0));
    TemplateAssignmentDialog dialog(planning, options);
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    QApplication::processEvents();
    // The expected look of a row. The colours are written as 0xAARRGGBB with full opacity in the
    // first byte; fromRgba() keeps that byte, where fromRgb() would ignore it.
    struct Row {
        const char *id;
        const char *icon;
        QRgb colour;
    };
    // Run, ride and swim have icons of their own; the XTrain circuit stands for the types with the
    // shared one.
    for (const Row &row :
         {Row{"tempo", "directions_run", 0xFFE53935}, Row{"ride", "directions_bike", 0xFF1E88E5},
          Row{"swim", "pool", 0xFF00ACC1}, Row{"circuit", "sports", 0xFF757575}}) {
        // A row is named after its template's id, so it is found whatever its place in the list.
        auto *item = dialog.findChild<QWidget *>(QStringLiteral("templateRow_") + QLatin1String(row.id));
        ASSERT_TRUE(item) << row.id;
        auto *icon = item->findChild<ZavorizIcon *>(QStringLiteral("workoutTypeIcon"));
        ASSERT_TRUE(icon) << row.id;
        EXPECT_EQ(icon->glyph(), materialIcon(row.icon)) << row.id;
        EXPECT_EQ(icon->color(), QColor::fromRgba(row.colour)) << row.id;
    }
    // Strength and walk have their own; the other types share the generic one.
    EXPECT_EQ(TemplateAssignmentDialog::workoutTypeIcon(WorkoutType::Strength),
              materialIcon("fitness_center"));
    EXPECT_EQ(TemplateAssignmentDialog::workoutTypeIcon(WorkoutType::Walk), materialIcon("directions_walk"));
    for (WorkoutType shared :
         {WorkoutType::XTrain, WorkoutType::Mtb, WorkoutType::XcSki, WorkoutType::Rowing, WorkoutType::Other})
        EXPECT_EQ(TemplateAssignmentDialog::workoutTypeIcon(shared), materialIcon("sports"));

    auto *indicator = dialog.findChild<QWidget *>(QStringLiteral("schedulingIndicator"));
    ASSERT_TRUE(indicator);
    // isVisibleTo() asks whether the widget would be visible if the dialog were shown, so the
    // check rests on the widgets inside the dialog and not on the window.
    EXPECT_FALSE(indicator->isVisibleTo(&dialog));
    dialog.selectTemplate(QStringLiteral("swim"));
    // Indicator and button change places before scheduleSession() returns, so this is checked
    // without turning the event loop. The wait at the end lets the store finish within the test.
    QFuture<bool> scheduled = dialog.scheduleSession();
    EXPECT_TRUE(indicator->isVisibleTo(&dialog));
    EXPECT_EQ(indicator->size(), QSize(16, 16));
    EXPECT_FALSE(dialog.scheduleButton()->isVisibleTo(&dialog));
    EXPECT_TRUE(awaitFuture(scheduled));
}

// A dialog dismissed while its session is still being stored (a slow export) has stored it all
// the same: the calendar is reloaded to show it.
TEST_F(PlanningPageTest, AssignmentDismissedWhileStoringStillReloadsTheCalendar)
{
    std::unique_ptr<PlanningState> state = loadedPlanningState();
    PlanningState &planning = *state;
    // Turns the onScheduled callback into something that can be waited for: start() marks the
    // promise as running, and the callback finishes it.
    QPromise<void> reloaded;
    reloaded.start();
    TemplateAssignmentDialog::Options options;
    options.dateTime = QDateTime(QDate(2026, 3, 4), QTime(14, 0));
    // Holds a reference to the promise, which lives longer than the dialog does.
    options.onScheduled = [&reloaded] { reloaded.finish(); };
    auto *dialog = new TemplateAssignmentDialog(planning, options);
    dialog->selectTemplate(QStringLiteral("swim"));
    dialog->scheduleSession();
    // Deleted directly after the start, before the test turns the event loop, so what remains to
    // be done has to finish without the dialog.
    delete dialog;
    awaitFuture(reloaded.future(), 5000);
    EXPECT_TRUE(reloaded.future().isFinished());
    // The new plan is in the store beside the one from SetUp().
    EXPECT_EQ(sessions.getPlannedSessions().result().size(), 2);
}

TEST_F(PlanningPageTest, TypedTagsShowOnTheSidebarAndTheBlocksOnceAndWithoutDuplicates)
{
    std::unique_ptr<PlanningPage> page = makePage();
    PlanningState &planning = page->planningState();
    // The template is copied out, and the copy does not follow later changes. After the first tag
    // it is therefore fetched again, so that addTemplateTag() gets the template with the tags it
    // has by then.
    const TrainingSessionTemplate tempo = *planning.templateById(QStringLiteral("tempo"));
    ASSERT_TRUE(awaitFuture(planning.addTemplateTag(tempo, QStringLiteral("Threshold"))));
    // The template now carries the new kind; the same name in another case adds nothing.
    const TrainingSessionTemplate tagged = *planning.templateById(QStringLiteral("tempo"));
    ASSERT_EQ(tagged.tagIds.size(), 1);
    // False means that nothing was added: first for a name the template already has, written in
    // another case, then for one made of blanks.
    EXPECT_FALSE(awaitFuture(planning.addTemplateTag(tagged, QStringLiteral("threshold"))));
    EXPECT_FALSE(awaitFuture(planning.addTemplateTag(tagged, QStringLiteral("   "))));
    ASSERT_TRUE(awaitFuture(planning.addTemplateTag(tagged, QStringLiteral("Hills"))));
    EXPECT_EQ(planning.templateById(QStringLiteral("tempo"))->tagIds.size(), 2);

    // The cache is emptied by the tag tables' change and read again on the next redraw.
    TemplateSidebar *sidebar = page->sidebar();
    QStringList names;
    // Waits up to 50 times 100 ms. tagsOf() is called for its effect, as the cache is filled on
    // demand, and changed tells when there is news. The items are fetched from the page in each
    // round, since a redraw may replace them.
    for (int i = 0; i < 50 && names.size() < 2; ++i) {
        planning.templateTags().tagsOf(QStringLiteral("tempo"));
        QSignalSpy(&planning.templateTags(), &TemplateTagCache::changed).wait(100);
        for (TemplateListItem *item : page->sidebar()->items())
            if (item->trainingTemplate().id == QLatin1String("tempo"))
                names = item->tagNames();
    }
    // The names stand in the order in which the tags were added.
    EXPECT_EQ(names, (QStringList{"Threshold", "Hills"}));
    const std::vector<TemplateTagWithAbstractTag> *tags = planning.templateTags().tagsOf(QStringLiteral("tempo"));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->size(), 2u);
    EXPECT_TRUE(sidebar);

    // The first page goes before others are opened over the same stores.
    page.reset();
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        std::unique_ptr<PlanningPage> shown = makePage();
        TemplateTagCache &cache = shown->planningState().templateTags();
        // tagsOf() gives null until the tags are read, so a value ends the wait.
        for (int i = 0; i < 50 && !cache.tagsOf(QStringLiteral("tempo")); ++i)
            QSignalSpy(&cache, &TemplateTagCache::changed).wait(100);
        // One turn may queue a layout and the next a repaint, so the event loop gets several
        // before the picture is taken.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        testing::saveScreenshot(*shown, QStringLiteral("planning_page_month_tags_%1").arg(dark ? "dark" : "light"));
        shown->calendar()->switchView(int(CalendarViewMode::Week));
        // Waits for the fade to the week to end. The result is not asserted: the pictures are
        // taken after two seconds in any case.
        QSignalSpy(shown->calendar(), &MultiLevelCalendarWidget::viewShown).wait(2000);
        awaitFuture(shown->calendarState()->reloadCurrentView());
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        // Scrolls to 06:00, with one slot to the hour, so the morning sessions are in the picture
        // instead of the hours after midnight.
        if (WeekCalendarView *week = shown->calendar()->weekView())
            week->scrollArea()->verticalScrollBar()->setValue(int(6 * week->timeSlotInfo().slotHeight));
        QApplication::processEvents();
        testing::saveScreenshot(*shown, QStringLiteral("planning_page_week_%1").arg(dark ? "dark" : "light"));
    }
    applyApplicationTheme(true);
}

// The open dialog's button with that label, or nullptr.
QAbstractButton *dialogButton(QWidget *context, const QString &label)
{
    // With several dialogs open, just the topmost is searched. Its action buttons are tried first,
    // then the KitButtons found inside it.
    ZavorizDialog *dialog = ZavorizDialog::topmost(context);
    if (!dialog)
        return nullptr;
    for (QAbstractButton *b : dialog->actionButtons())
        if (b->text() == label)
            return b;
    for (KitButton *b : dialog->findChildren<KitButton *>())
        if (b->text() == label)
            return b;
    return nullptr;
}

TEST_F(PlanningPageTest, TheSessionMenuLinksRetimesAndDeletesAfterConfirmation)
{
    std::unique_ptr<PlanningPage> page = makePage();
    // A copy, because its date is needed at the end, when the store and the calendar have dropped
    // the session.
    const PlannedTrainingSession session = page->planningState().plannedSessions().first();
    const TrainingSessionTemplate tempo = *page->planningState().templateById(QStringLiteral("tempo"));
    page->showSessionMenu(session, tempo, page->mapToGlobal(QPoint(400, 300)));
    QApplication::processEvents();
    QMenu *menu = openContextMenu(page.get());
    ASSERT_TRUE(menu);
    QStringList entries;
    // Separators have no text and are left out of the comparison.
    for (QAction *action : menu->actions())
        if (!action->text().isEmpty())
            entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Link Session", "Edit Time", "Delete"}));
    menu->actions().first()->trigger();   // "Link Session"
    // trigger() runs the action without the click that would have closed the menu, so the menu is
    // closed by hand.
    menu->close();
    QApplication::processEvents();
    ZavorizDialog *linking = ZavorizDialog::topmost(page.get());
    ASSERT_TRUE(linking);
    // The content is either the linking dialog itself or a wrapper with it inside.
    EXPECT_TRUE(qobject_cast<ManualSessionLinkingDialog *>(linking->content()) ||
                linking->content()->findChild<ManualSessionLinkingDialog *>());
    linking->dismiss();
    QApplication::processEvents();

    // The question is asked twice: cancelled the first time, which must leave the plan in the
    // store, and confirmed the second time.
    page->confirmSessionDelete(session, tempo);
    QApplication::processEvents();
    testing::saveScreenshotInBothThemes(*page, QStringLiteral("planning_delete_dialog"));
    QAbstractButton *cancel = dialogButton(page.get(), QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    QApplication::processEvents();
    EXPECT_EQ(sessions.getPlannedSessions().result().size(), 1);

    page->confirmSessionDelete(session, tempo);
    QApplication::processEvents();
    QAbstractButton *remove = dialogButton(page.get(), QStringLiteral("Delete"));
    ASSERT_TRUE(remove);
    ZavorizToaster *toaster = ZavorizToaster::of(page.get());
    // The spy is in place before the click, so a message raised within the click is not lost.
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    remove->click();
    // wait() waits for a further signal. If the message has come already, waiting would run into
    // the timeout, so the count is asked first.
    ASSERT_TRUE(toasts.count() > 0 || toasts.wait(10000));
    // The signal carries the title first and the description second.
    EXPECT_EQ(toasts.last().at(0).toString(), QStringLiteral("Success"));
    EXPECT_EQ(toasts.last().at(1).toString(), QStringLiteral("Deleted \"Tempo Run\""));
    EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Success));
    // The store drops the session, then the calendar follows it: on a busy machine that takes
    // more than one turn of the event loop.
    const auto shownOnItsDay = [&] {
        return page->calendarState()->getPlannedSessionsForDate(session.scheduledDate.date().startOfDay());
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sessions.getPlannedSessions().result().isEmpty() && shownOnItsDay().isEmpty(); }, 10000));
    EXPECT_TRUE(sessions.getPlannedSessions().result().isEmpty());
    EXPECT_TRUE(shownOnItsDay().isEmpty());
}

// A link removed while another page is shown (unlinked from the recorded session's details, or
// gone with the recorded session) no longer colours the block once the planning page is shown
// again: the page reads its calendar anew when it comes back.
TEST_F(PlanningPageTest, ComingBackToThePageShowsALinkRemovedElsewhere)
{
    const PlannedTrainingSession planned = sessions.getPlannedSessions().result().first();
    const qint64 device =
        insertCompanion(db, devicesTable(),
                        DevicesCompanion::insert(DeviceEntity{0, "fr-1", "garmin", "fr", "w"}))
            .result();
    // A run that starts ten minutes after the plan and lasts 1800 seconds, so from 07:10 to 07:40
    // for the plan at 07:00.
    TrainingSessionEntity row;
    row.id = QStringLiteral("run-1");
    row.type = QStringLiteral("running");
    row.integration = QStringLiteral("garmin");
    row.startTime = planned.scheduledDate.addSecs(600);
    row.endTime = row.startTime->addSecs(1800);
    row.durationSeconds = 1800;
    row.deviceId = device;
    insertRow(db, trainingSessionsTable(), row).waitForFinished();
    // Linked before the page is built, so the page's first load already finds the link.
    ASSERT_TRUE(linking.createManualLink(planned.id, row.id).result());

    std::unique_ptr<PlanningPage> page = makePage();
    // Asks the page's calendar and not the database, so it tells what the page has to draw from. A
    // day without sessions counts as not linked.
    const auto linkedOnItsDay = [&] {
        const QList<CalendarPlannedSessionItem> day =
            page->calendarState()->getPlannedSessionsForDate(planned.scheduledDate.date().startOfDay());
        return !day.isEmpty() && day.first().isLinked;
    };
    ASSERT_TRUE(linkedOnItsDay());

    // Another page takes the place of this one and removes the link there.
    page->hide();
    // The link is looked up and deleted through the repository, past the page and its calendar.
    const std::vector<SessionLink> stored = links.getLinksForPlannedSession(planned.id).result();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(links.deleteSessionLink(stored.front().id).result());
    QApplication::processEvents();
    EXPECT_TRUE(linkedOnItsDay()); // nothing tells the hidden page

    // Showing the page starts a new load that ends on the event loop, so the change is waited for.
    page->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !linkedOnItsDay(); }, 10000));
}

TEST_F(PlanningPageTest, DeletingATemplateKeepsItsPlannedSessions)
{
    std::unique_ptr<PlanningPage> page = makePage();
    page->confirmTemplateDelete(*page->planningState().templateById(QStringLiteral("tempo")));
    QApplication::processEvents();
    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_TRUE(dialog);
    QAbstractButton *remove = dialogButton(page.get(), QStringLiteral("Delete"));
    ASSERT_TRUE(remove);
    ZavorizToaster *toaster = ZavorizToaster::of(page.get());
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    remove->click();
    ASSERT_TRUE(toasts.count() > 0 || toasts.wait(10000));
    EXPECT_EQ(toasts.last().at(0).toString(), QStringLiteral("Template deleted successfully"));
    EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Success));
    // The message may come before the page's own list has been read again, so the test gives it up
    // to 50 waits of 100 ms, or 5 seconds.
    for (int i = 0; i < 50 && page->planningState().templateById(QStringLiteral("tempo")); ++i)
        QSignalSpy(&page->planningState(), &PlanningState::changed).wait(100);
    EXPECT_FALSE(page->planningState().templateById(QStringLiteral("tempo")));
    EXPECT_EQ(templates.getTemplates().result().size(), 3);
    // The plan refers to the deleted template by its id and is left with an id that no stored
    // template has.
    EXPECT_EQ(sessions.getPlannedSessions().result().size(), 1);
}

// A change the store refuses (it never writes over a file it cannot read) leaves the file as it
// was and says so.
struct RefusedChange {
    const char *name;
    // The name of the store's file in the test directory. The test breaks this file after the page
    // has loaded.
    const char *file;
    std::function<void(PlanningPage &)> act;   // starts the change, confirming where asked
    const char *title;
    const char *description;
};

class PlanningPageRefusedChanges : public PlanningPageTest, public ::testing::WithParamInterface<RefusedChange> {};

TEST_P(PlanningPageRefusedChanges, KeepTheFileAndSaySo)
{
    // The page loads first, from good files, so it has plans and templates to act on. A plans file
    // broken earlier would bring up the page's error in place of the planner.
    std::unique_ptr<PlanningPage> page = makePage();
    QFile file(QDir(dir.path()).filePath(QString::fromLatin1(GetParam().file)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    ZavorizToaster *toaster = ZavorizToaster::of(page.get());
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    GetParam().act(*page);
    // The refusal comes back from the store through the event loop, so the message is expected
    // after act() has returned.
    ASSERT_TRUE(toasts.wait(10000));
    EXPECT_EQ(toasts.at(0).at(0).toString(), QString::fromLatin1(GetParam().title));
    EXPECT_EQ(toasts.at(0).at(1).toString(), QString::fromLatin1(GetParam().description));
    // The confirmation or the assignment dialog that started the change must be closed again.
    EXPECT_EQ(ZavorizDialog::topmost(page.get()), nullptr);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
}

// The ASSERT returns from this helper and not from the test. After a missing button the test
// therefore goes on, and also fails for want of a message.
void confirmWith(PlanningPage &page, const char *button)
{
    QApplication::processEvents();
    QAbstractButton *confirm = dialogButton(&page, QString::fromLatin1(button));
    ASSERT_TRUE(confirm);
    confirm->click();
}

// Four changes, one to a case, each against the file of the store it writes to. An act starts its
// change and returns; the test body does the waiting. The function at the end makes the test's
// name from the case's name.
INSTANTIATE_TEST_SUITE_P(
    Stores, PlanningPageRefusedChanges,
    ::testing::Values(
        RefusedChange{"template_delete", FileTrainingSessionTemplateRepository::fileName,
                      [](PlanningPage &page) {
                          page.confirmTemplateDelete(*page.planningState().templateById(QStringLiteral("tempo")));
                          confirmWith(page, "Delete");
                      },
                      "Failed to delete template", ""},
        RefusedChange{"session_delete", FilePlannedTrainingSessionRepository::fileName,
                      [](PlanningPage &page) {
                          page.confirmSessionDelete(page.planningState().plannedSessions().first(),
                                                    *page.planningState().templateById(QStringLiteral("tempo")));
                          confirmWith(page, "Delete");
                      },
                      "Error", "Failed to delete session"},
        RefusedChange{"session_move", FilePlannedTrainingSessionRepository::fileName,
                      [](PlanningPage &page) {
                          const PlannedTrainingSession session = page.planningState().plannedSessions().first();
                          // 3600 seconds later, so it is a real change of time that has to be
                          // written.
                          movePlannedSession(&page, page.planningState(), page.calendarState(), session,
                                             session.scheduledDate.addSecs(3600));
                      },
                      "Error", "Failed to move session"},
        RefusedChange{"session_schedule", FilePlannedTrainingSessionRepository::fileName,
                      [](PlanningPage &page) {
                          // The template is handed over, so the dialog has its choice made and
                          // scheduleSession() can follow without a pick.
                          page.openScheduling(QDateTime(QDate::currentDate().addDays(2), QTime(9, 0)),
                                              *page.planningState().templateById(QStringLiteral("ride")));
                          QApplication::processEvents();
                          ZavorizDialog *dialog = ZavorizDialog::topmost(&page);
                          ASSERT_TRUE(dialog);
                          auto *assignment = dialog->content()->findChild<TemplateAssignmentDialog *>();
                          if (!assignment)
                              assignment = qobject_cast<TemplateAssignmentDialog *>(dialog->content());
                          ASSERT_TRUE(assignment);
                          assignment->scheduleSession();
                      },
                      "Error", "Failed to schedule training session"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlanningPageTest, PlanningSettingsTheStoreRefusesAreReportedAndTheDialogStaysOpen)
{
    std::unique_ptr<PlanningPage> page = makePage();
    // A file where the settings folder should be: the planning settings cannot be written.
    const QString folder = storage.documentsZavoriz() + QStringLiteral("/settings");
    // The folder has to go first, with what is in it, since a file cannot be created under a name
    // that a folder holds.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Kept to show that a save that fails does not change the settings in memory either.
    const PlanningSettings before = page->planningState().planningSettings();
    page->openSettings();
    QAbstractButton *save = nullptr;
    // The condition also fills in save. The dialog may take some turns of the event loop to open,
    // so the button is looked for until it is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (save = dialogButton(page.get(), QStringLiteral("Save"))) != nullptr; }, 10000));
    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_TRUE(dialog);
    ZavorizToaster *toaster = ZavorizToaster::of(save);
    QSignalSpy toasts(toaster, &ZavorizToaster::toastShown);
    save->click();
    ASSERT_TRUE(toasts.wait(10000));
    // Just the beginning is compared, as the text goes on with a reason that the test does not
    // fix.
    EXPECT_TRUE(toasts.at(0).at(0).toString().startsWith(QStringLiteral("Failed to save settings: ")))
        << toasts.at(0).at(0).toString().toStdString();
    EXPECT_EQ(toaster->borderColor(), snackbarColor(SnackbarType::Error));
    // The same dialog object is still on top, so what was entered in it is not lost.
    EXPECT_EQ(ZavorizDialog::topmost(page.get()), dialog);
    EXPECT_EQ(page->planningState().planningSettings(), before);
    QAbstractButton *cancel = dialogButton(page.get(), QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
}

TEST_F(PlanningPageTest, TheDayDialogShowsTheDayAsOneColumn)
{
    for (const bool dark : {false, true}) {
        applyApplicationTheme(dark);
        std::unique_ptr<PlanningPage> page = makePage();
        // The day of the stored plan, so the column has a block to draw.
        const QDate day = page->planningState().plannedSessions().first().scheduledDate.date();
        page->openDay(day);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->content()->findChild<WeekDayColumn *>());
        // The day dialog has lower slots than the week view, 40 against 60, so positions have to
        // be worked out from the column's own slot height.
        EXPECT_EQ(dialog->content()->findChild<WeekDayColumn *>()->timeSlotInfo().slotHeight, 40);
        testing::saveScreenshot(*page, QStringLiteral("planning_day_dialog_%1").arg(dark ? "dark" : "light"));
    }
    applyApplicationTheme(true);
}

// A session planned from the open day dialog shows in it at once, at its time.
TEST_F(PlanningPageTest, TheDayDialogShowsASessionJustPlannedInIt)
{
    std::unique_ptr<PlanningPage> page = makePage();
    // Today has no plan yet; the one from SetUp() is tomorrow.
    const QDate day = QDate::currentDate();
    page->openDay(day);
    QApplication::processEvents();
    ZavorizDialog *dayDialog = ZavorizDialog::topmost(page.get());
    ASSERT_TRUE(dayDialog);
    auto *column = dayDialog->content()->findChild<WeekDayColumn *>();
    ASSERT_TRUE(column);
    const TimeSlotInfo info = column->timeSlotInfo();
    // Halfway down the slot that begins at 09:00: with a slot height of 40 that is y = 9.5 * 40 =
    // 380. A click on an empty slot opens the assignment dialog for its time.
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(40, int((9 + 0.5) * info.slotHeight)));
    QApplication::processEvents();
    ZavorizDialog *dialog = ZavorizDialog::topmost(page.get());
    ASSERT_TRUE(dialog);
    // A second dialog has opened on top. The day dialog stays below it, and its column is asked
    // again at the end.
    ASSERT_NE(dialog, dayDialog);
    auto *assignment = dialog->content()->findChild<TemplateAssignmentDialog *>();
    if (!assignment)
        assignment = qobject_cast<TemplateAssignmentDialog *>(dialog->content());
    ASSERT_TRUE(assignment);
    EXPECT_EQ(assignment->selectedDateTime(), QDateTime(day, QTime(9, 0)));
    assignment->selectTemplate(QStringLiteral("swim"));
    ASSERT_TRUE(awaitFuture(assignment->scheduleSession()));
    const QList<PlannedTrainingSession> stored = sessions.getPlannedSessions().result();
    ASSERT_EQ(stored.size(), 2);
    const QString planned = stored.last().id;
    // The same column object is asked, without opening the day again. The block appears once the
    // calendar has followed the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->blockRect(planned).has_value(); }, 10000));
    const QRectF block = *column->blockRect(planned);
    // The block's top must lie in the 09:00 slot, from 9 * 40 = 360 up to but not including 10 *
    // 40 = 400.
    EXPECT_GE(block.top(), 9 * info.slotHeight);
    EXPECT_LT(block.top(), 10 * info.slotHeight);
    QApplication::processEvents();
    testing::saveScreenshot(*page, QStringLiteral("planning_day_dialog_planned"));
}

// However narrow the page (an 800-wide window with the sidebar open leaves it 550), the
// calendar keeps all seven days in view, Friday to Sunday included, beside the templates.
struct NarrowPlanner {
    const char *name;
    // The width of the page itself, in pixels, and not of the window around it.
    int width;
    CalendarViewMode mode;
};

class PlanningPageNarrow : public PlanningPageTest, public ::testing::WithParamInterface<NarrowPlanner> {};

TEST_P(PlanningPageNarrow, KeepsTheWholeWeekInView)
{
    const NarrowPlanner &c = GetParam();
    // Inside the window's page area, which gives the page its width whatever the page wants.
    auto host = std::make_unique<QWidget>();
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->resize(c.width, 700);
    std::unique_ptr<PlanningPage> page = makePage();
    // Reparenting hides the page, and it comes back with host->show(). The host now has the page
    // among its children, but the page's pointer is declared after the host's and so deletes it
    // first, which takes it off the host's list; it is not deleted twice.
    page->setParent(host.get());
    page->setMinimumSize(0, 0); // what its layout asked of it while it was a window of its own
    page->setGeometry(0, 0, c.width, 700);
    host->show();
    // The mode is set on the state directly and not through switchView(), and the sessions are
    // then loaded for it.
    page->calendarState()->setViewMode(c.mode);
    awaitFuture(page->calendarState()->reloadCurrentView());
    QApplication::processEvents();
    // Makes sure that the page took the width asked for; the comparisons below rest on it.
    ASSERT_EQ(page->width(), c.width);
    MultiLevelCalendarWidget *calendar = page->calendar();
    ASSERT_NE(calendar, nullptr);
    QRectF monday;
    QRectF sunday;
    QWidget *view = nullptr;
    if (c.mode == CalendarViewMode::Month) {
        MonthCalendarView *month = calendar->monthView();
        view = month;
        // The month's first row runs from its first shown day, a Monday, to the sixth day after
        // it. The month view gives cells by date, the week view gives headers by an index from 0
        // to 6.
        const std::optional<QRectF> first = month->dayRect(month->firstShownDay());
        const std::optional<QRectF> last = month->dayRect(month->firstShownDay().addDays(6));
        ASSERT_TRUE(first && last);
        monday = *first;
        sunday = *last;
    } else {
        view = calendar->weekView();
        monday = calendar->weekView()->dayHeaderRect(0);
        sunday = calendar->weekView()->dayHeaderRect(6);
    }
    // The rectangles are in the view's coordinates and the limit is the page's width, so the
    // corner is mapped to the page before the two are compared.
    const int sundayEnds = view->mapTo(page.get(), sunday.topRight().toPoint()).x();
    EXPECT_LE(sundayEnds, page->width())
        << "Sunday ends at " << sundayEnds << " of a page " << page->width() << " wide";
    EXPECT_GE(sunday.width(), 24) << "the days are too narrow to read";
    // The sidebar's right edge in the page's coordinates; Monday may start there at the earliest.
    const int templatesEnd = page->sidebar()->mapTo(page.get(), QPoint(page->sidebar()->width(), 0)).x();
    EXPECT_LE(templatesEnd, view->mapTo(page.get(), monday.topLeft().toPoint()).x())
        << "Monday lies under the templates";
    // A label narrower than its size hint would have its text cut.
    for (QLabel *label : page->sidebar()->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Templates"))
            EXPECT_GE(label->width(), label->sizeHint().width()) << "the heading is cut";
}

// Both modes are tried at 550, the tightest width, then the month at 720 and the week at 1320,
// where there is room to spare.
INSTANTIATE_TEST_SUITE_P(
    Widths, PlanningPageNarrow,
    ::testing::Values(NarrowPlanner{"month_beside_the_open_sidebar", 550, CalendarViewMode::Month},
                      NarrowPlanner{"week_beside_the_open_sidebar", 550, CalendarViewMode::Week},
                      NarrowPlanner{"month_beside_the_folded_sidebar", 720, CalendarViewMode::Month},
                      NarrowPlanner{"week_wide", 1320, CalendarViewMode::Week}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlanningPageTest, Screenshots)
{
    std::unique_ptr<PlanningPage> keep;
    testing::savePlanningScreenshots(
        "page_month",
        [&]() -> QWidget * {
            // The factory has to return a plain pointer, so the page is released from its
            // unique_ptr.
            auto page = makePage();
            return page.release();
        },
        QSize(1400, 860));
}

}  // namespace
}  // namespace zavoriz
