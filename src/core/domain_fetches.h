#pragma once

// The fetches of the query pipelines. Each domain's fetch belongs to the feature that stores the
// domain: it reads the records of the range and hands them back as query rows ("domainType", the
// record's values under "<integration>.<domain>.<column>" keys and "id" where the domain has
// one). The features register their fetches here at start-up, before the first query (the app,
// zavoriz-tool and the tests do it through registerFeatureQueries()); a domain without a
// registered fetch contributes no rows.

#include "core/value.h"
#include "utils/then_in.h"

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
    // The rows go straight to day combining and nowhere else: the fetch gives them combined per
    // local day, exactly as combineRowsPerDay would, so that years of records never stand in
    // memory one row each. Asked only of a fetch registered as combining.
    bool combinePerDay = false;
};

// Started on a worker thread of the pipeline; the future fails with the domain's error.
using DomainFetch = std::function<QFuture<ValueList>(const MetricQueryContext &, const DomainFetchRequest &)>;

struct DomainFetchEntry {
    QueryPipeline pipeline = QueryPipeline::MetricQuery;
    QString domain; // "training", "sleep", "activity", "stress", "sensing", "tag", "apple_health"
    DomainFetch fetch;
    bool combinesPerDay = false; // honours DomainFetchRequest::combinePerDay
};

// Registers the fetch of a domain for one pipeline; a domain registered again for the same
// pipeline gets the new fetch. Call at start-up, before the first query: a fetch is looked up
// by the queries' worker threads and must not be replaced while one runs.
void registerDomainFetch(QueryPipeline pipeline, const QString &domain, DomainFetch fetch,
                         bool combinesPerDay = false);
// The same fetch for both pipelines.
void registerDomainFetch(const QString &domain, const DomainFetch &fetch, bool combinesPerDay = false);
// The registered fetches, in the order of their registration.
std::vector<DomainFetchEntry> domainFetches();
// The fetch of a domain for a pipeline: the context's override (which serves both pipelines),
// else the registered one, else none. The metric query's when no pipeline is named.
const DomainFetch *findDomainFetch(const MetricQueryContext &context, const QString &domain);
const DomainFetch *findDomainFetch(const MetricQueryContext &context, QueryPipeline pipeline,
                                   const QString &domain);
// Whether that fetch combines its rows per day when asked (a context's override never does).
bool domainFetchCombinesPerDay(const MetricQueryContext &context, QueryPipeline pipeline,
                               const QString &domain);

// The rows of records read as a list of a domain's model: each record's toMapDomainPrefixed(), in
// order. Runs where the read finishes.
template <typename Record> QFuture<ValueList> domainRowsOf(QFuture<std::vector<Record>> records)
{
    return andThen(records, [](const std::vector<Record> &read) {
        ValueList rows;
        rows.reserve(read.size());
        for (const Record &record : read)
            rows.push_back(record.toMapDomainPrefixed());
        return rows;
    });
}

// The stored values of the named manual-input metrics whose time lies in the range (both ends
// included), as query rows: the fetch that the custom metrics register at start-up
// (registerManualInputFetch), or no rows while none is registered.
using ManualInputFetch =
    std::function<QFuture<ValueList>(const MetricQueryContext &, const QDateTime &start, const QDateTime &end,
                                     const QStringList &metricNames)>;
void registerManualInputFetch(ManualInputFetch fetch);
QFuture<ValueList> fetchManualInputRows(const MetricQueryContext &context, const QDateTime &start,
                                        const QDateTime &end, const QStringList &metricNames);

} // namespace zavoriz
