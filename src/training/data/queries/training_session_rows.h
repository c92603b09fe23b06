#pragma once

#include "data/tables/session_lap.h"
#include "data/tables/training_session_entity.h"
#include "data/tables/training_session_session_entity.h"
#include "training/model/training_session_lap_model_mapper.h"
#include "training/model/training_session_model.h"
#include "core/zone_bounds.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zavoriz {

class Connection;

// The rows of one stored session, grouped: its training_sessions row, its sub-session rows and
// lap rows (each once, in first-appearance order) and its device.
// The lap rows' sample columns are read as bytes into `lapSampleTexts` (by lap id), the rows'
// own sample columns left null.
struct SessionRows {
    TrainingSessionEntity session;
    std::vector<TrainingSessionSessionEntity> subSessions;
    std::vector<SessionLap> laps;
    std::optional<Device> device;
    QHash<QString, LapSampleTexts> lapSampleTexts;
};

// Which sessions a grouped read returns: Complete keeps only sessions with at least one
// sub-session row, one lap row and a device row (the readers by id, by ids and of all
// sessions); Outer keeps every session, and laps only when the session has sub-sessions (the
// range read).
enum class SessionRowsMode { Complete, Outer };

// Reads the sessions that `clause` selects ("WHERE ... ORDER BY ..." over training_sessions,
// values bound), then their sub-session, lap and device rows with id lists chunked below
// SQLite's variable limit. `lapSampleColumns`: the lap sample columns to read (SQL names);
// nullopt reads all of them. Runs on the calling connection (a database thread).
std::vector<SessionRows> loadSessionRows(Connection &connection, const QString &clause,
                                         const ValueList &parameters, SessionRowsMode mode,
                                         const std::optional<QStringList> &lapSampleColumns = std::nullopt);

// Builds the models; a session whose rows cannot be mapped is logged and left out.
std::vector<TrainingSession> buildSessions(std::vector<SessionRows> &rows, const TrainingZones &zones);

// Calls `chunk` with consecutive slices of `ids`, each small enough to bind as parameters.
constexpr int maxIdsPerStatement = 500;
void forIdChunks(const QStringList &ids, const std::function<void(const QStringList &chunk)> &chunk);
QString placeholders(qsizetype count); // "?,?,?"
// The devices table's rows of these ids, read in chunks (ids in the set's order).
std::vector<ValueMap> selectDeviceRows(Connection &c, const QSet<qint64> &ids);

} // namespace zavoriz
