#include "training/data/save_training_session.h"

#include "data/database.h"
#include "data/tables/device_entity.h"
#include "data/table_statements.h"
#include "training/data/entity/training_session_entity.h"
#include "training/data/entity/training_session_lap_entity.h"

#include <QHash>

namespace zavoriz {

namespace {

// The id of the devices row of (serial number, manufacturer), inserted when missing.
qint64 matchDevice(Connection &c, const Device &device)
{
    const SqlRows rows =
        c.query(QStringLiteral("SELECT id FROM devices WHERE serial_number = ? AND manufacturer = ?"),
                {device.serialNumber, device.manufacturer});
    if (rows.size() > 1)
        throw DatabaseError(QStringLiteral("Found %1 devices with serial number '%2' and manufacturer '%3'")
                                .arg(rows.size())
                                .arg(device.serialNumber, device.manufacturer));
    if (rows.size() == 1)
        return rows.front().value(QStringLiteral("id")).toInt();
    const DeviceEntity entity{0, device.serialNumber, device.manufacturer, device.product, device.deviceType};
    insertCompanion(c, devicesTable(), DevicesCompanion::insert(entity));
    return c.lastInsertRowId();
}

void deleteSessionRows(Connection &c, const QString &id)
{
    c.execute(QStringLiteral("DELETE FROM training_sessions WHERE id = ?"), {id});
    c.execute(QStringLiteral("DELETE FROM training_session_sessions WHERE session_id = ?"), {id});
    c.execute(QStringLiteral("DELETE FROM training_session_laps WHERE session_id = ?"), {id});
}

} // namespace

SaveOutcome saveTrainingSessionRows(Connection &c, const TrainingSession &session, bool shouldOverride,
                                    const std::function<void(SaveStep)> &afterStep)
{
    auto step = [&](SaveStep s) {
        if (afterStep)
            afterStep(s);
    };
    const bool stored =
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM training_sessions WHERE id = ?"), {session.id}).toInt() > 0;
    if (stored && !shouldOverride)
        return SaveOutcome::AlreadyStored; // keep the stored version

    TrainingSession toStore = session;
    // A device id that names no stored row (a stale copy) is matched again like a new device.
    if (toStore.device && toStore.device->id &&
        c.queryValue(QStringLiteral("SELECT COUNT(*) FROM devices WHERE id = ?"), {*toStore.device->id})
                .toInt() == 0)
        toStore.device->id.reset();
    if (!toStore.device || !toStore.device->id) {
        Device device = toStore.device.value_or(Device{});
        device.id = matchDevice(c, device);
        toStore.device = device;
    }
    step(SaveStep::DeviceMatched);

    const TrainingSessionEntity sessionRow = fromModelSession(toStore);
    deleteSessionRows(c, session.id);
    step(SaveStep::OldRowsDeleted);

    // Rows of this session left after the delete are the ones this save wrote (a lap that lies in
    // two sub-sessions is written twice); any other row of an id belongs to another session.
    const auto rowIdFor = [&](const QString &table, const QString &id) {
        const auto ownerOf = [&](const QString &candidate) {
            return c.queryValue(QStringLiteral("SELECT session_id FROM %1 WHERE id = ?").arg(table), {candidate});
        };
        const Value owner = ownerOf(id);
        if (owner.isNull() || owner.toString() == session.id)
            return id;
        const QString own = session.id + QLatin1Char(':') + id;
        const Value ownOwner = ownerOf(own);
        if (!ownOwner.isNull() && ownOwner.toString() != session.id)
            throw DatabaseError(QStringLiteral("The row id '%1' of %2 belongs to another session").arg(own, table));
        return own;
    };
    const QString subSessionsTable = QStringLiteral("training_session_sessions");
    const QString lapsTable = QStringLiteral("training_session_laps");

    insertRow(c, trainingSessionsTable(), sessionRow, OnConflict::Replace);
    step(SaveStep::SessionInserted);
    QHash<QString, QString> subSessionIds; // model id -> stored id
    for (const TrainingSubSession &sub : toStore.sessions) {
        TrainingSessionSessionEntity row = fromModelSubSession(sub, session.id);
        row.id = rowIdFor(subSessionsTable, sub.id);
        subSessionIds.insert(sub.id, row.id);
        insertRow(c, trainingSessionSessionsTable(), row, OnConflict::Replace);
    }
    step(SaveStep::SubSessionsInserted);
    for (const TrainingSubSession &sub : toStore.sessions)
        for (const Lap &lap : sub.laps) {
            SessionLap row = fromModelLap(session.id, lap);
            row.id = rowIdFor(lapsTable, lap.id);
            row.subSessionId = subSessionIds.value(lap.subSessionId, lap.subSessionId);
            insertRow(c, trainingSessionLapsTable(), row, OnConflict::Replace);
        }
    step(SaveStep::LapsInserted);
    return stored ? SaveOutcome::Replaced : SaveOutcome::Saved;
}

QFuture<SaveOutcome> saveTrainingSession(ZavorizDatabase &database, const TrainingSession &session,
                                         bool shouldOverride)
{
    return database.transaction<SaveOutcome>(
        [session, shouldOverride](Connection &c) { return saveTrainingSessionRows(c, session, shouldOverride); });
}

QFuture<void> deleteTrainingSession(ZavorizDatabase &database, const QString &sessionId)
{
    return database.transaction<void>([sessionId](Connection &c) { deleteSessionRows(c, sessionId); });
}

} // namespace zavoriz
