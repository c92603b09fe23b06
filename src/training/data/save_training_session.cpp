#include "training/data/save_training_session.h"

#include "data/database.h"
#include "data/tables/device_entity.h"
#include "data/table_statements.h"
#include "training/data/entity/training_session_entity.h"
#include "training/data/entity/training_session_lap_entity.h"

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

void saveTrainingSessionRows(Connection &c, const TrainingSession &session, bool shouldOverride,
                             const std::function<void(SaveStep)> &afterStep)
{
    auto step = [&](SaveStep s) {
        if (afterStep)
            afterStep(s);
    };
    if (!shouldOverride) {
        const Value stored =
            c.queryValue(QStringLiteral("SELECT COUNT(*) FROM training_sessions WHERE id = ?"), {session.id});
        if (stored.toInt() > 0)
            return; // keep the stored version
    }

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

    const OnConflict mode = shouldOverride ? OnConflict::Replace : OnConflict::Ignore;
    insertRow(c, trainingSessionsTable(), sessionRow, mode);
    step(SaveStep::SessionInserted);
    for (const TrainingSubSession &sub : toStore.sessions)
        insertRow(c, trainingSessionSessionsTable(), fromModelSubSession(sub, session.id), mode);
    step(SaveStep::SubSessionsInserted);
    for (const TrainingSubSession &sub : toStore.sessions)
        for (const Lap &lap : sub.laps)
            insertRow(c, trainingSessionLapsTable(), fromModelLap(session.id, lap), mode);
    step(SaveStep::LapsInserted);
}

QFuture<void> saveTrainingSession(ZavorizDatabase &database, const TrainingSession &session,
                                  bool shouldOverride)
{
    return database.transaction<void>(
        [session, shouldOverride](Connection &c) { saveTrainingSessionRows(c, session, shouldOverride); });
}

QFuture<void> deleteTrainingSession(ZavorizDatabase &database, const QString &sessionId)
{
    return database.transaction<void>([sessionId](Connection &c) { deleteSessionRows(c, sessionId); });
}

} // namespace zavoriz
