#pragma once

// The fetches of the query pipelines: one row per domain in domain_fetches.cpp. A domain's
// fetch reads its records of the range and hands them back as query rows: "domainType", the
// record's values under "<integration>.<domain>.<column>" keys and "id" where the domain has
// one. A domain without a row contributes no rows. To add a domain, add one line to the table
// in domainFetches() calling the domain's read, and add its library to the DEPS of
// zavoriz_query in src/core/CMakeLists.txt.

#include "core/value.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zavoriz {

struct MetricQueryContext;

enum class QueryPipeline {
    MetricQuery,           // zavorizMetricQuery: variable texts, filters, optional roll-up
    VariableStringQuery,   // zavorizVariableStringQuery: parsed variables of script history
};

// What one domain fetch is asked for. Computed by the pipeline; the fetch only reads it.
struct DomainFetchRequest {
    QueryPipeline pipeline = QueryPipeline::MetricQuery;
    QDateTime start;
    QDateTime end;
    QStringList fetchVariables;   // the variables whose columns are wanted, filter fields included
    QStringList integrations;     // the integrations the variables name, in order; may be empty
    bool sleepSamples = false;    // the sleep fetch also reads its sample series
    bool activitySamples = false; // the activity fetch also reads its sample series
};

// Started on a worker thread of the pipeline; the future fails with the domain's error.
using DomainFetch = std::function<QFuture<ValueList>(const MetricQueryContext &, const DomainFetchRequest &)>;

struct DomainFetchEntry {
    const char *domain;   // "training", "sleep", "activity", "stress", "sensing", "tag", "apple_health"
    DomainFetch fetch;
};

const std::vector<DomainFetchEntry> &domainFetches();
// The fetch of a domain: the context's override, else the table's row, else none.
const DomainFetch *findDomainFetch(const MetricQueryContext &context, const QString &domain);

// The stored values of the named manual-input metrics whose time lies in the range (both ends
// included), as query rows; values that cannot become a row are skipped (logged at debug).
QFuture<ValueList> fetchManualInputRows(const MetricQueryContext &context, const QDateTime &start,
                                        const QDateTime &end, const QStringList &metricNames);

} // namespace zavoriz
