/*
 * Connects the "tag" domain of the variable-string query to the tag rows of the requested date
 * range, read from the query context's database.
 */
#include "tags/register_tag_queries.h"

#include "core/domain_fetches.h"
#include "core/metric_query_context.h"
#include "tags/tag_queries.h"

namespace zavoriz {

namespace {

QFuture<ValueList> fetchTags(const MetricQueryContext &context, const DomainFetchRequest &r)
{
    return getTagRowsForDateRange(*context.database, r.start, r.end);
}

} // namespace

void registerTagQueries()
{
    registerDomainFetch(QueryPipeline::VariableStringQuery, QStringLiteral("tag"), fetchTags);
}

} // namespace zavoriz
