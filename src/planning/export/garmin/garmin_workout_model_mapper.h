#pragma once

#include "planning/export/garmin/garmin_workout.h"
#include "planning/templates/training_session_template.h"

namespace zavoriz {

// Turns a workout template into the Garmin workout document: one workout with exactly one
// segment holding the step tree, repetitions as repeat blocks, step orders numbering the tree
// depth first from 1. Cadence targets are not carried (the step goes with an open target). A
// pace (seconds per kilometre) is sent as a speed in m/s, the slower pace as the low end. Pure
// apart from debug logging; any thread.
class GarminWorkoutModelMapper final {
public:
    static GarminWorkout convertTemplateToGarminWorkout(const TrainingSessionTemplate &t);

    // "LAP_SWIMMING", "CYCLING", "RUNNING", "CARDIO_TRAINING", "STRENGTH_TRAINING", "GENERIC".
    static QString sportOf(WorkoutType type);

private:
    static std::vector<GarminWorkoutStep> createGarminWorkoutSteps(const std::vector<WorkoutStep> &steps);
    static GarminWorkoutStep convertWorkoutStepToGarmin(const WorkoutStep &step, qint64 order);
    static GarminWorkoutStep createRegularStep(const WorkoutStep &step, qint64 order);
    static GarminWorkoutStep createRepetitionStep(const WorkoutStep &step, qint64 order);
    static qint64 getNextStepOrder(const GarminWorkoutStep &step, qint64 order);
    static void mapIntensityTarget(const IntensityTarget &target, GarminWorkoutStep &step);
};

}  // namespace zavoriz
