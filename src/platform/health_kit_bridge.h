#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace zavoriz {

// The value of a workout point: its activity type's name ("RUNNING", "CYCLING", ...).
struct HealthWorkoutValue {
    QString activityType;
    bool operator==(const HealthWorkoutValue &) const = default;
};

// What a workout adds up to, when the source recorded it; a figure it did not record is absent.
struct HealthWorkoutSummary {
    std::optional<double> totalEnergyBurned;
    std::optional<double> totalDistance;
    bool operator==(const HealthWorkoutSummary &) const = default;
};

// One health data point as the HealthKit bridge hands it over. A value; any thread.
struct HealthDataPoint {
    QString uuid;
    std::variant<double, HealthWorkoutValue> value = 0.0;   // a number, or a workout value
    QString dataType;             // the data type's upper-case name: "HEART_RATE", "WORKOUT", ...
    QString unit;                 // the unit's name: "BEATS_PER_MINUTE", "COUNT", ...
    // The instants of the point. The export bridge gives them in UTC (making a local time per
    // point costs a time-zone lookup each); use toLocalTime() for a calendar day.
    QDateTime dateFrom;
    QDateTime dateTo;
    QString sourceDeviceId = QStringLiteral("unknown");
    QString sourceId;             // dotted id of the recording app or device: "com.apple.health.ABC"
    QString sourceName;           // its display name: "Apple Watch"
    QString recordingMethod = QStringLiteral("unknown");   // "active", "automatic", "manual" or "unknown"
    std::optional<HealthWorkoutSummary> workoutSummary;

    bool isNumeric() const { return std::holds_alternative<double>(value); }
    // The number; throws std::invalid_argument for a workout value.
    double numericValue() const;
    // The workout value; throws std::invalid_argument for a number.
    const HealthWorkoutValue &workoutValue() const;

    bool operator==(const HealthDataPoint &) const = default;
};

// The one operation of HealthKit the app uses: read the points of some data types whose start
// lies between two times. Implementations may be called from the UI thread; the read itself
// runs elsewhere and the future fails (std::runtime_error with a message) when it cannot read.
class HealthKitBridge {
public:
    virtual ~HealthKitBridge() = default;

    virtual QFuture<std::vector<HealthDataPoint>> getHealthDataFromTypes(const QStringList &types,
                                                                         const QDateTime &start,
                                                                         const QDateTime &end) = 0;

    // Every data-type name the bridge knows, upper case ("WORKOUT" among them).
    static const QStringList &dataTypeNames();
};

// There is no HealthKit on this machine: this bridge reads an export of it instead, a JSON file
// or a folder of them (its *.json files, in name order). Each file is an array of
//   {"uuid", "type", "value", "unit", "dateFrom", "dateTo", "sourceId", "sourceName",
//    "sourceDeviceId", "recordingMethod", "workoutSummary"}
// with times in epoch milliseconds, "value" a number or, for WORKOUT, {"activityType": name},
// "recordingMethod" 1, 2, 3 for active, automatic, manual (anything else unknown), and a missing
// "sourceDeviceId" read as "unknown", and a workout summary's missing or null figure absent. A
// missing export reads as no points; a file that is no array of points fails the whole read,
// naming the file, and a point that cannot be read is skipped and logged, the file's others
// read. Reads on a worker thread.
class ExportFileHealthKitBridge final : public HealthKitBridge {
public:
    explicit ExportFileHealthKitBridge(QString exportPath);

    // ZAVORIZ_HEALTHKIT_EXPORT when set, else <appDirectory>/apple_health_export.
    static QString exportPathFor(const QString &appDirectory);

    const QString &exportPath() const { return m_exportPath; }

    QFuture<std::vector<HealthDataPoint>> getHealthDataFromTypes(const QStringList &types, const QDateTime &start,
                                                                 const QDateTime &end) override;

    // The read itself, on the calling thread; throws std::runtime_error naming a bad file.
    static std::vector<HealthDataPoint> readExport(const QString &exportPath, const QStringList &types,
                                                   const QDateTime &start, const QDateTime &end);

private:
    QString m_exportPath;
};

}  // namespace zavoriz
