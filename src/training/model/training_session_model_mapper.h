#pragma once

#include "training/model/training_session_lap_model_mapper.h"
#include "training/model/training_session_model.h"
#include "core/zone_bounds.h"

#include <QHash>

#include <optional>
#include <vector>

namespace zavoriz {

struct TrainingSessionEntity;
struct TrainingSessionSessionEntity;
struct SessionLap;

// Builds whole sessions from the rows of one session (its training_sessions row, its
// sub-session and lap rows, its device) with the athlete's zones. Fills summary values the rows
// lack from the lap samples, sums the zone times and converts for miles (distance metres -> km
// -> miles, speeds km/h -> mph, paces min/km -> min/mile). Sorts the row lists it is given.
// Nullopt (with *error) when the session row lacks start time, end time or duration, or a lap
// row lacks start or end time.
std::optional<TrainingSession>
mapTrainingSessionFromEntities(const TrainingSessionEntity &session,
                               std::vector<TrainingSessionSessionEntity> &subSessions,
                               std::vector<SessionLap> &laps, const std::optional<Device> &device,
                               const TrainingZones &zones, QString *error = nullptr,
                               const QHash<QString, LapSampleTexts> *sampleTexts = nullptr);

// `sampleTexts`, when given, holds the sample columns of the lap rows by lap id (as the session
// readers take them from the database, the rows' own sample columns left null).
std::optional<TrainingSubSession> mapSubSessionFromEntity(const TrainingSessionSessionEntity &subSession,
                                                          std::vector<SessionLap> &laps,
                                                          const TrainingZones &zones,
                                                          QString *error = nullptr,
                                                          const QHash<QString, LapSampleTexts> *sampleTexts = nullptr);

// A device row that stands for "no device" (all texts empty): sessions saved without a device
// refer to it, and readers give such sessions no device.
bool isPlaceholderDevice(const Device &device);

} // namespace zavoriz
