#include "data/data_integrations.h"

#include "data/database.h"

#include <QCoreApplication>
#include <QDateTime>

#include <optional>

namespace zavoriz {

namespace {

struct IntegrationTables {
    const char *name;
    std::vector<const char *> probes;   // fixed statements, each giving a row when there is data
};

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

QStringList cachedIntegrations;
std::optional<QDateTime> cachedIntegrationsFetchedAt;

} // namespace

QFuture<QStringList> getIntegrationsBasedOnDbData(ZavorizDatabase &database)
{
    return database.read<QStringList>([](Connection &c) {
        QStringList present;
        for (const IntegrationTables &integration : integrationTables()) {
            for (const char *probe : integration.probes) {
                if (!c.query(QString::fromLatin1(probe)).empty()) {
                    present.append(QString::fromLatin1(integration.name));
                    break;
                }
            }
        }
        return present;
    });
}

QFuture<QStringList> cachedGetIntegrationsBasedOnDbData(ZavorizDatabase &database)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (cachedIntegrationsFetchedAt && *cachedIntegrationsFetchedAt >= now.addSecs(-30))
        return QtFuture::makeReadyFuture(cachedIntegrations);
    cachedIntegrationsFetchedAt = now;
    return getIntegrationsBasedOnDbData(database).then(QCoreApplication::instance(), [](const QStringList &present) {
        cachedIntegrations = present;
        return present;
    });
}

} // namespace zavoriz
