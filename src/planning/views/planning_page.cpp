/*
 * Drives the planning page by swapping faces in one stacked layout and by turning requests from
 * the sidebar and calendar views into dialogs, menus and store calls. Each change of the planning
 * state leads to updateFace, which picks the face and builds or drops the planner as needed. The
 * calendar state, sidebar and calendar frame live inside the planner widget and go with it, so
 * code that runs later checks m_calendar before using it. Dialog answers and deletions arrive
 * asynchronously through whenDone or callbacks. The constructor must fill in the planning services
 * before it creates the planning state and starts the first load.
 */
#include "planning/views/planning_page.h"

#include "common_components/theme/theme_colors.h"
#include "common_components/material_icons.h"
#include "common_components/views/zavoriz_context_menu.h"
#include "common_components/views/zavoriz_dialog.h"
#include "common_components/views/zavoriz_progress_spinner.h"
#include "common_components/views/zavoriz_snackbar.h"
#include "planning/calendar/calendar_state.h"
#include "planning/calendar/planning_calendar_style.h"
#include "planning/calendar/planning_hover_state.h"
#include "planning/calendar/views/month_calendar_view.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/calendar/views/planning_calendar_actions.h"
#include "planning/calendar/views/week_calendar_view.h"
#include "planning/calendar/views/week_day_column.h"
#include "planning/dialogs/views/manual_session_linking_dialog.h"
#include "planning/dialogs/views/template_assignment_dialog.h"
#include "planning/settings/views/planning_settings_dialog.h"
#include "planning/templates/views/complex_template_editor.h"
#include "planning/views/template_sidebar.h"
#include "settings/settings_provider.h"
#include "utils/when_done.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zavoriz {
namespace {

// The hours of the day dialog beside its one column.
class DayDialogTimeLabels final : public QWidget {
public:
    explicit DayDialogTimeLabels(QWidget *parent) : QWidget(parent)
    {
        // The height is the same product that openDay gives the grid, so each hour label stays
        // level with its slot in the column beside it.
        setFixedSize(50, int(dayDialogTimeSlotInfo.slotCount * dayDialogTimeSlotInfo.slotHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(withOpacity(currentTheme().onSurface, 0.6));
        // The slot index doubles as the hour, so this relies on slots of one hour, at most 24 of
        // them: a larger index would make an invalid QTime. The text ends at x = 42, which leaves
        // 8 pixels of the 50 before the column.
        for (int i = 0; i < dayDialogTimeSlotInfo.slotCount; ++i)
            p.drawText(QRectF(0, i * dayDialogTimeSlotInfo.slotHeight, 42, dayDialogTimeSlotInfo.slotHeight),
                       Qt::AlignRight | Qt::AlignVCenter, formatTimeSlot(QTime(i, 0)));
    }
};

QString dayDialogTitle(const QDate &day)
{
    // The first arg call fills %1 and %2 in a single pass; the next two fill the lowest places
    // left, %3 with the day and %4 with the year. For 5 March 2024 the title ends in "5, 2024".
    return QStringLiteral("%1, %2 %3, %4")
        .arg(CalendarState::weekdayAbbreviation(day.dayOfWeek()), CalendarState::monthName(day.month()))
        .arg(day.day())
        .arg(day.year());
}

}  // namespace

PlanningPage::PlanningPage(Services services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("PlanningPage"));
    // A service set in the planning block wins; the page's own linking service and database only
    // fill the gaps. This must come before the planning state is created, which receives that
    // block.
    if (!m_services.planning.linking)
        m_services.planning.linking = m_services.linking;
    if (!m_services.planning.database)
        m_services.planning.database = m_services.database;
    m_planning = new PlanningState(m_services.planning, this);
    m_hover = new PlanningPageHoverState(this);
    // Holds the loading and error faces from the start. The planner and the editor are added when
    // they are built.
    m_faces = new QStackedLayout(this);
    // The loading face: an empty page with a circular progress indicator in its middle.
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("PlanningLoading"));
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ZavorizProgressSpinner(36, 3, {}, m_loading), 0, Qt::AlignCenter);
    m_faces->addWidget(m_loading);
    m_storeError = new QLabel(this);
    m_storeError->setObjectName(QStringLiteral("PlanningStoreError"));
    m_storeError->setAlignment(Qt::AlignCenter);
    m_storeError->setWordWrap(true);
    m_storeError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_storeError->setContentsMargins(48, 0, 48, 0);
    m_faces->addWidget(m_storeError);
    // Connected before the first refresh begins, so a change signalled during the load already
    // reaches updateFace.
    connect(m_planning, &PlanningState::changed, this, &PlanningPage::updateFace);
    connect(m_planning, &PlanningState::notice, this, [this](const PlanningNotice &n) {
        showZavorizSnackbar(this, n.title, n.message, n.error ? SnackbarType::Error : SnackbarType::Success);
    });
    // The planner comes once the first full load is done; until then the page shows the loading face.
    whenDone(m_planning->refresh(), this, [this] {
        // Set before updateFace, which would otherwise keep the loading face.
        m_firstLoadDone = true;
        updateFace();
    });
    // Chooses a face right away instead of leaving it to the first signal; normally this is the
    // loading face, as the refresh has just begun.
    updateFace();
}

PlanningPage::~PlanningPage()
{
    // The hover state is cleared before it is disposed. Child widgets are deleted only after this
    // body, by the base destructor, so the calendar views still exist here.
    m_hover->clearHover();
    m_hover->dispose();
}

void PlanningPage::showEvent(QShowEvent *event)
{
    // m_calendar is null while the loading, error or editor face is up, so a page shown in one of
    // those states reloads nothing here.
    QWidget::showEvent(event);
    // A page switch, not the window coming back from being minimised.
    if (!event->spontaneous() && m_calendar)
        m_calendar->reloadCurrentView();
}

QString PlanningPage::datePattern() const
{
    // Read afresh for each dialog that asks, so a changed date format applies from the next one
    // opened. Without a settings notifier the ISO pattern is used.
    return m_services.settings ? m_services.settings->settings().dateFormat : QStringLiteral("yyyy-MM-dd");
}

// Picks the face by priority: editor, loading, store error, planner. It runs on each change of the
// planning state, so repeated calls in the same state must not rebuild anything.
void PlanningPage::updateFace()
{
    // The editor comes first even during a load, so a refresh in the background does not take an
    // unfinished edit off the screen. If m_editor is null, the current face simply stays.
    if (m_editorShown) {
        if (m_editor)
            m_faces->setCurrentWidget(m_editor);
        return;
    }
    // The second test covers a change signalled before the first refresh has finished while the
    // state does not report loading: the planner must not be built from a partial load.
    if (m_planning->isLoading() || !m_firstLoadDone) {
        // The calendar comes back as a new calendar state once loading ends.
        dropPlanner();
        m_faces->setCurrentWidget(m_loading);
        return;
    }
    if (!m_planning->storeError().isEmpty()) {
        // Plans that cannot be read are not shown as none: the planner (where a new plan would
        // seem to be all there is) waits until the files read again.
        dropPlanner();
        m_storeError->setText(QStringLiteral("Your plans cannot be read, and are kept as they are.\n\n") +
                              m_planning->storeError());
        m_faces->setCurrentWidget(m_storeError);
        return;
    }
    // An existing planner is kept, so ordinary changes do not reset the calendar or the sidebar.
    if (!m_planner)
        buildPlanner();
    // Applied on each pass and not just at construction, because the setting can change while the
    // planner stays. m_calendar is set here: buildPlanner creates it and dropPlanner clears it
    // together with m_planner.
    m_calendar->updateShowAllTrainingSessions(m_planning->planningSettings().showAllTrainingSessions);
    m_faces->setCurrentWidget(m_planner);
}

void PlanningPage::dropPlanner()
{
    // Makes repeated calls harmless: updateFace comes here on each change while loading or while
    // the store error lasts.
    if (!m_planner)
        return;
    // Must be read before the sidebar pointer is cleared below; buildPlanner puts the text into
    // the next sidebar.
    if (m_sidebar)
        m_searchText = m_sidebar->searchText();
    // Removing a widget from the layout neither hides nor deletes it, hence the next two calls.
    // Deletion is deferred because this can run inside a signal of the planner's own sidebar, as
    // when createRequested leads to openEditor.
    m_faces->removeWidget(m_planner);
    m_planner->hide();
    m_planner->deleteLater();
    // Cleared by hand: a QPointer becomes null by itself only when the object is really destroyed,
    // and until then updateFace would take the old planner for a usable one.
    m_planner = nullptr;
    m_calendar = nullptr;
    m_frame = nullptr;
    m_sidebar = nullptr;
}

void PlanningPage::buildPlanner()
{
    m_planner = new QWidget(this);
    auto *row = new QHBoxLayout(m_planner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Parented to the planner, so the calendar state is deleted with it and a rebuilt planner
    // starts with a new one.
    m_calendar = new CalendarState(
        CalendarState::Services{&m_planning->plannedSessionRepository(), m_services.linking, m_services.database},
        m_planning->planningSettings().showAllTrainingSessions, m_planner);
    // Only the first planner of the page's life schedules this clearing, which waits until control
    // returns to the event loop. With m_hover as context the call is dropped if the hover state is
    // gone by then.
    if (!m_hoverCalendarSet) {
        m_hoverCalendarSet = true;
        QTimer::singleShot(0, m_hover, &PlanningPageHoverState::clearHover);
    }
    m_sidebar = new TemplateSidebar(*m_planning, m_planner);
    if (!m_searchText.isEmpty())
        m_sidebar->setSearchText(m_searchText);
    // The sidebar keeps this callback and asks for the directory when it needs it, so the notifier
    // is held weakly; once it is gone the answer is empty.
    if (SettingsNotifier *settings = m_services.settings)
        m_sidebar->setAppDirectory([settings = QPointer<SettingsNotifier>(settings)]() -> std::optional<QString> {
            return settings ? settings->appDirectory() : std::nullopt;
        });
    connect(m_sidebar, &TemplateSidebar::createRequested, this, [this] { openEditor(std::nullopt); });
    connect(m_sidebar, &TemplateSidebar::editRequested, this, [this](const TrainingSessionTemplate &t) { openEditor(t); });
    connect(m_sidebar, &TemplateSidebar::settingsRequested, this, &PlanningPage::openSettings);
    connect(m_sidebar, &TemplateSidebar::templateMenuRequested, this, &PlanningPage::showTemplateMenu);
    row->addWidget(m_sidebar);
    m_frame = new MultiLevelCalendarWidget(*m_planning, *m_calendar, m_hover, m_planner);
    // Views made inside the frame's constructor were announced before this connection existed, so
    // those already present are connected by hand below. Later ones arrive through the signal.
    connect(m_frame, &MultiLevelCalendarWidget::viewCreated, this, &PlanningPage::connectCalendarView);
    if (m_frame->monthView())
        connectCalendarView(m_frame->monthView());
    if (m_frame->weekView())
        connectCalendarView(m_frame->weekView());
    row->addWidget(m_frame, 1);
    m_faces->addWidget(m_planner);
}

void PlanningPage::connectCalendarView(QWidget *view)
{
    // Must run once per view, since a second pass would handle each request twice. The month view
    // also offers opening a day, linking and opening a recorded session; a widget of another type
    // is ignored.
    if (auto *month = qobject_cast<MonthCalendarView *>(view)) {
        connect(month, &MonthCalendarView::scheduleRequested, this,
                [this](const QDateTime &when, const std::optional<TrainingSessionTemplate> &t) { openScheduling(when, t); });
        connect(month, &MonthCalendarView::dayOpened, this, &PlanningPage::openDay);
        connect(month, &MonthCalendarView::sessionMenuRequested, this, &PlanningPage::showSessionMenu);
        connect(month, &MonthCalendarView::sessionLinkRequested, this, &PlanningPage::openLinking);
        connect(month, &MonthCalendarView::trainingSessionOpened, this, [this](const QString &id) {
            openTrainingSession(id);
        });
    } else if (auto *week = qobject_cast<WeekCalendarView *>(view)) {
        connect(week, &WeekCalendarView::scheduleRequested, this,
                [this](const QDateTime &when, const std::optional<TrainingSessionTemplate> &t) { openScheduling(when, t); });
        connect(week, &WeekCalendarView::sessionMenuRequested, this, &PlanningPage::showSessionMenu);
    }
}

void PlanningPage::openEditor(const std::optional<TrainingSessionTemplate> &t)
{
    // Opening a template while an editor is up replaces that editor.
    if (m_editor)
        m_editor->deleteLater();
    TemplateEditorServices services;
    services.host = m_planning;
    services.settings = m_services.settings;
    services.athleteSettings = m_services.athleteSettings;
    services.database = m_services.database;
    // Set before the editor is built and the planner dropped, so a change signalled from here on
    // takes the editor branch of updateFace and does not build a planner.
    m_editorShown = true;
    m_editor = new ComplexTemplateEditor(
        t,
        [this] {
            // Reset first, so that updateFace leaves the editor branch and builds a new planner.
            // The editor itself runs this callback, so it is deleted later and not on the spot.
            m_editorShown = false;
            if (m_editor)
                m_editor->deleteLater();
            updateFace();
        },
        services, this);
    m_faces->addWidget(m_editor);
    // The planner face goes while the editor is open; a new calendar state comes back with it.
    dropPlanner();
    updateFace();
}

// Serves both new and existing sessions: without an existing one the dialog plans a new session,
// while "Edit Time" passes the session together with its current date and template.
void PlanningPage::openScheduling(const QDateTime &when, const std::optional<TrainingSessionTemplate> &t,
                                  const std::optional<PlannedTrainingSession> &existing)
{
    TemplateAssignmentDialog::Options options;
    options.dateTime = when;
    options.fixedTemplate = t;
    options.existingSession = existing;
    options.datePattern = datePattern();
    // Held weakly because the planner may be rebuilt while the dialog is open; the reload is then
    // skipped for the calendar that is gone.
    QPointer<CalendarState> calendar = m_calendar;
    options.onScheduled = [calendar] {
        if (calendar)
            calendar->reloadCurrentView();
    };
    TemplateAssignmentDialog::open(this, *m_planning, std::move(options));
}

void PlanningPage::openDay(const QDate &day)
{
    // The day's sessions come from the calendar state, so without a planner there is nothing to
    // open.
    if (!m_calendar)
        return;
    auto *content = new QWidget;
    content->setFixedSize(500, 600);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 16, 0, 0);
    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *grid = new QWidget;
    auto *row = new QHBoxLayout(grid);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new DayDialogTimeLabels(grid), 0, Qt::AlignTop);
    // The first valid moment of the day, which is later than 00:00 where a clock change skips
    // midnight.
    const QDateTime midnight = day.startOfDay();
    auto *column = new WeekDayColumn(day, dayDialogTimeSlotInfo, m_calendar->getPlannedSessionsForDate(midnight),
                                     m_calendar->getTrainingSessionsForDate(midnight), m_planning->templates(),
                                     m_planning->plannedSessions(), grid);
    // Passes an address, not a copy: the tags must stay in place in the planning state for as long
    // as the column uses them.
    column->setTemplateTags(&m_planning->templateTags());
    row->addWidget(column, 1, Qt::AlignTop);
    grid->setFixedHeight(int(dayDialogTimeSlotInfo.slotCount * dayDialogTimeSlotInfo.slotHeight));
    scroll->setWidget(grid);
    layout->addWidget(scroll);
    connect(column, &WeekDayColumn::templateDropped, this,
            [this](const TrainingSessionTemplate &t, const QDateTime &when) { openScheduling(when, t); });
    connect(column, &WeekDayColumn::timeSlotTapped, this, [this](const QDateTime &when) { openScheduling(when, std::nullopt); });
    // The content widget is the context, so the handler ends with the dialog, and it is also what
    // the move is given as its widget. m_calendar is read when the drop happens, not now.
    connect(column, &WeekDayColumn::sessionMoved, content, [this, content](const PlannedTrainingSession &s, const QDateTime &when) {
        movePlannedSession(content, *m_planning, m_calendar, s, when);
    });
    connect(column, &WeekDayColumn::sessionMenuRequested, this, &PlanningPage::showSessionMenu);
    // The day follows what is planned, moved or deleted from it while it is open.
    auto refresh = [this, column, midnight] {
        if (m_calendar && m_planning)
            column->setSessions(m_calendar->getPlannedSessionsForDate(midnight), m_calendar->getTrainingSessionsForDate(midnight),
                                m_planning->templates(), m_planning->plannedSessions());
    };
    // With the column as context both connections end when it is destroyed, which the raw pointer
    // in refresh needs. If the planner is rebuilt meanwhile, the planning state's signal still
    // refreshes the column from the new calendar; with no calendar the column keeps what it shows.
    connect(m_calendar, &CalendarState::changed, column, refresh);
    connect(m_planning, &PlanningState::changed, column, refresh);
    ZavorizDialogOptions options;
    options.title = dayDialogTitle(day);
    options.message = QStringLiteral("View and manage sessions for this day");
    options.maxWidth = 560;
    ZavorizDialog::show(content, this, std::move(options));
}

void PlanningPage::openLinking(const PlannedTrainingSession &session)
{
    ManualSessionLinkingDialog::Options options;
    options.datePattern = datePattern();
    QPointer<CalendarState> calendar = m_calendar;
    // The calendar keeps its own link flags: a stored change reads them again.
    options.onChanged = [calendar] {
        if (calendar)
            calendar->reloadCurrentView();
    };
    ManualSessionLinkingDialog::open(this, *m_planning, session, std::move(options));
}

void PlanningPage::showSessionMenu(const PlannedTrainingSession &session, const TrainingSessionTemplate &t,
                                   const QPoint &globalPosition)
{
    // The actions run after this function has returned, so they hold copies of the session and
    // template and not the references passed in.
    const QList<ZavorizMenuItem> items{
        ZavorizMenuItem{materialIcon("link"), QStringLiteral("Link Session"), [this, session] { openLinking(session); }},
        ZavorizMenuItem{materialIcon("schedule"), QStringLiteral("Edit Time"),
                        [this, session, t] { openScheduling(session.scheduledDate, t, session); }},
        ZavorizMenuItem{materialIcon("delete"), QStringLiteral("Delete"), [this, session, t] { confirmSessionDelete(session, t); }},
    };
    // The menu position is converted from screen coordinates to those of the top-level window.
    showMenu(this, items, window()->mapFromGlobal(globalPosition));
}

void PlanningPage::confirmSessionDelete(const PlannedTrainingSession &session, const TrainingSessionTemplate &t)
{
    QPointer<PlanningPage> self(this);
    whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Delete Planned Session"),
                                               QStringLiteral("Are you sure you want to delete \"%1\"?").arg(t.title),
                                               QStringLiteral("Delete")),
             this, [this, session, t](std::optional<bool> confirmed) {
                 // An empty answer, when the dialog gave no choice, counts as a refusal just like
                 // false.
                 if (!confirmed || !*confirmed)
                     return;
                 whenDone(m_planning->deletePlannedSession(session.id), this, [this, session, t](bool deleted) {
                     if (!deleted) {
                         showZavorizSnackbar(this, QStringLiteral("Error"), QStringLiteral("Failed to delete session"),
                                             SnackbarType::Error);
                         return;
                     }
                     // Takes the one session out of the calendar without a reload, and only after
                     // the store has confirmed the deletion. The calendar may have been dropped
                     // while the deletion ran.
                     if (m_calendar)
                         m_calendar->removePlannedSession(session.id);
                     showZavorizSnackbar(this, QStringLiteral("Success"), QStringLiteral("Deleted \"%1\"").arg(t.title),
                                         SnackbarType::Success);
                 });
             });
}

void PlanningPage::showTemplateMenu(const TrainingSessionTemplate &t, const QPoint &globalPosition)
{
    const QList<ZavorizMenuItem> items{
        ZavorizMenuItem{materialIcon("edit"), QStringLiteral("Edit"), [this, t] { openEditor(t); }},
        ZavorizMenuItem{materialIcon("delete"), QStringLiteral("Delete"), [this, t] { confirmTemplateDelete(t); }},
    };
    showMenu(this, items, window()->mapFromGlobal(globalPosition));
}

void PlanningPage::confirmTemplateDelete(const TrainingSessionTemplate &t)
{
    whenDone(ZavorizDialog::confirmDestructive(this, QStringLiteral("Delete Template"),
                                               QStringLiteral("Are you sure you want to delete \"%1\"?").arg(t.title),
                                               QStringLiteral("Delete")),
             this, [this, t](std::optional<bool> confirmed) {
                 if (!confirmed || !*confirmed)
                     return;
                 // Only the id is needed once confirmed; the title served the question alone.
                 whenDone(m_planning->deleteTemplate(t.id), this, [this](bool deleted) {
                     if (deleted)
                         showZavorizSnackbar(this, QStringLiteral("Template deleted successfully"), QString(), SnackbarType::Success);
                     else
                         showZavorizSnackbar(this, QStringLiteral("Failed to delete template"), QString(), SnackbarType::Error);
                 });
             });
}

void PlanningPage::openSettings()
{
    PlanningSettingsDialog::Services services;
    // Read once as the dialog opens, unlike the sidebar's callback, which asks each time.
    if (m_services.settings)
        services.appDirectory = m_services.settings->appDirectory();
    // If the planning state is gone when the form saves, a finished future with no notices is
    // returned, so the caller is not left waiting.
    services.save = [planning = QPointer<PlanningState>(m_planning)](const PlanningSettings &s) {
        return planning ? planning->saveSettingsForForm(s)
                        : QtFuture::makeReadyFuture(QList<PlanningNotice>());
    };
    services.athleteSettings = m_services.athleteSettings;
    whenDone(PlanningSettingsDialog::open(this, m_planning->planningSettings(), services), this,
             [this](std::optional<PlanningSettings> saved) {
                 // An empty result means nothing was saved, and the settings in use stay as they
                 // are.
                 if (saved)
                     m_planning->reloadSettings();
             });
}

}  // namespace zavoriz

#include "moc_planning_page.cpp"
