/*
 * Reads health data points from exported JSON files and hands over those of the wanted types that
 * start within a time span. getHealthDataFromTypes runs readExport on a pool thread, which goes
 * through the files in order and collects into one list. Errors come in two sizes: a bad point is
 * thrown as MalformedPoint, caught in readFile and skipped, while a bad file throws
 * std::runtime_error, which ends the read and reaches the caller through the future.
 */
#include "platform/health_kit_bridge.h"

#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

namespace zavoriz {

namespace {

using Json = nlohmann::json;

Logger exportLog()
{
    return getLogger(QStringLiteral("health_kit_export"));
}

// Both texts go in with one arg() call, so a "%2" inside a file name is not taken for a
// placeholder.
[[noreturn]] void failExport(const QString &file, const QString &what)
{
    throw std::runtime_error(QStringLiteral("Malformed Apple Health export %1: %2").arg(file, what).toStdString());
}

// One point of a file that cannot be read: it is skipped, the file's other points are read.
struct MalformedPoint {
    // Not derived from std::exception, so the handler in readFile catches just this type; another
    // exception, such as a failed allocation, still ends the whole read.
    QString what;
};

[[noreturn]] void failPoint(const QString &what)
{
    throw MalformedPoint{what};
}

// Missing and null both give the fallback, but a value of another kind makes the point malformed:
// "uuid": 5 throws rather than becoming "5".
QString textField(const Json &object, const char *key, const QString &fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        failPoint(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get_ref<const std::string &>());
}

qint64 timeField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // Whole numbers only: 1700000000000 is taken, 1700000000000.5 or "1700000000000" in quotes
    // makes the point malformed. There is no fallback, since a point without its times cannot be
    // placed in the span.
    if (it == object.end() || !it->is_number_integer())
        failPoint(QStringLiteral("\"%1\" must be epoch milliseconds").arg(QLatin1String(key)));
    return it->get<qint64>();
}

// A figure the source did not record (missing or null) stays absent.
std::optional<double> numberField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        failPoint(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return it->get<double>();
}

QString recordingMethodName(const Json &object)
{
    // Unlike the other field readers this one does not fail the point: a missing, null, textual or
    // unlisted value gives "unknown".
    const auto it = object.find("recordingMethod");
    if (it == object.end() || !it->is_number_integer())
        return QStringLiteral("unknown");
    switch (it->get<qint64>()) {
    case 1:
        return QStringLiteral("active");
    case 2:
        return QStringLiteral("automatic");
    case 3:
        return QStringLiteral("manual");
    default:
        return QStringLiteral("unknown");
    }
}

QStringList exportFiles(const QString &exportPath)
{
    const QFileInfo info(exportPath);
    // A missing export gives an empty list, so readExport returns no points instead of an error.
    if (!info.exists())
        return {};
    // A path to a single file is taken whatever its extension; the *.json filter applies to
    // folders.
    if (info.isFile())
        return {info.absoluteFilePath()};
    QStringList files;
    const QDir dir(exportPath);
    // Subfolders are not searched, and files without read permission are left out here rather than
    // failing the read. Sorting by name makes the order of the points repeatable.
    for (const QFileInfo &entry :
         dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name))
        files << entry.absoluteFilePath();
    return files;
}

void readPoint(const Json &object, const QSet<QString> &types, qint64 startMs, qint64 endMs,
               std::vector<HealthDataPoint> &points)
{
    // Type, both times and the presence of a value are checked before the filter, so a point that
    // lacks one of them is reported even when its type was not asked for. The remaining fields are
    // read, and can fail, only for points that pass the filter.
    if (!object.is_object())
        failPoint(QStringLiteral("it is not an object"));
    const QString type = textField(object, "type", {});
    if (type.isEmpty())
        failPoint(QStringLiteral("it has no \"type\""));
    const qint64 fromMs = timeField(object, "dateFrom");
    const qint64 toMs = timeField(object, "dateTo");
    const auto value = object.find("value");
    if (value == object.end())
        failPoint(QStringLiteral("it has no \"value\""));
    // Both ends count, and only the start of the point is compared: for a span of 1000 to 2000,
    // dateFrom 1000 and 2000 are kept, 999 and 2001 are not, and a point from 900 to 1500 is left
    // out. Type names must match exactly, case included.
    if (!types.contains(type) || fromMs < startMs || fromMs > endMs)
        return;

    HealthDataPoint point;
    point.uuid = textField(object, "uuid", {});
    point.dataType = type;
    // The form of the value picks the variant's alternative, not the type name. numericValue() and
    // workoutValue() later depend on that choice.
    if (value->is_number()) {
        point.value = value->get<double>();
    } else if (value->is_object() && value->contains("activityType") &&
               (*value)["activityType"].is_string()) {
        point.value = HealthWorkoutValue{QString::fromStdString((*value)["activityType"].get<std::string>())};
    } else {
        failPoint(QStringLiteral("\"value\" must be a number or {\"activityType\"}"));
    }
    point.unit = textField(object, "unit", {});
    point.dateFrom = QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC);
    point.dateTo = QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC);
    point.sourceDeviceId = textField(object, "sourceDeviceId", QStringLiteral("unknown"));
    point.sourceId = textField(object, "sourceId", {});
    point.sourceName = textField(object, "sourceName", {});
    point.recordingMethod = recordingMethodName(object);
    const auto summary = object.find("workoutSummary");
    // Null or missing leaves the summary unset, while an empty object gives a summary whose two
    // figures are absent.
    if (summary != object.end() && !summary->is_null()) {
        if (!summary->is_object())
            failPoint(QStringLiteral("\"workoutSummary\" must be an object"));
        point.workoutSummary = HealthWorkoutSummary{numberField(*summary, "totalEnergyBurned"),
                                                    numberField(*summary, "totalDistance")};
    }
    // The point is added as the last step, so a failure above leaves no half-filled entry in the
    // list.
    points.push_back(std::move(point));
}

void readFile(const QString &path, const QSet<QString> &types, qint64 startMs, qint64 endMs,
              std::vector<HealthDataPoint> &points)
{
    const QString name = QFileInfo(path).fileName();
    // Years of samples of every type take a few hundred MB.
    constexpr qint64 kMaxExportFileBytes = qint64(512) << 20;
    // The bound is 512 * 1 048 576 = 536 870 912 bytes per file, because the text and its parsed
    // form are both held in memory.
    const BoundedFileRead read = readFileUpTo(path, kMaxExportFileBytes);
    if (!read.ok())
        failExport(name, read.error.isEmpty() ? QStringLiteral("no such file") : read.error);
    const QByteArray &bytes = read.bytes;
    Json document;
    try {
        // A syntax error leaves no points to pick from, so it fails the file instead of being
        // skipped like a bad point.
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &e) {
        failExport(name, QString::fromUtf8(e.what()));
    }
    // An empty array is valid and adds nothing; a single object at the top level fails the read.
    if (!document.is_array())
        failExport(name, QStringLiteral("the file must hold an array of points"));
    // A point that cannot be read is skipped and logged; the first few by their index and
    // reason, then how many there were in all.
    constexpr size_t kPointsLoggedEach = 10;
    size_t skipped = 0;
    for (size_t i = 0; i < document.size(); ++i) {
        try {
            readPoint(document[i], types, startMs, endMs, points);
        } catch (const MalformedPoint &bad) {
            // With 25 bad points among 1000, the first ten get a line each and the line after the
            // loop says 25 of 1000, so a broken export cannot flood the log. The index counts from
            // 0.
            if (++skipped <= kPointsLoggedEach)
                exportLog().warning(QStringLiteral("Skipped point %1 of the Apple Health export %2: %3")
                                        .arg(i)
                                        .arg(name, bad.what));
        }
    }
    if (skipped > 0)
        exportLog().warning(QStringLiteral("Skipped %1 of %2 points of the Apple Health export %3: they "
                                           "could not be read")
                                .arg(skipped)
                                .arg(document.size())
                                .arg(name));
}

}  // namespace

double HealthDataPoint::numericValue() const
{
    if (const double *number = std::get_if<double>(&value))
        return *number;
    throw std::invalid_argument(
        QStringLiteral("The value of %1 point %2 is not a number").arg(dataType, uuid).toStdString());
}

// The reference points into this data point, so it must not be used after the point is changed or
// destroyed.
const HealthWorkoutValue &HealthDataPoint::workoutValue() const
{
    if (const HealthWorkoutValue *workout = std::get_if<HealthWorkoutValue>(&value))
        return *workout;
    throw std::invalid_argument(
        QStringLiteral("The value of %1 point %2 is not a workout value").arg(dataType, uuid).toStdString());
}

const QStringList &HealthKitBridge::dataTypeNames()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference. The names are in alphabetical order. readPoint does not consult this list: it
    // compares with the types the caller passes.
    static const QStringList names = {
        QStringLiteral("ACTIVE_ENERGY_BURNED"),
        QStringLiteral("BASAL_ENERGY_BURNED"),
        QStringLiteral("BLOOD_GLUCOSE"),
        QStringLiteral("BLOOD_OXYGEN"),
        QStringLiteral("BLOOD_PRESSURE_DIASTOLIC"),
        QStringLiteral("BLOOD_PRESSURE_SYSTOLIC"),
        QStringLiteral("BODY_FAT_PERCENTAGE"),
        QStringLiteral("BODY_MASS_INDEX"),
        QStringLiteral("BODY_TEMPERATURE"),
        QStringLiteral("DIETARY_ENERGY_CONSUMED"),
        QStringLiteral("DISTANCE_CYCLING"),
        QStringLiteral("DISTANCE_SWIMMING"),
        QStringLiteral("DISTANCE_WALKING_RUNNING"),
        QStringLiteral("ELECTRODERMAL_ACTIVITY"),
        QStringLiteral("EXERCISE_TIME"),
        QStringLiteral("FLIGHTS_CLIMBED"),
        QStringLiteral("HEART_RATE"),
        QStringLiteral("HEART_RATE_VARIABILITY_SDNN"),
        QStringLiteral("HEIGHT"),
        QStringLiteral("HIGH_HEART_RATE_EVENT"),
        QStringLiteral("IRREGULAR_HEART_RATE_EVENT"),
        QStringLiteral("LOW_HEART_RATE_EVENT"),
        QStringLiteral("MINDFULNESS"),
        QStringLiteral("RESPIRATORY_RATE"),
        QStringLiteral("RESTING_HEART_RATE"),
        QStringLiteral("SLEEP_ASLEEP"),
        QStringLiteral("SLEEP_AWAKE"),
        QStringLiteral("SLEEP_DEEP"),
        QStringLiteral("SLEEP_IN_BED"),
        QStringLiteral("SLEEP_LIGHT"),
        QStringLiteral("SLEEP_REM"),
        QStringLiteral("STEPS"),
        QStringLiteral("WALKING_HEART_RATE"),
        QStringLiteral("WATER"),
        QStringLiteral("WEIGHT"),
        QStringLiteral("WORKOUT"),
    };
    return names;
}

ExportFileHealthKitBridge::ExportFileHealthKitBridge(QString exportPath) : m_exportPath(std::move(exportPath)) {}

QString ExportFileHealthKitBridge::exportPathFor(const QString &appDirectory)
{
    const QString fromEnvironment = qEnvironmentVariable("ZAVORIZ_HEALTHKIT_EXPORT");
    // A variable that is set but empty counts as not set.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(appDirectory).filePath(QStringLiteral("apple_health_export"));
}

QFuture<std::vector<HealthDataPoint>> ExportFileHealthKitBridge::getHealthDataFromTypes(const QStringList &types,
                                                                                        const QDateTime &start,
                                                                                        const QDateTime &end)
{
    // A promise of our own rather than QtConcurrent::run, so the caller sees the reader's own
    // exception instead of a wrapper.
    auto promise = std::make_shared<QPromise<std::vector<HealthDataPoint>>>();
    promise->start();
    // The lambda copies the path and the arguments, so the bridge may be destroyed while the read
    // runs. The promise sits in a shared_ptr because a QPromise can only be moved and the task has
    // to be copyable.
    QThreadPool::globalInstance()->start([promise, path = m_exportPath, types, start, end] {
        try {
            promise->addResult(readExport(path, types, start, end));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Reached after a result and after an exception alike, so whoever waits on the future
        // wakes up in both cases.
        promise->finish();
    });
    return promise->future();
}

std::vector<HealthDataPoint> ExportFileHealthKitBridge::readExport(const QString &exportPath, const QStringList &types,
                                                                   const QDateTime &start, const QDateTime &end)
{
    std::vector<HealthDataPoint> points;
    // Without types no file is opened, so a malformed export goes unreported here.
    if (types.isEmpty())
        return points;
    const QSet<QString> wanted(types.begin(), types.end());
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    // Points are appended file by file in the order they stand there. They are neither sorted by
    // time nor checked for a repeated uuid, and one bad file discards what earlier files gave.
    for (const QString &file : exportFiles(exportPath))
        readFile(file, wanted, startMs, endMs, points);
    return points;
}

}  // namespace zavoriz
