/*
 * Finds or creates the devices row for a device and hands the device back with that row's id.
 * findDevice does the look-up and only reads; storeDevice inserts when it finds nothing. The
 * overload that takes the database runs both steps as one piece of work on the writer thread.
 */
#include "data/devices/device_store.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"

namespace zavoriz {

std::optional<qint64> findDevice(Connection &connection, const Device &device)
{
    // A device that carries an id is trusted to be stored already; no statement checks that the
    // row exists.
    if (device.id)
        return device.id;
    // A file that gave no serial number ("-1"): the product tells two such watches of one maker apart.
    const bool noSerial = device.serialNumber.isEmpty() || device.serialNumber == QLatin1String("-1");
    const std::vector<DeviceEntity> found =
        noSerial ? selectRows(connection, devicesTable(),
                              QStringLiteral("WHERE serial_number = ? AND manufacturer = ? AND product = ?"),
                              {device.serialNumber, device.manufacturer, device.product})
                 : selectRows(connection, devicesTable(),
                              QStringLiteral("WHERE serial_number = ? AND manufacturer = ?"),
                              {device.serialNumber, device.manufacturer});
    // Picking one of several matches could attach the session to the wrong device, so the call
    // fails instead.
    if (found.size() > 1) {
        throw DatabaseError(QStringLiteral("More than one device with serial number %1 from %2")
                                .arg(device.serialNumber, device.manufacturer));
    }
    if (found.size() == 1)
        return found.front().id;
    return std::nullopt;
}

Device storeDevice(Connection &connection, const Device &device)
{
    if (const std::optional<qint64> found = findDevice(connection, device))
        return device.copyWith(*found);
    const qint64 id =
        insertCompanion(connection, devicesTable(),
                        DevicesCompanion::insert(DeviceEntity{0, device.serialNumber, device.manufacturer,
                                                              device.product, device.deviceType}));
    return device.copyWith(id);
}

QFuture<Device> storeDevice(ZavorizDatabase &database, const Device &device)
{
    // The device is captured by copy because the callback runs later on the writer thread, when
    // the caller's reference may be gone.
    return database.write<Device>([device](Connection &c) { return storeDevice(c, device); });
}

} // namespace zavoriz
