#pragma once

#include "activity/activity_model.h"
#include "sleep/sleep_model.h"
#include "training/model/training_session_model.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// What the full-screen sleep page shows beside the night: the training sessions and the daily
// activity around the night's date. Made by whoever opens the page and owned by it (not in the
// service registry). Each setSleep starts both loads; an answer for an earlier sleep never
// replaces a later one's. UI thread.
class FullScreenSleepController final : public QObject {
    Q_OBJECT
public:
    // Each loader reads one date range (from, to).
    struct Loaders {
        std::function<QFuture<std::vector<TrainingSession>>(const QDateTime &, const QDateTime &)> trainingSessions;
        std::function<QFuture<std::vector<DailyActivity>>(const QDateTime &, const QDateTime &)> dailyActivity;
    };

    explicit FullScreenSleepController(Loaders loaders, QObject *parent = nullptr);

    // The loaders over the open database: sessions with the athlete's zones, the activity of
    // Oura, Polar and Garmin.
    static Loaders databaseLoaders(ZavorizDatabase &database);

    const std::vector<TrainingSession> &trainingSessions() const { return m_trainingSessions; }
    const std::optional<DailyActivity> &dailyActivity() const { return m_dailyActivity; }

    // Loads the sessions from the day before the night's date to the day after it, and the
    // daily activity of the day before and the date itself (the first record kept). A failed
    // load leaves what was shown.
    void setSleep(const Sleep &sleep);

signals:
    void trainingSessionsChanged();
    void dailyActivityChanged();

private:
    Loaders m_loaders;
    std::vector<TrainingSession> m_trainingSessions;
    std::optional<DailyActivity> m_dailyActivity;
    quint64 m_generation = 0;
};

}  // namespace zavoriz
