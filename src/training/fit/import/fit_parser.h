#pragma once

#include "data/devices/device.h"
#include "training/import/activity_parse_result.h"
#include "training/model/training_session_model.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fit {
struct FitFile;
class LapMessage;
class SessionMessage;
} // namespace fit

namespace zavoriz {

// The FIT activity import: the bytes of one activity (or workout) file from a watch or bike
// computer to one TrainingSession with its device, one sub-session per `session` message, the
// laps with their sample series and the summary figures. Pure functions, any thread.
//
// Units: distances, altitudes, ascent and descent in metres; every speed in km/h (the file's m/s
// converted, for every source, so sessions of all sources read back alike); pace 60 / speed in
// min/km; calories in kcal.
//
// Outcome: a session; no session with a reason (no file_id message, a file type other than
// activity or workout); or an error for a file that cannot be decoded or lacks what a session
// needs (no session message, a session or lap without start time or elapsed time).
ActivityParseResult parseFit(std::span<const uint8_t> bytes,
                             const std::optional<QString> &idFromIntegration = {},
                             const std::optional<QString> &integration = {});
ActivityParseResult parseFit(const QByteArray &bytes, const std::optional<QString> &idFromIntegration = {},
                             const std::optional<QString> &integration = {});

// True for the file types activity (4) and workout (5); false for other types, numbers the
// profile does not know and none.
bool isValidFile(std::optional<int64_t> type);

// The recording device from the file's first file_id message. A manufacturer other than Garmin
// and Polar, or one the profile does not know, is "unknown"; so is a product that cannot be named.
Device parseDevice(const fit::FitFile &file);

// "GarminProduct.<name>" for a Garmin product number (-1: absent); "unknown" otherwise.
QString parseProductName(int64_t product, std::optional<int64_t> manufacturer);

// The session id taken from the file_id message: Garmin: time_created in ms; Polar: the first
// sub-session's type, "_" and its start in ms; others: time_created, "_" and the serial number
// (or the file type). Without time_created the first sub-session's start takes its place.
std::optional<QString> createIdFromFileIdMessage(const fit::FitFile &file,
                                                 const std::vector<TrainingSubSession> &subSessions);

// The text after the last ".", in lower case: "Sport.running" gives "running".
QString parseFitSport(const QString &text);

// One `session` message to a sub-session, one `lap` message to a lap (no samples yet). Nullopt,
// with *error set, when start_time or total_elapsed_time is missing.
std::optional<TrainingSubSession> fromSessionMessage(const fit::SessionMessage &message,
                                                     QString *error = nullptr);
std::optional<Lap> fromLapMessage(const fit::LapMessage &message, QString *error = nullptr);

} // namespace zavoriz
