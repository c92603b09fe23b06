#pragma once

#include "core/value.h"
#include "settings/settings_repository.h"

#include <QByteArray>
#include <QFuture>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <optional>

namespace zavoriz {

// The planner's three switches: FIT workout files on save, the Garmin workout API on save, and
// recorded sessions in the planning calendar. An immutable value; the content of
// "planning_settings.json" in the "settings" folder of the settings directory.
struct PlanningSettings {
    bool garminExportEnabled = false;       // write a FIT workout file when saving
    bool garminApiExportEnabled = false;    // create or update the Garmin Connect workout
    bool showAllTrainingSessions = false;   // the calendar shows recorded sessions too

    // {"garminExportEnabled", "garminApiExportEnabled", "showAllTrainingSessions"}.
    Value toMap() const;
    QByteArray toJson() const;
    // Each key a boolean, false when absent or null; nullopt when a key holds anything else.
    static std::optional<PlanningSettings> fromMap(const Value &map);

    struct Changes {
        std::optional<bool> garminExportEnabled;
        std::optional<bool> garminApiExportEnabled;
        std::optional<bool> showAllTrainingSessions;
    };
    PlanningSettings copyWith(const Changes &changes) const;

    // "PlanningSettings(garminExportEnabled: false, garminApiExportEnabled: false, showAllTrainingSessions: false)"
    QString toString() const;
    size_t hash() const;
    bool operator==(const PlanningSettings &) const = default;

    // "<application directory>/GarminPlannedWorkoutFitFiles"; the folder is not created here.
    static QString getGarminExportPath(const QString &appDirectory);
};

// The path of the file (the "settings" folder is created when missing); throws DirectoryError.
QString planningSettingsFilePath(const StorageEnvironment &environment);

// Never fails: a missing, empty or unreadable file, or a key that is not a boolean, gives the
// defaults (all off).
QFuture<PlanningSettings> loadPlanningSettings(StorageEnvironment environment = StorageEnvironment::system());
// Writes the file atomically; fails with the error when the folder cannot be created or the file
// cannot be written (the earlier file then stays).
QFuture<void> savePlanningSettings(const PlanningSettings &settings,
                                   StorageEnvironment environment = StorageEnvironment::system());

}  // namespace zavoriz

Q_DECLARE_METATYPE(zavoriz::PlanningSettings)
