/*
 * Describes the merged stress and resilience day as one table row and lets the descriptor decide
 * equality.
 */
#include "data/tables/oura_stress_entity.h"

namespace zavoriz {

template <> const Table<OuraStressEntity> &tableOf<OuraStressEntity>()
{
    // The key is the text id; date is an ordinary column. Six of the members are doubles, so the
    // compiler would not notice two member pointers exchanged between, say, stress_high and
    // recovery_high.
    static const Table<OuraStressEntity> table(
        TableNames{"oura_stress_entities", "OuraStressEntity", "OuraStressEntitiesCompanion", true},
        {
            column("id", &OuraStressEntity::id),
            column("date", &OuraStressEntity::date),
            column("stress_high", &OuraStressEntity::stressHigh),
            column("recovery_high", &OuraStressEntity::recoveryHigh),
            column("day_summary", &OuraStressEntity::daySummary),
            column("contributor_sleep_recovery", &OuraStressEntity::contributorSleepRecovery),
            column("contributor_daytime_recovery", &OuraStressEntity::contributorDaytimeRecovery),
            column("stress", &OuraStressEntity::stress),
            column("level", &OuraStressEntity::level),
        },
        {"id"});
    return table;
}

bool OuraStressEntity::operator==(const OuraStressEntity &other) const
{
    return tableOf<OuraStressEntity>().equal(*this, other);
}

} // namespace zavoriz
