/*
 * Finds which integrations have left rows in the database by running short probe queries in one
 * read task. The probe table fixes both the names returned and their order. A second entry point
 * keeps the last list in a process-wide cache and starts a new read only when the cached time is
 * too old. The read runs on a database thread, while the cache belongs to the UI thread.
 */
#include "data/data_integrations.h"

#include "data/database.h"
#include "utils/then_in.h"

#include <QCoreApplication>
#include <QDateTime>

#include <optional>

namespace zavoriz {

namespace {

struct IntegrationTables {
    const char *name;
    std::vector<const char *> probes;   // fixed statements, each giving a row when there is data
};

// Read tasks may call this from several threads; the static is initialised once and is const
// afterwards.
const std::vector<IntegrationTables> &integrationTables()
{
    static const std::vector<IntegrationTables> tables{
        {"oura",
         {"SELECT 1 FROM oura_sleeps LIMIT 1", "SELECT 1 FROM oura_activity_summary LIMIT 1",
          "SELECT 1 FROM oura_stress_entities LIMIT 1", "SELECT 1 FROM oura_sensing_entities LIMIT 1"}},
        {"polar",
         {"SELECT 1 FROM polar_sleeps LIMIT 1", "SELECT 1 FROM polar_activity_summary LIMIT 1",
          "SELECT 1 FROM polar_cardio_load_entities LIMIT 1", "SELECT 1 FROM polar_sensing_entities LIMIT 1"}},
        {"garmin",
         {"SELECT 1 FROM garmin_sleeps LIMIT 1", "SELECT 1 FROM garmin_daily_activity_entities LIMIT 1",
          "SELECT 1 FROM garmin_stress_entities LIMIT 1",
          "SELECT 1 FROM training_sessions WHERE integration = 'garmin' LIMIT 1"}},
    };
    return tables;
}

// The process-wide cache of the cached variant; UI thread only.
struct IntegrationsCache {
    QStringList integrations;
    std::optional<QDateTime> fetchedAt;
};

IntegrationsCache &integrationsCache()
{
    static IntegrationsCache cache;
    return cache;
}

} // namespace

QFuture<QStringList> getIntegrationsBasedOnDbData(ZavorizDatabase &database)
{
    return database.read<QStringList>([](Connection &c) {
        QStringList present;
        for (const IntegrationTables &integration : integrationTables()) {
            for (const char *probe : integration.probes) {
                // A probe that throws ends the whole task, so no partial list is returned.
                if (!c.query(QString::fromLatin1(probe)).empty()) {
                    present.append(QString::fromLatin1(integration.name));
                    // One hit is enough; going on could append the same name twice.
                    break;
                }
            }
        }
        return present;
    });
}

QFuture<QStringList> cachedGetIntegrationsBasedOnDbData(ZavorizDatabase &database)
{
    return cachedGetIntegrationsBasedOnDbData(database, QDateTime::currentDateTimeUtc());
}

QFuture<QStringList> cachedGetIntegrationsBasedOnDbData(ZavorizDatabase &database, const QDateTime &now)
{
    IntegrationsCache &cache = integrationsCache();
    // With a fetch at 12:00:00.000, a call at 12:00:30.000 still gets the cached list and one at
    // 12:00:30.001 reads again.
    if (cache.fetchedAt && *cache.fetchedAt >= now.addSecs(-30))
        return QtFuture::makeReadyFuture(cache.integrations);
    // Set before the read starts, so calls made while it runs take the branch above instead of
    // queuing more reads.
    cache.fetchedAt = now;
    return thenIn(getIntegrationsBasedOnDbData(database), QCoreApplication::instance(),
                  [](const QStringList &present) {
                      integrationsCache().integrations = present;
                      return present;
                  });
}

} // namespace zavoriz
