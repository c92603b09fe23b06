/*
 * Converts a day's heart-rate samples into a map, JSON, one prefixed map per sample, readable
 * text, a hash and the generic-period rows that are saved. toJson() is built on toMap(), and
 * saveContinuousHrData() on continuousHrToGenericPeriodEntities(), so a change to either
 * conversion reaches its user as well. Samples are keyed by epoch milliseconds, and each
 * conversion decides whether that instant is expressed in local time or UTC.
 */
#include "activity/continuous_hr_data.h"

#include "data/generic_periods.h"
#include "core/shared_enums.h"
#include "utils/future_chain.h"

#include <QHash>
#include <QStringList>

namespace zavoriz {

namespace {

// An invalid time becomes "null". Only a UTC time gets the suffix: midnight reads "2024-03-05
// 00:00:00.000Z" in UTC and the same without "Z" in local time.
QString hrDateText(const QDateTime &time)
{
    if (!time.isValid())
        return QStringLiteral("null");
    QString text = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
}

}  // namespace

Value ContinuousHrData::toMap() const
{
    ValueMap samples;
    for (const auto &[ms, bpm] : data)
        samples.insert(QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs), Value(bpm));
    return Value::map({{QStringLiteral("data"), Value(std::move(samples))},
                       {QStringLiteral("date"), Value(date.toMSecsSinceEpoch())},
                       {QStringLiteral("integration"), Value(integration)}});
}

ValueList ContinuousHrData::toMapDomainPrefixed() const
{
    // For the integration "oura" the keys read "oura.continous_hr", "oura.time" and so on. An
    // empty series gives an empty list.
    const QString prefix = integration + QLatin1Char('.');
    ValueList maps;
    maps.reserve(data.size());
    for (const auto &[ms, bpm] : data) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
        maps.push_back(Value::map({{prefix + QStringLiteral("continous_hr"), Value(bpm)},
                                   {prefix + QStringLiteral("integration"), Value(integration)},
                                   {prefix + QStringLiteral("timestamp"), Value(time)},
                                   {prefix + QStringLiteral("time"), Value(time)}}));
    }
    return maps;
}

QByteArray ContinuousHrData::toJson() const
{
    return toMap().toJsonText();
}

QString ContinuousHrData::toString() const
{
    QStringList samples;
    for (const auto &[ms, bpm] : data)
        samples << hrDateText(QDateTime::fromMSecsSinceEpoch(ms)) + QStringLiteral(": ") + QString::number(bpm);
    return QStringLiteral("ContinuousHrData(data: {%1}, date: %2, integration: %3)")
        .arg(samples.join(QStringLiteral(", ")), hrDateText(date), integration);
}

bool ContinuousHrData::operator==(const ContinuousHrData &other) const
{
    if (this == &other)
        return true;
    // QDateTime compares instants only, so midnight UTC equals 01:00 local time in a zone one hour
    // ahead. The extra test keeps such dates apart.
    return data == other.data && date == other.date && (date.timeSpec() == Qt::UTC) == (other.date.timeSpec() == Qt::UTC) &&
           integration == other.integration;
}

size_t qHash(const ContinuousHrData &hr, size_t seed)
{
    // Order-independent over the samples, as equality is.
    size_t samples = 0;
    // Each sample is hashed with the fixed seed 0 and added up, since addition doesn't depend on
    // order; the caller's seed enters once at the end. Whether the date is UTC isn't hashed, so
    // records differing only in that share a hash yet compare unequal, which hashing permits.
    for (const auto &[ms, bpm] : hr.data)
        samples += qHashMulti(0, ms, bpm);
    return qHashMulti(seed, samples, hr.date.toMSecsSinceEpoch(), hr.integration);
}

std::vector<GenericPeriodEntity> continuousHrToGenericPeriodEntities(const ContinuousHrData &hr,
                                                                    const IntegrationTypeConverter &converter)
{
    // The code is the same for the whole record, so it is looked up once before the loop.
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

QFuture<void> saveContinuousHrData(ZavorizDatabase &database, std::vector<ContinuousHrData> records)
{
    // The records must live until the last asynchronous step, long after this function has
    // returned, so the step shares ownership of them. The database is only referenced and must
    // outlive the returned future.
    auto shared = std::make_shared<std::vector<ContinuousHrData>>(std::move(records));
    return forEachInTurn(int(shared->size()), [&database, shared](int index) {
        // A record's rows are built only when its turn comes, not for all records up front.
        return saveGenericPeriod(database, continuousHrToGenericPeriodEntities((*shared)[size_t(index)],
                                                                               IntegrationTypeConverter()));
    });
}

} // namespace zavoriz
