#pragma once

#include "training/model/training_session_model.h"

#include <QFuture>

#include <functional>

namespace zavoriz {

class Connection;
class ZavorizDatabase;

// The one write path of training sessions. Speeds are stored as the model holds them: km/h.
//
// Saving runs on the database's writer in one transaction: the session's device is matched by
// (serial number, manufacturer) or inserted (a session without a device refers to the "no
// device" row, so it still saves), then the session's rows replace any stored version. With
// `shouldOverride` false a session that is already stored is kept as it is; sub-session and lap
// rows whose ids belong to another session are then left to that session (OR IGNORE). With
// `shouldOverride` true the stored version is replaced and such rows are taken over (OR REPLACE).
// Any failure rolls everything back, the device row included. The future fails with the
// database's error.
QFuture<void> saveTrainingSession(ZavorizDatabase &database, const TrainingSession &session,
                                  bool shouldOverride = false);

// Deletes the session's rows of the three session tables in one transaction; an id that is not
// stored is no error. Tags, links and the device row are left alone.
QFuture<void> deleteTrainingSession(ZavorizDatabase &database, const QString &sessionId);

// The steps of a save, for callers that already hold the writer connection inside a
// transaction. `afterStep` (tests) runs after each named step; what it throws aborts the save.
enum class SaveStep { DeviceMatched, OldRowsDeleted, SessionInserted, SubSessionsInserted, LapsInserted };
void saveTrainingSessionRows(Connection &connection, const TrainingSession &session, bool shouldOverride,
                             const std::function<void(SaveStep)> &afterStep = {});

} // namespace zavoriz
