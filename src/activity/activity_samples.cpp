#include "activity/activity_samples.h"

#include "data/connection.h"
#include "core/shared_enums.h"
#include "data/table_statements.h"
#include "data/tables/generic_period_entity.h"

namespace zavoriz {

namespace {

std::vector<GenericPeriodEntity> periodsOf(Connection &connection, GenericPeriodType type, const QDateTime &from,
                                           const QDateTime &to, qint64 integrationCode)
{
    return selectRows(connection, genericPeriodEntitiesTable(),
                      QStringLiteral("WHERE type = ? AND integration = ? AND timestamp BETWEEN ? AND ?"),
                      {qint64(type), integrationCode, from, to});
}

}  // namespace

QDateTime activityLocalMidnight(const QDateTime &time)
{
    return QDateTime(time.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

namespace activity_samples {

ValueList heartRate(Connection &connection, const QDateTime &from, const QDateTime &to, qint64 integrationCode,
                    const QString &integration)
{
    // Read column by column: a day of minute samples is 1,440 rows, and a year of them must not
    // go through a row map and a typed row each.
    const QString key = integration + QStringLiteral(".activity.hr_samples");
    const QString timeKey = QStringLiteral("time");
    Statement statement = connection.prepare(
        QStringLiteral("SELECT timestamp, value FROM generic_period_entities WHERE type = ? AND integration = ? AND "
                       "timestamp BETWEEN ? AND ?"));
    statement.bindAll({qint64(GenericPeriodType::HeartRate), integrationCode, from, to});
    ValueList samples;
    while (statement.step()) {
        ValueMap sample;
        sample.reserve(2);
        sample.insert(timeKey, Value(QDateTime::fromSecsSinceEpoch(statement.columnValue(0).toInt())));
        sample.insert(key, Value(statement.columnValue(1).toDouble()));
        samples.emplace_back(std::move(sample));
    }
    return samples;
}

std::vector<QMap<QDateTime, qint64>> steps(Connection &connection, const QDateTime &from, const QDateTime &to,
                                           qint64 integrationCode)
{
    const auto periods = periodsOf(connection, GenericPeriodType::Steps, from, to, integrationCode);
    if (periods.empty())
        return {};
    QMap<QDateTime, qint64> samples;
    for (const GenericPeriodEntity &period : periods)
        samples.insert(period.timestamp, qint64(period.value));
    return {samples};
}

std::vector<QMap<QDateTime, double>> met(Connection &connection, const QDateTime &from, const QDateTime &to,
                                         qint64 integrationCode)
{
    const auto periods = periodsOf(connection, GenericPeriodType::Met, from, to, integrationCode);
    if (periods.empty())
        return {};
    QMap<QDateTime, double> samples;
    for (const GenericPeriodEntity &period : periods)
        samples.insert(period.timestamp, period.value);
    return {samples};
}

}  // namespace activity_samples

}  // namespace zavoriz
