#pragma once

#include "planning/export/garmin/garmin_api_service.h"
#include "planning/export/garmin/garmin_fit_workout_exporter.h"
#include "planning/export/garmin/garmin_workout.h"
#include "planning/sessions/abstract_planned_training_session_repository.h"
#include "planning/settings/planning_settings.h"
#include "planning/state/planning_notice.h"
#include "planning/templates/abstract_training_session_template_repository.h"
#include "planning/templates/template_editor_host.h"
#include "settings/settings_repository.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class SessionLinkingService;
class TemplateTagCache;
class ZavorizDatabase;
struct SessionLinkStatus;

// The state behind the planning page: the templates, the planned sessions, the user's Garmin
// workouts and the planning settings, and every change of templates and planned sessions the
// planner makes. After each save it exports the workout as the settings ask: to Garmin Connect
// through the workout API, and as a FIT file into the export folder; those exports never change
// the answer of a save, which is true once the record is stored. It follows the two stores'
// change signals. UI thread; one per planning page, which owns it. Work still running when it
// goes is dropped with it (its watchers die with it).
class PlanningState final : public QObject, public TemplateEditorHost {
    Q_OBJECT
public:
    struct Services {
        AbstractTrainingSessionTemplateRepository *templates = nullptr;        // required
        AbstractPlannedTrainingSessionRepository *plannedSessions = nullptr;   // required
        std::optional<GarminApiService> garminApi;      // none: no Garmin calls at all
        // The application directory (the FIT export folder lies in it).
        std::function<QFuture<QString>()> appDirectory;
        StorageEnvironment settingsEnvironment = StorageEnvironment::system();
        // Whether the signed-in account has the integration "garmin" linked (read once).
        bool hasGarminIntegration = false;
        SessionLinkingService *linking = nullptr;   // none: link operations answer false
        ZavorizDatabase *database = nullptr;        // none: templates show no tags
    };

    explicit PlanningState(Services services, QObject *parent = nullptr);
    ~PlanningState() override;

    const QList<TrainingSessionTemplate> &templates() const { return m_templates; }
    const QList<PlannedTrainingSession> &plannedSessions() const { return m_plannedSessions; }
    const std::vector<GarminWorkout> &garminWorkouts() const { return m_garminWorkouts; }
    bool isLoading() const { return m_loading; }
    // Why the last refresh could not read the templates or planned sessions (each store file that
    // exists but cannot be read, named with what is wrong); empty when both were read. While it
    // is set the lists hold nothing of that store, and its file is kept as it is.
    const QString &storeError() const { return m_storeError; }
    bool isLoadingGarminWorkouts() const { return m_loadingGarminWorkouts; }
    bool hasGarminIntegration() const { return m_services.hasGarminIntegration; }
    PlanningSettings planningSettings() const override { return m_settings; }
    AbstractPlannedTrainingSessionRepository &plannedSessionRepository() const { return *m_services.plannedSessions; }
    SessionLinkingService *linkingService() const { return m_services.linking; }
    // The templates' tags for blocks and list items (kept until the tag tables change).
    TemplateTagCache &templateTags() const { return *m_templateTags; }
    // The template with that id, if loaded.
    std::optional<TrainingSessionTemplate> templateById(const QString &id) const;

    // Template changes; true once stored.
    QFuture<bool> saveTemplate(const TrainingSessionTemplate &t) override;
    QFuture<bool> updateTemplate(const TrainingSessionTemplate &t) override;
    QFuture<bool> deleteTemplate(const QString &id);
    // A typed tag name on a template: ignored (false) when blank or when the template already
    // carries a tag of that name in any case; else a new kind with a default colour is attached
    // and the template updated with its id. True once the template is stored.
    QFuture<bool> addTemplateTag(const TrainingSessionTemplate &t, const QString &name);

    // Planned-session changes; true once stored.
    QFuture<bool> savePlannedSession(const PlannedTrainingSession &session);
    QFuture<bool> updatePlannedSession(const PlannedTrainingSession &session);
    // Deletes the session's Garmin schedule first (a failure is only logged), then the session.
    QFuture<bool> deletePlannedSession(const QString &id);

    // Links and unlinks through the linking service; after a true answer the link status is read
    // again and changed() is emitted. The service's answer; false without a service.
    QFuture<bool> createManualLink(const QString &plannedSessionId, const QString &trainingSessionId,
                                   std::optional<QString> notes = std::nullopt);
    QFuture<bool> removeSessionLink(const QString &linkId);
    // The link status of every planned session, by id; empty without a service. Emits changed().
    QFuture<QHash<QString, SessionLinkStatus>> getSessionLinkStatus();

    QFuture<void> loadGarminWorkouts();
    QFuture<void> refreshGarminWorkouts();

    // Loads settings, templates and planned sessions one after the other.
    QFuture<void> refresh();
    QFuture<void> reloadSettings();
    // Saves the settings, then adopts them; a failed save keeps the old ones. Switching the FIT
    // export on also writes the files of the sessions planned before (exportUpcomingSessions).
    // saveSettings fails with the store's error (for a form that tells the user);
    // updateSettings logs it and completes.
    QFuture<void> saveSettings(const PlanningSettings &settings);
    // As saveSettings, for the settings form: it also waits for the files that switching the
    // export on writes and answers with what to tell the user about them, announcing nothing.
    QFuture<QList<PlanningNotice>> saveSettingsForForm(const PlanningSettings &settings);
    QFuture<void> updateSettings(const PlanningSettings &settings);
    QFuture<void> toggleShowAllTrainingSessions();
    // Writes the FIT workout file of every planned session scheduled today or later into the
    // export folder, and tells the user how many were written and where. Sessions of past days
    // are left out: a watch has no use for them. Empty without an application directory.
    QFuture<FitWorkoutExportResult> exportUpcomingSessions();

    // The title and message of a failed Garmin scheduling, by its HTTP status.
    static PlanningNotice garminErrorNotice(std::optional<int> status, const QString &error);

signals:
    // Something shown changed (templates, sessions, workouts, settings, the loading flags).
    void changed();
    void notice(const zavoriz::PlanningNotice &notice);

private:
    struct UpcomingExport {
        FitWorkoutExportResult result;
        QList<PlanningNotice> notices; // files written, files refused
    };

    QFuture<QList<PlanningNotice>> storeSettings(const PlanningSettings &settings, bool announce);
    QFuture<UpcomingExport> writeUpcomingSessions();
    QFuture<bool> storeTemplate(const TrainingSessionTemplate &t, bool update);
    QFuture<bool> storePlannedSession(const PlannedTrainingSession &session, bool update);
    QFuture<void> syncAndExportTemplate(const TrainingSessionTemplate &t);
    QFuture<void> exportPlannedSession(const PlannedTrainingSession &session);
    QFuture<void> scheduleOnGarmin(const PlannedTrainingSession &session, const TrainingSessionTemplate &t);
    // Writes one session's FIT file. With `tellUser` a notice names the file written (or says
    // that none could be); a template's export stays silent.
    QFuture<void> exportFitFile(const PlannedTrainingSession &session, std::optional<TrainingSessionTemplate> t,
                                const QString &what, bool tellUser);
    // The export folder in the application directory; empty when that directory is not known.
    QFuture<QString> exportFolder() const;
    QFuture<bool> afterLinkChange(QFuture<bool> change, const QString &what);
    QFuture<void> loadSettingsStep();
    QFuture<void> loadTemplatesStep();
    QFuture<void> loadPlannedSessionsStep();
    void setLoading(bool loading);
    void setStoreError(const QString &error);

    Services m_services;
    TemplateTagCache *m_templateTags = nullptr;
    QList<TrainingSessionTemplate> m_templates;
    QList<PlannedTrainingSession> m_plannedSessions;
    std::vector<GarminWorkout> m_garminWorkouts;
    PlanningSettings m_settings;
    // Loads and updates of the settings may end out of order: only the latest one started sets
    // m_settings, so a load begun before an update cannot bring back the old values.
    quint64 m_settingsTicket = 0;
    bool m_loading = false;
    QString m_storeError;
    bool m_loadingGarminWorkouts = false;
};

} // namespace zavoriz
