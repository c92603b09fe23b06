#pragma once

#include "core/value.h"

#include <QString>

#include <optional>

namespace zavoriz {

struct DeviceEntity;

// The recording device of a training session as the rest of the program sees it. Importers
// build it without an id; the id is the devices row's, assigned when the device is stored.
// A device is identified by serial number and manufacturer. Map keys are snake_case.
struct Device {
    std::optional<qint64> id;
    QString serialNumber;
    QString manufacturer;
    QString product;
    QString deviceType;

    static Device fromEntity(const DeviceEntity &entity);
    // From the map form of a stored device ("id", "serial_number", ...).
    static Device fromMap(const Value &map);

    Value toMap() const;
    QString toJson() const; // the JSON text of toMap()
    QString toString() const;
    // A copy whose id is replaced when `newId` is given, kept otherwise.
    Device copyWith(std::optional<qint64> newId) const;

    bool operator==(const Device &) const = default;
};

size_t qHash(const Device &device, size_t seed = 0);

} // namespace zavoriz
