#pragma once

namespace zavoriz {

// Plugs the integrations' own metrics into the query pipelines: the "apple_health" fetch of the
// metric query, the Oura and Garmin tables of the metric catalogue and the makers of the Apple
// Health entries. Start-up only, before the first query.
void registerIntegrationQueries();

} // namespace zavoriz
