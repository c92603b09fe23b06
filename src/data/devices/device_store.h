#pragma once

// Gives a session's device its devices row id before the session is saved: a device that
// already has an id is returned as it is; otherwise the row with the same serial number and
// manufacturer (exact text) is used, its stored product and type kept (a device without a serial
// number, "-1", must match the product too); when there is none, a new row is inserted. Two statements
// outside any transaction, so saves that bring the same new device must run one after the other. More than
// one matching row fails with DatabaseError.
//
//     const Device stored = storeDevice(db, device).result();   // stored.id is set

#include "data/connection.h"
#include "data/devices/device.h"

#include <QFuture>

#include <optional>

namespace zavoriz {

class ZavorizDatabase;

Device storeDevice(Connection &connection, const Device &device);
// The row storeDevice would give the device, without inserting one: nullopt when there is none.
std::optional<qint64> findDevice(Connection &connection, const Device &device);
QFuture<Device> storeDevice(ZavorizDatabase &database, const Device &device);

} // namespace zavoriz
