/*
 * Maps a SessionLap to the table "training_session_laps", from its identifiers and sample texts to
 * its summary values. The descriptor is created when tableOf is first called and reused
 * afterwards. It gives no JSON keys of its own and no companion name, and the header declares no
 * companion alias to match. Equality and hashing of laps both rely on it.
 */
#include "data/tables/session_lap.h"

namespace zavoriz {

// The signature must match the declaration in the header, which tells other source files that this
// type has its own version of tableOf.
template <> const Table<SessionLap> &tableOf<SessionLap>()
{
    // The list holds 34 columns for the 34 members, in the same order. That order differs from the
    // session tables in one spot: "cadence_average" stands before "total_distance" here, while
    // "cadence_max" comes after "descent_total". Many neighbours share a type, so swapping two
    // member pointers would still compile and put values under the wrong column. "session_id" and
    // "sub_session_id" carry no References entry, so no foreign key is stated for them here.
    static const Table<SessionLap> table(TableNames{"training_session_laps", "SessionLap", QString(), true},
                                         {
                                             column("id", &SessionLap::id),
                                             column("session_id", &SessionLap::sessionId),
                                             column("sub_session_id", &SessionLap::subSessionId),
                                             column("altitude_samples", &SessionLap::altitudeSamples),
                                             column("position_samples", &SessionLap::positionSamples),
                                             column("distance_samples", &SessionLap::distanceSamples),
                                             column("speed_samples", &SessionLap::speedSamples),
                                             column("cadence_samples", &SessionLap::cadenceSamples),
                                             column("power_samples", &SessionLap::powerSamples),
                                             column("hr_samples", &SessionLap::hrSamples),
                                             column("rr_samples", &SessionLap::rrSamples),
                                             column("start_time", &SessionLap::startTime),
                                             column("end_time", &SessionLap::endTime),
                                             column("type", &SessionLap::type),
                                             column("notes", &SessionLap::notes),
                                             column("trigger_method", &SessionLap::triggerMethod),
                                             column("duration_seconds", &SessionLap::durationSeconds),
                                             column("calories_total", &SessionLap::caloriesTotal),
                                             column("cadence_average", &SessionLap::cadenceAverage),
                                             column("total_distance", &SessionLap::totalDistance),
                                             column("pace_average", &SessionLap::paceAverage),
                                             column("altitude_average", &SessionLap::altitudeAverage),
                                             column("altitude_max", &SessionLap::altitudeMax),
                                             column("altitude_min", &SessionLap::altitudeMin),
                                             column("ascent_total", &SessionLap::ascentTotal),
                                             column("descent_total", &SessionLap::descentTotal),
                                             column("cadence_max", &SessionLap::cadenceMax),
                                             column("speed_max", &SessionLap::speedMax),
                                             column("speed_avg", &SessionLap::speedAvg),
                                             column("power_average", &SessionLap::powerAverage),
                                             column("power_max", &SessionLap::powerMax),
                                             column("steps_total", &SessionLap::stepsTotal),
                                             column("hr_average", &SessionLap::hrAverage),
                                             column("hr_max", &SessionLap::hrMax),
                                         },
                                         {"id"});
    // Each call returns the same object, so references from separate calls may be compared or
    // stored.
    return table;
}

// Two laps are compared through the descriptor rather than member by member, so the column list is
// the one list to maintain.
bool SessionLap::operator==(const SessionLap &other) const
{
    return tableOf<SessionLap>().equal(*this, other);
}

} // namespace zavoriz
