#include "sensing/polar/polar_sensing_entity.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "sensing/bio_sensing_model.h"

namespace zavoriz {

QFuture<std::vector<PolarSensingEntity>> getPolarSensingEntityForRange(ZavorizDatabase &database,
                                                                       const QDateTime &start, const QDateTime &end)
{
    return selectRows(database, polarSensingEntitiesTable(),
                      QStringLiteral("WHERE date BETWEEN ? AND ? ORDER BY date DESC"), {start, end});
}

SensingModel sensingFromPolar(const PolarSensingEntity &row)
{
    SensingModel sensing;
    sensing.integration = QStringLiteral("polar");
    sensing.date = row.date;
    sensing.timestamp = row.startTime.value_or(row.date);
    if (row.bloodOxygenPercent)
        sensing.spo2Percentage = double(*row.bloodOxygenPercent);
    sensing.temperatureCelsius = row.temperatureCelsius;
    sensing.recordingTimeDeltaMilliseconds = row.recordingTimeDeltaMilliseconds;
    sensing.sleepTimeSkinTemperatureCelsius = row.sleepTimeSkinTemperatureCelsius;
    sensing.deviationFromBaselineCelsius = row.deviationFromBaselineCelsius;
    sensing.testStatus = row.testStatus;
    sensing.bloodOxygenPercent = row.bloodOxygenPercent;
    sensing.spo2Class = row.spo2Class;
    sensing.spo2ValueDeviationFromBaseline = row.spo2ValueDeviationFromBaseline;
    sensing.spo2QualityAveragePercent = row.spo2QualityAveragePercent;
    sensing.averageHeartRateBpm = row.averageHeartRateBpm;
    sensing.heartRateVariabilityMs = row.heartRateVariabilityMs;
    sensing.spo2HrvDeviationFromBaseline = row.spo2HrvDeviationFromBaseline;
    return sensing;
}

}  // namespace zavoriz
