#pragma once

#include "core/zone_bounds.h"
#include "training/model/training_session_model.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// What the session card shows, apart from its widgets. Pure functions; any thread.

// The stored metres in kilometres (or miles) with the kit's two decimals and the unit: 10460 m
// gives "10.46 km", a recorded 0 "0.00 km"; the kit's missing-value text for a session without a
// distance.
QString sessionCardDistance(const std::optional<double> &metres, bool miles = false);
// The distance of a session as read: in miles when it was read for an athlete who counts in
// miles (its distance units say "mi"), else the stored metres.
QString sessionCardDistance(const TrainingSession &session);
// The average heart rate as a whole number with its unit ("151 bpm"); the kit's missing-value
// text without one.
QString sessionCardHeartRate(const std::optional<qint64> &bpm);
// The start date in the user's pattern; "dd.MM.yyyy" when the pattern is empty.
QString sessionCardDate(const QDateTime &start, const QString &userPattern);
// The session that starts last (the first of equals); none for an empty list.
std::optional<TrainingSession> latestStartingSession(const std::vector<TrainingSession> &sessions);

// The dashboard's recent-training card: the sessions starting from a week before `now` to two
// days after it, read with the athlete's zones and unit, and of those the one that starts last.
QFuture<std::optional<TrainingSession>>
loadRecentTrainingSession(ZavorizDatabase &database, const QDateTime &now, const TrainingZones &zones);

} // namespace zavoriz
