/*
 * Runs the registration function of each feature once per process, however often and from
 * whichever thread it is called.
 */
#include "app/register_feature_queries.h"

#include "activity/register_activity_queries.h"
#include "integrations/register_integration_queries.h"
#include "custom_metrics/register_custom_metric_queries.h"
#include "custom_metrics/register_custom_script_runs.h"
#include "sensing/register_sensing_queries.h"
#include "sleep/register_sleep_queries.h"
#include "stress/register_stress_queries.h"
#include "tags/register_tag_queries.h"
#include "training/register_training_queries.h"

namespace zavoriz {

void registerFeatureQueries()
{
    // The initialiser of a local static runs once, and threads that arrive meanwhile wait for it
    // to end, so no caller returns with the tables half registered. If a registration throws, the
    // next call starts again from the first.
    static const bool registered = [] {
        registerSleepQueries();
        registerTrainingQueries();
        registerActivityQueries();
        registerIntegrationQueries();
        registerStressQueries();
        registerSensingQueries();
        registerTagQueries();
        registerCustomMetricQueries();
        registerCustomScriptRuns();
        return true;
    }();
    (void)registered;
}

} // namespace zavoriz
