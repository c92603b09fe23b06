#pragma once

#include "core/value.h"

#include <QString>

#include <chrono>
#include <optional>

namespace zavoriz {

// How the files of a Polar Flow export write their values, read the same way by every Polar
// parser. Pure; any thread.
class PolarHistoryDataParser final {
public:
    // "PT1H30M15.5S" and the like (hours, minutes, seconds with a fraction; a leading "-"
    // negates). Seconds keep millisecond precision, rounded half away from zero; missing parts
    // count 0, and null or an empty text give 0. Throws std::out_of_range for a digit run too
    // long for a 64-bit number.
    static std::chrono::microseconds parseDuration(const Value &text);
    static std::chrono::microseconds parseDuration(const QString &text);
    // The lower-case UUID before ".json" at the end of the file name, else the file name up to
    // its first ".".
    static QString extractIdFromFilePath(const QString &path);
    // A number, or a text that spells one; 0 for anything else.
    static double parseNumeric(const Value &value);
};

// The kind of one file of a Polar Flow export, told by its name (case-sensitive).
enum class PolarHistoryFileType { Activity, TrainingSession, Hr247, SleepResult, SleepScore, PpiSamples, NightlyRecovery, Unknown };

QString memberName(PolarHistoryFileType type);   // "activity", "trainingSession", "hr247", ...
std::optional<PolarHistoryFileType> polarHistoryFileTypeFromName(const QString &memberName);
PolarHistoryFileType getPolarFileType(const QString &fileName);

} // namespace zavoriz
