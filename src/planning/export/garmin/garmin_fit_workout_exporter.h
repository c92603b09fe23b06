#pragma once

#include "planning/sessions/planned_training_session.h"
#include "planning/templates/training_session_template.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace fit {
class FitFileBuilder;
}

namespace zavoriz {

// What an export of planned sessions wrote: session id to file path. A session whose file could
// not be built or written has no entry (its failure is logged); `error` is set when the export
// folder itself could not be created, and then nothing was written.
struct FitWorkoutExportResult {
    QMap<QString, QString> files;
    QString error;
};

// Turns planned sessions into FIT workout files for a watch or Garmin Connect: file_id (type
// workout), workout, schedule and one workout_step per step of the template's tree, named after
// the scheduled local date, time and the template's title. A session whose template is missing
// or has no steps gets a basic file with one open step. Stateless; any thread.
//
// The values follow the FIT profile's meaning of each field: heart rate in bpm is written as
// bpm + 100 and power in watts as watts + 1000 (smaller values mean percent of maximum heart rate
// or of FTP); a pace (seconds per kilometre) becomes a speed target in mm/s; a single value is a
// custom range whose low and high are equal, with target_value 0 (target_value holds only zone
// numbers); a repeat block's message follows its children and names the first of them.
class GarminFitWorkoutExporter final {
public:
    // Creates the folder with its parents, then writes one file per session (in list order, on
    // a worker thread). A later session with the same file name overwrites the earlier file.
    static QFuture<FitWorkoutExportResult> exportPlannedSessions(const QString &folder,
                                                                 const QList<PlannedTrainingSession> &sessions,
                                                                 const QList<TrainingSessionTemplate> &templates);
    // The same, synchronously, for callers already on a worker thread (and the tool).
    static FitWorkoutExportResult exportPlannedSessionsNow(const QString &folder,
                                                           const QList<PlannedTrainingSession> &sessions,
                                                           const QList<TrainingSessionTemplate> &templates);

    // The file of one session: the full workout, or nullopt with *error when a value cannot be
    // written (a pace of 0, a length the field cannot hold).
    static std::optional<QByteArray> createWorkoutFitFile(const PlannedTrainingSession &session,
                                                          const TrainingSessionTemplate &t, QString *error = nullptr);
    static std::optional<QByteArray> createBasicWorkoutFitFile(const PlannedTrainingSession &session,
                                                               const TrainingSessionTemplate *t,
                                                               QString *error = nullptr);
    // "<yyyy-MM-dd>_<HHmm>_<title>_workout.fit", the title without characters other than ASCII
    // letters, digits, "_", "-" and white space, and with white space as "_".
    static QString generateFileName(const PlannedTrainingSession &session, const TrainingSessionTemplate &t);
    // The same with "basic_workout" in place of the title when there is no template.
    static QString generateBasicFileName(const PlannedTrainingSession &session, const TrainingSessionTemplate *t);
    // The number of workout_step messages the tree gives (a repeat block counts one more than
    // its children).
    static int calculateValidSteps(const std::vector<WorkoutStep> &steps);
    // The title as it appears in file names (before white space becomes "_").
    static QString cleanTitle(const QString &title);

    // The FIT sport of a workout type: run 1, bike and mtb 2, swim 5, walk 11, xcSki 12,
    // rowing 15, strength, xTrain and other 0 (generic).
    static int sportOf(WorkoutType type);
    // Seconds since 1989-12-31 00:00 of the local wall-clock time of `local` (a FIT local date-time).
    static qint64 fitLocalDateTime(const QDateTime &local);

private:
    static int addWorkoutSteps(fit::FitFileBuilder &builder, const WorkoutStep &step, int index);
    static void addRegularStep(fit::FitFileBuilder &builder, const WorkoutStep &step, int index);
    static void addRepeatStep(fit::FitFileBuilder &builder, const WorkoutStep &step, int firstIndex, int index);
};

}  // namespace zavoriz
