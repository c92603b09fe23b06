/*
 * Finds out which metrics exist and which of them have stored data. initialize() runs two jobs one
 * after the other on a worker pool: the first joins the static catalogue with metrics generated
 * from the Apple Health sources in the database, the second tests each metric against a table of
 * rules keyed by prefix. The results come back to the provider, which keeps the lists and answers
 * from memory afterwards. Worker code gets copies and return values and does not touch the
 * provider's members; a failed existence query counts as no data and does not end the run.
 */
#include "core/queryable_metrics_provider.h"

#include "core/read_only_sql.h"
#include "utils/logging/zavoriz_logger.h"
#include "utils/when_done.h"

#include <stdexcept>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <map>

namespace zavoriz {

QThreadPool &metricQueryPool();

namespace {

// The rows of a query, waited for on this worker thread. A query that the closing database
// cancels has no rows to read: that is an error here, like a failed query.
std::vector<ValueMap> rowsOf(QFuture<std::vector<ValueMap>> query)
{
    // Blocks the calling worker until the query ends, so this must not be called on the UI thread.
    query.waitForFinished(); // rethrows the query's failure
    // A cancelled future finishes without a result, and result() may be called only when there is
    // one. The throw lets the callers' catch blocks treat it like any failed query.
    if (query.resultCount() == 0)
        throw std::runtime_error("the query was cancelled");
    return query.result();
}

// A function-local static, so it is built on first use, and C++ makes that safe when two workers
// get here at once.
Logger &availabilityLogger()
{
    static Logger logger(QStringLiteral("metrics"));
    return logger;
}

// Has one placeholder, so each check that uses it must carry exactly one argument, the integration
// name.
const QString kBySessionIntegration =
    QStringLiteral("session_id IN (SELECT id FROM training_sessions WHERE integration = ?)");

// Builds the rules for metrics that depend on lap data. A kind left out here is not hidden: with
// no matching rule, a metric rests on the base check of its prefix alone.
std::vector<ConditionalTableCheck> lapChecks(const QString &integration, bool withRr)
{
    // Captures the integration by reference, which is fine because the lambda does not outlive
    // this call; the check it returns holds its own copy.
    auto lapCheck = [&integration](const char *column) {
        return TableCheck{QStringLiteral("training_session_laps"),
                          kBySessionIntegration,
                          {integration},
                          {QLatin1String(column)}};
    };
    std::vector<ConditionalTableCheck> checks;
    for (const char *column : {"hr_samples", "speed_samples", "cadence_samples", "power_samples",
                               "distance_samples", "altitude_samples", "rr_samples", "position_samples"}) {
        if (!withRr && QLatin1String(column) == QLatin1String("rr_samples"))
            continue;
        checks.push_back({QLatin1String(column), std::nullopt, lapCheck(column)});
    }
    // The zone metrics come from the heart-rate and speed samples: the same probes.
    checks.push_back({std::nullopt, QStringLiteral("hr_zone_"), lapCheck("hr_samples")});
    // Matched by "contains", because a zone metric's tail has more text after this part, as in
    // "pace_zone_2".
    checks.push_back({std::nullopt, QStringLiteral("pace_zone_"), lapCheck("speed_samples")});
    return checks;
}

// A rule with one unconditional check: a single row in the table makes the metrics of the prefix
// available.
MetricAvailabilitySpec plain(const char *table)
{
    return {{TableCheck{QLatin1String(table), std::nullopt, {}, {}}}, {}};
}

// The base check asks for one session of this integration, since the sessions of the integrations
// share a table. The conditional checks are looked at only when that one passes.
MetricAvailabilitySpec training(const char *integration, std::vector<ConditionalTableCheck> conditional)
{
    return {{TableCheck{QStringLiteral("training_sessions"),
                        QStringLiteral("integration = ?"),
                        {QString::fromLatin1(integration)},
                        {}}},
            std::move(conditional)};
}

// Turns a check into a query for one row and returns whether a row came back. For the polar
// "hr_samples" check it asks for a lap of a polar session whose hr_samples is neither NULL nor
// empty, and LIMIT 1 lets the search stop at the first hit.
bool runTableCheck(ReadOnlySql &database, const TableCheck &check)
{
    if (check.table.isEmpty())
        return false; // nothing stores the metric: never offered
    QStringList conditions;
    ValueList variables;
    // The arguments are taken together with the clause, so a check without a clause binds none and
    // the number of placeholders and values stays equal.
    if (check.whereClause && !check.whereClause->trimmed().isEmpty()) {
        conditions << *check.whereClause;
        variables = check.args;
    }
    // A lap is saved with an empty text for each kind of samples it lacks: only a non-empty one
    // holds samples.
    for (const QString &column : check.notNullColumns)
        conditions << column + QStringLiteral(" IS NOT NULL AND ") + column + QStringLiteral(" != ''");
    const QString where = conditions.isEmpty()
                              ? QString()
                              : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Table, condition and column names are the constant rules above, never outside text.
    const QString sql = QStringLiteral("SELECT 1 FROM ") + check.table + QLatin1Char(' ') + where +
                        QStringLiteral(" LIMIT 1");
    // Any failure is logged at debug level and falls through to false, so a table that can't be
    // read makes its metrics unavailable without stopping the other probes.
    try {
        return !rowsOf(database.select(sql, variables)).empty();
    } catch (const std::exception &e) {
        availabilityLogger().debug(QStringLiteral("Metric availability check failed for ") + check.table,
                                   QString::fromUtf8(e.what()));
    } catch (...) {
        availabilityLogger().debug(QStringLiteral("Metric availability check failed for ") + check.table);
    }
    return false;
}

// Gives the source names in lower case, the form handed to the metric generators. A failure gives
// an empty list, so the other tables still contribute their metrics.
QStringList distinctSourceNames(ReadOnlySql &database, const char *table)
{
    const QString sql =
        QStringLiteral("SELECT DISTINCT source_name FROM %1 WHERE source_name IS NOT NULL AND "
                       "source_name != ''")
            .arg(QLatin1String(table));
    QStringList names;
    try {
        for (const ValueMap &row : rowsOf(database.select(sql)))
            names << row.value(QStringLiteral("source_name")).toQString().toLower();
    } catch (const std::exception &e) {
        availabilityLogger().error(QStringLiteral("Error getting distinct source names from %1: %2")
                                       .arg(QLatin1String(table), QString::fromUtf8(e.what())));
        return {};
    }
    return names;
}

// Groups the data types by lower-cased source. DISTINCT works on the stored spelling, so the
// merging is done here: the rows (Watch, a), (watch, a) and (watch, b) become one entry, "watch"
// with a and b.
std::vector<std::pair<QString, QStringList>> vitalsSourcesAndTypes(ReadOnlySql &database)
{
    std::vector<std::pair<QString, QStringList>> sources;
    try {
        const std::vector<ValueMap> rows = rowsOf(
            database.select(QStringLiteral("SELECT DISTINCT source_name, data_type FROM apple_health_vitals "
                                           "WHERE source_name IS NOT NULL AND source_name != '' AND "
                                           "data_type IS NOT NULL AND data_type != ''")));
        for (const ValueMap &row : rows) {
            const QString source = row.value(QStringLiteral("source_name")).toQString().toLower();
            const QString type = row.value(QStringLiteral("data_type")).toQString();
            // A linear search over a vector keeps the sources in the order they are first seen.
            auto it = std::find_if(sources.begin(), sources.end(),
                                   [&source](const auto &s) { return s.first == source; });
            if (it == sources.end()) {
                sources.emplace_back(source, QStringList());
                // emplace_back may move the vector's storage, so the iterator is taken anew before
                // it is used below.
                it = sources.end() - 1;
            }
            if (!it->second.contains(type))
                it->second << type;
        }
    } catch (const std::exception &e) {
        availabilityLogger().error(QString::fromUtf8(e.what()));
        return {};
    }
    return sources;
}

// The part of the name after the prefix: "polar.training.x.hr_samples" gives "x.hr_samples". With
// two parts it gives the second one. The list must not be empty; the caller has already turned
// away names with fewer than two parts.
QString extractTail(const QStringList &parts)
{
    if (parts.size() >= 3)
        return parts.mid(2).join(QLatin1Char('.'));
    return parts.last();
}

// Built from everything that shapes the query, so equal checks share one result. The "hr_samples"
// and "hr_zone_" rules of a prefix hold the same check and so get the same key, and the laps are
// probed once for both. A new field in TableCheck that changes the query must be added here too.
QString conditionalCacheKey(const QString &prefix, const TableCheck &check)
{
    QString key = prefix + QLatin1Char('|') + check.table;
    if (check.whereClause)
        key += QLatin1Char('|') + *check.whereClause;
    if (!check.args.empty()) {
        QStringList args;
        for (const Value &a : check.args)
            args << a.toString();
        key += QLatin1Char('|') + args.join(QLatin1Char(','));
    }
    if (!check.notNullColumns.isEmpty())
        key += QLatin1Char('|') + check.notNullColumns.join(QLatin1Char(','));
    return key;
}

} // namespace

// Built once and then only read. A prefix that is absent from this list is not probed, and its
// metrics count as available. The breathing rule holds an empty check, which fails by design and
// so hides that metric even when there are sleep rows.
const std::vector<std::pair<QString, MetricAvailabilitySpec>> &availabilitySpecs()
{
    static const std::vector<std::pair<QString, MetricAvailabilitySpec>> specs{
        // The Oura nights store the average breathing rate only, no breathing series.
        {"oura.sleep",
         {plain("oura_sleeps").baseChecks,
          {{QStringLiteral("breathing_samples"), std::nullopt, TableCheck{}}}}},
        {"polar.sleep", plain("polar_sleeps")},
        {"garmin.sleep", plain("garmin_sleeps")},
        {"oura.activity", plain("oura_activity_summary")},
        {"polar.activity", plain("polar_activity_summary")},
        {"garmin.activity", plain("garmin_daily_activity_entities")},
        {"polar.training", training("polar", lapChecks(QStringLiteral("polar"), true))},
        {"garmin.training", training("garmin", lapChecks(QStringLiteral("garmin"), false))},
        {"oura.training", training("oura", {})},
        {"polar.stress", plain("polar_cardio_load_entities")},
        {"oura.stress", plain("oura_stress_entities")},
        {"garmin.stress", plain("garmin_stress_entities")},
        {"polar.sensing", plain("polar_sensing_entities")},
        {"oura.sensing", plain("oura_sensing_entities")},
    };
    return specs;
}

// "all" also contains the entries of "appleHealth", placed after the static ones.
struct QueryableMetricsProvider::Loaded {
    std::vector<ZavorizQuerableMetric> all;
    std::vector<ZavorizQuerableMetric> appleHealth;
};

namespace {

// Returns an owning pointer; the caller must take it into a smart pointer at once.
QueryableMetricsProvider::Loaded *loadMetrics(ReadOnlySql *database,
                                              const std::vector<CatalogueSlot> &catalogue,
                                              const AppleHealthMetricGenerators &generators);
QHash<QString, bool> probeAvailability(ReadOnlySql &database,
                                       const std::vector<ZavorizQuerableMetric> &metrics,
                                       bool hasAppleHealth);

} // namespace

QueryableMetricsProvider::QueryableMetricsProvider(ReadOnlySql *database, QObject *parent)
    : QueryableMetricsProvider(database, catalogueTables(), appleHealthMetricGenerators(), parent)
{
}

QueryableMetricsProvider::QueryableMetricsProvider(ReadOnlySql *database,
                                                   std::vector<CatalogueSlot> catalogue,
                                                   AppleHealthMetricGenerators generators, QObject *parent)
    : QObject(parent), m_database(database), m_catalogue(std::move(catalogue)), m_generators(generators)
{
}

// Filters the full list by name, so it already works once the first stage has stored its metrics,
// before the probes end.
std::vector<ZavorizQuerableMetric> QueryableMetricsProvider::getStaticIntegrationMetrics() const
{
    std::vector<ZavorizQuerableMetric> out;
    for (const ZavorizQuerableMetric &m : m_allMetrics)
        if (!m.variable.startsWith(QLatin1String("health_")))
            out.push_back(m);
    return out;
}

std::vector<ZavorizQuerableMetric> QueryableMetricsProvider::getAppleHealthMetrics() const
{
    std::vector<ZavorizQuerableMetric> out;
    for (const ZavorizQuerableMetric &m : m_allMetrics)
        if (m.variable.startsWith(QLatin1String("health_")))
            out.push_back(m);
    return out;
}

QFuture<void> QueryableMetricsProvider::initialize()
{
    // A call during a running load gets a future that is already finished. It does not wait for
    // that load; isLoading() and isLoadingChanged() tell when it ends.
    if (m_initialized || m_loading || m_disposed) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }
    setLoading(true);
    // Local copies, so that the worker's [=] lambda captures these values and not the provider
    // itself.
    ReadOnlySql *database = m_database;
    std::vector<CatalogueSlot> catalogue = m_catalogue;
    AppleHealthMetricGenerators generators = m_generators;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Each way out of the two stages below goes through this, so the loading flag is cleared and
    // the caller's future completes after a failure as well.
    auto finish = [this, promise] {
        setLoading(false);
        promise->finish();
    };
    // First the metrics that exist: the pickers offer them while the probes still run.
    QFuture<std::shared_ptr<Loaded>> load = QtConcurrent::run(&metricQueryPool(), [=]() {
        // An exception becomes a null pointer, which the continuation reads as a failed load.
        try {
            return std::shared_ptr<Loaded>(loadMetrics(database, catalogue, generators));
        } catch (const std::exception &e) {
            availabilityLogger().error(QStringLiteral("Failed to load metrics: ") +
                                       QString::fromUtf8(e.what()));
        }
        return std::shared_ptr<Loaded>();
    });
    whenDone(load, this, [this, database, finish](std::shared_ptr<Loaded> loaded) {
        // dispose() may have run while the worker was busy; storing the result now would refill
        // lists that must stay empty.
        if (!loaded || m_disposed)
            return finish();
        m_allMetrics = loaded->all;
        m_appleHealthMetrics = loaded->appleHealth;
        m_hasAppleHealthData = !loaded->appleHealth.empty();
        // The static metrics stored above stay on offer, but the provider remains uninitialized,
        // so a later initialize() tries again.
        if (!database) {
            availabilityLogger().error(QStringLiteral("Failed to load metrics: no database"));
            return finish();
        }
        // Then which of them have data.
        const std::vector<ZavorizQuerableMetric> metrics = m_allMetrics;
        const bool hasAppleHealth = m_hasAppleHealthData;
        // A second job, because the probes wait for their queries and must not hold up the
        // provider's thread. It works on copies of the list and the flag.
        auto probes = QtConcurrent::run(&metricQueryPool(), [=]() {
            try {
                return std::optional<QHash<QString, bool>>(
                    probeAvailability(*database, metrics, hasAppleHealth));
            } catch (const std::exception &e) {
                availabilityLogger().error(QStringLiteral("Failed to load metrics: ") +
                                           QString::fromUtf8(e.what()));
            }
            return std::optional<QHash<QString, bool>>();
        });
        whenDone(probes, this, [this, finish](std::optional<QHash<QString, bool>> availability) {
            // An empty optional means that the probing failed: apply() is skipped and the provider
            // stays uninitialized.
            if (availability && !m_disposed)
                apply(*availability);
            finish();
        });
    });
    return promise->future();
}

// Derives the available list from the answers, in catalogue order. A metric without an answer
// counts as available. This is the one place that sets m_initialized, after the lists are
// complete.
void QueryableMetricsProvider::apply(const QHash<QString, bool> &availability)
{
    m_metricAvailability = availability;
    m_availableMetrics.clear();
    for (const ZavorizQuerableMetric &m : m_allMetrics)
        if (m_metricAvailability.value(m.variable, true))
            m_availableMetrics.push_back(m);
    m_initialized = true;
}

void QueryableMetricsProvider::dispose()
{
    // Never reset: it makes later initialize() calls do nothing and running continuations drop
    // their results.
    m_disposed = true;
    m_allMetrics.clear();
    m_appleHealthMetrics.clear();
    m_availableMetrics.clear();
    m_metricAvailability.clear();
}

void QueryableMetricsProvider::setLoading(bool loading)
{
    m_loading = loading;
    emit isLoadingChanged();
}

namespace {

QueryableMetricsProvider::Loaded *loadMetrics(ReadOnlySql *database,
                                              const std::vector<CatalogueSlot> &catalogue,
                                              const AppleHealthMetricGenerators &generators)
{
    auto loaded = std::make_unique<QueryableMetricsProvider::Loaded>();
    // A catalogue that fails to build leaves the static part empty, and the Apple Health metrics
    // are still loaded.
    try {
        loaded->all = querableDataFieldClasses(catalogue);
    } catch (const std::exception &e) {
        availabilityLogger().error(QStringLiteral("Failed to build the metric catalogue"),
                                   QString::fromUtf8(e.what()));
    }
    if (!database) {
        availabilityLogger().error(QStringLiteral("Failed to load the Apple Health metrics: no database"));
        return loaded.release();
    }
    // The Apple Health metrics of the stored sources.
    const QStringList sleeps = distinctSourceNames(*database, "apple_health_sleeps");
    const QStringList workouts = distinctSourceNames(*database, "apple_health_workouts");
    const QStringList activities = distinctSourceNames(*database, "apple_health_activities");
    const auto vitals = vitalsSourcesAndTypes(*database);
    auto append = [&loaded](std::vector<ZavorizQuerableMetric> metrics) {
        loaded->appleHealth.insert(loaded->appleHealth.end(), metrics.begin(), metrics.end());
    };
    for (const QString &s : sleeps)
        if (generators.sleep)
            append(generators.sleep(s));
    for (const QString &s : workouts)
        if (generators.workout)
            append(generators.workout(s));
    for (const QString &s : activities)
        if (generators.activity)
            append(generators.activity(s));
    // Unlike the other three, this generator also needs the data types, since one source can store
    // several kinds of vitals.
    for (const auto &[source, types] : vitals)
        if (generators.vitals)
            append(generators.vitals(source, types));
    // The source count is a sum over the four tables, so a source found in both sleeps and
    // workouts counts twice.
    availabilityLogger().debug(QStringLiteral("Loaded %1 Apple Health metrics from %2 sources")
                                   .arg(loaded->appleHealth.size())
                                   .arg(sleeps.size() + workouts.size() + activities.size() + vitals.size()));
    loaded->all.insert(loaded->all.end(), loaded->appleHealth.begin(), loaded->appleHealth.end());
    return loaded.release();
}

// Answers for each metric in turn. For "garmin.training.x.hr_zone_2" the prefix "garmin.training"
// first needs a garmin session; then the tail "x.hr_zone_2" matches the "hr_zone_" rule, and the
// answer is whether a garmin lap has heart-rate samples.
QHash<QString, bool> probeAvailability(ReadOnlySql &database,
                                       const std::vector<ZavorizQuerableMetric> &metrics, bool hasAppleHealth)
{
    // Base probes once per prefix, conditional probes once per key.
    QHash<QString, bool> availability, baseCache, conditionalCache;
    const auto &specs = availabilitySpecs();
    for (const ZavorizQuerableMetric &metric : metrics) {
        const QString &v = metric.variable;
        // These metrics were generated from sources found in the database, so they share one
        // answer and need no probe of their own.
        if (v.startsWith(QLatin1String("health_"))) {
            availability.insert(v, hasAppleHealth);
            continue;
        }
        const QStringList parts = v.split(QLatin1Char('.'));
        if (parts.size() < 2) {
            availability.insert(v, true);
            continue;
        }
        const QString prefix = parts[0] + QLatin1Char('.') + parts[1];
        auto spec =
            std::find_if(specs.begin(), specs.end(), [&prefix](const auto &s) { return s.first == prefix; });
        if (spec == specs.end()) {
            availability.insert(v, true);
            continue;
        }
        if (!baseCache.contains(prefix)) {
            // Starts true, so a prefix without base checks passes; the first check that fails ends
            // the loop.
            bool ok = true;
            for (const TableCheck &check : spec->second.baseChecks)
                if (!(ok = runTableCheck(database, check)))
                    break;
            baseCache.insert(prefix, ok);
        }
        if (!baseCache.value(prefix)) {
            availability.insert(v, false);
            continue;
        }
        const QString tail = extractTail(parts);
        const ConditionalTableCheck *match = nullptr;
        // The first rule that matches decides, so the order of the rules matters when a tail fits
        // more than one.
        for (const ConditionalTableCheck &c : spec->second.conditionalChecks) {
            if ((c.suffix && tail.endsWith(*c.suffix)) || (c.contains && tail.contains(*c.contains))) {
                match = &c;
                break;
            }
        }
        // No special rule for this metric: the base check, passed above, is enough.
        if (!match) {
            availability.insert(v, true);
            continue;
        }
        const QString key = conditionalCacheKey(prefix, match->check);
        if (!conditionalCache.contains(key))
            conditionalCache.insert(key, runTableCheck(database, match->check));
        availability.insert(v, conditionalCache.value(key));
    }
    return availability;
}

} // namespace

// Returns a copy, so the caller's list is not changed by a later load or dispose().
std::vector<ZavorizQuerableMetric> metricsOnOffer(const QueryableMetricsProvider *catalogue)
{
    if (!catalogue)
        return querableDataFieldClasses();
    if (!catalogue->isInitialized())
        return catalogue->getStaticIntegrationMetrics();
    return catalogue->availableMetrics().empty() ? catalogue->allMetrics() : catalogue->availableMetrics();
}

} // namespace zavoriz

#include "moc_queryable_metrics_provider.cpp"
