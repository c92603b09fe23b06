// Planning a workout from a template in the day view of the planner, opening it from its block in
// the month, and exporting it as a FIT workout file: switching the export on in the planner's
// settings writes the file of the workout planned before, and a notice names it; a workout
// planned while the export is on gets its file and its notice at once. Screenshots
// journey_planning_<step>_<size>.png.

#include "journeys/journey.h"

#include "common_components/views/zavoriz_button.h"
#include "common_components/window/zavoriz_window_manager_controller.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "navigation/zavoriz_destination.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/calendar/views/week_day_column.h"
#include "planning/dialogs/views/manual_session_linking_dialog.h"
#include "planning/dialogs/views/template_assignment_dialog.h"
#include "planning/export/garmin/garmin_fit_workout_exporter.h"
#include "planning/settings/planning_settings.h"
#include "planning/settings/views/planning_settings_dialog.h"
#include "planning/state/planning_state.h"
#include "planning/views/planning_page.h"
#include "planning/views/template_sidebar.h"
#include "planning/templates/views/complex_template_editor.h"
#include "planning/templates/views/phase_editor_widget.h"
#include "common_components/views/zavoriz_dropdown_button.h"
#include "common_components/views/zavoriz_text_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace zavoriz::testing {
namespace {

class PlanningJourney : public Journey {
protected:
    // The month after this one in the planner, through its "next" button: the journey plans
    // there, on a day of its own per window size, clear of the workouts other journeys plan
    // today (a cell has room for a few blocks only).
    QDate showNextMonth(PlanningPage *page)
    {
        const QDate first = page->calendarState()->currentMonth().date().addMonths(1);
        [&] { ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(page->calendar(), QStringLiteral("nextPeriodButton")))); }();
        MonthCalendarView *month = nullptr;
        [&] {
            ASSERT_TRUE(waitUntil([&] {
                month = page->calendar() ? page->calendar()->monthView() : nullptr;
                return page->calendarState()->currentMonth().date() == first && month &&
                       month->dayRect(first).has_value();
            }));
        }();
        return first.addDays(GetParam().width() < 1200 ? 9 : 11);
    }

    // The day's cell opens the day view; a click in the hour's slot asks which template to plan,
    // and "Schedule" plans it. Gives the new session's id; the day view stays open.
    QString planInDayView(PlanningPage *page, const TrainingSessionTemplate &t, const QDate &day, int hour)
    {
        MonthCalendarView *month = page->calendar()->monthView();
        [&] { ASSERT_TRUE(waitUntil([&] { return month->dayRect(day).has_value(); })); }();
        if (HasFatalFailure())
            return {};
        if (!dayView()) {
            const QPoint cell = month->dayRect(day)->topRight().toPoint() + QPoint(-8, 8);
            QTest::mouseClick(month, Qt::LeftButton, {}, cell);
            [&] { ASSERT_TRUE(waitUntil([&] { return dayView() != nullptr; })); }();
            if (HasFatalFailure())
                return {};
        }
        WeekDayColumn *column = dayView()->content()->findChild<WeekDayColumn *>();
        const TimeSlotInfo grid = column->timeSlotInfo();
        QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() / 2, int((hour + 0.5) * grid.slotHeight)));
        TemplateAssignmentDialog *assignment = nullptr;
        [&] {
            ASSERT_TRUE(waitUntil([&] {
                ZavorizDialog *top = ZavorizDialog::topmost(&window());
                if (!top || top == dayView())
                    return false;
                assignment = qobject_cast<TemplateAssignmentDialog *>(top->content());
                if (!assignment)
                    assignment = top->content()->findChild<TemplateAssignmentDialog *>();
                return assignment != nullptr;
            }));
        }();
        if (HasFatalFailure())
            return {};
        assignment->selectTemplate(t.id);
        [&] { ASSERT_TRUE(waitUntil([&] { return assignment->scheduleButton() && assignment->scheduleButton()->isEnabled(); })); }();
        const int before = int(page->planningState().plannedSessions().size());
        [&] { ASSERT_NO_FATAL_FAILURE(click(assignment->scheduleButton())); }();
        QString planned;
        [&] {
            ASSERT_TRUE(waitUntil([&] {
                if (int(page->planningState().plannedSessions().size()) <= before)
                    return false;
                for (const PlannedTrainingSession &s : page->planningState().plannedSessions())
                    if (s.templateId == t.id && s.scheduledDate.date() == day && s.scheduledDate.time().hour() == hour)
                        planned = s.id;
                return !planned.isEmpty();
            }));
        }();
        return planned;
    }

    // The open day view of the month, or nullptr.
    ZavorizDialog *dayView() const
    {
        ZavorizDialog *top = ZavorizDialog::topmost(&window());
        return top && top->content()->findChild<WeekDayColumn *>() ? top : nullptr;
    }

    // The planner's settings from the sidebar's settings button; the FIT switch set as asked;
    // "Save".
    void setFitExport(PlanningPage *page, bool on)
    {
        ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(page->sidebar(), QStringLiteral("planningSettingsButton"))));
        PlanningSettingsDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = firstShown<PlanningSettingsDialog>(&window())) != nullptr; }));
        if (dialog->isFitExportOn() != on) {
            QWidget *toggle = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (toggle = firstShown<QWidget>(dialog, QStringLiteral("fitExportSwitch"))) != nullptr; }));
            ASSERT_NO_FATAL_FAILURE(click(toggle));
            ASSERT_TRUE(waitUntil([&] { return dialog->isFitExportOn() == on; }));
        }
        // The dialog draws itself anew on each change: the button shown now. It grows with the
        // export's boxes, so "Save" stays in sight without scrolling.
        QWidget *save = nullptr;
        auto saveInSight = [&] {
            save = firstShown<QWidget>(dialog, QStringLiteral("saveButton"));
            if (!save)
                return false;
            const QRect seen = save->visibleRegion().boundingRect();
            return seen.size() == save->size();
        };
        if (on)
            ASSERT_TRUE(waitUntil([&] { return firstShown<QWidget>(dialog, QStringLiteral("exportPath")) != nullptr; }));
        ASSERT_TRUE(waitUntil(saveInSight)) << (save ? save->visibleRegion().boundingRect().height() : -1);
        if (on)
            screenshot(QStringLiteral("planning_settings"));
        ASSERT_NO_FATAL_FAILURE(click(save));
        ASSERT_TRUE(waitUntil([&] { return firstShown<PlanningSettingsDialog>(&window()) == nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return page->planningState().planningSettings().garminExportEnabled == on; }));
    }

    // The index of the first notice of that title since the spy began, or -1.
    static int noticeTitled(const QSignalSpy &toasts, const QString &title)
    {
        for (int i = 0; i < toasts.count(); ++i)
            if (toasts.at(i).at(0).toString() == title)
                return i;
        return -1;
    }
};

TEST_P(PlanningJourney, AWorkoutPlannedFromATemplateOpensAndItsFitFileIsNamedInANotice)
{
    PlanningPage *page = openPlanner();
    ASSERT_NE(page, nullptr);
    // The export starts off, as a new athlete has it.
    if (page->planningState().planningSettings().garminExportEnabled)
        ASSERT_NO_FATAL_FAILURE(setFitExport(page, false));

    // A template of its own each time the case runs: the journeys share one app, whose templates stay.
    static int runs = 0;
    TrainingSessionTemplate tempo;
    tempo.id = QStringLiteral("template_fit_journey_%1_%2").arg(sizeName()).arg(++runs);
    tempo.title = QStringLiteral("Tempo ") + sizeName();
    tempo.workoutType = WorkoutType::Run;
    tempo.createdDate = QDateTime::currentDateTime();
    QFuture<bool> saved = page->planningState().saveTemplate(tempo);
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    ASSERT_TRUE(saved.result());

    // Whatever happens below, the planner shows this month again for the journeys after it.
    struct BackToToday {
        QPointer<PlanningPage> page;
        ~BackToToday()
        {
            if (page && page->calendarState())
                page->calendarState()->goToToday();
        }
    } backToToday{page};
    const QDate day = showNextMonth(page);
    ASSERT_FALSE(HasFatalFailure());
    const QString first = planInDayView(page, tempo, day, 7);
    ASSERT_FALSE(HasFatalFailure());
    // The day view shows the new workout; Escape closes it.
    ASSERT_TRUE(waitUntil([&] {
        WeekDayColumn *column = dayView() ? dayView()->content()->findChild<WeekDayColumn *>() : nullptr;
        return column && column->blockRect(first).has_value();
    })) << (ZavorizDialog::topmost(&window()) ? ZavorizDialog::topmost(&window())->content()->metaObject()->className() : "no dialog");
    press(dayView(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dayView() == nullptr; }));

    // Open it: its block in the month cell shows the workout's link view, naming the template.
    MonthCalendarView *month = page->calendar()->monthView();
    int block = -1;
    ASSERT_TRUE(waitUntil([&] { return (block = int(month->dayBlockTitles(day).indexOf(tempo.title))) >= 0; }))
        << month->dayBlockTitles(day).join(QStringLiteral(", ")).toStdString();
    QTest::mouseClick(month, Qt::LeftButton, {}, month->dayBlockRects(day).at(block).center().toPoint());
    ManualSessionLinkingDialog *opened = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (opened = firstShown<ManualSessionLinkingDialog>(&window())) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return !opened->isLoading(); }));
    EXPECT_EQ(opened->title(), QStringLiteral("Link Training Session"));
    EXPECT_TRUE(opened->description().contains(QLatin1Char('"') + tempo.title + QLatin1Char('"')))
        << opened->description().toStdString();
    screenshot(QStringLiteral("planning_opened"));
    press(ZavorizDialog::containing(opened), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return firstShown<ManualSessionLinkingDialog>(&window()) == nullptr; }));

    // Export as FIT: switching the export on writes the file of the workout planned before, and
    // the one "saved" notice names it (or, with other upcoming workouts, their number and folder):
    // the last toast shown, since a later one would replace it at once.
    const QString folder = PlanningSettings::getGarminExportPath(app().appDirectory());
    std::optional<PlannedTrainingSession> session;
    for (const PlannedTrainingSession &s : page->planningState().plannedSessions())
        if (s.id == first)
            session = s;
    ASSERT_TRUE(session);
    const QString firstFile = folder + QLatin1Char('/') + GarminFitWorkoutExporter::generateFileName(*session, tempo);
    QFile::remove(firstFile);
    QSignalSpy toasts(&toaster(), &ZavorizToaster::toastShown);
    ASSERT_NO_FATAL_FAILURE(setFitExport(page, true));
    int notice = noticeTitled(toasts, QStringLiteral("Planning settings saved successfully"));
    ASSERT_GE(notice, 0) << toasts.count() << " notices";
    // The export ends before the dialog closes: once the events waiting have run, no toast of
    // the planner has replaced the saved one.
    QCoreApplication::processEvents();
    EXPECT_EQ(notice, toasts.count() - 1) << toasts.last().at(0).toString().toStdString();
    EXPECT_EQ(toaster().title(), QStringLiteral("Planning settings saved successfully"));
    const QString text = toasts.at(notice).at(1).toString();
    if (text.startsWith(QStringLiteral("Planned workout saved as a FIT file: ")))
        EXPECT_EQ(text, QStringLiteral("Planned workout saved as a FIT file: ") + firstFile);
    else
        EXPECT_TRUE(text.startsWith(QStringLiteral("Planned workouts saved as FIT files: ")) &&
                    text.endsWith(QStringLiteral(" files in ") + folder))
            << text.toStdString();
    EXPECT_TRUE(QFile::exists(firstFile)) << firstFile.toStdString();
    EXPECT_EQ(noticeTitled(toasts, QStringLiteral("FIT export failed")), -1);
    EXPECT_FALSE(text.contains(QStringLiteral("FIT export failed"))) << text.toStdString();
    EXPECT_TRUE(waitUntil([&] { return page->sidebar() && page->sidebar()->exportPathWidget(); }));
    screenshot(QStringLiteral("planning_fit_export_on"));

    // A workout planned while the export is on: its file, and a notice with its path.
    toasts.clear();
    const QString second = planInDayView(page, tempo, day, 18);
    ASSERT_FALSE(HasFatalFailure());
    session.reset();
    for (const PlannedTrainingSession &s : page->planningState().plannedSessions())
        if (s.id == second)
            session = s;
    ASSERT_TRUE(session);
    const QString secondFile = folder + QLatin1Char('/') + GarminFitWorkoutExporter::generateFileName(*session, tempo);
    ASSERT_TRUE(waitUntil([&] { return (notice = noticeTitled(toasts, QStringLiteral("Workout saved as a FIT file"))) >= 0; }))
        << toasts.count() << " notices";
    EXPECT_EQ(toasts.at(notice).at(1).toString(), secondFile);
    EXPECT_TRUE(QFile::exists(secondFile)) << secondFile.toStdString();
    screenshot(QStringLiteral("planning_fit_notice"));

    // The calendar as it was, for the next run of the journey.
    for (const QString &id : {first, second}) {
        QFuture<bool> deleted = page->planningState().deletePlannedSession(id);
        ASSERT_TRUE(waitUntil([&] { return deleted.isFinished(); }));
    }
    page->calendarState()->reloadCurrentView();
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(page->calendar(), QStringLiteral("previousPeriodButton"))));
    EXPECT_TRUE(waitUntil([&] { return page->calendar()->monthView()->dayRect(QDate::currentDate()).has_value(); }));
}

TEST_P(PlanningJourney, ARecordedSessionOfTheCalendarOpensTitledTrainingSession)
{
    PlanningPage *page = openPlanner();
    ASSERT_NE(page, nullptr);
    auto &windows = app().registry().get<ZavorizWindowManagerController>();
    const qsizetype before = windows.windows().size();
    // The calendar hands the session's id on, as a tap on a recorded session does.
    page->openTrainingSession(QStringLiteral("no-such-session"));
    ASSERT_TRUE(waitUntil([&] { return windows.windows().size() == before + 1; }));
    EXPECT_EQ(windows.windows().last().title, QStringLiteral("Training Session"));
    windows.removeDetailViewWindow(int(windows.windows().size()) - 1);
}

// In a new template, a phase's name typed and then the phase type chosen: the first click on
// the type opens its list, and the saved template holds both.
TEST_P(PlanningJourney, APhaseTypeOpensAtTheFirstClickAfterThePhaseNameIsTyped)
{
    PlanningPage *page = openPlanner();
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(page, QStringLiteral("createTemplateButton"))));
    ComplexTemplateEditor *editor = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return page->isEditorShown() && (editor = firstShown<ComplexTemplateEditor>(page)); }));
    const QString title = QStringLiteral("Hill repeats ") + sizeName();
    auto *name = firstShown<KitTextField>(editor, QStringLiteral("templateName"));
    ASSERT_NE(name, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(name->lineEdit()));
    typeIntoFocus(title);
    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(editor, QStringLiteral("addFirstPhase"))));
    ASSERT_TRUE(waitUntil(
        [&] { return !editor->phaseEditors().empty() && editor->phaseEditors().front()->isVisible(); }));
    PhaseEditor *phase = editor->phaseEditors().front();
    auto *phaseName = firstShown<KitTextField>(phase, QStringLiteral("phaseName"));
    ASSERT_NE(phaseName, nullptr);
    ASSERT_NO_FATAL_FAILURE(click(phaseName->lineEdit()));
    phaseName->lineEdit()->selectAll();
    typeIntoFocus(QStringLiteral("Warm-up"));

    auto *type = firstShown<ZavorizDropdownButton>(phase, QStringLiteral("phaseType"));
    ASSERT_NE(type, nullptr);
    QPointer<QComboBox> box = type->comboBox();
    ASSERT_NO_FATAL_FAILURE(click(box));
    // The list opens and stays open: nothing rebuilt the phase under the pointer.
    ASSERT_TRUE(waitUntil([&] { return box && box->view()->isVisible(); }));
    // The typed name reaches the template a moment after the typing; the phase list then
    // redraws (after the current event).
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<WorkoutStep> steps = editor->controller().structure();
        return steps.size() == 1 && steps.front().name == QStringLiteral("Warm-up");
    }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(editor->phaseEditors().empty());
    EXPECT_EQ(editor->phaseEditors().front(), phase);
    ASSERT_TRUE(box && box->view()->isVisible());
    screenshot(QStringLiteral("template_phase_type_open"));
    const int rest = box->findText(QStringLiteral("Rest"));
    ASSERT_GE(rest, 0);
    QAbstractItemView *list = box->view();
    // In the open list: down to the entry, then Enter.
    while (list->currentIndex().row() < rest)
        press(list, Qt::Key_Down);
    press(list, Qt::Key_Return);
    keepWindowActive();
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<WorkoutStep> steps = editor->controller().structure();
        return steps.size() == 1 && steps.front().intensityClass == IntensityClass::Rest;
    }));

    ASSERT_NO_FATAL_FAILURE(click(firstShown<QWidget>(editor, QStringLiteral("saveButton"))));
    PlanningState &planning = page->planningState();
    const auto stored = [&]() -> const TrainingSessionTemplate * {
        for (const TrainingSessionTemplate &t : planning.templates())
            if (t.title == title)
                return &t;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return stored() != nullptr; }));
    ASSERT_EQ(stored()->structure.size(), 1u);
    EXPECT_EQ(stored()->structure.front().name, QStringLiteral("Warm-up"));
    EXPECT_EQ(stored()->structure.front().intensityClass, IntensityClass::Rest);
    app().tidy();
}

JOURNEY_AT_BOTH_SIZES(PlanningJourney);

}  // namespace
}  // namespace zavoriz::testing
