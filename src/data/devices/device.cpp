/*
 * Converts a recording device between its stored row, its map and JSON forms and its text form,
 * and supplies the hash that goes with its equality. toJson writes what toMap builds, and fromMap
 * reads the same keys back.
 */
#include "data/devices/device.h"

#include "data/tables/device_entity.h"

#include <QHash>

namespace zavoriz {

Device Device::fromEntity(const DeviceEntity &entity)
{
    return Device{entity.id, entity.serialNumber, entity.manufacturer, entity.product, entity.deviceType};
}

Device Device::fromMap(const Value &map)
{
    Device device;
    const Value &id = map["id"];
    // Anything but a number leaves the id unset, so the null that toMap writes for a device
    // without an id reads back as no id.
    if (id.isNumber())
        device.id = id.toInt();
    device.serialNumber = map["serial_number"].toQString();
    device.manufacturer = map["manufacturer"].toQString();
    device.product = map["product"].toQString();
    device.deviceType = map["device_type"].toQString();
    return device;
}

Value Device::toMap() const
{
    return Value::map({{QStringLiteral("id"), id ? Value(static_cast<long long>(*id)) : Value()},
                       {QStringLiteral("serial_number"), serialNumber},
                       {QStringLiteral("manufacturer"), manufacturer},
                       {QStringLiteral("product"), product},
                       {QStringLiteral("device_type"), deviceType}});
}

QString Device::toJson() const
{
    return QString::fromUtf8(toMap().toJsonText());
}

QString Device::toString() const
{
    return QStringLiteral("Device(id: %1, serialNumber: %2, manufacturer: %3, product: %4, deviceType: %5)")
        .arg(id ? QString::number(*id) : QStringLiteral("null"), serialNumber, manufacturer, product,
             deviceType);
}

// Passing nullopt keeps the present id; this call cannot clear one.
Device Device::copyWith(std::optional<qint64> newId) const
{
    Device copy = *this;
    if (newId)
        copy.id = newId;
    return copy;
}

// Every field that equality compares goes in, so equal devices hash alike; a missing id adds 0.
size_t qHash(const Device &device, size_t seed)
{
    return seed ^ (device.id ? ::qHash(*device.id) : 0) ^ ::qHash(device.serialNumber) ^
           ::qHash(device.manufacturer) ^ ::qHash(device.product) ^ ::qHash(device.deviceType);
}

} // namespace zavoriz
