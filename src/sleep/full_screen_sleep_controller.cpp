/*
 * Fetches the training sessions and daily activity near a sleep through loader functions handed in
 * at construction; databaseLoaders builds the ones that read the database. setSleep starts both
 * loads without waiting, and each answer replaces its own member and emits that member's signal.
 */
#include "sleep/full_screen_sleep_controller.h"

#include "activity/get_activity_summaries_for_range.h"
#include "training/data/queries/get_training_sessions.h"
#include "training/util/training_zones.h"
#include "utils/then_in.h"
#include "utils/when_done.h"

namespace zavoriz {

FullScreenSleepController::FullScreenSleepController(Loaders loaders, QObject *parent)
    : QObject(parent), m_loaders(std::move(loaders))
{
}

FullScreenSleepController::Loaders FullScreenSleepController::databaseLoaders(ZavorizDatabase &database)
{
    // The loaders keep a bare pointer to the database, so it has to outlive every call made
    // through them.
    Loaders loaders;
    ZavorizDatabase *db = &database;
    loaders.trainingSessions = [db](const QDateTime &from, const QDateTime &to) {
        // The zones must be there before the session query can start; unwrapped flattens the
        // resulting future of a future.
        return unwrapped(andThen(loadTrainingZones(), [db, from, to](const TrainingZones &zones) {
            return getTrainingSessionsForRange(*db, from, to, zones);
        }));
    };
    loaders.dailyActivity = [db](const QDateTime &from, const QDateTime &to) {
        return getDailyActivitySummariesForRange(*db, from, to);
    };
    return loaders;
}

void FullScreenSleepController::setSleep(const Sleep &sleep)
{
    // Both loads carry this number: if one sleep got 1 and the next gets 2, an answer carrying 1
    // is dropped.
    const quint64 generation = ++m_generation;
    const QDateTime day = sleep.date;
    const QDateTime dayBefore = day.addDays(-1);
    // The answers come back through watchers owned by this object, so a closed page never gets
    // a late answer, and one for an earlier night is dropped by its generation.
    if (m_loaders.trainingSessions) {
        whenDone(m_loaders.trainingSessions(dayBefore, day), this,
                 [this, generation](const std::vector<TrainingSession> &sessions) {
                     if (generation != m_generation)
                         return;
                     m_trainingSessions = sessions;
                     emit trainingSessionsChanged();
                 });
    }
    if (m_loaders.dailyActivity) {
        whenDone(m_loaders.dailyActivity(dayBefore, day), this,
                 [this, generation](const std::vector<DailyActivity> &activities) {
                     // An empty answer keeps the activity already held and emits nothing.
                     if (generation != m_generation || activities.empty())
                         return;
                     m_dailyActivity = activities.front();
                     emit dailyActivityChanged();
                 });
    }
}

}  // namespace zavoriz

#include "moc_full_screen_sleep_controller.cpp"
