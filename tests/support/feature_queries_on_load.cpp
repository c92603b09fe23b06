// Linked into the test and benchmark binaries that can run a query: they have the features'
// domain fetches and catalogue tables from the start, as the app has them after its start-up.
#include "app/register_feature_queries.h"

namespace {

[[maybe_unused]] const bool featureQueriesRegistered = (zavoriz::registerFeatureQueries(), true);

} // namespace
