/*
 * Checks the catalogue of metrics and the provider that finds out which of them have data. The
 * first tests count and inspect the tables alone. The later ones open a new database in a
 * temporary folder, insert rows by SQL, start a QueryableMetricsProvider and wait until its
 * loading has begun and ended. Apple Health metrics are not in the fixed tables: they come from
 * the source names found in the stored rows. The last test holds the availability probes to see
 * what is offered before they finish.
 */
#include "core/querable_data_fields.h"
#include "core/queryable_metrics_provider.h"
#include "core/read_only_sql.h"
#include "data/database.h"
#include "support/log_capture.h"
#include "utils/logging/zavoriz_logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>

using namespace zavoriz;

namespace {

// Stand-ins of the integrations' tables with the sizes the catalogue has in the app; the Polar
// training table is the real one.
template <int N, char Tag> const std::vector<ZavorizQuerableMetric> &standInTable()
{
    // Each pair of N and Tag has its own static table, built on the first call, so the returned
    // reference stays valid for the whole run.
    static const std::vector<ZavorizQuerableMetric> table = [] {
        std::vector<ZavorizQuerableMetric> t;
        // With Tag 'a' the first variable is "a.domain.metric_0", three parts as in the real
        // tables.
        for (int i = 0; i < N; ++i)
            t.push_back({QStringLiteral("%1.domain.metric_%2").arg(QChar(Tag)).arg(i), QStringLiteral("d"), false, false});
        return t;
    }();
    return table;
}

std::vector<CatalogueSlot> allTables()
{
    // Works on a copy, so filling in slots leaves the app's own list as it was.
    std::vector<CatalogueSlot> tables = catalogueTables();
    // Matched to the slots by position, so the order has to follow catalogueTables(). The nullptr
    // is the place of the Polar training table, and a slot that already has a table keeps it.
    const std::vector<CatalogueTable> standIns{&standInTable<26, 'a'>, &standInTable<4, 'b'>, &standInTable<4, 'c'>,
                                               &standInTable<21, 'd'>, &standInTable<27, 'e'>, &standInTable<7, 'f'>,
                                               nullptr,                &standInTable<13, 'g'>, &standInTable<15, 'h'>,
                                               &standInTable<104, 'i'>};
    for (size_t i = 0; i < tables.size(); ++i)
        if (!tables[i].table)
            tables[i].table = standIns[i];
    return tables;
}

// The total is the sum of the ten tables, and the lists are not freed of duplicates:
// polar.training.position_samples appears twice, which makes 274 entries but 273 different
// variables.
TEST(Catalogue, AllTablesGive274EntriesOf273Variables)
{
    const std::vector<CatalogueSlot> tables = allTables();
    ASSERT_EQ(tables.size(), 10u);
    const std::vector<ZavorizQuerableMetric> entries = querableDataFieldClasses(tables);
    EXPECT_EQ(entries.size(), 274u);
    const QStringList variables = querableDataFieldsWithDomainPrefix(tables);
    EXPECT_EQ(variables.size(), 274);
    EXPECT_EQ(QSet<QString>(variables.begin(), variables.end()).size(), 273);
    EXPECT_EQ(variables.count("polar.training.position_samples"), 2);
    // Names beginning with health_ belong to Apple Health sources and are made from stored data,
    // so the fixed list must hold none.
    for (const QString &v : variables)
        EXPECT_FALSE(v.startsWith("health_"));
}

// Uses the app's slots with nothing filled in, so a slot left without a table fails here by name.
TEST(Catalogue, TheAppHasEveryTable)
{
    for (const CatalogueSlot &slot : catalogueTables())
        EXPECT_NE(slot.table, nullptr) << slot.name;
    const QStringList variables = querableDataFieldsWithDomainPrefix();
    EXPECT_EQ(variables.size(), 274);
    EXPECT_EQ(QSet<QString>(variables.begin(), variables.end()).size(), 273);
    EXPECT_EQ(variables.count("polar.training.position_samples"), 2);
    EXPECT_TRUE(variables.contains("polar.stress.very_high_level"));
    EXPECT_TRUE(variables.contains("polar.sensing.spo2_hrv_deviation_from_baseline"));
    EXPECT_TRUE(variables.contains("polar.activity.zone_samples"));
}

struct CatalogueTableCase {
    const char *name;
    QStringList prefixes; // each variable begins with one of them
    // Exact counts. Adding a metric to a table means changing its row below and also the totals of
    // 274 and 273 in the tests above.
    int entries, intraDay, categorisable;
};
class AppCatalogueTable : public ::testing::TestWithParam<CatalogueTableCase> {};

bool isIntraDay(const ZavorizQuerableMetric &m)
{
    return m.isIntraDay;
}

bool isCategorizable(const ZavorizQuerableMetric &m)
{
    return m.isCategorizable;
}

// Each of the app's tables, in its slot, holds the metrics of its integration and domains, with
// as many intra-day and categorisable entries as the pickers are meant to offer.
TEST_P(AppCatalogueTable, HoldsItsMetrics)
{
    const CatalogueTableCase &c = GetParam();
    const std::vector<CatalogueSlot> &tables = catalogueTables();
    // The names are C strings, so they are compared by content; comparing the pointers could miss
    // an equal name.
    const auto slot = std::find_if(tables.begin(), tables.end(),
                                   [&c](const CatalogueSlot &s) { return qstrcmp(s.name, c.name) == 0; });
    // Both asserts stop the test before the slot or its table function is used.
    ASSERT_NE(slot, tables.end());
    ASSERT_NE(slot->table, nullptr);
    const std::vector<ZavorizQuerableMetric> &table = slot->table();
    EXPECT_EQ(int(table.size()), c.entries);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), isIntraDay), c.intraDay);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), isCategorizable), c.categorisable);
    for (const ZavorizQuerableMetric &m : table) {
        // A variable has exactly three parts, integration, domain and metric, as in "oura.sleep."
        // followed by the metric's name.
        EXPECT_EQ(m.variable.split('.').size(), 3) << m.variable.toStdString();
        EXPECT_TRUE(std::any_of(c.prefixes.begin(), c.prefixes.end(), [&m](const QString &p) {
            return m.variable.startsWith(p);
        })) << m.variable.toStdString();
    }
}

// The entries add up to 26 + 4 + 4 + 21 + 27 + 7 + 53 + 13 + 15 + 104 = 274. The Garmin row alone
// lists several prefixes, since its one table covers four domains.
INSTANTIATE_TEST_SUITE_P(
    Tables, AppCatalogueTable,
    ::testing::Values(CatalogueTableCase{"querableOuraSleepMetrics", {"oura.sleep."}, 26, 4, 5},
                      CatalogueTableCase{"quearableOuraStressMetrics", {"oura.stress."}, 4, 0, 0},
                      CatalogueTableCase{"querableOuraSensingMetrics", {"oura.sensing."}, 4, 0, 0},
                      CatalogueTableCase{"querableOuraActivityMetrics", {"oura.activity."}, 21, 1, 1},
                      CatalogueTableCase{"querablePolarSleepColumns", {"polar.sleep."}, 27, 2, 2},
                      CatalogueTableCase{"polarQuerableStressColumns", {"polar.stress."}, 7, 5, 0},
                      CatalogueTableCase{"polarQuerableTrainingColumns", {"polar.training."}, 53, 10, 5},
                      CatalogueTableCase{"polarQuerableSensingColumns", {"polar.sensing."}, 13, 2, 1},
                      CatalogueTableCase{"polarQuerableActivityColumns", {"polar.activity."}, 15, 3, 0},
                      CatalogueTableCase{
                          "querableGarminMetrics",
                          {"garmin.sleep.", "garmin.training.", "garmin.activity.", "garmin.stress."},
                          104,
                          7,
                          13}),
    [](const auto &info) { return std::string(info.param.name); });

// The Garmin table is its sleep, training, activity and stress columns, in that order.
TEST(Catalogue, TheGarminTableRunsSleepTrainingActivityStress)
{
    // Relies on the Garmin table being in the last slot.
    const std::vector<ZavorizQuerableMetric> &garmin = catalogueTables().back().table();
    ASSERT_EQ(garmin.size(), 104u);
    QStringList domains;
    // Takes the middle part of the name, so "garmin.sleep.x" gives "sleep".
    for (const ZavorizQuerableMetric &m : garmin)
        domains.append(m.variable.section('.', 1, 1));
    // The four runs cover the table without a gap: 28 + 41 + 29 + 6 = 104, starting at 0, 28, 69
    // and 98. A metric added to one domain moves the start of those after it.
    EXPECT_EQ(domains.mid(0, 28), QStringList(28, "sleep"));
    EXPECT_EQ(domains.mid(28, 41), QStringList(41, "training"));
    EXPECT_EQ(domains.mid(69, 29), QStringList(29, "activity"));
    EXPECT_EQ(domains.mid(98), QStringList(6, "stress"));
}

// Adding to the first list must not show in the next call, which is why the second is one shorter.
TEST(Catalogue, EveryCallGivesANewList)
{
    std::vector<ZavorizQuerableMetric> first = querableDataFieldClasses();
    first.push_back({"x.y.z", "", false, false});
    EXPECT_EQ(querableDataFieldClasses().size() + 1, first.size());
    EXPECT_EQ(categoryColumns().size(), 20);
    EXPECT_EQ(categoryColumns().last(), "tag");
}

// Gives each test its own database file and the helpers to fill it and to run a provider to the
// end of its loading.
class AvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<ZavorizDatabase>(m_dir.path());
        // Opening is asynchronous; waiting here lets the tests run SQL straight away.
        m_database->open().waitForFinished();
    }

    // Initialises and waits for the end of loading.
    void load(QueryableMetricsProvider &provider)
    {
        // The spy has to exist before initialize(), or the signal for the start of loading could
        // be missed and the count would never reach two.
        QSignalSpy loading(&provider, &QueryableMetricsProvider::isLoadingChanged);
        provider.initialize();
        // The first signal is the start of loading and the second its end, each given up to ten
        // seconds. A failed assert leaves this helper only, so the calling test goes on.
        while (loading.count() < 2)
            ASSERT_TRUE(loading.wait(10000));
        EXPECT_FALSE(provider.isLoading());
    }

    // Waits for the statement to finish, so its rows are stored before a provider starts looking
    // for them.
    void exec(const QString &sql, const ValueList &parameters = {}) { m_database->execute(sql, parameters).waitForFinished(); }

    // Declared before the database so that it is destroyed after it: the folder must outlive the
    // files open in it.
    QTemporaryDir m_dir;
    std::unique_ptr<ZavorizDatabase> m_database;
};

TEST_F(AvailabilityTest, NothingIsAvailableOnAnEmptyFile)
{
    QueryableMetricsProvider provider(m_database.get(), allTables(), {});
    load(provider);
    EXPECT_TRUE(provider.isInitialized());
    EXPECT_EQ(provider.allMetrics().size(), 274u);
    // The stand-in prefixes have no rule, so only the real Polar training entries can be probed.
    for (const ZavorizQuerableMetric &m : provider.availableMetrics())
        EXPECT_FALSE(m.variable.startsWith("polar.training")) << m.variable.toStdString();
    // The second provider uses the app's own catalogue. With no rows stored, none of its metrics
    // may be reported as available.
    QueryableMetricsProvider real(m_database.get());
    load(real);
    EXPECT_TRUE(real.availableMetrics().empty());
    EXPECT_FALSE(real.hasAppleHealthData());
}

TEST_F(AvailabilityTest, PolarZonesNeedHeartRateSamples)
{
    // The device comes first, then the session that names device 1, then the lap that names
    // session p1.
    exec("INSERT INTO devices (id, serial_number, manufacturer, product, device_type) VALUES (1, 's', 'polar', 'v', 'watch')");
    exec("INSERT INTO training_sessions (id, type, integration, start_time, end_time, device_id) VALUES ('p1', "
         "'running', 'polar', 1700000000, 1700003600, 1)");
    // The lap has speed samples and no heart rate samples, and the checks below turn on that
    // difference.
    exec("INSERT INTO training_session_laps (id, session_id, sub_session_id, speed_samples) VALUES ('l1', 'p1', 's1', "
         "'2024-01-01 10:00:00.000;3.0')");
    QueryableMetricsProvider provider(m_database.get());
    load(provider);
    const QHash<QString, bool> &available = provider.metricAvailability();
    // The default passed to value() is the opposite of what is expected, so a metric missing from
    // the hash fails the check instead of passing unnoticed.
    EXPECT_FALSE(available.value("polar.training.hr_zone_1", true));
    EXPECT_FALSE(available.value("polar.training.hr_samples", true));
    EXPECT_TRUE(available.value("polar.training.distance", false));
    EXPECT_TRUE(available.value("polar.training.speed_samples", false));
    // Accepts two outcomes, available or not listed at all; it fails only when the zone is listed
    // as unavailable.
    EXPECT_TRUE(available.value("polar.training.pace_zone_2", false) || !available.contains("polar.training.pace_zone_2"));
}

// Stores one sleep and one vitals row under two source names, so each source has to give its own
// set of metrics beside the fixed catalogue.
TEST_F(AvailabilityTest, TheAppsCatalogueOffersPolarSleepAndEachStoredAppleHealthSource)
{
    exec("INSERT INTO apple_health_sleeps (id, bedtime_start, bedtime_end, day, total_sleep_duration, time_in_bed, "
         "source_device_id, source_name, recording_method) VALUES ('s_2024-03-08', 1709935200, 1709960400, "
         "'2024-03-08', 400, 420, 'd', 'My iPhone 15', 'automatic')");
    exec("INSERT INTO apple_health_vitals (id, timestamp, data_type, value, unit, source_device_id, source_name, "
         "recording_method) VALUES ('w_1', 1709935200, 'hrv_sdnn', 45.0, 'MILLISECOND', 'd', 'Watch', 'automatic')");
    QueryableMetricsProvider provider(m_database.get());
    load(provider);
    EXPECT_TRUE(provider.hasAppleHealthData());
    QStringList health;
    for (const ZavorizQuerableMetric &m : provider.appleHealthMetrics())
        health << m.variable;
    // The sleep source gives 13 metrics and the vitals source 4.
    EXPECT_EQ(health.size(), 13 + 4);
    // The source name is lower-cased, its spaces become underscores and health_ goes in front. The
    // sleep metrics come before the vitals ones.
    EXPECT_EQ(health.first(), "health_my_iphone_15.sleep.total_sleep_duration");
    // The stored data type hrv_sdnn appears in the metric's name with _avg added.
    EXPECT_TRUE(health.contains("health_watch.sensing.hrv_sdnn_avg"));
    EXPECT_TRUE(provider.metricAvailability().value("health_my_iphone_15.sleep.time_in_bed", false));

    QStringList statics;
    for (const ZavorizQuerableMetric &m : provider.getStaticIntegrationMetrics())
        statics << m.variable;
    EXPECT_EQ(statics.count("polar.sleep.hr_average"), 1);
    EXPECT_TRUE(statics.contains("polar.sleep.hrv_samples"));
}

TEST_F(AvailabilityTest, AnAppleHealthTableThatCannotBeReadIsLoggedAndTheOtherSourcesStillLoad)
{
    // With the table gone, reading its source names fails, while the vitals table can still be
    // read.
    exec("DROP TABLE apple_health_sleeps");
    exec("INSERT INTO apple_health_vitals (id, timestamp, data_type, value, unit, source_device_id, "
         "source_name, "
         "recording_method) VALUES ('w_1', 1709935200, 'hrv_sdnn', 45.0, 'MILLISECOND', 'd', 'Watch', "
         "'automatic')");
    // The app log goes to a file of this case while it runs.
    QTemporaryDir logs;
    // The log has to be started before the provider loads, or the error would not reach this file.
    LogManager::initialize(logs.path());
    QueryableMetricsProvider provider(m_database.get());
    load(provider);
    // One unreadable table does not stop loading: the provider still ends as initialised.
    EXPECT_TRUE(provider.isInitialized());
    EXPECT_TRUE(provider.hasAppleHealthData());
    QStringList health;
    for (const ZavorizQuerableMetric &m : provider.appleHealthMetrics())
        health << m.variable;
    EXPECT_TRUE(health.contains("health_watch.sensing.hrv_sdnn_avg")) << health.join(' ').toStdString();
    for (const QString &variable : health)
        EXPECT_FALSE(variable.contains(".sleep.")) << variable.toStdString();
    QFile log(LogManager::logFilePath());
    // A log that cannot be opened gives an empty text, so the check on its content fails instead
    // of the reading.
    const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    // Logging ends once the text is in memory and before the temporary folder is removed at the
    // end of the test.
    LogManager::shutdown();
    EXPECT_TRUE(
        logged.contains(QStringLiteral("Error getting distinct source names from apple_health_sleeps: ")))
        << qPrintable(logged);
}

// Loading still begins and ends without a database, so load() returns, but the provider is not
// marked as initialised. The end of loading is therefore no sign of success.
TEST_F(AvailabilityTest, WithoutADatabaseItStaysUninitialised)
{
    QueryableMetricsProvider provider(nullptr);
    // Made before load() so that it catches the message logged during loading.
    const zavoriz::testing::LogCapture log;
    load(provider);
    EXPECT_TRUE(log.contains("Failed to load metrics: no database"));
    EXPECT_FALSE(provider.isInitialized());
    // The catalogue itself needs no database: the pickers still offer it.
    EXPECT_EQ(provider.getStaticIntegrationMetrics().size(), querableDataFieldClasses().size());
    EXPECT_TRUE(provider.appleHealthMetrics().empty());
}

// The database, with the availability probes held until the test lets them go.
class HeldProbes final : public ReadOnlySql {
public:
    explicit HeldProbes(ReadOnlySql &database) : m_database(database) {}
    QFuture<std::vector<ValueMap>> select(const QString &sql, const ValueList &parameters) override
    {
        // Only probes, known by how their SQL begins, are held. Other queries pass at once, so the
        // provider can read the Apple Health sources before it is stopped. The calling thread
        // blocks here, so the probes must not run on the test's own thread.
        if (sql.startsWith(QLatin1String("SELECT 1 FROM"))) {
            // Set before blocking, so the test learns that a probe has arrived while it is still
            // being held.
            reached = true;
            // Each probe takes the permit and puts it straight back, so one release by the test
            // opens the way for them all: the count goes from 0 to 1, a probe makes it 0 and then
            // 1 again, and the next one passes.
            released.acquire();
            released.release();
        }
        return m_database.select(sql, parameters);
    }
    // Atomic because the probing thread writes it while the test's thread reads it.
    std::atomic<bool> reached = false;
    QSemaphore released{0};

private:
    // Held by reference, so the database has to outlive this object.
    ReadOnlySql &m_database;
};

TEST_F(AvailabilityTest, TheMetricsAreOfferedWhileTheProbesRun)
{
    exec("INSERT INTO apple_health_vitals (id, timestamp, data_type, value, unit, source_device_id, "
         "source_name, "
         "recording_method) VALUES ('w_1', 1709935200, 'hrv_sdnn', 45.0, 'MILLISECOND', 'd', 'Watch', "
         "'automatic')");
    // Declared before the provider that uses it, so it is destroyed after it.
    HeldProbes held(*m_database);
    QueryableMetricsProvider provider(&held);
    QSignalSpy loading(&provider, &QueryableMetricsProvider::isLoadingChanged);
    provider.initialize();
    // qWaitFor keeps handling events while it waits, so signals and queued calls are still
    // delivered on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.reached.load(); }, 10000));
    EXPECT_TRUE(provider.isLoading());
    EXPECT_FALSE(provider.isInitialized());
    EXPECT_EQ(provider.getStaticIntegrationMetrics().size(), querableDataFieldClasses().size());
    // The four vitals metrics are already listed although no probe has finished: listing the
    // sources does not wait for availability.
    EXPECT_EQ(provider.getAppleHealthMetrics().size(), 4u);
    EXPECT_EQ(metricsOnOffer(&provider).size(), querableDataFieldClasses().size());
    EXPECT_EQ(loading.count(), 1); // no notice between start and end
    // A single release is enough for all the probes, since each one passes the permit on.
    held.released.release();
    while (loading.count() < 2)
        ASSERT_TRUE(loading.wait(10000));
    EXPECT_TRUE(provider.isInitialized());
    // The fixed metrics are offered while loading but drop out of this list afterwards, as no
    // table of theirs has rows.
    EXPECT_EQ(provider.availableMetrics().size(), 4u); // only the Apple Health source has data
}

} // namespace
