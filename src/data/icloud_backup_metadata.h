#pragma once

// The metadata of one iCloud Drive backup of the database, kept as the backup's JSON sidecar
// ("zavoriz_backup_<stamp>.meta.json"), and in memory for the local database file. Immutable.
//
//     ICloudBackupMetadata m{deviceId, QDateTime::currentDateTime(), sha256, size, 20, name};
//     QByteArray text = m.toJsonString();                    // compact, keys in field order
//     std::optional<ICloudBackupMetadata> back = ICloudBackupMetadata::fromJson(value);

#include "core/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

struct ICloudBackupMetadata {
    QString deviceId;
    QDateTime timestamp;
    QString dbChecksum;
    qint64 dbSizeBytes = 0;
    qint64 schemaVersion = 0;
    std::optional<QString> deviceName;

    // {"deviceId", "timestamp" (local ISO 8601 with milliseconds), "dbChecksum", "dbSizeBytes",
    // "schemaVersion", "deviceName" (left out when absent)}.
    Value toJson() const;
    QByteArray toJsonString() const;
    // nullopt when a required key is missing or of another type.
    static std::optional<ICloudBackupMetadata> fromJson(const Value &json);

    // Equal when all six fields are: the timestamp by instant and by both UTC or both local.
    bool operator==(const ICloudBackupMetadata &other) const;
    // "ICloudBackupMetadata(deviceId: ..., timestamp: 2024-01-31 10:15:30.000, ..., deviceName: null)"
    QString toString() const;
};

size_t qHash(const ICloudBackupMetadata &metadata, size_t seed = 0);

} // namespace zavoriz
