#pragma once

#include "core/sample_series.h"
#include "core/value.h"
#include "data/tables/generic_period_entity.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <vector>

namespace zavoriz {

class IntegrationTypeConverter;
class ZavorizDatabase;

// One day of continuous (24/7) heart rate of one integration: beats per minute by instant.
struct ContinuousHrData {
    SampleSeries<qint64> data;   // milliseconds since the epoch -> bpm
    QDateTime date;              // the day as its source wrote it
    QString integration;

    // {"data": {"<ISO time with ms>": bpm, ...}, "date": epoch ms, "integration": ...}.
    Value toMap() const;
    // One map per sample, in the series' order: "<integration>.continous_hr" (bpm),
    // "<integration>.integration", "<integration>.timestamp" and "<integration>.time" (both the
    // sample's local date-time).
    ValueList toMapDomainPrefixed() const;
    QByteArray toJson() const;
    // "ContinuousHrData(data: {<time>: <bpm>, ...}, date: 2024-03-05 00:00:00.000, integration: oura)".
    QString toString() const;
    // Same samples, same date (instant and whether UTC) and same integration.
    bool operator==(const ContinuousHrData &other) const;
};

size_t qHash(const ContinuousHrData &hr, size_t seed = 0);

// One heart-rate generic period per sample, in the series' order, the value as a real and the
// integration coded by the converter.
std::vector<GenericPeriodEntity> continuousHrToGenericPeriodEntities(const ContinuousHrData &hr,
                                                                    const IntegrationTypeConverter &converter);

// Stores each record's samples as heart-rate generic periods, one batch per record, each awaited
// before the next (a stored time takes the new value; nothing is deleted). Any thread.
QFuture<void> saveContinuousHrData(ZavorizDatabase &database, std::vector<ContinuousHrData> records);

} // namespace zavoriz
