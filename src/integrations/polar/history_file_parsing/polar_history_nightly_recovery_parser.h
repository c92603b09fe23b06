#pragma once

#include "core/sample_series.h"
#include "core/value.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <map>
#include <optional>

namespace zavoriz {

// One night's nightly-recovery summary; a point made from a series alone has only the night.
struct PolarNightlyRecoveryDataPoint {
    QDateTime night;   // local midnight of the night's date
    std::optional<qint64> meanNightlyRecoveryRmssd;

    bool operator==(const PolarNightlyRecoveryDataPoint &) const = default;
};

// One night's heart-rate-variability series, with its statistics (each 0 for an empty series):
// the mean, the smallest value above 0 and the largest, rounded half away from zero.
struct PolarNightlyRecoverySampleDataPoint {
    SampleSeries<double> hrvSamples;   // milliseconds since the epoch -> ms RMSSD

    qint64 hrvAvg() const;
    qint64 hrvMin() const;
    qint64 hrvMax() const;
};

// Both maps of a nightly-recovery file, keyed by the night's local date.
struct PolarNightlyRecoveryMaps {
    std::map<QDate, PolarNightlyRecoveryDataPoint> recoveryDataPoints;
    std::map<QDate, PolarNightlyRecoverySampleDataPoint> recoverySamples;
};

// Reads a nightly-recovery file of a Polar Flow export: the summaries of the nights in the
// range, and the HRV series of every night (series are not filtered by the range). A file that
// is not a JSON list gives empty maps; a malformed element is dropped. Pure; runs on the
// import's workers.
class PolarHistoryNightlyRecoveryParser final {
public:
    static PolarNightlyRecoveryMaps parseNightlyRecoveryFromJsonStringToMaps(const QByteArray &text,
                                                                            const std::optional<QDateTime> &start,
                                                                            const std::optional<QDateTime> &end);

private:
    static std::optional<PolarNightlyRecoveryDataPoint> parseSummaryEntry(const Value &entry);
    static void parseTimeSeriesDataToMap(const Value &entry, PolarNightlyRecoveryMaps &maps);
};

} // namespace zavoriz
