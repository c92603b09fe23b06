#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One merged Polar body-sensing record.
// Row of the table "polar_sensing_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct PolarSensingEntity {
    QString id;
    QDateTime date;
    std::optional<QString> sourceDeviceId;
    std::optional<QString> measurementType;
    std::optional<QString> sensorLocation;
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;
    std::optional<QDateTime> modifiedTime;
    std::optional<double> temperatureCelsius;
    std::optional<qint64> recordingTimeDeltaMilliseconds;
    std::optional<double> sleepTimeSkinTemperatureCelsius;
    std::optional<double> deviationFromBaselineCelsius;
    std::optional<QString> testStatus;
    std::optional<qint64> bloodOxygenPercent;
    std::optional<QString> spo2Class;
    std::optional<QString> spo2ValueDeviationFromBaseline;
    std::optional<qint64> spo2QualityAveragePercent;
    std::optional<qint64> averageHeartRateBpm;
    std::optional<qint64> heartRateVariabilityMs;
    std::optional<QString> spo2HrvDeviationFromBaseline;
    std::optional<qint64> altitudeMeters;

    bool operator==(const PolarSensingEntity &other) const;
};

template <> const Table<PolarSensingEntity> &tableOf<PolarSensingEntity>();

inline const Table<PolarSensingEntity> &polarSensingEntitiesTable()
{
    return tableOf<PolarSensingEntity>();
}
using PolarSensingEntitiesCompanion = Companion<PolarSensingEntity>;

inline size_t qHash(const PolarSensingEntity &row, size_t seed = 0)
{
    return tableOf<PolarSensingEntity>().hash(row, seed);
}

} // namespace zavoriz
