/*
 * Rebuilds the tables as a given schema version declared them and turns them into SQL for creating
 * a table or adding a column. The history is held once, as constant column lists marked with the
 * version that brought each column, instead of one full copy per version. A SchemaSnapshot finds a
 * table in kTables, checks that its version declares it, and copies the columns that version has
 * reached into a SnapshotTable, which then writes the statements. The shared data is constant, so
 * calls may come in any order, but an edit to a list changes each snapshot whose version reaches
 * the edited entry.
 */
#include "data/schema_history.h"

#include <iterator>

namespace zavoriz {

namespace {

// One column with the version that introduced it. There is no field for a last version, so a
// column stays declared as long as its table does. In the lists below, each column with a `since`
// above 0 is nullable and has no constraint: SQLite refuses to add a NOT NULL column without a
// non-null default to an existing table, and the rows already stored have no value to offer.
struct HistoryColumn {
    // Goes into the SQL as it stands and is matched exactly by lookups, so a changed spelling
    // would no longer fit the column in existing database files.
    const char *name;
    // Fixed for the whole history: a column that changed its kind between versions could not be
    // described by one entry.
    ColumnKind kind;
    bool nullable;
    // SQL text belonging to this one column, such as a key, a CHECK or a REFERENCES clause, or ""
    // for none. Constraints that cover the table go into HistoryTable::tableConstraint instead.
    const char *constraint;
    int since; // 0: present from the oldest version on
};

// One table with the range of versions that declare it, both ends included. Tables still in use
// have 99 as their `until`, a number above the current version 22, so a new version needs no
// change to their entries.
struct HistoryTable {
    const char *name;
    int since; // first version that declares the table
    int until; // last version that declares it
    // Placed after the columns in the CREATE statement; it names the primary key. It is "" for
    // routes and devices, whose id column carries PRIMARY KEY AUTOINCREMENT itself; a second
    // primary key in the same table would be an SQL error.
    const char *tableConstraint;
    // Points to one of the constant arrays above, which live as long as the program, so nothing
    // has to be freed.
    const HistoryColumn *columns;
    // Kept beside the pointer because the array's length is lost once it is stored as a pointer.
    // The entries take it from std::size of the same array; an array paired with another one's
    // size would be cut short or read past its end.
    size_t columnCount;
};

// Each table's columns in the order of its newest declaration, each with the version that
// brought it. A version declares the columns whose `since` it has reached, in this order.
constexpr HistoryColumn kRoutes[] = {
    {"id", ColumnKind::Integer, false, "PRIMARY KEY AUTOINCREMENT", 0},
    {"name", ColumnKind::Text, false, "", 0},
    {"time", ColumnKind::Text, false, "", 0},
    {"type", ColumnKind::Text, false, "", 0},
    {"track_points", ColumnKind::Text, false, "", 0},
};

// Version 17 brought the lowest and highest heart rate and HRV, so a snapshot has 49 columns up to
// version 16 and 53 from then on. The four stand beside their averages and not at the end of the
// list, which is why a reader of this array has to test each entry and cannot stop at the first
// one that is too new.
constexpr HistoryColumn kOuraSleeps[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"average_breath", ColumnKind::Real, false, "", 0},
    {"average_heart_rate", ColumnKind::Real, false, "", 0},
    {"min_heart_rate", ColumnKind::Real, true, "", 17},
    {"max_heart_rate", ColumnKind::Real, true, "", 17},
    {"average_hrv", ColumnKind::Integer, true, "", 0},
    {"min_hrv", ColumnKind::Integer, true, "", 17},
    {"max_hrv", ColumnKind::Integer, true, "", 17},
    {"awake_time", ColumnKind::Integer, false, "", 0},
    {"bedtime_end", ColumnKind::DateTime, false, "", 0},
    {"bedtime_start", ColumnKind::DateTime, false, "", 0},
    {"day", ColumnKind::Text, false, "", 0},
    {"deep_sleep_duration", ColumnKind::Integer, false, "", 0},
    {"efficiency", ColumnKind::Integer, false, "", 0},
    {"heart_rate_start", ColumnKind::DateTime, true, "", 0},
    {"heart_rate", ColumnKind::Text, true, "", 0},
    {"heart_rate_interval", ColumnKind::Real, true, "", 0},
    {"hrv", ColumnKind::Text, true, "", 0},
    {"hrv_start", ColumnKind::DateTime, true, "", 0},
    {"hrv_interval", ColumnKind::Real, true, "", 0},
    {"latency", ColumnKind::Integer, false, "", 0},
    {"light_sleep_duration", ColumnKind::Integer, false, "", 0},
    {"low_battery_alert", ColumnKind::Boolean, false, "CHECK (\"low_battery_alert\" IN (0, 1))", 0},
    {"lowest_heart_rate", ColumnKind::Integer, true, "", 0},
    {"movement30_sec", ColumnKind::Text, false, "", 0},
    {"period", ColumnKind::Integer, true, "", 0},
    {"readiness_score", ColumnKind::Integer, true, "", 0},
    {"readiness_score_activity_balance", ColumnKind::Integer, true, "", 0},
    {"readiness_score_body_temperature", ColumnKind::Integer, true, "", 0},
    {"readiness_score_hrv_balance", ColumnKind::Integer, true, "", 0},
    {"readiness_score_previous_day_activity", ColumnKind::Integer, true, "", 0},
    {"readiness_score_previous_night", ColumnKind::Integer, true, "", 0},
    {"readiness_score_recovery_index", ColumnKind::Integer, true, "", 0},
    {"readiness_score_resting_heart_rate", ColumnKind::Integer, true, "", 0},
    {"readiness_score_sleep_balance", ColumnKind::Integer, true, "", 0},
    {"sleep_score", ColumnKind::Integer, true, "", 0},
    {"sleep_score_deep_sleep", ColumnKind::Integer, true, "", 0},
    {"sleep_score_efficiency", ColumnKind::Integer, true, "", 0},
    {"sleep_score_latency", ColumnKind::Integer, true, "", 0},
    {"sleep_score_rem_sleep", ColumnKind::Integer, true, "", 0},
    {"sleep_score_restfulness", ColumnKind::Integer, true, "", 0},
    {"sleep_score_timing", ColumnKind::Integer, true, "", 0},
    {"sleep_score_total_sleep", ColumnKind::Integer, true, "", 0},
    {"temperature_deviation", ColumnKind::Real, true, "", 0},
    {"temperature_trend_deviation", ColumnKind::Real, true, "", 0},
    {"readiness_score_delta", ColumnKind::Integer, true, "", 0},
    {"rem_sleep_duration", ColumnKind::Integer, false, "", 0},
    {"restless_periods", ColumnKind::Integer, false, "", 0},
    {"sleep_phase5_min", ColumnKind::Text, false, "", 0},
    {"sleep_score_delta", ColumnKind::Integer, true, "", 0},
    {"time_in_bed", ColumnKind::Integer, false, "", 0},
    {"total_sleep_duration", ColumnKind::Integer, false, "", 0},
    {"type", ColumnKind::Text, false, "", 0},
};

// The parent table of training_sessions.device_id. Its integer id is assigned by the database on
// insert, and AUTOINCREMENT keeps the id of a deleted row from being given out again, so an old id
// cannot come to mean another device.
constexpr HistoryColumn kDevices[] = {
    {"id", ColumnKind::Integer, false, "PRIMARY KEY AUTOINCREMENT", 0},
    {"serial_number", ColumnKind::Text, false, "", 0},
    {"manufacturer", ColumnKind::Text, false, "", 0},
    {"product", ColumnKind::Text, false, "", 0},
    {"device_type", ColumnKind::Text, false, "", 0},
};

// Grew twice: 26 columns in version 4, 47 from version 5 with the 21 marked 5, and 51 from version
// 8 with the four marked 8. The device_id column is required and refers to devices, so with
// foreign keys switched on a device row has to exist before a session that names it can be stored.
constexpr HistoryColumn kTrainingSessions[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"type", ColumnKind::Text, false, "", 0},
    {"integration", ColumnKind::Text, false, "", 0},
    {"start_time", ColumnKind::DateTime, true, "", 0},
    {"start_time_utc_offset", ColumnKind::Integer, true, "", 5},
    {"end_time", ColumnKind::DateTime, true, "", 0},
    {"notes", ColumnKind::Text, true, "", 0},
    {"trigger_method", ColumnKind::Text, true, "", 0},
    {"duration_seconds", ColumnKind::Integer, true, "", 0},
    {"calories_total", ColumnKind::Integer, true, "", 0},
    {"total_distance", ColumnKind::Real, true, "", 0},
    {"pace_average", ColumnKind::Real, true, "", 0},
    {"altitude_average", ColumnKind::Real, true, "", 0},
    {"altitude_max", ColumnKind::Real, true, "", 0},
    {"altitude_min", ColumnKind::Real, true, "", 0},
    {"ascent_total", ColumnKind::Real, true, "", 0},
    {"descent_total", ColumnKind::Real, true, "", 0},
    {"cadence_average", ColumnKind::Real, true, "", 0},
    {"cadence_max", ColumnKind::Real, true, "", 0},
    {"speed_max", ColumnKind::Real, true, "", 0},
    {"speed_avg", ColumnKind::Real, true, "", 0},
    {"power_average", ColumnKind::Real, true, "", 0},
    {"power_max", ColumnKind::Real, true, "", 0},
    {"steps_total", ColumnKind::Integer, true, "", 0},
    {"hr_average", ColumnKind::Integer, true, "", 0},
    {"hr_max", ColumnKind::Integer, true, "", 0},
    {"device_id", ColumnKind::Integer, false, "REFERENCES devices (id)", 0},
    {"polar_cardio_load", ColumnKind::Real, true, "", 5},
    {"polar_muscle_load", ColumnKind::Real, true, "", 5},
    {"polar_perceived_load", ColumnKind::Real, true, "", 5},
    {"polar_rpe", ColumnKind::Integer, true, "", 5},
    {"polar_cardio_load_interpretation", ColumnKind::Text, true, "", 5},
    {"polar_muscle_load_interpretation", ColumnKind::Text, true, "", 5},
    {"polar_perceived_load_interpretation", ColumnKind::Text, true, "", 5},
    {"user_rpe", ColumnKind::Text, true, "", 5},
    {"exercise_load", ColumnKind::Real, true, "", 8},
    {"primary_benefit", ColumnKind::Text, true, "", 8},
    {"anaerobic_training_effect", ColumnKind::Real, true, "", 8},
    {"aerobic_training_effect", ColumnKind::Real, true, "", 8},
    {"protein_percentage", ColumnKind::Real, true, "", 5},
    {"fat_percentage", ColumnKind::Real, true, "", 5},
    {"carbs_percentage", ColumnKind::Real, true, "", 5},
    {"running_index", ColumnKind::Integer, true, "", 5},
    {"hr_zone1", ColumnKind::Integer, true, "", 5},
    {"hr_zone2", ColumnKind::Integer, true, "", 5},
    {"hr_zone3", ColumnKind::Integer, true, "", 5},
    {"hr_zone4", ColumnKind::Integer, true, "", 5},
    {"hr_zone5", ColumnKind::Integer, true, "", 5},
    {"hr_zone6", ColumnKind::Integer, true, "", 5},
    {"hr_zone7", ColumnKind::Integer, true, "", 5},
    {"hr_zone8", ColumnKind::Integer, true, "", 5},
};

// Has 25 columns up to version 7 and 29 from version 8, when the same four load and training
// effect columns arrived as in training_sessions. The session_id column is plain text without a
// REFERENCES clause, so the database does not check that the session it names exists.
constexpr HistoryColumn kTrainingSessionSessions[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"session_id", ColumnKind::Text, false, "", 0},
    {"type", ColumnKind::Text, false, "", 0},
    {"start_time", ColumnKind::DateTime, true, "", 0},
    {"end_time", ColumnKind::DateTime, true, "", 0},
    {"notes", ColumnKind::Text, true, "", 0},
    {"trigger_method", ColumnKind::Text, true, "", 0},
    {"duration_seconds", ColumnKind::Integer, true, "", 0},
    {"calories_total", ColumnKind::Integer, true, "", 0},
    {"total_distance", ColumnKind::Real, true, "", 0},
    {"pace_average", ColumnKind::Real, true, "", 0},
    {"altitude_average", ColumnKind::Real, true, "", 0},
    {"altitude_max", ColumnKind::Real, true, "", 0},
    {"altitude_min", ColumnKind::Real, true, "", 0},
    {"ascent_total", ColumnKind::Real, true, "", 0},
    {"descent_total", ColumnKind::Real, true, "", 0},
    {"cadence_average", ColumnKind::Real, true, "", 0},
    {"cadence_max", ColumnKind::Real, true, "", 0},
    {"speed_max", ColumnKind::Real, true, "", 0},
    {"speed_avg", ColumnKind::Real, true, "", 0},
    {"power_average", ColumnKind::Real, true, "", 0},
    {"power_max", ColumnKind::Real, true, "", 0},
    {"steps_total", ColumnKind::Integer, true, "", 0},
    {"hr_average", ColumnKind::Integer, true, "", 0},
    {"hr_max", ColumnKind::Integer, true, "", 0},
    {"exercise_load", ColumnKind::Real, true, "", 8},
    {"primary_benefit", ColumnKind::Text, true, "", 8},
    {"anaerobic_training_effect", ColumnKind::Real, true, "", 8},
    {"aerobic_training_effect", ColumnKind::Real, true, "", 8},
};

// Version 12 added rr_samples, taking the table from 33 columns to 34. It is declared after
// hr_samples, but SQLite's ADD COLUMN appends to the end of the table, so an upgraded file and a
// newly created one can hold it at different positions. Address these columns by name, not by
// index.
constexpr HistoryColumn kTrainingSessionLaps[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"session_id", ColumnKind::Text, false, "", 0},
    {"sub_session_id", ColumnKind::Text, false, "", 0},
    {"altitude_samples", ColumnKind::Text, true, "", 0},
    {"position_samples", ColumnKind::Text, true, "", 0},
    {"distance_samples", ColumnKind::Text, true, "", 0},
    {"speed_samples", ColumnKind::Text, true, "", 0},
    {"cadence_samples", ColumnKind::Text, true, "", 0},
    {"power_samples", ColumnKind::Text, true, "", 0},
    {"hr_samples", ColumnKind::Text, true, "", 0},
    {"rr_samples", ColumnKind::Text, true, "", 12},
    {"start_time", ColumnKind::DateTime, true, "", 0},
    {"end_time", ColumnKind::DateTime, true, "", 0},
    {"type", ColumnKind::Text, true, "", 0},
    {"notes", ColumnKind::Text, true, "", 0},
    {"trigger_method", ColumnKind::Text, true, "", 0},
    {"duration_seconds", ColumnKind::Integer, true, "", 0},
    {"calories_total", ColumnKind::Integer, true, "", 0},
    {"cadence_average", ColumnKind::Real, true, "", 0},
    {"total_distance", ColumnKind::Real, true, "", 0},
    {"pace_average", ColumnKind::Real, true, "", 0},
    {"altitude_average", ColumnKind::Real, true, "", 0},
    {"altitude_max", ColumnKind::Real, true, "", 0},
    {"altitude_min", ColumnKind::Real, true, "", 0},
    {"ascent_total", ColumnKind::Real, true, "", 0},
    {"descent_total", ColumnKind::Real, true, "", 0},
    {"cadence_max", ColumnKind::Real, true, "", 0},
    {"speed_max", ColumnKind::Real, true, "", 0},
    {"speed_avg", ColumnKind::Real, true, "", 0},
    {"power_average", ColumnKind::Real, true, "", 0},
    {"power_max", ColumnKind::Real, true, "", 0},
    {"steps_total", ColumnKind::Integer, true, "", 0},
    {"hr_average", ColumnKind::Integer, true, "", 0},
    {"hr_max", ColumnKind::Integer, true, "", 0},
};

// Keyed by date, so the table holds one row per date value. Version 15 added the lowest and
// highest value for each of four measurements, which makes 32 columns before it and 40 after. The
// device_id column is text here, while the one in training_sessions is an integer that refers to
// devices.
constexpr HistoryColumn kPolarSleeps[] = {
    {"date", ColumnKind::Text, false, "", 0},
    {"start_time", ColumnKind::DateTime, false, "", 0},
    {"end_time", ColumnKind::DateTime, false, "", 0},
    {"device_id", ColumnKind::Text, false, "", 0},
    {"continuity", ColumnKind::Real, false, "", 0},
    {"continuity_class", ColumnKind::Integer, false, "", 0},
    {"light_sleep", ColumnKind::Integer, false, "", 0},
    {"deep_sleep", ColumnKind::Integer, false, "", 0},
    {"rem_sleep", ColumnKind::Integer, false, "", 0},
    {"unrecognized_sleep", ColumnKind::Integer, false, "", 0},
    {"sleep_score", ColumnKind::Integer, false, "", 0},
    {"total_interruption_duration", ColumnKind::Integer, false, "", 0},
    {"short_interruption_duration", ColumnKind::Integer, false, "", 0},
    {"long_interruption_duration", ColumnKind::Integer, false, "", 0},
    {"sleep_charde", ColumnKind::Integer, false, "", 0},
    {"sleep_goal", ColumnKind::Integer, false, "", 0},
    {"sleep_rating", ColumnKind::Integer, true, "", 0},
    {"sleep_cycles", ColumnKind::Integer, true, "", 0},
    {"group_duration_score", ColumnKind::Real, true, "", 0},
    {"group_solidity_score", ColumnKind::Real, true, "", 0},
    {"group_regeneration_score", ColumnKind::Real, true, "", 0},
    {"hypnogram", ColumnKind::Text, true, "", 0},
    {"heart_rate_samples", ColumnKind::Text, true, "", 0},
    {"heart_rate_avg", ColumnKind::Integer, true, "", 0},
    {"heart_rate_min", ColumnKind::Integer, true, "", 15},
    {"heart_rate_max", ColumnKind::Integer, true, "", 15},
    {"beat_to_beat_avg", ColumnKind::Integer, true, "", 0},
    {"beat_to_beat_min", ColumnKind::Integer, true, "", 15},
    {"beat_to_beat_max", ColumnKind::Integer, true, "", 15},
    {"hrv_avg", ColumnKind::Integer, true, "", 0},
    {"hrv_min", ColumnKind::Integer, true, "", 15},
    {"hrv_max", ColumnKind::Integer, true, "", 15},
    {"breathing_rate_avg", ColumnKind::Real, true, "", 0},
    {"breathing_rate_min", ColumnKind::Real, true, "", 15},
    {"breathing_rate_max", ColumnKind::Real, true, "", 15},
    {"nightly_recharge_status", ColumnKind::Integer, true, "", 0},
    {"ans_charge", ColumnKind::Real, true, "", 0},
    {"ans_charge_status", ColumnKind::Integer, true, "", 0},
    {"hrv_samples", ColumnKind::Text, true, "", 0},
    {"breathing_samples", ColumnKind::Text, true, "", 0},
};

// The table starts at version 6, so a `since` of 0 means from version 6 on. Version 21 added the
// nine HRV, stress and heart rate columns in the middle, raising the count from 26 to 35.
constexpr HistoryColumn kGarminSleeps[] = {
    {"summary_id", ColumnKind::Text, false, "", 0},
    {"calendar_date", ColumnKind::Text, false, "", 0},
    {"duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"total_nap_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"start_time", ColumnKind::DateTime, false, "", 0},
    {"end_time", ColumnKind::DateTime, false, "", 0},
    {"start_time_offset_in_seconds", ColumnKind::Integer, false, "", 0},
    {"unmeasurable_sleep_in_seconds", ColumnKind::Integer, false, "", 0},
    {"deep_sleep_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"light_sleep_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"rem_sleep_in_seconds", ColumnKind::Integer, false, "", 0},
    {"awake_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"sleep_levels_map", ColumnKind::Text, false, "", 0},
    {"validation", ColumnKind::Text, false, "", 0},
    {"time_offset_sleep_spo2", ColumnKind::Text, true, "", 0},
    {"time_offset_sleep_respiration", ColumnKind::Text, true, "", 0},
    {"hrv_average", ColumnKind::Integer, true, "", 21},
    {"hrv_min", ColumnKind::Integer, true, "", 21},
    {"hrv_max", ColumnKind::Integer, true, "", 21},
    {"hrv_samples", ColumnKind::Text, true, "", 21},
    {"stress_average", ColumnKind::Integer, true, "", 21},
    {"stress_min", ColumnKind::Integer, true, "", 21},
    {"stress_max", ColumnKind::Integer, true, "", 21},
    {"stress_samples", ColumnKind::Text, true, "", 21},
    {"heart_rate_samples", ColumnKind::Text, true, "", 21},
    {"overall_sleep_score_value", ColumnKind::Integer, true, "", 0},
    {"overall_sleep_score_qualifier", ColumnKind::Text, true, "", 0},
    {"sleep_score", ColumnKind::Integer, true, "", 0},
    {"sleep_score_duration", ColumnKind::Text, true, "", 0},
    {"sleep_score_stress", ColumnKind::Text, true, "", 0},
    {"sleep_score_awake_count", ColumnKind::Text, true, "", 0},
    {"sleep_score_rem_percentage", ColumnKind::Text, true, "", 0},
    {"sleep_score_restlessness", ColumnKind::Text, true, "", 0},
    {"sleep_score_light_percentage", ColumnKind::Text, true, "", 0},
    {"sleep_score_deep_percentage", ColumnKind::Text, true, "", 0},
};

// Unchanged since the table appeared in version 20. The total sleep and time in bed are required,
// while the split into stages, the efficiency and the two JSON texts may be null, so a reader has
// to expect a night that has a total but no stages.
constexpr HistoryColumn kAppleHealthSleeps[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"bedtime_start", ColumnKind::DateTime, false, "", 0},
    {"bedtime_end", ColumnKind::DateTime, false, "", 0},
    {"day", ColumnKind::Text, false, "", 0},
    {"total_sleep_duration", ColumnKind::Integer, false, "", 0},
    {"rem_sleep_duration", ColumnKind::Integer, true, "", 0},
    {"deep_sleep_duration", ColumnKind::Integer, true, "", 0},
    {"light_sleep_duration", ColumnKind::Integer, true, "", 0},
    {"awake_duration", ColumnKind::Integer, true, "", 0},
    {"time_in_bed", ColumnKind::Integer, false, "", 0},
    {"sleep_efficiency", ColumnKind::Real, true, "", 0},
    {"source_device_id", ColumnKind::Text, false, "", 0},
    {"source_name", ColumnKind::Text, false, "", 0},
    {"recording_method", ColumnKind::Text, false, "", 0},
    {"hypnogram_json", ColumnKind::Text, true, "", 0},
    {"health_data_json", ColumnKind::Text, true, "", 0},
};

// The source columns are required, while energy, distance and heart rates may be null. Note that
// total_distance is an integer here and a real number in training_sessions, so a value copied
// between the two tables changes its kind.
constexpr HistoryColumn kAppleHealthWorkouts[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"start_time", ColumnKind::DateTime, false, "", 0},
    {"end_time", ColumnKind::DateTime, false, "", 0},
    {"duration", ColumnKind::Integer, false, "", 0},
    {"type", ColumnKind::Text, false, "", 0},
    {"total_energy_burned", ColumnKind::Integer, true, "", 0},
    {"total_distance", ColumnKind::Integer, true, "", 0},
    {"avg_heart_rate", ColumnKind::Integer, true, "", 0},
    {"max_heart_rate", ColumnKind::Integer, true, "", 0},
    {"min_heart_rate", ColumnKind::Integer, true, "", 0},
    {"source_device_id", ColumnKind::Text, false, "", 0},
    {"source_name", ColumnKind::Text, false, "", 0},
    {"recording_method", ColumnKind::Text, false, "", 0},
    {"workout_data_json", ColumnKind::Text, true, "", 0},
    {"original_workout_type", ColumnKind::Text, false, "", 0},
};

// Each row holds one reading: data_type tells what `value` measures and `unit` in what measure. A
// further type of reading therefore needs new rows and no new column. The entries stand two to a
// line but are read from left to right like the other lists.
constexpr HistoryColumn kAppleHealthVitals[] = {
    {"id", ColumnKind::Text, false, "", 0},          {"timestamp", ColumnKind::DateTime, false, "", 0},
    {"data_type", ColumnKind::Text, false, "", 0},   {"value", ColumnKind::Real, false, "", 0},
    {"unit", ColumnKind::Text, false, "", 0},        {"source_device_id", ColumnKind::Text, false, "", 0},
    {"source_name", ColumnKind::Text, false, "", 0}, {"recording_method", ColumnKind::Text, false, "", 0},
};

// Version 22 added source_name, so the table has 10 columns in versions 20 and 21 and 11 from 22
// on. It is nullable here, unlike in the other three Apple Health tables, because rows stored
// before the column existed have no name to give. As the last entry it also lands where ADD COLUMN
// would put it.
constexpr HistoryColumn kAppleHealthActivities[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"day", ColumnKind::Text, false, "", 0},
    {"date", ColumnKind::DateTime, false, "", 0},
    {"steps", ColumnKind::Integer, true, "", 0},
    {"active_energy_burned", ColumnKind::Real, true, "", 0},
    {"basal_energy_burned", ColumnKind::Real, true, "", 0},
    {"distance_walking_running", ColumnKind::Real, true, "", 0},
    {"flights_climbed", ColumnKind::Integer, true, "", 0},
    {"exercise_time", ColumnKind::Integer, true, "", 0},
    {"source_devices", ColumnKind::Text, false, "", 0},
    {"source_name", ColumnKind::Text, true, "", 22},
};

// Version 16 added the three heart rate columns, which makes 32 columns before it and 35 after.
// The day column is a date-time here but text in oura_sleeps, so the two cannot be compared
// without converting one of them.
constexpr HistoryColumn kOuraActivitySummary[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"sedentary_met_minutes", ColumnKind::Integer, false, "", 0},
    {"resting_time", ColumnKind::Integer, false, "", 0},
    {"non_wear_time", ColumnKind::Integer, false, "", 0},
    {"meters_to_target", ColumnKind::Integer, false, "", 0},
    {"medium_activity_time", ColumnKind::Integer, false, "", 0},
    {"medium_activity_met_minutes", ColumnKind::Integer, false, "", 0},
    {"high_activity_met_minutes", ColumnKind::Integer, false, "", 0},
    {"high_activity_time", ColumnKind::Integer, false, "", 0},
    {"low_activity_time", ColumnKind::Integer, false, "", 0},
    {"low_activity_met_minutes", ColumnKind::Integer, false, "", 0},
    {"inactivity_alerts", ColumnKind::Integer, false, "", 0},
    {"equivalent_walking_distance_meters", ColumnKind::Integer, false, "", 0},
    {"target_meters", ColumnKind::Integer, false, "", 0},
    {"average_met_minutes", ColumnKind::Real, false, "", 0},
    {"score", ColumnKind::Integer, false, "", 0},
    {"steps", ColumnKind::Integer, false, "", 0},
    {"active_calories", ColumnKind::Integer, false, "", 0},
    {"target_calories", ColumnKind::Integer, false, "", 0},
    {"total_calories", ColumnKind::Integer, false, "", 0},
    {"sedentary_time", ColumnKind::Integer, false, "", 0},
    {"contribution_meet_daily_targets", ColumnKind::Integer, false, "", 0},
    {"contribution_move_every_hour", ColumnKind::Integer, false, "", 0},
    {"contribution_recovery_time", ColumnKind::Integer, false, "", 0},
    {"contribution_stay_active", ColumnKind::Integer, false, "", 0},
    {"contribution_training_frequency", ColumnKind::Integer, false, "", 0},
    {"contribution_training_volume", ColumnKind::Integer, false, "", 0},
    {"average_heart_rate", ColumnKind::Integer, true, "", 16},
    {"max_heart_rate", ColumnKind::Integer, true, "", 16},
    {"min_heart_rate", ColumnKind::Integer, true, "", 16},
    {"class5min", ColumnKind::Text, false, "", 0},
    {"met_samples", ColumnKind::Text, false, "", 0},
    {"met_sample_interval", ColumnKind::Real, false, "", 0},
    {"met_sample_time_stamp", ColumnKind::DateTime, false, "", 0},
    {"day", ColumnKind::DateTime, false, "", 0},
};

// Version 10 added session_id, the ninth column; it is null for a tag without a session. Neither
// abstract_tag_id nor session_id has a REFERENCES clause, so deleting the row one of them names is
// not stopped by the database and the tag stays behind.
constexpr HistoryColumn kTags[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"abstract_tag_id", ColumnKind::Text, false, "", 0},
    {"start_time", ColumnKind::DateTime, false, "", 0},
    {"end_time", ColumnKind::DateTime, false, "", 0},
    {"start_day", ColumnKind::DateTime, false, "", 0},
    {"end_day", ColumnKind::DateTime, false, "", 0},
    {"session_id", ColumnKind::Text, true, "", 10},
    {"comment", ColumnKind::Text, true, "", 0},
    {"integration", ColumnKind::Text, false, "", 0},
};

// The parent of template_tags.abstract_tag_id. A foreign key needs a unique target, which the
// PRIMARY KEY(id) given for this table in kTables provides.
constexpr HistoryColumn kAbstractTags[] = {
    {"id", ColumnKind::Text, false, "", 0},         {"tag_type_code", ColumnKind::Text, false, "", 0},
    {"custom_name", ColumnKind::Text, true, "", 0}, {"integration", ColumnKind::Text, false, "", 0},
    {"color", ColumnKind::Text, false, "", 0},
};

// The nine columns are all required and unchanged since version 4, so a row can be stored only
// when each of the scores is known.
constexpr HistoryColumn kOuraStressEntities[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"date", ColumnKind::DateTime, false, "", 0},
    {"stress_high", ColumnKind::Real, false, "", 0},
    {"recovery_high", ColumnKind::Real, false, "", 0},
    {"day_summary", ColumnKind::Text, false, "", 0},
    {"contributor_sleep_recovery", ColumnKind::Real, false, "", 0},
    {"contributor_daytime_recovery", ColumnKind::Real, false, "", 0},
    {"stress", ColumnKind::Real, false, "", 0},
    {"level", ColumnKind::Text, false, "", 0},
};

// Of the six columns, date alone is required. Each measurement may be null on its own, so a row
// can carry, for example, a vo2_max without an spo2_percentage.
constexpr HistoryColumn kOuraSensingEntities[] = {
    {"date", ColumnKind::DateTime, false, "", 0},
    {"timestamp", ColumnKind::DateTime, true, "", 0},
    {"cardiovascular_age", ColumnKind::Real, true, "", 0},
    {"vo2_max", ColumnKind::Real, true, "", 0},
    {"spo2_percentage", ColumnKind::Real, true, "", 0},
    {"breathing_disturbance_index", ColumnKind::Real, true, "", 0},
};

// Grew twice: 9 columns in version 4, 17 from version 14 and 20 from version 16. The additions are
// nullable and sit before the two required sample columns, so the newest columns are again not the
// last ones in the list.
constexpr HistoryColumn kPolarActivitySummary[] = {
    {"id", ColumnKind::Integer, false, "", 0},
    {"date", ColumnKind::DateTime, false, "", 0},
    {"created", ColumnKind::DateTime, false, "", 0},
    {"calories", ColumnKind::Integer, false, "", 0},
    {"active_calories", ColumnKind::Integer, false, "", 0},
    {"duration", ColumnKind::Text, false, "", 0},
    {"active_steps", ColumnKind::Integer, false, "", 0},
    {"inactivity_alert_count", ColumnKind::Integer, true, "", 14},
    {"sedentary_time_seconds", ColumnKind::Integer, true, "", 14},
    {"non_wear_time_seconds", ColumnKind::Integer, true, "", 14},
    {"light_activity_time_seconds", ColumnKind::Integer, true, "", 14},
    {"moderate_activity_time_seconds", ColumnKind::Integer, true, "", 14},
    {"high_activity_time_seconds", ColumnKind::Integer, true, "", 14},
    {"average_met_minutes", ColumnKind::Integer, true, "", 14},
    {"equivalent_walking_distance_meters", ColumnKind::Integer, true, "", 14},
    {"average_heart_rate", ColumnKind::Integer, true, "", 16},
    {"max_heart_rate", ColumnKind::Integer, true, "", 16},
    {"min_heart_rate", ColumnKind::Integer, true, "", 16},
    {"step_samples", ColumnKind::Text, false, "", 0},
    {"zone_samples", ColumnKind::Text, false, "", 0},
};

// Twelve required columns. The five level columns are stored with each row and not once for the
// table, so every date keeps the limits that came with it.
constexpr HistoryColumn kPolarCardioLoadEntities[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"date", ColumnKind::DateTime, false, "", 0},
    {"cardio_load_status", ColumnKind::Text, false, "", 0},
    {"cardio_load", ColumnKind::Real, false, "", 0},
    {"strain", ColumnKind::Real, false, "", 0},
    {"tolerance", ColumnKind::Real, false, "", 0},
    {"cardio_load_ratio", ColumnKind::Real, false, "", 0},
    {"very_low_level", ColumnKind::Real, false, "", 0},
    {"low_level", ColumnKind::Real, false, "", 0},
    {"medium_level", ColumnKind::Real, false, "", 0},
    {"high_level", ColumnKind::Real, false, "", 0},
    {"very_high_level", ColumnKind::Real, false, "", 0},
};

// Several types of measurement share this table, told apart by measurement_type. Only id and date
// are required, and the other 19 columns may be null, since a temperature row has nothing to put
// into the oxygen columns and the reverse. The two spo2 deviations are texts, while
// deviation_from_baseline_celsius is a number.
constexpr HistoryColumn kPolarSensingEntities[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"date", ColumnKind::DateTime, false, "", 0},
    {"source_device_id", ColumnKind::Text, true, "", 0},
    {"measurement_type", ColumnKind::Text, true, "", 0},
    {"sensor_location", ColumnKind::Text, true, "", 0},
    {"start_time", ColumnKind::DateTime, true, "", 0},
    {"end_time", ColumnKind::DateTime, true, "", 0},
    {"modified_time", ColumnKind::DateTime, true, "", 0},
    {"temperature_celsius", ColumnKind::Real, true, "", 0},
    {"recording_time_delta_milliseconds", ColumnKind::Integer, true, "", 0},
    {"sleep_time_skin_temperature_celsius", ColumnKind::Real, true, "", 0},
    {"deviation_from_baseline_celsius", ColumnKind::Real, true, "", 0},
    {"test_status", ColumnKind::Text, true, "", 0},
    {"blood_oxygen_percent", ColumnKind::Integer, true, "", 0},
    {"spo2_class", ColumnKind::Text, true, "", 0},
    {"spo2_value_deviation_from_baseline", ColumnKind::Text, true, "", 0},
    {"spo2_quality_average_percent", ColumnKind::Integer, true, "", 0},
    {"average_heart_rate_bpm", ColumnKind::Integer, true, "", 0},
    {"heart_rate_variability_ms", ColumnKind::Integer, true, "", 0},
    {"spo2_hrv_deviation_from_baseline", ColumnKind::Text, true, "", 0},
    {"altitude_meters", ColumnKind::Integer, true, "", 0},
};

// Declared from version 7 on, with the same 30 columns throughout; what changed is their order.
// This list shows the order since version 21, and SchemaSnapshot::table moves the two intensity
// durations back for versions 7 to 20. It finds them and start_time_offset_in_seconds by name, so
// renaming one of the three here means changing the names there as well.
constexpr HistoryColumn kGarminDailyActivityEntities[] = {
    {"summary_id", ColumnKind::Text, false, "", 0},
    {"day", ColumnKind::DateTime, false, "", 0},
    {"activity_type", ColumnKind::Text, false, "", 0},
    {"active_kilocalories", ColumnKind::Integer, false, "", 0},
    {"bmr_kilocalories", ColumnKind::Integer, false, "", 0},
    {"steps", ColumnKind::Integer, false, "", 0},
    {"steps_goal", ColumnKind::Integer, false, "", 0},
    {"distance_in_meters", ColumnKind::Real, false, "", 0},
    {"duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"active_time_in_seconds", ColumnKind::Integer, false, "", 0},
    {"start_time_in_seconds", ColumnKind::Integer, false, "", 0},
    {"start_time_offset_in_seconds", ColumnKind::Integer, false, "", 0},
    {"floors_climbed", ColumnKind::Integer, false, "", 0},
    {"floors_climbed_goal", ColumnKind::Integer, false, "", 0},
    {"min_heart_rate_in_beats_per_minute", ColumnKind::Integer, false, "", 0},
    {"max_heart_rate_in_beats_per_minute", ColumnKind::Integer, false, "", 0},
    {"average_heart_rate_in_beats_per_minute", ColumnKind::Integer, false, "", 0},
    {"resting_heart_rate_in_beats_per_minute", ColumnKind::Integer, false, "", 0},
    {"time_offset_heart_rate_samples", ColumnKind::Text, false, "", 0},
    {"intensity_duration_goal_in_seconds", ColumnKind::Integer, false, "", 0},
    {"average_stress_level", ColumnKind::Integer, false, "", 0},
    {"max_stress_level", ColumnKind::Integer, false, "", 0},
    {"moderate_intensity_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"vigorous_intensity_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"stress_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"rest_stress_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"activity_stress_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"low_stress_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"medium_stress_duration_in_seconds", ColumnKind::Integer, false, "", 0},
    {"stress_qualifier", ColumnKind::Text, false, "", 0},
};

// Declared from version 9 on. The two series are stored whole, as one text each, so the database
// cannot filter by a single point in them; a reader has to load and parse the text.
constexpr HistoryColumn kGarminStressEntities[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"date", ColumnKind::DateTime, false, "", 0},
    {"start_time", ColumnKind::DateTime, false, "", 0},
    {"start_time_offset_in_seconds", ColumnKind::Integer, false, "", 0},
    {"time_offset_stress_level_values", ColumnKind::Text, false, "", 0},
    {"time_offset_body_battery_values", ColumnKind::Text, false, "", 0},
};

// Declared from version 11 on. The value is text for every metric, with `type` stored beside it,
// so SQL that compares values directly compares them as texts, where "10" comes before "9". The
// training_session_id may be null and is not checked against training_sessions.
constexpr HistoryColumn kCustomMetricManualInputValues[] = {
    {"id", ColumnKind::Text, false, "", 0},          {"datetime", ColumnKind::DateTime, false, "", 0},
    {"metric_name", ColumnKind::Text, false, "", 0}, {"type", ColumnKind::Text, false, "", 0},
    {"value", ColumnKind::Text, false, "", 0},       {"training_session_id", ColumnKind::Text, true, "", 0},
};

// Declared from version 13 on, without an id: the key in kTables is type, integration and
// timestamp together. Two integrations may therefore both hold a value of one type for the same
// instant, but one integration cannot hold two. Here integration is an integer, while
// training_sessions and tags store it as text.
constexpr HistoryColumn kGenericPeriodEntities[] = {
    {"timestamp", ColumnKind::DateTime, false, "", 0},
    {"value", ColumnKind::Real, false, "", 0},
    {"type", ColumnKind::Integer, false, "", 0},
    {"integration", ColumnKind::Integer, false, "", 0},
};

// Declared from version 18 on. Each row joins a planned session with a recorded one by their text
// ids. Neither id has a REFERENCES clause, so a link can outlive the sessions it names, and a
// reader has to expect an id that finds nothing.
constexpr HistoryColumn kSessionLinks[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"planned_session_id", ColumnKind::Text, false, "", 0},
    {"training_session_id", ColumnKind::Text, false, "", 0},
    {"link_type", ColumnKind::Integer, false, "", 0},
    {"created_date", ColumnKind::DateTime, false, "", 0},
    {"notes", ColumnKind::Text, true, "", 0},
};

// Declared from version 19 on. With foreign keys switched on, the REFERENCES clause rejects a row
// whose abstract_tag_id is not in abstract_tags, and also the deletion of a tag that is still used
// here. The template_id is not checked in this way.
constexpr HistoryColumn kTemplateTags[] = {
    {"id", ColumnKind::Text, false, "", 0},
    {"template_id", ColumnKind::Text, false, "", 0},
    {"abstract_tag_id", ColumnKind::Text, false, "REFERENCES abstract_tags (id)", 0},
    {"created_date", ColumnKind::DateTime, false, "", 0},
};

// Every table ever declared, in the order the versions list them.
constexpr HistoryTable kTables[] = {
    {"routes", 4, 11, "", kRoutes, std::size(kRoutes)},
    {"oura_sleeps", 4, 99, "PRIMARY KEY(id)", kOuraSleeps, std::size(kOuraSleeps)},
    {"devices", 4, 99, "", kDevices, std::size(kDevices)},
    {"training_sessions", 4, 99, "PRIMARY KEY(id)", kTrainingSessions, std::size(kTrainingSessions)},
    {"training_session_sessions", 4, 99, "PRIMARY KEY(id)", kTrainingSessionSessions,
     std::size(kTrainingSessionSessions)},
    {"training_session_laps", 4, 99, "PRIMARY KEY(id)", kTrainingSessionLaps,
     std::size(kTrainingSessionLaps)},
    {"polar_sleeps", 4, 99, "PRIMARY KEY(date)", kPolarSleeps, std::size(kPolarSleeps)},
    {"garmin_sleeps", 6, 99, "PRIMARY KEY(summary_id)", kGarminSleeps, std::size(kGarminSleeps)},
    {"apple_health_sleeps", 20, 99, "PRIMARY KEY(id)", kAppleHealthSleeps, std::size(kAppleHealthSleeps)},
    {"apple_health_workouts", 20, 99, "PRIMARY KEY(id)", kAppleHealthWorkouts,
     std::size(kAppleHealthWorkouts)},
    {"apple_health_vitals", 20, 99, "PRIMARY KEY(id)", kAppleHealthVitals, std::size(kAppleHealthVitals)},
    {"apple_health_activities", 20, 99, "PRIMARY KEY(id)", kAppleHealthActivities,
     std::size(kAppleHealthActivities)},
    {"oura_activity_summary", 4, 99, "PRIMARY KEY(id)", kOuraActivitySummary,
     std::size(kOuraActivitySummary)},
    {"tags", 4, 99, "PRIMARY KEY(id)", kTags, std::size(kTags)},
    {"abstract_tags", 4, 99, "PRIMARY KEY(id)", kAbstractTags, std::size(kAbstractTags)},
    {"oura_stress_entities", 4, 99, "PRIMARY KEY(id)", kOuraStressEntities, std::size(kOuraStressEntities)},
    {"oura_sensing_entities", 4, 99, "PRIMARY KEY(timestamp)", kOuraSensingEntities,
     std::size(kOuraSensingEntities)},
    {"polar_activity_summary", 4, 99, "PRIMARY KEY(id)", kPolarActivitySummary,
     std::size(kPolarActivitySummary)},
    {"polar_cardio_load_entities", 4, 99, "PRIMARY KEY(id)", kPolarCardioLoadEntities,
     std::size(kPolarCardioLoadEntities)},
    {"polar_sensing_entities", 4, 99, "PRIMARY KEY(id)", kPolarSensingEntities,
     std::size(kPolarSensingEntities)},
    {"garmin_daily_activity_entities", 7, 99, "PRIMARY KEY(summary_id)", kGarminDailyActivityEntities,
     std::size(kGarminDailyActivityEntities)},
    {"garmin_stress_entities", 9, 99, "PRIMARY KEY(id)", kGarminStressEntities,
     std::size(kGarminStressEntities)},
    {"custom_metric_manual_input_values", 11, 99, "PRIMARY KEY(id)", kCustomMetricManualInputValues,
     std::size(kCustomMetricManualInputValues)},
    {"generic_period_entities", 13, 99, "PRIMARY KEY(type, integration, timestamp)", kGenericPeriodEntities,
     std::size(kGenericPeriodEntities)},
    {"session_links", 18, 99, "PRIMARY KEY(id)", kSessionLinks, std::size(kSessionLinks)},
    {"template_tags", 19, 99, "PRIMARY KEY(id)", kTemplateTags, std::size(kTemplateTags)},
};

// Looks a table up by its exact, case-sensitive name, whatever the version: routes is found even
// for a version 22 snapshot. Callers have to test the result with declares before using it. The
// pointer leads into the constant kTables and stays valid for the whole run.
const HistoryTable *findTable(const QString &name)
{
    // A plain scan is enough for 26 entries. The names are all different, so the first match is
    // the one match.
    for (const HistoryTable &t : kTables) {
        if (name == QLatin1String(t.name))
            return &t;
    }
    // Null stands for a name that no version has declared; hasTable and table both test for it
    // before reading the entry.
    return nullptr;
}

// Tells whether a version lists the table. Both bounds count: routes, with 4 and 11, is declared
// in version 11 and no longer in version 12.
bool declares(const HistoryTable &t, int version)
{
    // The smallest `since` in kTables is 4, so versions below 4 declare no table at all. Nothing
    // limits the upper side to the current version: 23 would give the same tables as 22.
    return version >= t.since && version <= t.until;
}

} // namespace

// Returns the column with exactly this name, or null when the snapshot does not have it, be it
// unknown or newer than the snapshot's version. The pointer leads into this object's own vector,
// so it must not be kept after the table is destroyed or its columns are changed.
const ColumnInfo *SnapshotTable::column(const QString &columnName) const
{
    // The loop variable has to be a reference: the address returned below must be that of the
    // stored element, not of a copy that ends with the loop.
    for (const ColumnInfo &c : columns) {
        if (c.name == columnName)
            return &c;
    }
    return nullptr;
}

// Writes the CREATE statement from the snapshot's columns and its table constraint. It needs a
// table that the version declares: the empty one that SchemaSnapshot::table returns for other
// names has neither name nor columns and would give a statement SQLite rejects.
QString SnapshotTable::createStatement() const
{
    // Collecting the parts first and joining them at the end puts the commas between them and none
    // after the last, whether or not a table constraint follows.
    QStringList parts;
    // The definitions keep the order of `columns`, which becomes the column order of the new
    // table.
    for (const ColumnInfo &c : columns)
        parts << c.definition();
    // SQL wants table constraints after all the columns. For devices the text is empty, and adding
    // it anyway would leave a trailing comma and a syntax error.
    if (!tableConstraint.isEmpty())
        parts << tableConstraint;
    // With IF NOT EXISTS the statement does nothing when a table of that name is present, even if
    // its columns differ, so missing columns have to be added with addColumnStatement. The name is
    // quoted but not escaped, which holds for the plain names in kTables.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name + QStringLiteral("\" (") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(");");
}

// Writes the ALTER statement for one column, taken from the snapshot of a version that already has
// it. For apple_health_activities.source_name a version 22 snapshot gives the statement, while a
// version 21 snapshot gives an empty string.
QString SnapshotTable::addColumnStatement(const QString &columnName) const
{
    // The pointer is used up within this call, while the columns stay unchanged, so it cannot go
    // stale here.
    const ColumnInfo *c = column(columnName);
    // An empty string is the one sign of an unknown column; nothing is thrown or logged, so a
    // caller has to check for it or be certain of the name.
    if (!c)
        return {};
    // The statement has no IF NOT EXISTS form in SQLite: running it a second time on the same
    // table fails with a duplicate column error.
    return QStringLiteral("ALTER TABLE \"") + name + QStringLiteral("\" ADD COLUMN ") + c->definition() +
           QLatin1Char(';');
}

// Lists the tables of this version in the order of kTables, which puts devices before
// training_sessions and abstract_tags before template_tags. Version 4 gives 15 names, version 11
// gives 19, version 12 gives 18 because routes is gone, and version 22 gives 25.
QStringList SchemaSnapshot::tableNames() const
{
    QStringList names;
    for (const HistoryTable &t : kTables) {
        // Testing each entry on its own is needed because the entries are not sorted by version:
        // the Apple Health tables of version 20 stand before oura_activity_summary of version 4.
        if (declares(t, m_version))
            names << QString::fromLatin1(t.name);
    }
    return names;
}

// Answers for this snapshot's version, not for the history as a whole: routes gives true for
// version 11 and false for version 22.
bool SchemaSnapshot::hasTable(const QString &name) const
{
    const HistoryTable *t = findTable(name);
    // The null test has to come first, since declares takes a reference and an unknown name has no
    // entry to refer to.
    return t && declares(*t, m_version);
}

// Rebuilds one table as this version declared it: it filters the newest column list by version
// and, for one Garmin table, restores the earlier order. An unknown name, or a table this version
// does not declare, gives a table with an empty name and no columns, so callers who are not sure
// of the name should ask hasTable first.
SnapshotTable SchemaSnapshot::table(const QString &name) const
{
    SnapshotTable table;
    const HistoryTable *t = findTable(name);
    // The returned `table` is still in its default state here, which is how the caller can tell
    // that nothing was found.
    if (!t || !declares(*t, m_version))
        return table;
    // The name is copied from the entry, so the snapshot holds its own strings and does not depend
    // on the caller's.
    table.name = QString::fromLatin1(t->name);
    table.tableConstraint = QString::fromLatin1(t->tableConstraint);
    // Walks the list in its declared order, so the columns that pass the filter keep their order
    // relative to each other.
    for (size_t i = 0; i < t->columnCount; ++i) {
        const HistoryColumn &h = t->columns[i];
        // Skips a column that a later version brought. It has to go on and not stop, because newer
        // columns stand between older ones: for oura_sleeps in version 16 min_heart_rate is
        // skipped, and average_hrv, two entries further on, is still taken.
        if (h.since > m_version)
            continue;
        // Declared inside the loop so that each column starts from a fresh ColumnInfo and carries
        // nothing over from the one before.
        ColumnInfo c;
        c.name = QString::fromLatin1(h.name);
        c.fieldName = fieldNameOf(c.name);
        c.kind = h.kind;
        c.nullable = h.nullable;
        // HistoryColumn has no counterpart for this flag, so it is false for each column, even for
        // those that are not nullable. Do not read a rule about inserts from a snapshot.
        c.requiredOnInsert = false;
        c.constraint = QString::fromUtf8(h.constraint);
        table.columns.push_back(c);
    }
    // Before version 21 garmin_daily_activity_entities declared its two intensity durations
    // right after start_time_offset_in_seconds; version 21 moved them after max_stress_level.
    if (m_version < 21 && table.name == QLatin1String("garmin_daily_activity_entities")) {
        // Removes the named column from the table and hands it back, so that it can be put in at
        // another place. It captures by reference because it has to change `table` itself.
        auto take = [&](const char *columnName) {
            for (auto it = table.columns.begin(); it != table.columns.end(); ++it) {
                if (it->name == QLatin1String(columnName)) {
                    // The copy has to be made before the erase, which shifts the later columns
                    // down and leaves the iterator unusable.
                    ColumnInfo c = *it;
                    table.columns.erase(it);
                    // Returning at once also ends the loop, whose iterator is no longer valid
                    // after the erase.
                    return c;
                }
            }
            // Not reached with the present list, since both durations have a `since` of 0. If one
            // were renamed there, a column with an empty name would come back from here and be
            // inserted below.
            return ColumnInfo{};
        };
        // Both columns are taken out before the insert position is searched, because each erase
        // invalidates iterators into the vector. A position found earlier could not be used any
        // more.
        const ColumnInfo moderate = take("moderate_intensity_duration_in_seconds");
        const ColumnInfo vigorous = take("vigorous_intensity_duration_in_seconds");
        // Searches for the anchor by name and not by a fixed index, so columns may be added before
        // it without breaking this step. If the anchor were missing, the loop would end without an
        // insert and both durations would be lost from the snapshot.
        for (auto it = table.columns.begin(); it != table.columns.end(); ++it) {
            if (it->name == QLatin1String("start_time_offset_in_seconds")) {
                // The insert goes in front of the given position, hence the step to the element
                // after the anchor. The anchor is the 12th column, so the durations become the
                // 13th and 14th, in this order, and floors_climbed moves from 13th to 15th. The
                // total is 30 again.
                table.columns.insert(std::next(it), {moderate, vigorous});
                // Leaving the loop is required: the insert may move the vector to new memory, and
                // going on with the old iterator would be undefined behaviour.
                break;
            }
        }
    }
    return table;
}

// Builds each table of this version, in the order of tableNames, so running their CREATE
// statements one after another makes a parent table before the table that refers to it. The result
// is a set of independent copies that stay valid without the snapshot.
std::vector<SnapshotTable> SchemaSnapshot::entities() const
{
    std::vector<SnapshotTable> tables;
    // The names come from the same version check that table makes, so none of the tables added
    // here is the empty one.
    for (const QString &name : tableNames())
        tables.push_back(table(name));
    return tables;
}

} // namespace zavoriz
