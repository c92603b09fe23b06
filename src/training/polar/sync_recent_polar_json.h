#pragma once

#include "core/value.h"
#include "training/model/training_session_model.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zavoriz {

class HttpClient;
class ZavorizDatabase;

// An exercise of the Polar list that cannot be made into a session: a required key missing or
// a value of another type; the message names the key.
class PolarExerciseFormatError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// <apiBaseUrl>/api/polar/proxy/v3/exercises?samples=true&zones=true&route=true
QString proIntegrationPolarExerciseUrl(const QString &apiBaseUrl);

// One exercise object of the Polar AccessLink list to a session with one sub-session and one
// lap, all three with the exercise's id. Speeds stay as Polar sends them, km/h, which is how
// sessions hold them. Throws PolarExerciseFormatError.
TrainingSession parsePolarJsonSession(const Value &exercise);
// One element of "samples": its "data" values from the start, "recording_rate" seconds apart
// (1 when absent). A piece that is empty or not a number stores nothing; its time still counts.
SampleSeries<double> parsePolarSampleSimple(const Value &sample, const QDateTime &start);
// "heart_rate_zones" to zone name ("zone_<index>") and time in zone, in order; elements without
// "in_zone" are skipped.
ZoneDurations parsePolarHeartRateZones(const Value &zones);

// What the Polar exercise sync works with.
struct PolarExerciseSync {
    HttpClient *http = nullptr;
    ZavorizDatabase *database = nullptr;        // the ids already stored
    QString apiBaseUrl;
    std::optional<QString> idToken;             // none: nothing is sent
    std::function<QFuture<void>(const TrainingSession &)> save;
};

// Fetches the Polar exercise list through the backend's proxy, skips exercises whose id is
// stored as a Polar session, and saves each other one (in list order, each awaited). An
// exercise that does not parse, or whose save fails, is logged and skipped. Completes with the
// sessions saved; empty without a token, for an answer other than 200, and when the request or
// the list fails (logged). Never fails.
QFuture<std::vector<TrainingSession>> syncRecentPolarJson(PolarExerciseSync sync);

}  // namespace zavoriz
