#pragma once

#include "training/model/training_session_model.h"
#include "core/zone_bounds.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace zavoriz {

class ZavorizDatabase;

// Reads of whole sessions (sub-sessions, laps, samples, device) from the training tables, on
// the database's reader threads. `zones` are the athlete's zones and speed unit
// (loadTrainingZones). A session whose rows cannot be mapped is logged and left out. Database
// errors fail the future.
//
// The reads by id, by ids and of all sessions return only sessions with at least one
// sub-session and one lap; the range read returns every session of the range.

// Nullopt when no such session can be read.
QFuture<std::optional<TrainingSession>> getTrainingSessionById(ZavorizDatabase &database, const QString &id,
                                                               const TrainingZones &zones);
// In the order the database returns them; ids that are not stored are missing.
QFuture<std::vector<TrainingSession>>
getTrainingSessionsByIds(ZavorizDatabase &database, const QStringList &ids, const TrainingZones &zones);
// Every session, newest start first.
QFuture<std::vector<TrainingSession>> readSessions(ZavorizDatabase &database, const TrainingZones &zones);

// As above, reading only the named lap sample columns ("altitudeSamples", "positionSamples",
// "distanceSamples", "speedSamples", "cadenceSamples", "powerSamples", "hrSamples",
// "rrSamples"); another name fails the future with "Invalid sample column: <name>".
QFuture<std::vector<TrainingSession>> readSessionsWithSamples(ZavorizDatabase &database,
                                                              const QStringList &sampleColumns,
                                                              const TrainingZones &zones);
QFuture<std::optional<TrainingSession>> getTrainingSessionByIdWithSamples(ZavorizDatabase &database,
                                                                          const QString &id,
                                                                          const QStringList &sampleColumns,
                                                                          const TrainingZones &zones);

// Sessions whose start lies from `from` to `to` plus one day, both included; optionally of one
// integration. No order.
QFuture<std::vector<TrainingSession>>
getTrainingSessionsForRange(ZavorizDatabase &database, const QDateTime &from, const QDateTime &to,
                            const TrainingZones &zones, const std::optional<QString> &integration = {});

// What a list of sessions shows of one: no sub-sessions, laps or samples.
struct TrainingSessionSummary {
    QString id;
    qint64 startTimeMs = 0;   // UTC, since the epoch
    QString type;
    bool operator==(const TrainingSessionSummary &) const = default;
};

// The `limit` sessions of the latest start, newest first.
QFuture<std::vector<TrainingSessionSummary>> getLatestTrainingSessionSummaries(ZavorizDatabase &database, int limit);

// Sessions per local start month, keyed "<year>-<MM>", in order of first appearance.
QFuture<std::vector<std::pair<QString, qint64>>> getCountOfSessionsPerMonth(ZavorizDatabase &database);

} // namespace zavoriz
