#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One merged Oura daily-stress and resilience day.
// Row of the table "oura_stress_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct OuraStressEntity {
    QString id;
    QDateTime date;
    double stressHigh = 0;
    double recoveryHigh = 0;
    QString daySummary;
    double contributorSleepRecovery = 0;
    double contributorDaytimeRecovery = 0;
    double stress = 0;
    QString level;

    bool operator==(const OuraStressEntity &other) const;
};

template <> const Table<OuraStressEntity> &tableOf<OuraStressEntity>();

inline const Table<OuraStressEntity> &ouraStressEntitiesTable()
{
    return tableOf<OuraStressEntity>();
}
using OuraStressEntitiesCompanion = Companion<OuraStressEntity>;

inline size_t qHash(const OuraStressEntity &row, size_t seed = 0)
{
    return tableOf<OuraStressEntity>().hash(row, seed);
}

} // namespace zavoriz
