#include "sleep/data/sleep_lookups.h"

#include "data/database.h"
#include "data/table_statements.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/polar_sleep.h"
#include "sleep/garmin/garmin_sleep_entity.h"
#include "sleep/oura/oura_sleep_entity.h"
#include "sleep/oura/oura_sleep_entity_to_sleep_model.h"
#include "sleep/polar/polar_sleep_entity.h"
#include "sleep/polar/polar_sleep_entity_to_sleep_model.h"
#include "utils/data_utils.h"
#include "utils/logging/zavoriz_logger.h"

#include <QElapsedTimer>

namespace zavoriz {

namespace {

Logger sleepLookupLog()
{
    return getLogger(QStringLiteral("sleep_lookups"));
}

QString sleepSqlPlaceholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

template <typename Row, typename Convert>
void appendConverted(std::vector<SleepWorkbenchData> &out, const std::vector<Row> &rows, Convert convert,
                     const char *provider)
{
    for (const Row &row : rows) {
        try {
            out.push_back(SleepWorkbenchData::fromSleep(convert(row)));
        } catch (const std::exception &e) {
            sleepLookupLog().error(QStringLiteral("A %1 sleep could not be read; left out").arg(QLatin1String(provider)),
                                   QString::fromUtf8(e.what()));
        }
    }
}

} // namespace

QFuture<std::vector<Sleep>> getSleepForRange(ZavorizDatabase &database, const QDateTime &start, const QDateTime &end,
                                             const std::optional<QString> &integration, bool longSleepOnly)
{
    if (integration) {
        if (*integration == QLatin1String("oura"))
            return getOuraSleepForRange(database, start, end, longSleepOnly);
        if (*integration == QLatin1String("polar"))
            return getPolarSleepForRange(database, start, end);
        return QtFuture::makeReadyFuture(std::vector<Sleep>());
    }
    // Both reads are started before either is awaited.
    QFuture<std::vector<Sleep>> oura = getOuraSleepForRange(database, start, end, longSleepOnly);
    QFuture<std::vector<Sleep>> polar = getPolarSleepForRange(database, start, end);
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return oura.then([polar, timer](std::vector<Sleep> sleeps) mutable {
        std::vector<Sleep> more = polar.result();   // rethrows its error
        sleeps.insert(sleeps.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        sleepLookupLog().debug(QStringLiteral("Time taken to get sleep data for date: %1 ms").arg(timer->elapsed()));
        return sleeps;
    });
}

QFuture<std::vector<Sleep>> getSleepForDate(ZavorizDatabase &database, const QDate &day,
                                            const std::optional<QString> &integration)
{
    return getSleepForRange(database, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)), integration);
}

QFuture<std::optional<Sleep>> getSleepById(ZavorizDatabase &database, const QString &id,
                                           const std::optional<QString> &integration)
{
    if (integration) {
        const QString name = integration->toLower();
        if (name == QLatin1String("polar"))
            return getPolarSleepById(database, id);
        if (name == QLatin1String("oura"))
            return getOuraSleepById(database, id);
        if (name == QLatin1String("garmin")) {
            return getGarminSleepById(database, id).then([](const std::optional<GarminSleep> &row) -> std::optional<Sleep> {
                return row ? std::optional<Sleep>(sleepFromGarmin(*row)) : std::nullopt;
            });
        }
        return QtFuture::makeReadyFuture(std::optional<Sleep>());
    }
    ZavorizDatabase *db = &database;
    return getPolarSleepById(database, id)
        .then([db, id](const std::optional<Sleep> &polar) {
            if (polar)
                return QtFuture::makeReadyFuture(polar);
            return getOuraSleepById(*db, id);
        })
        .unwrap()
        .then([db, id](const std::optional<Sleep> &found) {
            if (found)
                return QtFuture::makeReadyFuture(found);
            return getGarminSleepById(*db, id).then([](const std::optional<GarminSleep> &row) -> std::optional<Sleep> {
                return row ? std::optional<Sleep>(sleepFromGarmin(*row)) : std::nullopt;
            });
        })
        .unwrap();
}

QFuture<std::vector<SleepWorkbenchData>> getSleepForWorkbench(ZavorizDatabase &database, const QStringList &ids)
{
    if (ids.isEmpty())
        return QtFuture::makeReadyFuture(std::vector<SleepWorkbenchData>());
    QStringList polarDates;
    for (const QString &id : ids) {
        if (id.endsWith(QLatin1String("-polar")))
            polarDates << id.chopped(6);
    }
    return database.read<std::vector<SleepWorkbenchData>>([ids, polarDates](Connection &c) {
        ValueList idValues;
        for (const QString &id : ids)
            idValues.push_back(id);
        ValueList dateValues;
        for (const QString &d : polarDates)
            dateValues.push_back(d);
        std::vector<SleepWorkbenchData> out;
        appendConverted(out,
                        selectRows(c, ouraSleepsTable(),
                                   QStringLiteral("WHERE id IN (%1)").arg(sleepSqlPlaceholders(idValues.size())), idValues),
                        [](const OuraSleep &row) { return sleepFromOura(row); }, "Oura");
        if (!dateValues.empty()) {
            appendConverted(out,
                            selectRows(c, polarSleepsTable(),
                                       QStringLiteral("WHERE date IN (%1)").arg(sleepSqlPlaceholders(dateValues.size())),
                                       dateValues),
                            [](const PolarSleep &row) { return sleepFromPolar(row); }, "Polar");
        }
        appendConverted(out,
                        selectRows(c, garminSleepsTable(),
                                   QStringLiteral("WHERE summary_id IN (%1)").arg(sleepSqlPlaceholders(idValues.size())),
                                   idValues),
                        [](const GarminSleep &row) { return sleepFromGarmin(row); }, "Garmin");
        return out;
    });
}

QFuture<ValueMap> getAverageForSleepFields(ZavorizDatabase &database, const QStringList &keys, const QDateTime &now)
{
    return getSleepForRange(database, now.addSecs(-2419200), now).then([keys](const std::vector<Sleep> &sleeps) {
        ValueList rows;
        rows.reserve(sleeps.size());
        for (const Sleep &s : sleeps)
            rows.push_back(Value(s.toMap()));
        ValueMap averages;
        for (const QString &key : keys)
            averages.insert(key, getAverageForVariable(key, rows));
        return averages;
    });
}

} // namespace zavoriz
