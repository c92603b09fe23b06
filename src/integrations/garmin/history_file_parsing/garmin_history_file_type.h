#pragma once

#include <QString>

#include <optional>

namespace zavoriz {

// The kind of one file of a Garmin Connect export, told by its name.
enum class GarminHistoryFileType { TrainingSession, DailyActivity, DailyWellness, HeartRateZones, PowerZones, SleepData, Unknown };

QString memberName(GarminHistoryFileType type);   // "trainingSession", the key of the import counts
std::optional<GarminHistoryFileType> garminHistoryFileTypeFromName(const QString &memberName);

// The kind of a file name (the last segment of a path), compared in lower case.
GarminHistoryFileType getFileType(const QString &fileName);

} // namespace zavoriz
