#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One merged Oura body-sensing day; keyed by its (nullable) timestamp.
// Row of the table "oura_sensing_entities"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct OuraSensingEntity {
    QDateTime date;
    std::optional<QDateTime> timestamp;
    std::optional<double> cardiovascularAge;
    std::optional<double> vo2Max;
    std::optional<double> spo2Percentage;
    std::optional<double> breathingDisturbanceIndex;

    bool operator==(const OuraSensingEntity &other) const;
};

template <> const Table<OuraSensingEntity> &tableOf<OuraSensingEntity>();

inline const Table<OuraSensingEntity> &ouraSensingEntitiesTable()
{
    return tableOf<OuraSensingEntity>();
}
using OuraSensingEntitiesCompanion = Companion<OuraSensingEntity>;

inline size_t qHash(const OuraSensingEntity &row, size_t seed = 0)
{
    return tableOf<OuraSensingEntity>().hash(row, seed);
}

} // namespace zavoriz
