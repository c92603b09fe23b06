/*
 * Checks messages built in memory with setters, and a few decoded from bytes, for workouts, steps,
 * schedules and training files. The step cases set fields in a given order and look at the raw
 * number that ends up stored, because the type fields set before a value choose the sub-field that
 * scales it. Other tests cover what an unset field looks like, how text fields grow and how times
 * are converted. The last test decodes messages and expects the full field list with the stored
 * values readable.
 */
#include "training/fit/codec/fit_file_builder.h"
#include "training/fit/codec/messages/schedule_message.h"
#include "training/fit/codec/messages/training_file_message.h"
#include "training/fit/codec/messages/workout_message.h"
#include "training/fit/codec/messages/workout_session_message.h"
#include "training/fit/codec/messages/workout_step_message.h"
#include "training/fit/fit_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fittest;

// The first raw value as encoded, before any scale or offset is undone. An absent or empty field
// gives a default RawValue.
fit::RawValue storedRaw(const fit::DataMessage &m, uint8_t number)
{
    const auto f = m.getField(number);
    return f && !f->encodedValues().empty() ? f->encodedValues().front() : fit::RawValue{};
}

// Setters of a built workout step, in order (field number, value), and the raw number that the
// last one stores: a value set after its selecting field is encoded through the matching
// sub-field; a selecting field set later leaves the stored number as it was.
struct StepCase {
    const char *name;
    // The order matters: {1, 0}, {2, 90} stores 90000, while {2, 90}, {1, 0} stores 90.
    std::vector<std::pair<uint8_t, int64_t>> sets;
    uint8_t field;
    int64_t stored;
};
class WorkoutStepEncoding : public testing::TestWithParam<StepCase> {};

TEST_P(WorkoutStepEncoding, StoresThroughTheSubFieldThatAppliesAtTheSet)
{
    const StepCase &c = GetParam();
    fit::WorkoutStepMessage step;
    for (const auto &[number, value] : c.sets)
        ASSERT_TRUE(step.setInteger(number, value)) << int(number);
    EXPECT_EQ(storedRaw(step, c.field), fit::RawValue(c.stored));
}

// Time goes in as seconds and is stored times 1000, distance times 100 (1000 becomes 100000),
// repetitions and heart rate unscaled. In zone_before_repeat both field 1 and field 3 could select
// a sub-field for field 4, and the one for target type 1 wins, so 60 is stored as 60 and not as
// 60000.
INSTANTIATE_TEST_SUITE_P(Steps, WorkoutStepEncoding,
                         testing::Values(StepCase{"time", {{1, 0}, {2, 90}}, 2, 90000},
                                         StepCase{"time_type_28", {{1, 28}, {2, 90}}, 2, 90000},
                                         StepCase{"distance", {{1, 1}, {2, 1000}}, 2, 100000},
                                         StepCase{"reps", {{1, 29}, {2, 12}}, 2, 12},
                                         StepCase{"heart_rate", {{1, 2}, {2, 150}}, 2, 150},
                                         StepCase{"no_duration_type", {{2, 90}}, 2, 90},
                                         StepCase{"duration_type_after_value", {{2, 90}, {1, 0}}, 2, 90},
                                         StepCase{"custom_heart_rate_low", {{3, 1}, {5, 140}}, 5, 140},
                                         StepCase{"custom_heart_rate_high", {{3, 1}, {6, 160}}, 6, 160},
                                         StepCase{"custom_speed_low", {{3, 0}, {5, 3}}, 5, 3000},
                                         StepCase{"power_zone", {{3, 4}, {4, 3}}, 4, 3},
                                         StepCase{"repeat_time", {{1, 7}, {3, 2}, {4, 60}}, 4, 60000},
                                         StepCase{"zone_before_repeat", {{1, 7}, {3, 1}, {4, 60}}, 4, 60},
                                         StepCase{"intensity_again", {{7, 2}, {7, 0}}, 7, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WorkoutStepMessage, BuiltEmptyHoldsNineteenEmptyFieldsAndWritesNone)
{
    const fit::WorkoutStepMessage step;
    ASSERT_EQ(step.fields().size(), 19u);
    for (const fit::Field &f : step.fields())
        EXPECT_EQ(f.size(), 0) << f.name();
    EXPECT_FALSE(step.messageIndex());
    EXPECT_FALSE(step.targetType());
    EXPECT_FALSE(step.targetValue());
    EXPECT_FALSE(step.customTargetValueLow());
    EXPECT_FALSE(step.customTargetValueHigh());
    EXPECT_FALSE(step.intensity());
    // Fields of size 0 are left out of the definition, so an untouched step takes no field bytes
    // in a file.
    EXPECT_TRUE(fit::DefinitionMessage::fromDataMessage(step).fieldDefinitions().empty());
}

TEST(WorkoutStepMessage, CustomHeartRateTargetsReadBack)
{
    fit::WorkoutStepMessage step;
    // The target type goes first: the two custom values below are encoded through the sub-field it
    // selects.
    ASSERT_TRUE(step.setTargetType(1));
    ASSERT_TRUE(step.setCustomTargetValueLow(140));
    ASSERT_TRUE(step.setCustomTargetValueHigh(160));
    EXPECT_EQ(step.customTargetValueLow(), 140);
    EXPECT_EQ(step.customTargetValueHigh(), 160);
    ASSERT_TRUE(step.setIntensity(2));
    ASSERT_TRUE(step.setIntensity(0));
    // The second intensity replaced the first instead of being added as another one-byte value.
    EXPECT_EQ(step.getField(7)->size(), 1);
}

// Text sizes: the UTF-8 length plus the terminator, and a field keeps its largest size.
TEST(WorkoutMessages, TextFieldsGrowToTheirLongestText)
{
    fit::WorkoutMessage workout;
    ASSERT_TRUE(workout.setWorkoutName("Tempo"));
    EXPECT_EQ(workout.getField(8)->size(), 6);
    ASSERT_TRUE(workout.setWorkoutName("Up"));
    // "Up" needs three bytes, but the field stays at the six of "Tempo".
    EXPECT_EQ(workout.getField(8)->size(), 6);
    EXPECT_EQ(workout.workoutName(), "Up");
    fit::WorkoutStepMessage step;
    ASSERT_TRUE(step.setWorkoutStepName(""));
    EXPECT_EQ(step.getField(0)->size(), 1);
    ASSERT_TRUE(step.setWorkoutStepName("L\xC3\xA4uft"));
    // Five letters, of which the second takes two bytes in UTF-8, plus the terminator.
    EXPECT_EQ(step.getField(0)->size(), 7);

    fit::WorkoutMessage fresh;
    ASSERT_TRUE(fresh.setWorkoutDescription(std::nullopt));
    EXPECT_EQ(fresh.getField(17)->size(), 0);
    ASSERT_TRUE(fresh.setWorkoutDescription("easy"));
    EXPECT_EQ(fresh.getField(17)->size(), 5);
    // Clearing resets the size to 0, unlike a shorter text, which keeps the larger size.
    ASSERT_TRUE(fresh.setWorkoutDescription(std::nullopt));
    EXPECT_EQ(fresh.getField(17)->size(), 0);
}

TEST(ScheduleMessage, TimeCreatedIsFitSecondsAndScheduledTimeIsStoredAsGiven)
{
    fit::ScheduleMessage schedule;
    ASSERT_TRUE(schedule.setTimeCreated(1700000000000));
    // 1700000000000 ms is 1700000000 s, less the 631065600 s between the Unix and FIT epochs.
    EXPECT_EQ(storedRaw(schedule, 3), fit::RawValue(int64_t(1068934400)));
    ASSERT_TRUE(schedule.setScheduledTime(1700000000));
    // No epoch is subtracted here: the setter takes the number as it is to be stored.
    EXPECT_EQ(storedRaw(schedule, 6), fit::RawValue(int64_t(1700000000)));
    ASSERT_TRUE(schedule.setManufacturer(1));
    ASSERT_TRUE(schedule.setProduct(0));
    // Taken after the setters, because manufacturer 1 is what selects the sub-field of the
    // product.
    const auto fields = schedule.fields();
    const fit::SubField *sub = schedule.getField(1)->getValidSubField(fields);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::string(sub->name), "garmin_product");
    EXPECT_EQ(storedRaw(schedule, 1), fit::RawValue(int64_t(0)));
}

TEST(WorkoutMessages, ReadFromAFileTheyKeepEveryRow)
{
    // Target type 1 is a real value; intensity 0xFF is the invalid marker of a one-byte enum and
    // reads as absent.
    const auto step = decodeOne(27, {{3, 1, 0x00}, {7, 1, 0x00}}, {1, 0xFF}).as<fit::WorkoutStepMessage>();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->fields().size(), 19u);
    EXPECT_FALSE(step->customTargetValueLow());
    EXPECT_FALSE(step->intensity());
    EXPECT_EQ(step->targetType(), 1);

    const auto training =
        decodeOne(72, {{253, 4, 0x86}}, {0x00, 0xCA, 0x9A, 0x3B}).as<fit::TrainingFileMessage>();
    ASSERT_TRUE(training);
    EXPECT_EQ(training->fields().size(), 6u);
    EXPECT_EQ(training->timestamp(), 1631065600000);
    const auto invalid =
        decodeOne(72, {{253, 4, 0x86}}, {0xFF, 0xFF, 0xFF, 0xFF}).as<fit::TrainingFileMessage>();
    EXPECT_FALSE(invalid->timestamp());

    const auto session = decodeOne(158, {{2, 2, 0x84}}, {3, 0}).as<fit::WorkoutSessionMessage>();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->fields().size(), 7u);
    EXPECT_EQ(session->getInteger(2), 3);
}

} // namespace
