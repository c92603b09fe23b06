#pragma once

#include "planning/calendar/calendar_state.h"
#include "planning/calendar/views/multi_level_calendar_widget.h"
#include "planning/state/planning_state.h"
#include "planning/templates/training_session_template.h"
#include "planning/views/template_sidebar.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace zavoriz {

class AthleteSettingsNotifier;
class CalendarState;
class PlanningPageHoverState;
class SessionLinkingService;
class SettingsNotifier;
class ZavorizDatabase;

// Page 4 of the main navigation: the template sidebar beside the month and week calendars. It
// owns the page's planning state and hover state, and a calendar state made anew whenever the
// planner face comes back (after the editor or a refresh). It shows one of three faces: the
// template editor, a loading indicator while the planning state loads, or the planner. UI thread.
class PlanningPage final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PlanningState::Services planning;
        SessionLinkingService *linking = nullptr;
        ZavorizDatabase *database = nullptr;
        SettingsNotifier *settings = nullptr;
        AthleteSettingsNotifier *athleteSettings = nullptr;
        std::function<void(const QString &trainingSessionId)> openTrainingSession;
    };

    explicit PlanningPage(Services services, QWidget *parent = nullptr);
    ~PlanningPage() override;

    PlanningState &planningState() { return *m_planning; }
    // Opens a recorded session of the calendar (as a tap on it does).
    void openTrainingSession(const QString &id) const
    {
        if (m_services.openTrainingSession)
            m_services.openTrainingSession(id);
    }
    CalendarState *calendarState() const { return m_calendar; }
    TemplateSidebar *sidebar() const { return m_sidebar; }
    MultiLevelCalendarWidget *calendar() const { return m_frame; }
    PlanningPageHoverState &hoverState() { return *m_hover; }
    bool isEditorShown() const { return m_editorShown; }

    // The page's actions, as its views ask for them.
    void openEditor(const std::optional<TrainingSessionTemplate> &t);
    void openScheduling(const QDateTime &when, const std::optional<TrainingSessionTemplate> &t,
                        const std::optional<PlannedTrainingSession> &existing = std::nullopt);
    void openDay(const QDate &day);
    void openLinking(const PlannedTrainingSession &session);
    void showSessionMenu(const PlannedTrainingSession &session, const TrainingSessionTemplate &t, const QPoint &globalPosition);
    void confirmSessionDelete(const PlannedTrainingSession &session, const TrainingSessionTemplate &t);
    void showTemplateMenu(const TrainingSessionTemplate &t, const QPoint &globalPosition);
    void confirmTemplateDelete(const TrainingSessionTemplate &t);
    void openSettings();

protected:
    // Coming back to the page reads the shown range again: links and recorded sessions also
    // change on other pages (a session unlinked from its details, a recorded session deleted),
    // and the calendar state does not watch the stores.
    void showEvent(QShowEvent *event) override;

private:
    void updateFace();
    void buildPlanner();
    void dropPlanner();
    void connectCalendarView(QWidget *view);
    QString datePattern() const;

    Services m_services;
    PlanningState *m_planning = nullptr;
    PlanningPageHoverState *m_hover = nullptr;
    QStackedLayout *m_faces = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_storeError = nullptr; // what the page shows instead of the planner when a store cannot be read
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_planner;
    QPointer<CalendarState> m_calendar;
    QPointer<TemplateSidebar> m_sidebar;
    QPointer<MultiLevelCalendarWidget> m_frame;
    bool m_editorShown = false;
    // The sidebar's search as typed: it outlives the sidebar across the editor and the loading
    // face, and goes with the page.
    QString m_searchText;
    bool m_hoverCalendarSet = false;
    bool m_firstLoadDone = false;
};

}  // namespace zavoriz
