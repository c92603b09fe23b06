/*
 * Declares the row struct for a night of sleep and the ways to reach its table descriptor. The
 * struct holds plain values; the accessor, equality and hashing go through tableOf, which is
 * defined in the source file. A new field needs a member here and a column there, at the same
 * position.
 */
#pragma once

#include "data/table.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// One Polar night, keyed by its date text.
// Row of the table "polar_sleeps"; fields in column order. The descriptor (tableOf) gives
// its CREATE statement, column map, JSON, text form and the mapping of result rows.
struct PolarSleep {
    QString date;
    QDateTime startTime;
    QDateTime endTime;
    QString deviceId;
    // The numbers from here to sleepGoal start at 0, so in a default-built row an unset value
    // looks the same as a measured 0.
    double continuity = 0;
    qint64 continuityClass = 0;
    qint64 lightSleep = 0;
    qint64 deepSleep = 0;
    qint64 remSleep = 0;
    qint64 unrecognizedSleep = 0;
    qint64 sleepScore = 0;
    qint64 totalInterruptionDuration = 0;
    qint64 shortInterruptionDuration = 0;
    qint64 longInterruptionDuration = 0;
    qint64 sleepCharde = 0;
    qint64 sleepGoal = 0;
    // From here on the fields are optional: an empty one means no value, which stays distinct from
    // 0 or an empty text.
    std::optional<qint64> sleepRating;
    std::optional<qint64> sleepCycles;
    std::optional<double> groupDurationScore;
    std::optional<double> groupSolidityScore;
    std::optional<double> groupRegenerationScore;
    std::optional<QString> hypnogram;
    std::optional<QString> heartRateSamples;
    std::optional<qint64> heartRateAvg;
    std::optional<qint64> heartRateMin;
    std::optional<qint64> heartRateMax;
    std::optional<qint64> beatToBeatAvg;
    std::optional<qint64> beatToBeatMin;
    std::optional<qint64> beatToBeatMax;
    std::optional<qint64> hrvAvg;
    std::optional<qint64> hrvMin;
    std::optional<qint64> hrvMax;
    std::optional<double> breathingRateAvg;
    std::optional<double> breathingRateMin;
    std::optional<double> breathingRateMax;
    std::optional<qint64> nightlyRechargeStatus;
    std::optional<double> ansCharge;
    std::optional<qint64> ansChargeStatus;
    std::optional<QString> hrvSamples;
    std::optional<QString> breathingSamples;

    bool operator==(const PolarSleep &other) const;
};

template <> const Table<PolarSleep> &tableOf<PolarSleep>();

inline const Table<PolarSleep> &polarSleepsTable()
{
    return tableOf<PolarSleep>();
}
using PolarSleepsCompanion = Companion<PolarSleep>;

// Uses the same descriptor as operator==, because equal rows must give equal hashes for QHash and
// QSet to find them.
inline size_t qHash(const PolarSleep &row, size_t seed = 0)
{
    return tableOf<PolarSleep>().hash(row, seed);
}

} // namespace zavoriz
