/*
 * Runs one Apple Health import as a chain of futures: the points are read through the bridge,
 * prepared on a worker, then saved as sleep, activity and finally the other groups one by one. The
 * steps share an ImportState, which carries the prepared points and remembers whether a step fell
 * short; that decides at the end if the last-import time moves. The type lists below serve both
 * the default selection and the routing of each group to its saving step. The continuations use
 * the service itself, so its owner must keep it alive until the returned future has finished.
 */
#include "integrations/apple_health/apple_health_sync_service.h"

#include "providers/apple_health/apple_health_last_sync.h"
#include "integrations/apple_health/apple_health_row_saving.h"
#include "platform/preferences_store.h"
#include "utils/iso_date_time.h"
#include "training/apple_health/apple_health_workout_processor.h"
#include "utils/future_chain.h"
#include "utils/logging/error_report.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/recover_failure.h"
#include "utils/then_in.h"

#include <QSet>

#include <algorithm>

namespace zavoriz {

using apple_health_saving::appleHealthSyncLog;

namespace {

// Built on the first call and shared afterwards. The order matters: the default selection starts
// with this list as it stands.
const QStringList &sleepTypes()
{
    static const QStringList types = {QStringLiteral("SLEEP_ASLEEP"), QStringLiteral("SLEEP_AWAKE"),
                                      QStringLiteral("SLEEP_DEEP"),   QStringLiteral("SLEEP_LIGHT"),
                                      QStringLiteral("SLEEP_REM"),    QStringLiteral("SLEEP_IN_BED")};
    return types;
}

// EXERCISE_TIME is routed as activity when the user has chosen it, but defaultAppleHealthDataTypes
// leaves it out.
const QStringList &activityTypes()
{
    static const QStringList types = {QStringLiteral("STEPS"),
                                      QStringLiteral("ACTIVE_ENERGY_BURNED"),
                                      QStringLiteral("BASAL_ENERGY_BURNED"),
                                      QStringLiteral("DISTANCE_WALKING_RUNNING"),
                                      QStringLiteral("FLIGHTS_CLIMBED"),
                                      QStringLiteral("EXERCISE_TIME")};
    return types;
}

const QStringList &vitalsTypes()
{
    static const QStringList types = {QStringLiteral("HEART_RATE"), QStringLiteral("RESTING_HEART_RATE"),
                                      QStringLiteral("HEART_RATE_VARIABILITY_SDNN"),
                                      QStringLiteral("RESPIRATORY_RATE"), QStringLiteral("BLOOD_OXYGEN")};
    return types;
}

// The checked, de-duplicated groups of one read, split as the import walks them: one sleep
// list, one activity list, then every other group.
struct PreparedPoints {
    std::vector<HealthDataPoint> sleep;
    std::vector<HealthDataPoint> activity;
    // Each entry keeps its type name, because processDataType needs it to choose the saving step.
    std::vector<HealthDataPointGroup> others;
};

// Works only on its argument, so it can run on a worker. Points are checked first, then
// de-duplicated, then grouped. The sleep types end up in one list and the activity types in
// another, so each processor sees all types of a day together: 3 SLEEP_DEEP and 2 SLEEP_REM points
// become one sleep list of 5, saved by one call.
PreparedPoints prepare(std::vector<HealthDataPoint> points)
{
    PreparedPoints prepared;
    std::vector<HealthDataPointGroup> groups = AppleHealthDataProcessor::groupDataPointsByType(
        AppleHealthDataProcessor::removeDuplicates(AppleHealthDataProcessor::validateDataPoints(std::move(points))));
    for (HealthDataPointGroup &group : groups) {
        // Stays null for a type that is neither sleep nor activity; such a group is kept whole in
        // others.
        std::vector<HealthDataPoint> *into = nullptr;
        if (isAppleHealthSleepType(group.first))
            into = &prepared.sleep;
        else if (isAppleHealthActivityType(group.first))
            into = &prepared.activity;
        if (into)
            std::move(group.second.begin(), group.second.end(), std::back_inserter(*into));
        else
            prepared.others.push_back(std::move(group));
    }
    return prepared;
}

// Held by a shared pointer in the continuations of one import, so it lives as long as the chain.
// The steps read and change it on the UI thread only, one after another, which is why it needs no
// lock.
struct ImportState {
    PreparedPoints points;
    // Starts true and is only ever combined with "and", so one incomplete step keeps it false to
    // the end of the run.
    bool complete = true;
};

}  // namespace

AppleHealthProcessors AppleHealthProcessors::withWorkouts()
{
    AppleHealthProcessors processors;
    // Captures nothing, so it can be called from a worker. A throw from the processor passes
    // through and fails the whole group.
    processors.workouts = [](const std::vector<HealthDataPoint> &points) {
        std::vector<AppleHealthWorkoutsCompanion> rows;
        for (const AppleHealthWorkout &row : AppleHealthWorkoutProcessor::processWorkoutData(points))
            rows.push_back(AppleHealthWorkoutsCompanion::insert(row));
        return rows;
    };
    return processors;
}

// The three type tests compare the exact text, case included. The lists have no name in common, so
// a type belongs to one group at most.
bool isAppleHealthSleepType(const QString &type)
{
    return sleepTypes().contains(type);
}

bool isAppleHealthActivityType(const QString &type)
{
    return activityTypes().contains(type);
}

bool isAppleHealthVitalsType(const QString &type)
{
    return vitalsTypes().contains(type);
}

const QStringList &defaultAppleHealthDataTypes()
{
    // The lambda runs once, on the first call. The count comes out as 6 sleep types, WORKOUT, 5
    // vitals and 5 of the 6 activity types, which makes 17.
    static const QStringList types = [] {
        // A copy, so the names appended below do not end up in the shared sleep list.
        QStringList list = sleepTypes();
        list << QStringLiteral("WORKOUT") << vitalsTypes();
        for (const QString &type : activityTypes()) {
            if (type != QLatin1String("EXERCISE_TIME"))
                list << type;
        }
        return list;
    }();
    return types;
}

QStringList appleHealthDataTypes(const PreferencesStore &preferences)
{
    // Only a missing preference gives the defaults without a warning. A stored empty list is a
    // valid choice and returns an empty list.
    const std::optional<QString> stored = preferences.string(QStringLiteral("apple_health_selected_data_types"));
    if (!stored)
        return defaultAppleHealthDataTypes();
    QString error;
    const std::optional<Value> parsed = Value::parseJson(stored->toUtf8(), &error);
    // Every unreadable form of the preference ends here, so the import still has types to read and
    // the log says why the choice was ignored.
    const auto useDefaults = [](const QString &why) {
        appleHealthSyncLog().warning(QStringLiteral("Failed to load user-selected data types, using defaults: ") + why);
        return defaultAppleHealthDataTypes();
    };
    if (!parsed)
        return useDefaults(error);
    if (!parsed->isList())
        return useDefaults(QStringLiteral("the selection is not a list: ") + *stored);
    QStringList types;
    // An entry that is not text rejects the whole selection, while an unknown name costs only
    // itself: ["STEPS", "FOO"] gives STEPS, but ["STEPS", 5] gives the defaults, and the STEPS
    // already collected is dropped.
    for (const Value &name : parsed->asList()) {
        if (!name.isString())
            return useDefaults(QStringLiteral("a data type is not a text: ") + name.toString());
        if (HealthKitBridge::dataTypeNames().contains(name.toQString()))
            types << name.toQString();
        else
            appleHealthSyncLog().warning(QStringLiteral("Unknown health data type: ") + name.toQString());
    }
    return types;
}

// The database and the preferences are kept as references and must outlive the service. The
// listener holder is created here with an empty function inside, so later code tests only the
// function and never the pointer.
AppleHealthSyncService::AppleHealthSyncService(ZavorizDatabase &database, std::unique_ptr<HealthKitBridge> bridge,
                                               PreferencesStore &preferences, AppleHealthProcessors processors)
    : m_database(database), m_bridge(std::move(bridge)), m_preferences(preferences),
      m_processors(std::move(processors)),
      m_listener(std::make_shared<std::function<void(const AppleHealthSyncProgress &)>>())
{
}

AppleHealthSyncService::~AppleHealthSyncService() = default;

std::optional<QDateTime> AppleHealthSyncService::getLastSyncDate() const
{
    return readAppleHealthLastSync(m_preferences);
}

void AppleHealthSyncService::updateLastSyncDate(const QDateTime &time)
{
    writeAppleHealthLastSync(m_preferences, time);
}

// Replaces the function inside the shared holder, not the holder itself, so an import that is
// already running reports to the new listener. After dispose() the call has no effect.
void AppleHealthSyncService::setProgressListener(std::function<void(const AppleHealthSyncProgress &)> listener)
{
    if (!m_disposed)
        *m_listener = std::move(listener);
}

// Silences the service but does not stop a running import. Emptying the shared function, besides
// setting the flag, also silences the failure handler of syncAppleHealthData, which looks at the
// holder and not at the flag.
void AppleHealthSyncService::dispose()
{
    m_disposed = true;
    *m_listener = {};
}

void AppleHealthSyncService::emitProgress(const AppleHealthSyncProgress &event)
{
    if (!m_disposed && *m_listener)
        (*m_listener)(event);
}

// Chooses the saving step by type name. The import itself sends only workouts, vitals and unknown
// types here, since prepare has already taken sleep and activity out.
QFuture<AppleHealthSaveCount> AppleHealthSyncService::processDataType(const QString &type,
                                                                      std::vector<HealthDataPoint> points)
{
    // The default count has complete set to true: having nothing to save does not hold the
    // last-import time back.
    if (points.empty())
        return readyFuture(AppleHealthSaveCount{});
    QFuture<AppleHealthSaveCount> step;
    if (isAppleHealthSleepType(type)) {
        step = processSleepData(std::move(points));
    } else if (type == QLatin1String("WORKOUT")) {
        step = processWorkoutData(std::move(points));
    } else if (isAppleHealthVitalsType(type)) {
        step = processVitalsData(std::move(points));
    } else if (isAppleHealthActivityType(type)) {
        step = processActivityData(std::move(points));
    } else {
        // The points of an unknown type are dropped with a warning. The count stays complete, so
        // such a group does not hold the last-import time back either.
        appleHealthSyncLog().warning(QStringLiteral("AppleHealthSyncService: Unknown data type: ") + type);
        return readyFuture(AppleHealthSaveCount{});
    }
    // Turns a failed step into an ordinary count with complete set to false. The import then goes
    // on with the next group, and the false flag keeps the last-import time where it was. The type
    // is captured by copy because the handler may run after this call has returned.
    return recoverFailure(step, uiThread(), [type] {
        appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Failed to process data type %1: %2")
                                       .arg(type, describeError(std::current_exception())));
        return AppleHealthSaveCount{0, 0, false};
    });
}

QFuture<void> AppleHealthSyncService::syncAppleHealthData(const QStringList &types, const QDateTime &from,
                                                          const QDateTime &to)
{
    // The processors rebuild each source's day from the points they are given, and the row
    // replaces the stored one: a window that cut a day would store that day's partial totals. So
    // the days at both ends are read whole (points after now do not exist yet).
    const QDateTime start = from.toLocalTime().date().startOfDay();
    // For example, a request from the 3rd at 14:30 to the 5th at 09:00 reads from the start of the
    // 3rd to the last millisecond of the 5th, in local time.
    const QDateTime end = to.toLocalTime().date().endOfDay();
    appleHealthSyncLog().info(QStringLiteral("AppleHealthSyncService: Starting Apple Health sync from %1 to %2")
                                  .arg(formatIsoDateTime(start), formatIsoDateTime(end)));
    emitProgress({});
    auto state = std::make_shared<ImportState>();
    // The failure handler reports through this copy of the holder, so it does not need the service
    // itself.
    auto listener = m_listener;
    emitProgress({});
    // With no types the bridge is not asked at all; the chain still runs, with an empty list of
    // points.
    QFuture<std::vector<HealthDataPoint>> read = types.isEmpty() ? readyFuture(std::vector<HealthDataPoint>{})
                                                                 : m_bridge->getHealthDataFromTypes(types, start, end);
    // Read the nesting from the inside out: the innermost thenIn is the first step. A failed read
    // or failed check skips the steps that follow and lands in the handler at the very end.
    return onFailedIn(
        thenIn(thenIn(thenIn(thenIn(thenIn(read, uiThread(),
                                           [this](std::vector<HealthDataPoint> points) {
                                               appleHealthSyncLog().info(
                                                   QStringLiteral(
                                                       "AppleHealthSyncService: Fetched %1 total data points")
                                                       .arg(points.size()));
                                               emitProgress({});
                                               // The checks go over every point, so they run off
                                               // the UI thread. The list is moved into the task,
                                               // which has to be mutable to move it on.
                                               return runInBackground<PreparedPoints>(
                                                   [points = std::move(points)]() mutable {
                                                       return prepare(std::move(points));
                                                   });
                                           }),
                                    uiThread(),
                                    [this, state](PreparedPoints prepared) {
                                        state->points = std::move(prepared);
                                        emitProgress({});
                                        if (state->points.sleep.empty())
                                            return readyFuture(AppleHealthSaveCount{});
                                        // Taken before the move below, which empties the list; the
                                        // log line needs the number of points that went in.
                                        const size_t n = state->points.sleep.size();
                                        return thenIn(
                                            processSleepData(std::move(state->points.sleep)), uiThread(),
                                            [n](AppleHealthSaveCount count) {
                                                appleHealthSyncLog().info(
                                                    QStringLiteral("AppleHealthSyncService: Processed %1 "
                                                                   "sleep sessions from %2 data points")
                                                        .arg(count.saved)
                                                        .arg(n));
                                                return count;
                                            });
                                    }),
                             uiThread(),
                             [this, state](AppleHealthSaveCount sleep) {
                                 // Recorded before the early return below, so an incomplete sleep
                                 // step counts even when there is no activity to save.
                                 state->complete = state->complete && sleep.complete;
                                 emitProgress({});
                                 if (state->points.activity.empty())
                                     return readyFuture(AppleHealthSaveCount{});
                                 const size_t n = state->points.activity.size();
                                 return thenIn(processActivityData(std::move(state->points.activity)),
                                               uiThread(), [n](AppleHealthSaveCount count) {
                                                   appleHealthSyncLog().info(
                                                       QStringLiteral("AppleHealthSyncService: Processed %1 "
                                                                      "activity records from %2 data points")
                                                           .arg(count.saved)
                                                           .arg(n));
                                                   return count;
                                               });
                             }),
                      uiThread(),
                      [this, state](AppleHealthSaveCount activity) {
                          state->complete = state->complete && activity.complete;
                          // The groups are saved strictly one after another: the next index starts
                          // only when the future returned for this one has finished.
                          return forEachInTurn(int(state->points.others.size()), [this, state](int index) {
                              emitProgress({});
                              // Refers into the shared state, which the enclosing lambda keeps
                              // alive. Only the points are moved out of the group; the type is
                              // copied for the log line that comes later.
                              HealthDataPointGroup &group = state->points.others[size_t(index)];
                              const QString type = group.first;
                              return thenIn(
                                  processDataType(type, std::move(group.second)), uiThread(),
                                  [state, type](AppleHealthSaveCount count) {
                                      state->complete = state->complete && count.complete;
                                      appleHealthSyncLog().info(
                                          QStringLiteral("AppleHealthSyncService: Processed %1 %2 records")
                                              .arg(count.saved)
                                              .arg(type));
                                  });
                          });
                      }),
               uiThread(),
               [this, state] {
                   // Reached only when no step failed. The stored time is the moment the import
                   // ended, not the end of the requested range, which may lie later the same day.
                   if (state->complete) {
                       updateLastSyncDate(QDateTime::currentDateTime());
                   } else {
                       appleHealthSyncLog().warning(
                           QStringLiteral("AppleHealthSyncService: Some rows were not saved; the last import "
                                          "time stays where it was"));
                   }
                   emitProgress({});
                   appleHealthSyncLog().info(
                       QStringLiteral("AppleHealthSyncService: Apple Health sync completed"));
               }),
        uiThread(), [listener] {
            // The exception must be fetched inside the handler, while it is still the current one.
            const std::exception_ptr error = std::current_exception();
            const QString text = describeError(error);
            appleHealthSyncLog().error(QStringLiteral("AppleHealthSyncService: Apple Health sync failed: ") + text);
            // The function is empty if no listener was set or dispose() has run; then the error is
            // only logged and passed on.
            if (*listener)
                (*listener)(AppleHealthSyncProgress{text});
            // Keeps the returned future failed. Without it the caller would take the import for a
            // success.
            std::rethrow_exception(error);
        });
}

}  // namespace zavoriz
