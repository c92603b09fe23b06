#pragma once

#include "core/value.h"
#include "training/model/training_session_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavoriz {

// Reads one training-session file of a Polar Flow export into a session: one sub-session per
// exercise, laps from the exercise's automatic laps (with a remainder lap up to its end) or one
// lap for the whole exercise, the samples spread over the laps, and the last lap of each
// exercise recalculated from its samples. Pure; runs on the import's workers. Throws
// polar_export::PolarExportError for a file that is not a JSON object, a missing or mistyped
// required value, an unreadable time, a number out of range or an empty "exercises" list.
class PolarHistoryTrainingDataParser final {
public:
    // None for a session outside the range: starting on a day before `start`'s or ending on a
    // day after `end`'s (local days).
    static std::optional<TrainingSession> parseSessionFromJsonFileString(const QByteArray &text, const QString &path,
                                                                         const std::optional<QDateTime> &start,
                                                                         const std::optional<QDateTime> &end);
    static std::optional<TrainingSession> parseTrainingSessionFile(const Value &object, const QString &path,
                                                                   const std::optional<QDateTime> &start,
                                                                   const std::optional<QDateTime> &end);
    // At or after the lap's start and before its end.
    static bool isSampleDuringLap(qint64 epochMs, const Lap &lap);
};

} // namespace zavoriz
