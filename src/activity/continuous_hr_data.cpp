#include "activity/continuous_hr_data.h"

#include "data/shared_enums.h"

namespace zavoriz {

std::vector<GenericPeriodEntity> continuousHrToGenericPeriodEntities(const ContinuousHrData &hr,
                                                                    const IntegrationTypeConverter &converter)
{
    const qint64 integration = converter.toSql(hr.integration);
    std::vector<GenericPeriodEntity> points;
    points.reserve(hr.data.size());
    // UTC date-times: a local one asks the C library for the zone on every conversion, and a day
    // has 1,440 of these. The stored instant is the same.
    for (const auto &[ms, bpm] : hr.data)
        points.push_back({QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), double(bpm), GenericPeriodType::HeartRate,
                          integration});
    return points;
}

} // namespace zavoriz
