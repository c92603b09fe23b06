/*
 * Converts the description of one backup to and from its JSON sidecar, and gives it equality, a
 * hash and a text form. Times are written as local time without a zone and read back as local
 * time. Reading is strict: a missing key or a wrong type rejects the whole record, so callers
 * never see a half-filled one.
 */
#include "data/icloud_backup_metadata.h"

#include <QHash>
#include <QRegularExpression>

namespace zavoriz {

namespace {

QString isoLocal(const QDateTime &t)
{
    // Milliseconds always; QDateTime has no finer resolution, so there are no microseconds.
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseTimestamp(QString text)
{
    // Another machine may write microseconds. Qt rounds a longer fraction to milliseconds, which
    // may carry the time into the next second, away from the stamp in the copy's file name; the
    // digits after the milliseconds are dropped instead.
    static const QRegularExpression finerThanMilliseconds(QStringLiteral("(:\\d{2}\\.\\d{3})\\d+"));
    // For example "10:15:30.999700" becomes "10:15:30.999" and stays in second 30, where rounding
    // would give 10:15:31.000. A "Z" or an offset after the digits is kept.
    text.replace(finerThanMilliseconds, QStringLiteral("\\1"));
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    // A text with "Z" or an offset is turned into local time; one without is already taken as
    // local by Qt. Both kinds then compare as equal when they name the same instant.
    if (t.timeSpec() == Qt::OffsetFromUTC || t.timeSpec() == Qt::UTC)
        return t.toLocalTime();
    return t;
}

} // namespace

Value ICloudBackupMetadata::toJson() const
{
    ValueMap map;
    map.insert(QStringLiteral("deviceId"), deviceId);
    // A UTC timestamp comes back from fromJson as local time, so it no longer equals the original
    // under operator==, although the instant is the same to the millisecond.
    map.insert(QStringLiteral("timestamp"), isoLocal(timestamp));
    map.insert(QStringLiteral("dbChecksum"), dbChecksum);
    map.insert(QStringLiteral("dbSizeBytes"), static_cast<long long>(dbSizeBytes));
    map.insert(QStringLiteral("schemaVersion"), static_cast<long long>(schemaVersion));
    if (deviceName)
        map.insert(QStringLiteral("deviceName"), *deviceName);
    return Value(std::move(map));
}

QByteArray ICloudBackupMetadata::toJsonString() const
{
    return toJson().toJsonText();
}

std::optional<ICloudBackupMetadata> ICloudBackupMetadata::fromJson(const Value &json)
{
    if (!json.isMap())
        return std::nullopt;
    const Value &id = json["deviceId"];
    const Value &time = json["timestamp"];
    const Value &checksum = json["dbChecksum"];
    const Value &size = json["dbSizeBytes"];
    const Value &version = json["schemaVersion"];
    const Value &name = json["deviceName"];
    // The two numbers must be integers; a number given as text is refused, not converted.
    if (!id.isString() || !time.isString() || !checksum.isString() || !size.isInt() || !version.isInt())
        return std::nullopt;
    // The name is the one optional field: absent or null means no name, but another type rejects
    // the record.
    if (!name.isNull() && !name.isString())
        return std::nullopt;
    const std::optional<QDateTime> timestamp = parseTimestamp(time.toQString());
    if (!timestamp)
        return std::nullopt;
    ICloudBackupMetadata m;
    m.deviceId = id.toQString();
    m.timestamp = *timestamp;
    m.dbChecksum = checksum.toQString();
    m.dbSizeBytes = size.toInt();
    m.schemaVersion = version.toInt();
    if (name.isString())
        m.deviceName = name.toQString();
    return m;
}

bool ICloudBackupMetadata::operator==(const ICloudBackupMetadata &other) const
{
    return deviceId == other.deviceId && timestamp == other.timestamp &&
           (timestamp.timeSpec() == Qt::UTC) == (other.timestamp.timeSpec() == Qt::UTC) &&
           dbChecksum == other.dbChecksum && dbSizeBytes == other.dbSizeBytes &&
           schemaVersion == other.schemaVersion && deviceName == other.deviceName;
}

QString ICloudBackupMetadata::toString() const
{
    // Printed in the timestamp's own time form, unlike toJson, which converts to local time; the
    // "Z" marks UTC.
    QString time = timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (timestamp.timeSpec() == Qt::UTC)
        time += QLatin1Char('Z');
    return QStringLiteral("ICloudBackupMetadata(deviceId: ") + deviceId + QStringLiteral(", timestamp: ") +
           time + QStringLiteral(", dbChecksum: ") + dbChecksum + QStringLiteral(", dbSizeBytes: ") +
           QString::number(dbSizeBytes) + QStringLiteral(", schemaVersion: ") +
           QString::number(schemaVersion) + QStringLiteral(", deviceName: ") +
           deviceName.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

// Only the instant of the timestamp is hashed, so a UTC and a local form of one instant hash alike
// though they are unequal. Equal records still get equal hashes for the same seed.
size_t qHash(const ICloudBackupMetadata &m, size_t seed)
{
    // An absent name hashes like null (0).
    return seed ^ ::qHash(m.deviceId) ^ ::qHash(m.timestamp.toMSecsSinceEpoch()) ^ ::qHash(m.dbChecksum) ^
           ::qHash(m.dbSizeBytes) ^ ::qHash(m.schemaVersion) ^ (m.deviceName ? ::qHash(*m.deviceName) : 0);
}

} // namespace zavoriz
