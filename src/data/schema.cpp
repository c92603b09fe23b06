/*
 * Gathers the table descriptions of the current schema into one list, so that the whole schema can
 * be walked in a single loop. Each description comes from its own table header; the code here adds
 * the membership and the order, so a table left out of the list is absent for whoever walks it.
 */
#include "data/schema.h"

#include "data/tables/abstract_tag.h"
#include "data/tables/apple_health_activity.h"
#include "data/tables/apple_health_sleep.h"
#include "data/tables/apple_health_vital.h"
#include "data/tables/apple_health_workout.h"
#include "data/tables/custom_metric_manual_input_value.h"
#include "data/tables/device_entity.h"
#include "data/tables/garmin_daily_activity.h"
#include "data/tables/garmin_sleep.h"
#include "data/tables/garmin_stress_entity.h"
#include "data/tables/generic_period_entity.h"
#include "data/tables/oura_activity.h"
#include "data/tables/oura_sensing_entity.h"
#include "data/tables/oura_sleep.h"
#include "data/tables/oura_stress_entity.h"
#include "data/tables/polar_activity.h"
#include "data/tables/polar_cardio_load_entity.h"
#include "data/tables/polar_sensing_entity.h"
#include "data/tables/polar_sleep.h"
#include "data/tables/session_lap.h"
#include "data/tables/session_link_entity.h"
#include "data/tables/tag.h"
#include "data/tables/template_tag.h"
#include "data/tables/training_session_entity.h"
#include "data/tables/training_session_session_entity.h"

namespace zavoriz {

// The vector is built anew on each call and owns nothing: its pointers refer to the objects that
// the accessors return by reference. A caller may reorder or trim its copy without touching the
// tables.
std::vector<const TableInfo *> allSchemaEntities()
{
    // The sequence matches kTables in data/schema_history.cpp, where routes, last declared in
    // version 11, is the one extra entry. A new table belongs in both lists.
    return {
        &ouraSleepsTable(),
        &devicesTable(),
        &trainingSessionsTable(),
        &trainingSessionSessionsTable(),
        &trainingSessionLapsTable(),
        &polarSleepsTable(),
        &garminSleepsTable(),
        &appleHealthSleepsTable(),
        &appleHealthWorkoutsTable(),
        &appleHealthVitalsTable(),
        &appleHealthActivitiesTable(),
        &ouraActivitySummaryTable(),
        &tagsTable(),
        &abstractTagsTable(),
        &ouraStressEntitiesTable(),
        &ouraSensingEntitiesTable(),
        &polarActivitySummaryTable(),
        &polarCardioLoadEntitiesTable(),
        &polarSensingEntitiesTable(),
        &garminDailyActivityEntitiesTable(),
        &garminStressEntitiesTable(),
        &customMetricManualInputValuesTable(),
        &genericPeriodEntitiesTable(),
        &sessionLinksTable(),
        &templateTagsTable(),
    };
}

} // namespace zavoriz
