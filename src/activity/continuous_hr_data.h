#pragma once

#include "core/sample_series.h"
#include "data/tables/generic_period_entity.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace zavoriz {

class IntegrationTypeConverter;

// One day of continuous (24/7) heart rate of one integration: beats per minute by instant.
struct ContinuousHrData {
    SampleSeries<qint64> data;   // milliseconds since the epoch -> bpm
    QDateTime date;              // the day as its source wrote it
    QString integration;
};

// One heart-rate generic period per sample, in the series' order, the value as a real and the
// integration coded by the converter.
std::vector<GenericPeriodEntity> continuousHrToGenericPeriodEntities(const ContinuousHrData &hr,
                                                                    const IntegrationTypeConverter &converter);

} // namespace zavoriz
