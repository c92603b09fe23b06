/*
 * Keeps the planner's settings, templates and planned sessions in memory and runs its operations
 * as chains of futures. Lists pushed by the repositories replace the ones held here, and changed()
 * tells the views. Saving a template or a planned session stores the record first, then goes to
 * Garmin when that is switched on, then writes a FIT file; a failure in the later steps is logged
 * or told in a notice(), and the stored record counts as a success. Loads and saves of the
 * settings draw numbers from one ticket counter, so an overtaken one cannot replace newer values.
 */
#include "planning/state/planning_state.h"

#include "planning/session_links/session_linking_service.h"
#include "planning/templates/template_tag_cache.h"
#include "planning/templates/template_tag_helpers.h"
#include "utils/future_chain.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

#include <QDateTime>
#include <QPromise>
#include <QSet>

#include <exception>
#include <memory>

namespace zavoriz {
namespace {

Logger planningStateLogger()
{
    return getLogger(QStringLiteral("PlanningState"));
}

// A promise shared by the steps of one operation; the future it gives is what the caller gets.
template <typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    // A QPromise can only be moved, while several callbacks need a hold on it, hence the shared
    // pointer. Destroyed before finish(), it cancels its future, so every branch of an operation
    // has to finish it.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

void finishPromise(const std::shared_ptr<QPromise<void>> &promise)
{
    promise->finish();
}

void finishPromise(const std::shared_ptr<QPromise<bool>> &promise, bool value)
{
    promise->addResult(value);
    promise->finish();
}

// The failure text of a future that may end in an exception, or empty.
QFuture<QString> failureOf(QFuture<void> future)
{
    // An empty text means success. A std::exception gives its message, and ifFailed() answers for
    // the rest, so the future returned can be handled without a failure branch.
    return ifFailed(recoverFailure(andThen(future, [] { return QString(); }),
                                   [](const std::exception &e) { return QString::fromUtf8(e.what()); }),
                    [] { return QStringLiteral("unknown error"); });
}

}  // namespace

PlanningState::PlanningState(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_templateTags(new TemplateTagCache(m_services.database, this))
{
    // Connected before the first loads start, so a list pushed while they run is not missed.
    connect(m_services.templates, &AbstractTrainingSessionTemplateRepository::templatesChanged, this,
            [this](const QList<TrainingSessionTemplate> &templates) {
                m_templates = templates;
                emit changed();
            });
    connect(m_services.plannedSessions, &AbstractPlannedTrainingSessionRepository::plannedSessionsChanged, this,
            [this](const QList<PlannedTrainingSession> &sessions) {
                m_plannedSessions = sessions;
                emit changed();
            });
    // The first loads run side by side.
    loadSettingsStep();
    loadTemplatesStep();
    loadPlannedSessionsStep();
    planningStateLogger().debug(QStringLiteral("Garmin integration: %1")
                                    .arg(m_services.hasGarminIntegration ? QStringLiteral("true") : QStringLiteral("false")));
}

PlanningState::~PlanningState() = default;

std::optional<TrainingSessionTemplate> PlanningState::templateById(const QString &id) const
{
    // Gives a copy, so the caller may keep it across a callback that replaces m_templates.
    for (const TrainingSessionTemplate &t : m_templates)
        if (t.id == id)
            return t;
    return std::nullopt;
}

// Emits even when the flag does not change; loadTemplatesStep() relies on this to announce the
// list it has just stored.
void PlanningState::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

QFuture<void> PlanningState::loadSettingsStep()
{
    auto promise = startedPromise<void>();
    // Every load and save takes the next number, and its callback applies the settings only while
    // that number is still the newest. A load with ticket 4 that ends after a save took 5 leaves
    // m_settings alone.
    const quint64 ticket = ++m_settingsTicket;
    whenDone(loadPlanningSettings(m_services.settingsEnvironment), this,
             [this, promise, ticket](const PlanningSettings &settings) {
                 if (ticket == m_settingsTicket) {
                     m_settings = settings;
                     emit changed();
                 }
                 // Finished for an overtaken load too; otherwise refresh() would wait for it and
                 // not go on.
                 finishPromise(promise);
             });
    return promise->future();
}

// A failed load ends its future like a good one: the error goes to setStoreError(), the list is
// emptied, and refresh() can go on to the planned sessions.
QFuture<void> PlanningState::loadTemplatesStep()
{
    setLoading(true);
    auto promise = startedPromise<void>();
    whenSettled(
        m_services.templates->getTemplates(), this,
        [this, promise](const QList<TrainingSessionTemplate> &templates) {
            m_templates = templates;
            setLoading(false);
            finishPromise(promise);
        },
        [this, promise](const QString &error) {
            m_templates.clear();
            setStoreError(error);
            setLoading(false);
            finishPromise(promise);
        });
    return promise->future();
}

QFuture<void> PlanningState::loadPlannedSessionsStep()
{
    auto promise = startedPromise<void>();
    whenSettled(
        m_services.plannedSessions->getPlannedSessions(), this,
        [this, promise](const QList<PlannedTrainingSession> &sessions) {
            m_plannedSessions = sessions;
            finishPromise(promise);
        },
        [this, promise](const QString &error) {
            // After a failed load the list is empty, not the last good one, so an empty list may
            // also mean an error; m_storeError tells the two apart.
            m_plannedSessions.clear();
            setStoreError(error);
            finishPromise(promise);
        });
    return promise->future();
}

void PlanningState::setStoreError(const QString &error)
{
    // Loads that overlap (a refresh while one runs) meet the same file once.
    if (m_storeError.split(QLatin1Char('\n')).contains(error))
        return;
    planningStateLogger().error(QStringLiteral("Failed to load the planner: ") + error);
    // Texts are kept one to a line, which is the form the check above splits again. "A" followed
    // by "B" gives two lines, and a second "B" is dropped without log or notice.
    if (!m_storeError.isEmpty())
        m_storeError += QLatin1Char('\n');
    m_storeError += error;
    emit notice(PlanningNotice{QStringLiteral("Planner"), error, true});
    emit changed();
}

QFuture<void> PlanningState::refresh()
{
    // Cleared first, or an error that still exists would be taken for a repeat and not be told
    // again.
    m_storeError.clear();
    setLoading(true);
    auto promise = startedPromise<void>();
    // Here the steps run one after another, unlike the first loads. None of them fails its future,
    // so the chain reaches the end and the loading flag comes down.
    whenDone(loadSettingsStep(), this, [this, promise] {
        whenDone(loadTemplatesStep(), this, [this, promise] {
            whenDone(loadPlannedSessionsStep(), this, [this, promise] {
                setLoading(false);
                finishPromise(promise);
            });
        });
    });
    return promise->future();
}

QFuture<void> PlanningState::reloadSettings()
{
    return loadSettingsStep();
}

QFuture<void> PlanningState::saveSettings(const PlanningSettings &settings)
{
    // The list dropped here is empty, since with announce set the notices are emitted instead. A
    // failed write passes on to the caller as an exception.
    return andThen(storeSettings(settings, true), [](const QList<PlanningNotice> &) {});
}

QFuture<QList<PlanningNotice>> PlanningState::saveSettingsForForm(const PlanningSettings &settings)
{
    // The notices are not emitted: they come back in the future for the form to show.
    return storeSettings(settings, false);
}

QFuture<QList<PlanningNotice>> PlanningState::storeSettings(const PlanningSettings &settings, bool announce)
{
    auto promise = startedPromise<QList<PlanningNotice>>();
    const quint64 ticket = ++m_settingsTicket;
    // Compared before the write, because the callback replaces m_settings. Only off to on counts;
    // saving with the export already on starts no export.
    const bool fitExportSwitchedOn = settings.garminExportEnabled && !m_settings.garminExportEnabled;
    whenDone(failureOf(savePlanningSettings(settings, m_services.settingsEnvironment)), this,
             [this, promise, settings, ticket, fitExportSwitchedOn, announce](const QString &error) {
                 if (!error.isEmpty()) {
                     promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
                     promise->finish();
                     return;
                 }
                 if (ticket == m_settingsTicket) {
                     m_settings = settings;
                     emit changed();
                 }
                 // An overtaken save has written the file, yet m_settings belongs to the newer
                 // step, so no export is started on its behalf.
                 if (ticket != m_settingsTicket || !fitExportSwitchedOn) {
                     promise->addResult(QList<PlanningNotice>());
                     promise->finish();
                     return;
                 }
                 // The sessions planned while the export was off get their files now. A save of its
                 // own does not wait for them; the settings form waits and names them in its one
                 // notice, which a notice of their own would replace at once.
                 if (announce) {
                     exportUpcomingSessions();
                     promise->addResult(QList<PlanningNotice>());
                     promise->finish();
                     return;
                 }
                 whenDone(writeUpcomingSessions(), this, [promise](const UpcomingExport &written) {
                     promise->addResult(written.notices);
                     promise->finish();
                 });
             });
    return promise->future();
}

QFuture<void> PlanningState::updateSettings(const PlanningSettings &settings)
{
    // Unlike saveSettings(), the future ends normally after a failure; the error is only logged,
    // and the views go on showing the old settings.
    return recoverFailure(saveSettings(settings), [](const std::exception &error) {
        planningStateLogger().error(QStringLiteral("Failed to update planning settings: ") +
                                    QString::fromUtf8(error.what()));
    });
}

QFuture<void> PlanningState::toggleShowAllTrainingSessions()
{
    // Starts from the settings in memory, so the two export switches are written back unchanged.
    return updateSettings(m_settings.copyWith({.showAllTrainingSessions = !m_settings.showAllTrainingSessions}));
}

QFuture<bool> PlanningState::saveTemplate(const TrainingSessionTemplate &t)
{
    return storeTemplate(t, false);
}

QFuture<bool> PlanningState::updateTemplate(const TrainingSessionTemplate &t)
{
    return storeTemplate(t, true);
}

QFuture<bool> PlanningState::storeTemplate(const TrainingSessionTemplate &t, bool update)
{
    auto promise = startedPromise<bool>();
    QFuture<TemplateStoreResult> stored = update ? m_services.templates->updateTemplate(t) : m_services.templates->saveTemplate(t);
    whenDone(stored, this, [this, promise, update](const TemplateStoreResult &result) {
        // The later steps work on the record the repository returned, not on t, so a result
        // without one counts as a failure as well.
        if (!result.ok() || !result.record) {
            planningStateLogger().error((update ? QStringLiteral("Failed to update template: ")
                                                : QStringLiteral("Failed to save template: ")) + result.error);
            finishPromise(promise, false);
            return;
        }
        // The caller hears true only after Garmin and the FIT file are through, whatever came of
        // them.
        whenDone(syncAndExportTemplate(*result.record), this, [promise] { finishPromise(promise, true); });
    });
    return promise->future();
}

QFuture<void> PlanningState::syncAndExportTemplate(const TrainingSessionTemplate &t)
{
    auto promise = startedPromise<void>();
    // One copy for the whole chain: a switch changed while Garmin answers does not alter what this
    // save still does.
    const PlanningSettings settings = m_settings;
    auto fitStep = [this, promise, settings](const TrainingSessionTemplate &current) {
        if (!settings.garminExportEnabled) {
            finishPromise(promise);
            return;
        }
        // The exporter works on planned sessions, so the template is wrapped in one that is not
        // stored: template 7 becomes session "temp-7", scheduled now.
        PlannedTrainingSession temporary;
        temporary.id = QStringLiteral("temp-") + current.id;
        temporary.templateId = current.id;
        temporary.scheduledDate = QDateTime::currentDateTime();
        temporary.createdDate = temporary.scheduledDate;
        whenDone(exportFitFile(temporary, current, QStringLiteral("template ") + current.id, false), this,
                 [promise] { finishPromise(promise); });
    };
    if (!settings.garminApiExportEnabled || !m_services.garminApi) {
        fitStep(t);
        return promise->future();
    }
    planningStateLogger().debug(QStringLiteral("Syncing template %1 to Garmin Connect").arg(t.id));
    const GarminTemplateExportService sync(*m_services.garminApi);
    whenDone(sync.syncTemplateToGarmin(t), this, [this, t, fitStep](const std::optional<QString> &workoutId) {
        // No id means the sync gave nothing to keep; the same id means the template already has
        // it. Storing is needed only for a new one, for example when "123" has become "456".
        if (!workoutId || workoutId == t.garminWorkoutId) {
            fitStep(t);
            return;
        }
        const TrainingSessionTemplate updated =
            t.copyWith({.modifiedDate = QDateTime::currentDateTime(), .garminWorkoutId = *workoutId});
        // Goes to the repository directly; PlanningState::updateTemplate() would start the sync
        // over again.
        whenDone(m_services.templates->updateTemplate(updated), this, [t, updated, workoutId, fitStep](const TemplateStoreResult &r) {
            if (r.ok())
                planningStateLogger().info(QStringLiteral("Updated template %1 with Garmin workout ID: %2").arg(t.id, *workoutId));
            else
                planningStateLogger().error(QStringLiteral("Error during template sync/export for template %1: %2").arg(t.id, r.error));
            // Runs with the new id even when storing it failed, so the file does not depend on
            // that.
            fitStep(updated);
        });
    });
    return promise->future();
}

QFuture<QString> PlanningState::exportFolder() const
{
    // The folder lies in the application directory, asked anew for each export.
    QFuture<QString> directory = m_services.appDirectory ? m_services.appDirectory() : QtFuture::makeReadyFuture(QString());
    // An empty directory stays empty; with the folder name appended it would become a path at the
    // root of the file system, and the callers could no longer tell that there is none.
    return andThen(directory, [](const QString &appDirectory) {
        return appDirectory.isEmpty() ? QString() : PlanningSettings::getGarminExportPath(appDirectory);
    });
}

QFuture<void> PlanningState::exportFitFile(const PlannedTrainingSession &session, std::optional<TrainingSessionTemplate> t,
                                           const QString &what, bool tellUser)
{
    auto promise = startedPromise<void>();
    const QString title = t ? t->title : QStringLiteral("The planned session");
    // The log names the item by what, the user sees it by title. A reason comes with its own ": ",
    // so the sentence also ends well without one.
    auto failed = [this, what, title, tellUser](const QString &why) {
        planningStateLogger().warning(QStringLiteral("Failed to export %1 to FIT file%2").arg(what, why));
        if (tellUser)
            emit notice({QStringLiteral("FIT export failed"),
                         QStringLiteral("%1 could not be saved as a FIT file").arg(title), true});
    };
    whenDone(exportFolder(), this, [this, promise, session, t, what, tellUser, failed](const QString &folder) {
        if (folder.isEmpty()) {
            failed(QStringLiteral(": no application directory"));
            finishPromise(promise);
            return;
        }
        QList<TrainingSessionTemplate> templates;
        if (t)
            templates.append(*t);
        whenDone(GarminFitWorkoutExporter::exportPlannedSessions(folder, {session}, templates), this,
                 [this, promise, session, what, tellUser, failed](const FitWorkoutExportResult &result) {
                     // A file listed under the session's id is what counts as success; the error
                     // text only explains its absence.
                     if (result.files.contains(session.id)) {
                         const QString path = result.files.value(session.id);
                         planningStateLogger().info(QStringLiteral("Successfully exported %1 to FIT file: %2").arg(what, path));
                         if (tellUser)
                             emit notice({QStringLiteral("Workout saved as a FIT file"), path, false});
                     } else {
                         failed(result.error.isEmpty() ? QString() : QStringLiteral(": ") + result.error);
                     }
                     finishPromise(promise);
                 });
    });
    return promise->future();
}

QFuture<FitWorkoutExportResult> PlanningState::exportUpcomingSessions()
{
    // writeUpcomingSessions() only collects its notices. Emitting them here leaves the settings
    // form free to put them into its own message.
    return thenIn(writeUpcomingSessions(), this, [this](const UpcomingExport &written) {
        for (const PlanningNotice &n : written.notices)
            emit notice(n);
        return written.result;
    });
}

QFuture<PlanningState::UpcomingExport> PlanningState::writeUpcomingSessions()
{
    auto promise = startedPromise<UpcomingExport>();
    auto finish = [promise](const UpcomingExport &written) {
        promise->addResult(written);
        promise->finish();
    };
    // Midnight today in local time, not the present moment: at 15:00 a session planned for 08:00
    // today is still written, one from yesterday is not. The status plays no part.
    const QDateTime today = QDate::currentDate().startOfDay();
    QList<PlannedTrainingSession> upcoming;
    for (const PlannedTrainingSession &session : m_plannedSessions)
        if (session.scheduledDate >= today)
            upcoming.append(session);
    // Nothing to write is no failure: no notices, and the folder is not asked for.
    if (upcoming.isEmpty()) {
        finish({});
        return promise->future();
    }
    whenDone(exportFolder(), this, [this, finish, upcoming](const QString &folder) {
        if (folder.isEmpty()) {
            planningStateLogger().warning(QStringLiteral("Failed to export the planned sessions to FIT files: no application directory"));
            finish({{},
                    {{QStringLiteral("FIT export failed"),
                      QStringLiteral("The planned workouts could not be saved as FIT files"), true}}});
            return;
        }
        whenDone(GarminFitWorkoutExporter::exportPlannedSessions(folder, upcoming, m_templates), this,
                 [finish, upcoming, folder](const FitWorkoutExportResult &result) {
                     // Two sessions of one minute and title share a file: count the files.
                     const QStringList paths(result.files.begin(), result.files.end());
                     // Files are counted by path, misses by session. With 5 sessions, 4 of them in
                     // the result and two of those on one path, written is 3 and missing is 1.
                     const qsizetype written = QSet<QString>(paths.begin(), paths.end()).size();
                     const qsizetype missing = upcoming.size() - result.files.size();
                     planningStateLogger().info(QStringLiteral("Exported %1 of %2 planned sessions to FIT files in %3")
                                                    .arg(result.files.size())
                                                    .arg(upcoming.size())
                                                    .arg(folder));
                     UpcomingExport outcome{result, {}};
                     // With one distinct path the list has at least one entry, and all entries are
                     // that path, so front() names the file.
                     if (written == 1)
                         outcome.notices.append(
                             {QStringLiteral("Planned workout saved as a FIT file"), paths.front(), false});
                     else if (written > 1)
                         outcome.notices.append({QStringLiteral("Planned workouts saved as FIT files"),
                                                 QStringLiteral("%1 files in %2").arg(written).arg(folder),
                                                 false});
                     // Not an alternative to the notices above: a partly good export gives one for
                     // the files and one for the misses.
                     if (missing > 0)
                         outcome.notices.append(
                             {QStringLiteral("FIT export failed"),
                              missing == 1
                                  ? QStringLiteral("1 planned workout could not be saved as a FIT file")
                                  : QStringLiteral("%1 planned workouts could not be saved as FIT files")
                                        .arg(missing),
                              true});
                     finish(outcome);
                 });
    });
    return promise->future();
}

QFuture<bool> PlanningState::deleteTemplate(const QString &id)
{
    auto promise = startedPromise<bool>();
    whenDone(m_services.templates->deleteTemplate(id), this, [promise](const TemplateStoreResult &result) {
        // m_templates is not touched here; it changes through templatesChanged or the next load.
        if (!result.ok())
            planningStateLogger().error(QStringLiteral("Failed to delete template: ") + result.error);
        finishPromise(promise, result.ok());
    });
    return promise->future();
}

QFuture<bool> PlanningState::addTemplateTag(const TrainingSessionTemplate &t, const QString &name)
{
    const QString trimmed = name.trimmed();
    // The tags are looked up and added by the template's id, so a template without one is refused
    // before any work starts.
    if (trimmed.isEmpty() || !m_services.database || t.id.isEmpty())
        return QtFuture::makeReadyFuture(false);
    // The reference goes into work on another thread, so the database has to outlive the chain.
    ZavorizDatabase &database = *m_services.database;
    auto promise = startedPromise<bool>();
    // The work runs on the waiting pool because its last step blocks until the tag is written. An
    // inner exception comes out of result() and ends in the handler below.
    QFuture<std::optional<QString>> added = recoverFailure(
        andThenOn(getTemplateTagsWithColors(database, t.id), &waitingPool(),
                  [&database, id = t.id,
                   trimmed](const std::vector<TemplateTagWithAbstractTag> &tags) -> std::optional<QString> {
                      for (const TemplateTagWithAbstractTag &tag : tags) {
                          // Letter case does not make a new tag: " Hills " against an existing
                          // "hills" gives no id, and the caller gets false without a log line.
                          if (tag.displayName().compare(trimmed, Qt::CaseInsensitive) == 0)
                              return std::nullopt;
                      }
                      return createAndAddTemplateTag(database, id, trimmed, getDefaultTagColor()).result();
                  }),
        [](const std::exception &e) -> std::optional<QString> {
            planningStateLogger().error(QStringLiteral("Failed to add template tag: ") +
                                        QString::fromUtf8(e.what()));
            return std::nullopt;
        });
    whenDone(added, this, [this, t, promise](const std::optional<QString> &tagId) {
        if (!tagId) {
            finishPromise(promise, false);
            return;
        }
        TrainingSessionTemplate updated = t;
        // The tag is in the database by now; the template's own list follows, through the ordinary
        // update with its Garmin and FIT steps. All of t is stored again, so the caller has to
        // pass the current template.
        updated.tagIds.append(*tagId);
        updated.modifiedDate = QDateTime::currentDateTime();
        whenDone(updateTemplate(updated), this, [promise](bool stored) { finishPromise(promise, stored); });
    });
    return promise->future();
}

QFuture<bool> PlanningState::createManualLink(const QString &plannedSessionId, const QString &trainingSessionId,
                                              std::optional<QString> notes)
{
    if (!m_services.linking)
        return QtFuture::makeReadyFuture(false);
    return afterLinkChange(m_services.linking->createManualLink(plannedSessionId, trainingSessionId, std::move(notes)),
                           QStringLiteral("Failed to link sessions: "));
}

QFuture<bool> PlanningState::removeSessionLink(const QString &linkId)
{
    if (!m_services.linking)
        return QtFuture::makeReadyFuture(false);
    return afterLinkChange(m_services.linking->removeLink(linkId), QStringLiteral("Failed to remove session link: "));
}

QFuture<bool> PlanningState::afterLinkChange(QFuture<bool> change, const QString &what)
{
    auto promise = startedPromise<bool>();
    // Turns any failure into false, so one callback serves a refused change and a broken one.
    QFuture<bool> settled =
        ifFailed(recoverFailure(change,
                                [what](const std::exception &e) {
                                    planningStateLogger().error(what + QString::fromUtf8(e.what()));
                                    return false;
                                }),
                 [what] {
                     planningStateLogger().error(what + QStringLiteral("unknown error"));
                     return false;
                 });
    whenDone(settled, this, [this, promise](bool done) {
        if (!done) {
            finishPromise(promise, false);
            return;
        }
        // The statuses are read for their side effect: getSessionLinkStatus() emits changed(), and
        // the views learn of the new link before the caller hears true.
        whenDone(getSessionLinkStatus(), this, [promise](const QHash<QString, SessionLinkStatus> &) {
            finishPromise(promise, true);
        });
    });
    return promise->future();
}

QFuture<QHash<QString, SessionLinkStatus>> PlanningState::getSessionLinkStatus()
{
    using Status = QHash<QString, SessionLinkStatus>;
    if (!m_services.linking)
        return QtFuture::makeReadyFuture(Status{});
    auto promise = std::make_shared<QPromise<Status>>();
    promise->start();
    whenDone(m_services.linking->getSessionLinkingStatus(m_plannedSessions), this, [this, promise](const Status &status) {
        // The statuses are handed out and not kept here. As a completed request emits changed(), a
        // changed() handler must not call this method straight away, or the two would chase each
        // other without end.
        emit changed();
        promise->addResult(status);
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> PlanningState::savePlannedSession(const PlannedTrainingSession &session)
{
    return storePlannedSession(session, false);
}

QFuture<bool> PlanningState::updatePlannedSession(const PlannedTrainingSession &session)
{
    return storePlannedSession(session, true);
}

QFuture<bool> PlanningState::storePlannedSession(const PlannedTrainingSession &session, bool update)
{
    auto promise = startedPromise<bool>();
    QFuture<PlannedSessionStoreResult> stored =
        update ? m_services.plannedSessions->updatePlannedSession(session) : m_services.plannedSessions->savePlannedSession(session);
    whenDone(stored, this, [this, promise, update](const PlannedSessionStoreResult &result) {
        // As for templates, the export takes the returned record; the session passed in may have
        // no id yet.
        if (!result.ok() || !result.record) {
            planningStateLogger().error((update ? QStringLiteral("Failed to update planned session: ")
                                                : QStringLiteral("Failed to save planned session: ")) + result.error);
            finishPromise(promise, false);
            return;
        }
        whenDone(exportPlannedSession(*result.record), this, [promise] { finishPromise(promise, true); });
    });
    return promise->future();
}

// Takes one of three ways, each ending in fitStep: no Garmin part, scheduling a workout that
// exists, or making the workout first. Garmin and the FIT file are separate, so trouble with the
// first does not stop the second.
QFuture<void> PlanningState::exportPlannedSession(const PlannedTrainingSession &session)
{
    auto promise = startedPromise<void>();
    const PlanningSettings settings = m_settings;
    // A missing template rules out Garmin but not the FIT attempt, whose outcome then rests with
    // the exporter.
    const std::optional<TrainingSessionTemplate> found = templateById(session.templateId);
    if (!found)
        planningStateLogger().warning(QStringLiteral("Template not found for session %1").arg(session.id));

    auto fitStep = [this, promise, settings, session](const std::optional<TrainingSessionTemplate> &t) {
        if (!settings.garminExportEnabled) {
            finishPromise(promise);
            return;
        }
        whenDone(exportFitFile(session, t, QStringLiteral("session ") + session.id, true), this,
                 [promise] { finishPromise(promise); });
    };
    if (!settings.garminApiExportEnabled || !found || !m_services.garminApi) {
        fitStep(found);
        return promise->future();
    }
    planningStateLogger().debug(QStringLiteral("Exporting session %1 via Garmin API").arg(session.id));
    // An empty id counts as none, so a workout is made for the template below.
    if (found->garminWorkoutId && !found->garminWorkoutId->isEmpty()) {
        whenDone(scheduleOnGarmin(session, *found), this, [this, session, fitStep] {
            // The scheduling may have stored a new workout id in the template.
            fitStep(templateById(session.templateId));
        });
        return promise->future();
    }
    // No workout yet: make it on the fly, keep its id in the template, then schedule.
    const GarminTemplateExportService sync(*m_services.garminApi);
    whenDone(sync.syncTemplateToGarmin(*found), this, [this, session, found, fitStep](const std::optional<QString> &workoutId) {
        // Without a workout there is nothing to put on the calendar; only the log tells of it, and
        // the FIT step follows.
        if (!workoutId) {
            planningStateLogger().warning(
                QStringLiteral("Could not create a Garmin workout for template %1; session %2 is not sent to Garmin")
                    .arg(found->id, session.id));
            fitStep(found);
            return;
        }
        const TrainingSessionTemplate updated =
            found->copyWith({.modifiedDate = QDateTime::currentDateTime(), .garminWorkoutId = *workoutId});
        whenDone(m_services.templates->updateTemplate(updated), this,
                 [this, session, updated, workoutId, fitStep](const TemplateStoreResult &r) {
                     if (r.ok())
                         planningStateLogger().info(
                             QStringLiteral("Updated template %1 with Garmin workout ID: %2").arg(updated.id, *workoutId));
                     // Scheduling goes ahead even when the id could not be stored, since updated
                     // carries it.
                     whenDone(scheduleOnGarmin(session, updated), this, [this, session, updated, fitStep] {
                         // Read again, because scheduling may have replaced the workout id;
                         // updated steps in when the template has left the list meanwhile.
                         fitStep(templateById(session.templateId).value_or(updated));
                     });
                 });
    });
    return promise->future();
}

// Needs m_services.garminApi to be set; exportPlannedSession() checks it before calling. The
// future ends normally when Garmin refuses, and the user is told by a notice.
QFuture<void> PlanningState::scheduleOnGarmin(const PlannedTrainingSession &session, const TrainingSessionTemplate &t)
{
    auto promise = startedPromise<void>();
    const GarminApiService api = *m_services.garminApi;
    // Kept as a lambda because it runs either at once or after the old schedule has been dealt
    // with.
    auto schedule = [this, promise, api, session, t] {
        whenDone(api.exportPlannedSession(session, t), this, [this, promise, session, t](const GarminApiExportResult &result) {
            if (!result.success) {
                planningStateLogger().warning(QStringLiteral("Failed to export session %1 via Garmin API: %2")
                                                  .arg(session.id, result.error.value_or(QStringLiteral("Unknown error"))));
                emit notice(garminErrorNotice(result.statusCode, result.error.value_or(QStringLiteral("Unknown error"))));
                finishPromise(promise);
                return;
            }
            planningStateLogger().info(QStringLiteral("Successfully exported session %1 via Garmin API - Workout ID: %2, Schedule ID: %3")
                                           .arg(session.id, result.workoutId.value_or(QString()),
                                                result.scheduleId.value_or(QString())));
            emit notice({QStringLiteral("Workout synced to Garmin Connect"),
                         QStringLiteral("%1 has been added to your Garmin calendar").arg(t.title), false});
            int pending = 0;
            auto remaining = std::make_shared<int>(0);
            // Shared by the two stores that may follow; the one that ends last finishes the
            // promise.
            auto oneDone = [promise, remaining] {
                if (--*remaining == 0)
                    finishPromise(promise);
            };
            // A recreated workout has a new id: the template keeps it, so the next schedule finds it.
            const bool newWorkout = result.workoutId && !result.workoutId->isEmpty() && result.workoutId != t.garminWorkoutId;
            const bool newSchedule = result.scheduleId.has_value();
            // The full count is set before either store starts, so one that ends quickly cannot
            // finish the promise early. With a new workout and a new schedule it goes 2, 1, 0;
            // with neither the promise is finished right here.
            pending = int(newWorkout) + int(newSchedule);
            if (pending == 0) {
                finishPromise(promise);
                return;
            }
            *remaining = pending;
            if (newWorkout) {
                const TrainingSessionTemplate updated =
                    t.copyWith({.modifiedDate = QDateTime::currentDateTime(), .garminWorkoutId = *result.workoutId});
                whenDone(m_services.templates->updateTemplate(updated), this, [oneDone, updated](const TemplateStoreResult &r) {
                    if (r.ok())
                        planningStateLogger().info(
                            QStringLiteral("Updated template %1 with Garmin workout ID: %2").arg(updated.id, *updated.garminWorkoutId));
                    oneDone();
                });
            }
            if (newSchedule) {
                const PlannedTrainingSession updated = session.copyWith({.garminScheduleId = *result.scheduleId});
                // Written to the repository directly. PlanningState::updatePlannedSession() would
                // export the session again, which schedules it again and stores another id,
                // without end.
                whenDone(m_services.plannedSessions->updatePlannedSession(updated), this,
                         [oneDone, updated](const PlannedSessionStoreResult &r) {
                             if (r.ok())
                                 planningStateLogger().debug(QStringLiteral("Updated session %1 with Garmin schedule ID: %2")
                                                                 .arg(updated.id, *updated.garminScheduleId));
                             oneDone();
                         });
            }
        });
    };
    // A session scheduled before keeps no second entry on the Garmin calendar: its old schedule goes first.
    bool ok = false;
    // An id that is not a whole number leaves ok false, as does a missing one: "4711" is deleted
    // first, "abc" goes straight to scheduling.
    const qint64 oldSchedule = session.garminScheduleId ? session.garminScheduleId->toLongLong(&ok) : 0;
    if (!ok) {
        schedule();
        return promise->future();
    }
    // A failed deletion is logged and does not stop the new schedule.
    whenDone(api.deleteWorkoutSchedule(oldSchedule), this, [session, schedule](const GarminApiResult<bool> &result) {
        if (result.ok())
            planningStateLogger().info(
                QStringLiteral("Deleted Garmin schedule %1 for session %2 before scheduling it anew").arg(*session.garminScheduleId, session.id));
        else
            planningStateLogger().warning(QStringLiteral("Error deleting Garmin schedule for session %1: %2")
                                              .arg(session.id, result.error->message));
        schedule();
    });
    return promise->future();
}

// Garmin comes first because the schedule's id stands in the local record and would be lost with
// it. The answer depends on the local deletion alone.
QFuture<bool> PlanningState::deletePlannedSession(const QString &id)
{
    auto promise = startedPromise<bool>();
    auto removeLocally = [this, promise, id] {
        whenDone(m_services.plannedSessions->deletePlannedSession(id), this, [this, promise, id](const PlannedSessionStoreResult &r) {
            if (!r.ok()) {
                planningStateLogger().error(QStringLiteral("Failed to delete planned session: ") + r.error);
                finishPromise(promise, false);
                return;
            }
            // Taken out here so that the list is right when changed() is emitted, whether or not
            // the repository has pushed a new one.
            m_plannedSessions.removeIf([&](const PlannedTrainingSession &s) { return s.id == id; });
            emit changed();
            finishPromise(promise, true);
        });
    };
    std::optional<qint64> schedule;
    for (const PlannedTrainingSession &s : m_plannedSessions) {
        // A session without a schedule is passed over like the others, which leaves schedule
        // empty.
        if (s.id != id || !s.garminScheduleId)
            continue;
        bool ok = false;
        const qint64 value = s.garminScheduleId->toLongLong(&ok);
        if (ok)
            schedule = value;
        break;
    }
    if (!schedule || !m_services.garminApi) {
        removeLocally();
        return promise->future();
    }
    whenDone(m_services.garminApi->deleteWorkoutSchedule(*schedule), this, [id, schedule, removeLocally](const GarminApiResult<bool> &r) {
        if (r.ok())
            planningStateLogger().info(QStringLiteral("Successfully deleted Garmin schedule %1 for session %2").arg(*schedule).arg(id));
        else
            planningStateLogger().warning(QStringLiteral("Error deleting Garmin schedule for session %1: %2").arg(id, r.error->message));
        removeLocally();
    });
    return promise->future();
}

QFuture<void> PlanningState::loadGarminWorkouts()
{
    if (!m_services.hasGarminIntegration || !m_services.garminApi) {
        planningStateLogger().warning(QStringLiteral("Garmin workouts are not loaded: no Garmin integration is linked"));
        return QtFuture::makeReadyFuture();
    }
    // Raised and announced before the request, so the views can show that it is running.
    m_loadingGarminWorkouts = true;
    emit changed();
    auto promise = startedPromise<void>();
    whenDone(m_services.garminApi->getWorkouts(), this, [this, promise](const GarminApiResult<std::vector<GarminWorkout>> &r) {
        // A failure leaves the list as it was. After refreshGarminWorkouts() that means empty,
        // since it clears first.
        if (r.ok()) {
            m_garminWorkouts = r.value;
            planningStateLogger().info(QStringLiteral("Loaded %1 Garmin workouts").arg(m_garminWorkouts.size()));
        } else {
            planningStateLogger().error(QStringLiteral("Failed to load Garmin workouts: ") + r.error->message);
            emit notice({QStringLiteral("Failed to load Garmin workouts"),
                         QStringLiteral("Please check your Garmin connection and try again"), true});
        }
        // Lowered on both outcomes, before the promise ends, so a waiting caller finds the flag
        // down.
        m_loadingGarminWorkouts = false;
        emit changed();
        finishPromise(promise);
    });
    return promise->future();
}

QFuture<void> PlanningState::refreshGarminWorkouts()
{
    m_garminWorkouts.clear();
    return loadGarminWorkouts();
}

PlanningNotice PlanningState::garminErrorNotice(std::optional<int> status, const QString &error)
{
    // A missing status becomes 0 and falls to the default. Known codes replace the error text with
    // advice, and the original goes to the log alone: 429 asks for patience, while 500 with
    // "timeout" shows "timeout".
    switch (status.value_or(0)) {
    case 400: return {QStringLiteral("Invalid Workout Data"), QStringLiteral("There may be an issue with your workout structure"), true};
    case 401: return {QStringLiteral("Garmin Authentication Error"), QStringLiteral("Please reconnect your Garmin account in Settings"), true};
    case 403: return {QStringLiteral("Garmin Access Denied"), QStringLiteral("Check your Garmin Connect permissions"), true};
    case 412: return {QStringLiteral("Missing Garmin Permissions"), QStringLiteral("Grant workout import permissions in Garmin Connect"), true};
    case 429: return {QStringLiteral("Too Many Requests"), QStringLiteral("Please wait a few minutes before trying again"), true};
    default: return {QStringLiteral("Garmin Sync Failed"), error.isEmpty() ? QStringLiteral("Unknown error") : error, true};
    }
}

}  // namespace zavoriz

#include "moc_planning_state.cpp"
