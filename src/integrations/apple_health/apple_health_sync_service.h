#pragma once

#include "data/tables/apple_health_activity.h"
#include "data/tables/apple_health_sleep.h"
#include "data/tables/apple_health_vital.h"
#include "data/tables/apple_health_workout.h"
#include "providers/apple_health/apple_health_data_processor.h"
#include "platform/health_kit_bridge.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zavoriz {

class PreferencesStore;
class ZavorizDatabase;

// The per-kind makers of rows from points. Workouts have one of their own
// (AppleHealthWorkoutProcessor); vitals, daily activity and sleep come from the processors of
// those features. Each may throw on a point it cannot read, which costs its whole group.
struct AppleHealthProcessors {
    std::function<std::vector<AppleHealthVitalsCompanion>(const std::vector<HealthDataPoint> &)> vitals;
    std::function<std::vector<AppleHealthWorkoutsCompanion>(const std::vector<HealthDataPoint> &)> workouts;
    std::function<std::vector<AppleHealthActivitiesCompanion>(const std::vector<HealthDataPoint> &)> activities;
    std::function<std::vector<AppleHealthSleepsCompanion>(const std::vector<HealthDataPoint> &)> sleep;

    // Workouts from AppleHealthWorkoutProcessor; the others empty.
    static AppleHealthProcessors withWorkouts();
};

// One event of an import; only a failed import carries something: the error's text.
struct AppleHealthSyncProgress {
    std::optional<QString> error;
};

// The outcome of one per-kind step: the rows made and the rows saved.
struct AppleHealthSaveCount {
    int rows = 0;
    int saved = 0;
    bool complete = true;   // false when the group's processor failed or a row was not saved
};

// The data types of the four groups.
bool isAppleHealthSleepType(const QString &type);      // the six SLEEP_* types
bool isAppleHealthActivityType(const QString &type);   // STEPS ... EXERCISE_TIME
bool isAppleHealthVitalsType(const QString &type);     // HEART_RATE ... BLOOD_OXYGEN
// The 17 types read unless the user chose others, in order.
const QStringList &defaultAppleHealthDataTypes();

// One Apple Health import: reads points through the bridge, checks, de-duplicates and groups
// them, and stores them through the per-kind steps into the four Apple Health tables, batch by
// batch (a failed batch is saved again row by row, so one bad row costs only itself). Made for
// one run and not shared. UI thread; the checks and row making run on workers, the saves on the
// database's writer, each awaited before the next.
class AppleHealthSyncService {
public:
    AppleHealthSyncService(ZavorizDatabase &database, std::unique_ptr<HealthKitBridge> bridge,
                           PreferencesStore &preferences, AppleHealthProcessors processors);
    ~AppleHealthSyncService();

    std::optional<QDateTime> getLastSyncDate() const;
    void updateLastSyncDate(const QDateTime &time);

    // Imports the types' points from the local midnight of start's day to the end of end's day
    // (whole days, so no stored day is rebuilt from part of it). The last-import time moves to now only
    // when every step saved all its rows. Fails when the read or the checks fail.
    QFuture<void> syncAppleHealthData(const QStringList &types, const QDateTime &start, const QDateTime &end);

    // The per-kind steps; each never fails.
    QFuture<AppleHealthSaveCount> processDataType(const QString &type, std::vector<HealthDataPoint> points);
    QFuture<AppleHealthSaveCount> processVitalsData(std::vector<HealthDataPoint> points);
    QFuture<AppleHealthSaveCount> processWorkoutData(std::vector<HealthDataPoint> points);
    QFuture<AppleHealthSaveCount> processActivityData(std::vector<HealthDataPoint> points);
    QFuture<AppleHealthSaveCount> processSleepData(std::vector<HealthDataPoint> points);

    // Events of the import as they happen; none after dispose().
    void setProgressListener(std::function<void(const AppleHealthSyncProgress &)> listener);
    void dispose();

private:
    void emitProgress(const AppleHealthSyncProgress &event);

    ZavorizDatabase &m_database;
    std::unique_ptr<HealthKitBridge> m_bridge;
    PreferencesStore &m_preferences;
    AppleHealthProcessors m_processors;
    std::shared_ptr<std::function<void(const AppleHealthSyncProgress &)>> m_listener;
    bool m_disposed = false;
};

// Makes a fresh service for each run (and for reading the last-import time).
using AppleHealthSyncServiceFactory = std::function<std::unique_ptr<AppleHealthSyncService>()>;

// The data types to import: the preference "apple_health_selected_data_types" (a JSON array of
// names; unknown names logged and dropped), else the defaults. An unreadable preference logs a
// warning and gives the defaults.
QStringList appleHealthDataTypes(const PreferencesStore &preferences);

}  // namespace zavoriz
