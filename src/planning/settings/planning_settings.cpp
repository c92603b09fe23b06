/*
 * Turns the planner's three switches into JSON and back, and keeps them in a file. Loading runs
 * from the file's bytes through Value::parseJson to fromMap, and a stop anywhere on that way ends
 * in default settings; saving runs back through toMap and toJson into an atomic write. Both find
 * the file with planningSettingsFilePath, which reads the stored settings anew and creates the
 * folder. Their failures part ways: loading turns an exception into the defaults, while saving
 * lets it out through the future.
 */
#include "planning/settings/planning_settings.h"

#include "settings/background_task.h"
#include "utils/atomic_file.h"
#include "utils/bounded_file_read.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <stdexcept>

namespace zavoriz {
namespace {

constexpr const char *kPlanningSettingsFile = "planning_settings.json";

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

PlanningSettings loadPlanningSettingsNow(const StorageEnvironment &environment)
{
    // Three switches: a few bytes.
    constexpr qint64 kMaxPlanningSettingsBytes = qint64(1) << 20;
    const BoundedFileRead read =
        readFileUpTo(planningSettingsFilePath(environment), kMaxPlanningSettingsBytes);
    if (!read.ok()) {
        // A failed read may carry no error text; that case gives the defaults with nothing logged.
        if (!read.error.isEmpty())
            getLogger(QStringLiteral("planning_settings"))
                .warning(read.error + QStringLiteral("; using the defaults"));
        return {};
    }
    const QByteArray &text = read.bytes;
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<Value> json = Value::parseJson(text);
    if (!json)
        return {};
    // One key of the wrong kind drops the whole map: {"garminExportEnabled": true,
    // "showAllTrainingSessions": 1} loads with every switch off.
    return PlanningSettings::fromMap(*json).value_or(PlanningSettings{});
}

}  // namespace

Value PlanningSettings::toMap() const
{
    return Value::map({{QStringLiteral("garminExportEnabled"), garminExportEnabled},
                       {QStringLiteral("garminApiExportEnabled"), garminApiExportEnabled},
                       {QStringLiteral("showAllTrainingSessions"), showAllTrainingSessions}});
}

QByteArray PlanningSettings::toJson() const
{
    return toMap().toJsonText();
}

std::optional<PlanningSettings> PlanningSettings::fromMap(const Value &map)
{
    if (!map.isMap())
        return std::nullopt;
    PlanningSettings settings;
    // Pairs each key with its member. A new switch needs a row here and a place in toMap(),
    // copyWith(), toString() and hash() too.
    for (auto [key, field] : {std::pair{"garminExportEnabled", &PlanningSettings::garminExportEnabled},
                              std::pair{"garminApiExportEnabled", &PlanningSettings::garminApiExportEnabled},
                              std::pair{"showAllTrainingSessions", &PlanningSettings::showAllTrainingSessions}}) {
        const Value &v = map[key];
        if (v.isNull())
            continue;
        if (!v.isBool())
            return std::nullopt;
        settings.*field = v.toBool();
    }
    return settings;
}

PlanningSettings PlanningSettings::copyWith(const Changes &changes) const
{
    PlanningSettings copy = *this;
    // Only an absent change keeps the old value; an explicit false replaces a true.
    copy.garminExportEnabled = changes.garminExportEnabled.value_or(garminExportEnabled);
    copy.garminApiExportEnabled = changes.garminApiExportEnabled.value_or(garminApiExportEnabled);
    copy.showAllTrainingSessions = changes.showAllTrainingSessions.value_or(showAllTrainingSessions);
    return copy;
}

QString PlanningSettings::toString() const
{
    return QStringLiteral("PlanningSettings(garminExportEnabled: %1, garminApiExportEnabled: %2, "
                          "showAllTrainingSessions: %3)")
        .arg(boolText(garminExportEnabled), boolText(garminApiExportEnabled),
             boolText(showAllTrainingSessions));
}

size_t PlanningSettings::hash() const
{
    // The shifts keep the switches apart: where a bool hashes to 0 or 1, true, false, true gives 1
    // ^ 0 ^ 4 = 5.
    return std::hash<bool>{}(garminExportEnabled) ^ (std::hash<bool>{}(garminApiExportEnabled) << 1) ^
           (std::hash<bool>{}(showAllTrainingSessions) << 2);
}

QString PlanningSettings::getGarminExportPath(const QString &appDirectory)
{
    return appDirectory + QStringLiteral("/GarminPlannedWorkoutFitFiles");
}

QString planningSettingsFilePath(const StorageEnvironment &environment)
{
    const QString folder =
        settingsDirectoryFor(readStoredSettings(environment), environment) + QStringLiteral("/settings");
    // Tested with isDir(), so a plain file of that name is not taken for the folder; mkpath() then
    // fails and the throw follows.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw DirectoryError(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
    return folder + QLatin1Char('/') + QLatin1String(kPlanningSettingsFile);
}

QFuture<PlanningSettings> loadPlanningSettings(StorageEnvironment environment)
{
    return runInBackground([environment] {
        try {
            return loadPlanningSettingsNow(environment);
        } catch (const std::exception &) {
            return PlanningSettings{};
        }
    });
}

QFuture<void> savePlanningSettings(const PlanningSettings &settings, StorageEnvironment environment)
{
    // Copies go into the task, since it may still run after the caller's objects are gone.
    return runInBackground([settings, environment] {
        const QByteArray text = settings.toJson();
        const QString error = writeFileAtomically(planningSettingsFilePath(environment), text);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    });
}

}  // namespace zavoriz
