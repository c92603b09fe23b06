#pragma once

#include "core/querable_data_fields.h"
#include "core/value.h"
#include "core/zavoriz_querable_metric.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace zavoriz {

class ReadOnlySql;

// One probe of the availability rules: a row of `table` under `whereClause` (with `args` bound
// to its placeholders) whose `notNullColumns` are all set.
struct TableCheck {
    QString table; // empty: no table stores the metric, so the check never finds a row
    std::optional<QString> whereClause;
    ValueList args;
    QStringList notNullColumns;
};

// A probe for the metrics whose tail ends with `suffix` or contains `contains`.
struct ConditionalTableCheck {
    std::optional<QString> suffix;
    std::optional<QString> contains;
    TableCheck check;
};

struct MetricAvailabilitySpec {
    std::vector<TableCheck> baseChecks;
    std::vector<ConditionalTableCheck> conditionalChecks;
};

// The rules by prefix ("polar.training"), in rule order.
const std::vector<std::pair<QString, MetricAvailabilitySpec>> &availabilitySpecs();

// Which metrics exist (the catalogue and the Apple Health metrics of the stored sources) and
// which of them have data, probed once with cheap existence queries. The app keeps one for the
// process; UI thread only (the probes run on the database's threads). There is no reload: once
// initialized, the answers hold until the process ends.
class QueryableMetricsProvider final : public QObject {
    Q_OBJECT
public:
    explicit QueryableMetricsProvider(ReadOnlySql *database, QObject *parent = nullptr);
    // With other catalogue slots and Apple Health generators (tests).
    QueryableMetricsProvider(ReadOnlySql *database, std::vector<CatalogueSlot> catalogue,
                             AppleHealthMetricGenerators generators, QObject *parent = nullptr);

    bool isInitialized() const { return m_initialized; }
    bool isLoading() const { return m_loading; }
    bool hasAppleHealthData() const { return m_hasAppleHealthData; }
    const std::vector<ZavorizQuerableMetric> &allMetrics() const { return m_allMetrics; }
    const std::vector<ZavorizQuerableMetric> &availableMetrics() const { return m_availableMetrics; }
    const std::vector<ZavorizQuerableMetric> &appleHealthMetrics() const { return m_appleHealthMetrics; }
    const QHash<QString, bool> &metricAvailability() const { return m_metricAvailability; }
    // allMetrics without / with the "health_" entries.
    std::vector<ZavorizQuerableMetric> getStaticIntegrationMetrics() const;
    std::vector<ZavorizQuerableMetric> getAppleHealthMetrics() const;

    // Loads and probes; does nothing while loading or once initialized. A failure is logged and
    // leaves the provider not initialized, so a later call tries again.
    QFuture<void> initialize();
    // Empties every list for good.
    void dispose();

    // The metrics one load found (made on a worker thread, stored on the provider's before the
    // probes start).
    struct Loaded;

signals:
    // Once when loading starts and once when it ends.
    void isLoadingChanged();

private:
    void setLoading(bool loading);
    void apply(const QHash<QString, bool> &availability);

    ReadOnlySql *m_database = nullptr;
    std::vector<CatalogueSlot> m_catalogue;
    AppleHealthMetricGenerators m_generators;
    std::vector<ZavorizQuerableMetric> m_allMetrics;
    std::vector<ZavorizQuerableMetric> m_availableMetrics;
    std::vector<ZavorizQuerableMetric> m_appleHealthMetrics;
    QHash<QString, bool> m_metricAvailability;
    bool m_initialized = false;
    bool m_loading = false;
    bool m_hasAppleHealthData = false;
    bool m_disposed = false;
};

// The metrics a picker offers when its host names none: an initialized catalogue's metrics that
// have data (all of them when none has), the catalogue loaded so far without the "health_"
// metrics while it is not initialized, and the static catalogue when there is no catalogue.
// Never starts the loading.
std::vector<ZavorizQuerableMetric> metricsOnOffer(const QueryableMetricsProvider *catalogue);

} // namespace zavoriz
