#pragma once

#include "core/value.h"
#include "data/devices/device.h"
#include "core/sample_series.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace zavoriz {

// The training-session model: a session, its sport segments (sub-sessions) and their laps with
// the per-sample series. Plain values (rule of zero): build them with designated initialisers
// and change a copy's fields instead of a copyWith. Values keep the units their producer stored;
// the readers of the training tables take speeds as km/h and paces as min/km.
//
// A session's and a sub-session's summary figures that a source may not give (calories, heart
// rate, cadence, power, speed, pace, altitude, ascent and descent, steps, the exercise load and
// the aerobic and anaerobic training effects) are optional: absent is not zero, and is stored as
// NULL and written as null. A lap keeps 0 for them.
//
// Map forms: toMap (plain, read back by fromMap), toJson (its JSON text) and
// toMapDomainPrefixed (keys "<integration>.training.<field>", the input of session scripts and
// of the metric queries). Instants are written as integer milliseconds since the epoch and
// durations as whole seconds.

using TrainingDuration = std::chrono::microseconds;
using ZoneDurations = ZoneMap<TrainingDuration>;
using ZoneShares = ZoneMap<double>;

struct Lap {
    QString id;
    QString subSessionId;
    QString sessionId;
    SampleSeries<qint64> hrSamples;
    SampleSeries<double> altitudeSamples;
    SampleSeries<GeoPosition> positionSamples;
    SampleSeries<double> distanceSamples;
    SampleSeries<double> speedSamples;
    SampleSeries<qint64> timeSamples; // no table column stores it
    SampleSeries<double> cadenceSamples;
    SampleSeries<double> powerSamples;
    SampleSeries<double> paceSamples; // derived from speed as 60 / speed
    QDateTime startTime;
    QDateTime endTime;
    QString type;
    double cadenceAverage = 0;
    double totalDistance = 0;
    QString distanceUnits;
    TrainingDuration duration{0};
    QString durationUnits;
    qint64 caloriesTotal = 0;
    double paceAverage = 0;
    double paceMax = 0;
    double paceMin = 0;
    double altitudeAverage = 0;
    double altitudeMax = 0;
    double altitudeMin = 0;
    double ascentTotal = 0;
    double descentTotal = 0;
    double cadenceMax = 0;
    double speedMax = 0;
    double speedAvg = 0;
    QString notes;
    double powerAverage = 0;
    QString triggerMethod;
    double powerMax = 0;
    qint64 stepsTotal = 0;
    qint64 hrAverage = 0;
    qint64 hrMax = 0;
    ZoneShares hrPercentageInZones;
    ZoneDurations hrDurationInZones;
    ZoneDurations paceDurationInZones;
    ZoneDurations powerDurationInZones; // no map form writes it

    Value toMap() const;
    QByteArray toJson() const;
    Value toMapDomainPrefixed(const QString &integration) const;
    // Nullopt, with *error set, when a required key is missing or a value has the wrong kind.
    static std::optional<Lap> fromMap(const Value &map, QString *error = nullptr);

    bool operator==(const Lap &other) const;
    size_t hash() const;
    QString toString() const;
};

struct TrainingSubSession {
    QString id;
    QString sessionId;
    QString type = QStringLiteral("Unknown");
    QDateTime startTime;
    QDateTime endTime;
    std::optional<double> cadenceAverage;
    std::optional<double> totalDistance;
    QString distanceUnits;
    TrainingDuration duration{0};
    QString durationUnits;
    std::optional<qint64> caloriesTotal;
    std::optional<double> paceAverage;
    std::optional<double> paceMax;
    std::optional<double> altitudeAverage;
    std::optional<double> altitudeMax;
    std::optional<double> altitudeMin;
    std::optional<double> ascentTotal;
    std::optional<double> descentTotal;
    std::optional<double> cadenceMax;
    std::optional<double> speedMax;
    std::optional<double> speedAvg;
    QString notes;
    std::optional<double> powerAverage;
    QString triggerMethod;
    std::optional<double> powerMax;
    std::optional<qint64> stepsTotal;
    std::optional<qint64> hrAverage;
    std::optional<qint64> hrMax;
    std::optional<double> exerciseLoad;
    std::optional<double> aerobicTrainingEffect;
    std::optional<double> anaerobicTrainingEffect;
    QString primaryBenefit;
    std::vector<Lap> laps;
    ZoneDurations hrDurationInZones;
    ZoneShares pacePercentageInZones;
    ZoneDurations paceDurationInZones;

    Value toMap() const;
    QByteArray toJson() const;
    Value toMapDomainPrefixed(const QString &integration) const;
    static std::optional<TrainingSubSession> fromMap(const Value &map, QString *error = nullptr);

    bool operator==(const TrainingSubSession &other) const;
    size_t hash() const;
    QString toString() const;
};

struct TrainingSession {
    QString id;
    QString type;
    QString integration;
    qint64 startTimeUtcOffset = 0;
    std::vector<TrainingSubSession> sessions;
    QDateTime date; // local midnight of the start day
    QDateTime startTime;
    QDateTime endTime;
    std::optional<double> totalDistance;
    QString distanceUnits;
    TrainingDuration duration{0};
    QString durationUnits;
    std::optional<qint64> caloriesTotal;
    std::optional<double> paceAverage;
    std::optional<double> paceMax;
    std::optional<double> altitudeAverage;
    std::optional<double> altitudeMax;
    std::optional<double> altitudeMin;
    std::optional<double> ascentTotal;
    std::optional<double> descentTotal;
    std::optional<double> cadenceAverage;
    std::optional<double> cadenceMax;
    std::optional<double> speedMax;
    std::optional<double> speedAvg;
    QString notes;
    std::optional<double> powerAverage;
    std::optional<double> powerMax;
    QString triggerMethod;
    std::optional<qint64> stepsTotal;
    std::optional<qint64> hrAverage;
    std::optional<qint64> hrMax;
    std::optional<QString> deviceId;
    std::optional<Device> device;
    std::optional<double> polarCardioLoad;
    std::optional<double> polarMuscleLoad;
    std::optional<double> polarPerceivedLoad;
    std::optional<QString> polarCardioLoadInterpretation;
    std::optional<QString> polarMuscleLoadInterpretation;
    std::optional<QString> polarPerceivedLoadInterpretation;
    std::optional<QString> userRpe;
    std::optional<qint64> proteinPercentage;
    std::optional<qint64> fatPercentage;
    std::optional<qint64> carbsPercentage;
    std::optional<qint64> runningIndex;
    std::optional<qint64> hrZone1, hrZone2, hrZone3, hrZone4, hrZone5, hrZone6, hrZone7, hrZone8;
    std::optional<qint64> paceZone1, paceZone2, paceZone3, paceZone4, paceZone5;
    std::optional<double> exerciseLoad;
    std::optional<double> aerobicTrainingEffect;
    std::optional<double> anaerobicTrainingEffect;
    QString primaryBenefit;
    ZoneDurations hrDurationInZones;
    ZoneShares pacePercentageInZones; // fractions from 0 to 1
    ZoneDurations paceDurationInZones;

    Value toMap() const;
    QByteArray toJson() const;
    Value toMapDomainPrefixed() const;
    static std::optional<TrainingSession> fromMap(const Value &map, QString *error = nullptr);

    // Whether some lap of some sub-session carries samples of the kind.
    bool hasHrSamples() const;
    bool hasSpeedSamples() const;
    bool hasPowerSamples() const;
    bool hasCadenceSamples() const;
    bool hasAltitudeSamples() const;
    bool hasPositionSamples() const;
    bool hasDistanceSamples() const;
    bool hasTimeSamples() const;
    bool hasPaceSamples() const;
    bool hasAnySamples() const; // the first eight; pace is not consulted

    std::optional<qint64> hrZone(int n) const;   // 1 to 8
    std::optional<qint64> paceZone(int n) const; // 1 to 5
    void setHrZone(int n, std::optional<qint64> seconds);
    void setPaceZone(int n, std::optional<qint64> seconds);

    bool operator==(const TrainingSession &other) const;
    size_t hash() const;
    QString toString() const;
};

// Whether the sub-sessions that have a cadence (a figure or samples) all count the same thing:
// steps or strokes, or crank turns on a bike. A session whose legs mix them has no cadence of
// its own: "118 spm" over a ride and a run would be neither.
bool cadencesCountOneThing(const std::vector<TrainingSubSession> &subs);

} // namespace zavoriz
