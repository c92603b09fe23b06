#pragma once

#include "core/value.h"
#include "integrations/polar/history_file_parsing/polar_history_nightly_recovery_parser.h"
#include "sleep/sleep_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zavoriz {

// The 24/7 heart rate of a whole import as (milliseconds since the epoch, bpm), sorted by time.
using PolarHrPoints = std::vector<std::pair<qint64, double>>;
// The sleep-score entries of an import by the night's text as the export writes it.
using PolarSleepScores = std::map<QString, Value>;

// What every sleep-result task of one import reads. Shared, never changed once the tasks run.
struct PolarSleepInputs {
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::shared_ptr<const PolarHrPoints> hrPoints;
    std::shared_ptr<const PolarNightlyRecoveryMaps> recovery;
    std::shared_ptr<const PolarSleepScores> scores;   // none or empty: no score entries
};

// Reads one sleep-result file of a Polar Flow export (one element per night) into Polar sleep
// records, joining each night with its score entry (or estimating the scores), the 24/7 heart
// rate measured during the sleep and the night's nightly-recovery HRV. Pure; runs on the
// import's workers. Throws polar_export::PolarExportError at the first missing or mistyped
// required value (no sleep of the file is then given); elements that are not objects or have
// no "night" are skipped.
class PolarHistorySleepDataParser final {
public:
    using Pair = std::pair<Value, std::optional<Value>>;   // a night's entry and its score entry

    static std::vector<Sleep> parseSleepEntriesWithScoresAndHrFromJsonString(const QByteArray &text,
                                                                             const PolarSleepInputs &inputs);
    // The same, each night taking the score entry under its "night" text.
    static std::vector<Sleep> parseSleepEntriesWithScoresMapAndHrFromJsonString(const QByteArray &text,
                                                                                const PolarSleepInputs &inputs);
    static std::vector<Sleep> parseSleepEntriesFromFileWithScoresAndHr(const std::vector<Pair> &pairs,
                                                                       const PolarSleepInputs &inputs);
    static std::optional<Sleep> parseSleepEntryWithScoreAndHr(const Value &entry, const std::optional<Value> &score,
                                                              const PolarSleepInputs &inputs);
};

} // namespace zavoriz
