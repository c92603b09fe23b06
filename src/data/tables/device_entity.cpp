/*
 * Maps recording devices to the devices table, whose integer key is assigned by the database
 * rather than by the caller.
 */
#include "data/tables/device_entity.h"

namespace zavoriz {

template <> const Table<DeviceEntity> &tableOf<DeviceEntity>()
{
    // Since the database picks the id, code that needs it after an insert takes the row id which
    // insertCompanion returns. A repeated serial number is not a conflict by this key.
    static const Table<DeviceEntity> table(TableNames{"devices", "DeviceEntity", "DevicesCompanion", false},
                                           {
                                               column("id", &DeviceEntity::id, PrimaryKeyAutoIncrement{}),
                                               column("serial_number", &DeviceEntity::serialNumber),
                                               column("manufacturer", &DeviceEntity::manufacturer),
                                               column("product", &DeviceEntity::product),
                                               column("device_type", &DeviceEntity::deviceType),
                                           },
                                           {"id"});
    return table;
}

bool DeviceEntity::operator==(const DeviceEntity &other) const
{
    return tableOf<DeviceEntity>().equal(*this, other);
}

} // namespace zavoriz
