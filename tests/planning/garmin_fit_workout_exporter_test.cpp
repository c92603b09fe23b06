// FIT workout files as a FIT reader sees them: the messages written, durations, every kind of
// target in the FIT profile's units, repeat blocks after their children, names, the basic file
// and the export of several sessions.
#include "planning/export/garmin/garmin_fit_workout_exporter.h"

#include "training/fit/codec/crc.h"
#include "training/fit/codec/fit_file.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/schedule_message.h"
#include "training/fit/codec/messages/workout_message.h"
#include "training/fit/codec/messages/workout_step_message.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zavoriz {
namespace {

// A step that is refused marks the test as failed and gives a default step, so the test runs on to
// its other checks instead of reading an empty optional.
WorkoutStep stepFromJson(const char *json)
{
    QString error;
    auto step = WorkoutStep::fromMap(*Value::parseJson(QByteArray(json)), &error);
    EXPECT_TRUE(step.has_value()) << error.toStdString();
    return step.value_or(WorkoutStep{});
}

// The id "t1" is the same as the default templateId in sessionAt, so a session and a workout made
// with defaults belong together.
TrainingSessionTemplate workoutOf(std::vector<WorkoutStep> steps, const QString &title = QStringLiteral("Tempo"))
{
    TrainingSessionTemplate t;
    t.id = QStringLiteral("t1");
    t.title = title;
    t.workoutType = WorkoutType::Run;
    t.structure = std::move(steps);
    t.createdDate = QDateTime::currentDateTime();
    return t;
}

// The id is made from the time, so sessions at different times have different ids. The export's
// result is keyed by that id, and two sessions at the same moment would collide there.
PlannedTrainingSession sessionAt(const QDateTime &at, const QString &templateId = QStringLiteral("t1"))
{
    PlannedTrainingSession s;
    s.id = QStringLiteral("s-") + at.toString(Qt::ISODate);
    s.templateId = templateId;
    s.scheduledDate = at;
    s.createdDate = at;
    return s;
}

// Hour and minute both need a leading zero, which the expected file names show as 0605. The time
// has no zone given, so it is local time.
const QDateTime kMorning(QDate(2025, 3, 7), QTime(6, 5));

// The optionals tell a message that is missing from one that holds zeros. If a kind of message
// came more than once, the last one would be kept; steps are collected in file order.
struct Decoded {
    fit::FitFile file;
    std::vector<fit::WorkoutStepMessage> steps;
    std::optional<fit::WorkoutMessage> workout;
    std::optional<fit::FileIdMessage> fileId;
    std::optional<fit::ScheduleMessage> schedule;
};

Decoded decode(const QByteArray &bytes)
{
    auto file = fit::FitFile::fromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error().message);
    // On a decoding error the expectation above has already failed, and an empty file takes its
    // place, so the loop below finds nothing and the caller gets no steps.
    Decoded d{file.ok() ? std::move(file.value()) : fit::FitFile{}, {}, {}, {}, {}};
    for (const fit::DataMessage *m : d.file.dataMessages()) {
        if (auto s = m->as<fit::WorkoutStepMessage>())
            d.steps.push_back(*s);
        if (auto w = m->as<fit::WorkoutMessage>())
            d.workout = *w;
        if (auto f = m->as<fit::FileIdMessage>())
            d.fileId = *f;
        if (auto s = m->as<fit::ScheduleMessage>())
            d.schedule = *s;
    }
    return d;
}

// The builder's 12-byte header (protocol 2.3, profile 21.60, ".FIT", no header CRC) giving the
// length of the records that follow it; the CRC over the whole file, its own two bytes included,
// is zero.
void expectWholeFitFile(const QByteArray &bytes)
{
    // Read as unsigned bytes: plain char may be signed, and a byte of 0x80 or more would then
    // spread its sign bit over the lengths put together below.
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    // 12 bytes of header and 2 of CRC are the least a file can have. Stopping here also keeps the
    // unsigned subtraction below from wrapping round. The ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_GE(size, 14u);
    EXPECT_EQ(data[0], 12);
    EXPECT_EQ(data[1], 0x23);
    // FIT headers store numbers low byte first, and the profile version as major times 100 plus
    // minor, so 21.60 is 2160.
    EXPECT_EQ(data[2] | (data[3] << 8), 2160);
    // The bytes are widened to uint32_t before shifting, since a top byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    const uint32_t recordsLength =
        uint32_t(data[4]) | (uint32_t(data[5]) << 8) | (uint32_t(data[6]) << 16) | (uint32_t(data[7]) << 24);
    EXPECT_EQ(recordsLength, size - 12 - 2);
    EXPECT_EQ(bytes.mid(8, 4), QByteArray(".FIT"));
    // With this kind of CRC, running it on over its own stored value, low byte first, brings the
    // result to zero, so one call checks the header, the records and the stored checksum together.
    EXPECT_EQ(fit::crc16({data, size}), 0);
}

// The common path of most tests: write the steps with the fixed session and title, then read the
// bytes back. If writing fails, the empty array also fails to decode, so the test reports both.
Decoded exported(const std::vector<WorkoutStep> &steps)
{
    QString error;
    auto bytes = GarminFitWorkoutExporter::createWorkoutFitFile(sessionAt(kMorning), workoutOf(steps), &error);
    EXPECT_TRUE(bytes.has_value()) << error.toStdString();
    return decode(bytes.value_or(QByteArray()));
}

// The raw value of a field, before any scale.
std::optional<int64_t> raw(const fit::DataMessage &m, uint8_t number)
{
    const std::optional<fit::Field> field = m.getField(number);
    // A field that is absent and one that is there with no data both count as missing, so a test
    // can tell "not written" from zero.
    if (!field || field->size() == 0)
        return std::nullopt;
    const std::vector<fit::FieldValue> values = field->getValues();
    if (values.empty())
        return std::nullopt;
    // The decoder may give an integer as signed or unsigned depending on the field's base type.
    // Both are brought to one type so that tests can compare with plain numbers; a text or a
    // fraction gives nothing.
    if (const auto *i = std::get_if<int64_t>(&values[0]))
        return *i;
    if (const auto *u = std::get_if<uint64_t>(&values[0]))
        return int64_t(*u);
    return std::nullopt;
}

TEST(FitWorkoutExport, TenMinutesAtHeartRate140To150)
{
    QString error;
    const auto bytes = GarminFitWorkoutExporter::createWorkoutFitFile(
        sessionAt(kMorning),
        workoutOf({stepFromJson(R"({"name": "Steady", "length": {"unit": "second", "value": 600},
            "intensityTarget": {"unit": "heartRate", "value": 140, "minValue": 140, "maxValue": 150}})")}),
        &error);
    ASSERT_TRUE(bytes.has_value()) << error.toStdString();
    expectWholeFitFile(*bytes);
    const Decoded d = decode(*bytes);
    ASSERT_TRUE(d.fileId && d.workout && d.schedule);
    EXPECT_EQ(d.fileId->type(), 5);
    EXPECT_EQ(d.fileId->manufacturer(), 1);
    EXPECT_EQ(d.workout->numValidSteps(), 1);
    EXPECT_EQ(d.workout->sport(), 1);
    EXPECT_EQ(d.workout->workoutName(), "Tempo");
    ASSERT_EQ(d.steps.size(), 1u);
    const fit::WorkoutStepMessage &s = d.steps[0];
    EXPECT_EQ(s.messageIndex(), 0);
    EXPECT_EQ(s.durationType(), 0);
    // FIT stores a time duration in milliseconds, so 600 seconds becomes 600000. Reading the raw
    // field checks what is in the file and not the value after scaling.
    EXPECT_EQ(raw(s, 2), 600000);
    EXPECT_EQ(s.intensity(), 0);
    EXPECT_EQ(s.targetType(), 1);
    // Zero here means that no numbered zone is used and the custom low and high values apply.
    EXPECT_EQ(s.targetValue(), 0);
    // FIT keeps heart rate values up to 100 for percent of maximum, so beats per minute are
    // written with 100 added: 140 becomes 240 and 150 becomes 250.
    EXPECT_EQ(s.customTargetValueLow(), 240);
    EXPECT_EQ(s.customTargetValueHigh(), 250);
    EXPECT_EQ(s.notes(), "Steady");
    EXPECT_EQ(s.workoutStepName(), "Steady");
}

// The local clock reading is counted as though it were UTC, from the FIT epoch of 31 December
// 1989. In Unix seconds that is 1741327500 - 631065600 = 1110261900, so the number does not change
// with the zone of the machine running the test.
TEST(FitWorkoutExport, ScheduledTimeIsTheLocalWallClockSinceTheFitEpoch)
{
    const Decoded d = exported({stepFromJson(R"({"length": {"value": 60}})")});
    ASSERT_TRUE(d.schedule);
    // 2025-03-07 06:05 as wall-clock time, whatever the time zone.
    EXPECT_EQ(raw(*d.schedule, 6), 1110261900);
    EXPECT_EQ(d.schedule->type(), 0);
}

// An empty optional means the field must not be in the file. That has to stay apart from 0, which
// is a real target type, speed, and appears in the pace cases.
struct TargetCase {
    const char *name;
    // Starts with a comma because it is pasted in after the length key; an empty string gives a
    // step with no target.
    const char *target;   // the step's target keys
    std::optional<int64_t> targetType, targetValue, low, high;
};

class FitTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FitTargets, WriteTheProfileMeaning)
{
    const TargetCase &c = GetParam();
    // The literal leaves the outer brace open so that the case's keys can follow; the last "}"
    // closes it.
    const QByteArray json = QByteArray(R"({"name": "x", "length": {"value": 60})") + c.target + "}";
    const Decoded d = exported({stepFromJson(json.constData())});
    ASSERT_EQ(d.steps.size(), 1u);
    EXPECT_EQ(d.steps[0].targetType(), c.targetType);
    EXPECT_EQ(d.steps[0].targetValue(), c.targetValue);
    // Fields 5 and 6 are the custom low and high. Read raw, they show speed in mm/s and power as
    // watts plus 1000.
    EXPECT_EQ(raw(d.steps[0], 5), c.low);
    EXPECT_EQ(raw(d.steps[0], 6), c.high);
}

// Pace is seconds per kilometre and is turned into speed: 1000 / 300 gives 3333 mm/s, 1000 / 360
// gives 2777, both cut and not rounded. The slower pace is the larger number but the lower speed,
// so the two ends change places. Heart rate zones are held within 1 to 5. For the threshold case
// at 70.1 the value decides, not the range: the middle of 60 to 80 is 70, which would be zone 2. A
// single cadence bound fills both ends.
INSTANTIATE_TEST_SUITE_P(
    Targets, FitTargets,
    ::testing::Values(
        TargetCase{"none", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        TargetCase{"unit_none", R"(, "intensityTarget": {"unit": "none", "value": 3})", std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt},
        TargetCase{"hr_zone_0_is_zone_1", R"(, "intensityTarget": {"unit": "heartRateZone", "value": 0})", 1, 1,
                   std::nullopt, std::nullopt},
        TargetCase{"hr_zone_7_is_zone_5", R"(, "intensityTarget": {"unit": "heartRateZone", "value": 7})", 1, 5,
                   std::nullopt, std::nullopt},
        TargetCase{"hr_single", R"(, "intensityTarget": {"unit": "heartRate", "value": 150})", 1, 0, 250, 250},
        TargetCase{"power_range", R"(, "intensityTarget": {"unit": "power", "value": 200, "minValue": 200, "maxValue": 250})",
                   4, 0, 1200, 1250},
        TargetCase{"pace_single_5_00", R"(, "intensityTarget": {"unit": "pace", "value": 300})", 0, 0, 3333, 3333},
        TargetCase{"pace_range_slower_is_low", R"(, "intensityTarget": {"unit": "pace", "value": 300, "minValue": 300, "maxValue": 360})",
                   0, 0, 2777, 3333},
        TargetCase{"pace_zone", R"(, "intensityTarget": {"unit": "paceZone", "value": 2, "minValue": 4.5, "maxValue": 5})", 0, 3,
                   std::nullopt, std::nullopt},
        TargetCase{"threshold_70_is_zone_2", R"(, "intensityTarget": {"unit": "percentOfThresholdHr", "value": 70})", 1, 2,
                   std::nullopt, std::nullopt},
        TargetCase{"threshold_70_1_is_zone_3", R"(, "intensityTarget": {"unit": "percentOfThresholdHr", "value": 70.1, "minValue": 60, "maxValue": 80})",
                   1, 3, std::nullopt, std::nullopt},
        TargetCase{"rpe_7", R"(, "intensityTarget": {"unit": "rpe", "value": 7})", 0, 4, std::nullopt, std::nullopt},
        TargetCase{"rpe_half", R"(, "intensityTarget": {"unit": "rpe", "value": 0.5})", 0, 1, std::nullopt, std::nullopt},
        TargetCase{"cadence_wins_over_power", R"(, "cadenceTarget": {"minValue": 80.7, "maxValue": 90}, "intensityTarget": {"unit": "power", "value": 200})",
                   3, 0, 80, 90},
        TargetCase{"cadence_single", R"(, "cadenceTarget": {"maxValue": 85})", 3, 0, 85, 85}),
    [](const auto &info) { return std::string(info.param.name); });

// The length is a whole JSON object, and rawValue is the number as stored, after the field's scale
// has been applied.
struct DurationCase {
    const char *name;
    const char *length;
    int64_t durationType;
    int64_t rawValue;
};

class FitDurations : public ::testing::TestWithParam<DurationCase> {};

// The value is cut to whole seconds or metres first and scaled afterwards. So 90.7 s becomes 90
// and then 90000 ms; a mile is 1609.344 m, cut to 1609 and stored as 160900 cm; 100 yards are
// 91.44 m, stored as 9100. Scaling first would keep the fraction, giving 90700 for the seconds.
TEST_P(FitDurations, TruncateBeforeTheFieldScale)
{
    const QByteArray json = QByteArray(R"({"length": )") + GetParam().length + "}";
    const Decoded d = exported({stepFromJson(json.constData())});
    ASSERT_EQ(d.steps.size(), 1u);
    EXPECT_EQ(d.steps[0].durationType(), GetParam().durationType);
    EXPECT_EQ(raw(d.steps[0], 2), GetParam().rawValue);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FitDurations,
                         ::testing::Values(DurationCase{"seconds", R"({"unit": "second", "value": 90.7})", 0, 90000},
                                           DurationCase{"kilometres", R"({"unit": "kilometer", "value": 1.5})", 1, 150000},
                                           DurationCase{"mile", R"({"unit": "mile", "value": 1})", 1, 160900},
                                           DurationCase{"yards", R"({"unit": "yard", "value": 100})", 1, 9100},
                                           DurationCase{"metres", R"({"unit": "meter", "value": 400})", 1, 40000},
                                           DurationCase{"repetitions", R"({"unit": "repetition", "value": 12})", 29, 12}),
                         [](const auto &info) { return std::string(info.param.name); });

// A FIT repeat is a step of its own that comes after the steps it repeats and points back to the
// first of them. The written order is therefore A=0, on=1, off=2, R=3, B=4, and the repeat step
// counts among the five valid steps.
TEST(FitWorkoutExport, RepeatBlockFollowsItsChildrenAndNamesTheFirst)
{
    const Decoded d = exported({stepFromJson(R"({"name": "A", "length": {"value": 60}})"),
                                stepFromJson(R"({"name": "R", "type": "repetition", "length": {"value": 1},
                                    "repeatCondition": {"type": "stepCount", "value": 3},
                                    "steps": [{"name": "on", "length": {"value": 60}}, {"name": "off", "length": {"value": 30}}]})"),
                                stepFromJson(R"({"name": "B", "length": {"value": 60}})")});
    EXPECT_EQ(d.workout->numValidSteps(), 5);
    ASSERT_EQ(d.steps.size(), 5u);
    std::vector<std::string> names;
    for (size_t i = 0; i < d.steps.size(); ++i) {
        // A repeat refers to steps by message index, so the indexes must run without gaps in the
        // order of the file, or it would jump to the wrong step.
        EXPECT_EQ(d.steps[i].messageIndex(), int64_t(i));
        names.push_back(d.steps[i].workoutStepName().value_or(""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "on", "off", "R", "B"}));
    const fit::WorkoutStepMessage &repeat = d.steps[3];
    EXPECT_EQ(repeat.durationType(), 6);
    // The index of "on", the first child, and not a length: the block's own length of 1 plays no
    // part. The number of rounds goes into the target value below.
    EXPECT_EQ(repeat.durationValue(), 1);
    EXPECT_EQ(repeat.targetValue(), 3);
    // In a repeat step the target value holds the count, so a target type beside it would give
    // that number a second meaning.
    EXPECT_FALSE(repeat.targetType().has_value());
}

TEST(FitWorkoutExport, RepeatConditionsBecomeRepeatUntilDurations)
{
    const Decoded d = exported({
        stepFromJson(R"({"type": "repetition", "length": {}, "steps": [{"length": {"value": 1}}, {"length": {"value": 2}}]})"),
        stepFromJson(R"({"type": "repetition", "length": {}, "repeatCondition": {"type": "time", "value": 600},
            "steps": [{"length": {"value": 1}}]})"),
        stepFromJson(R"({"type": "repetition", "length": {}, "repeatCondition": {"type": "heartRateBelow", "value": 120},
            "steps": [{"length": {"value": 1}}]})"),
    });
    // Each block is written as its children followed by its repeat step: 2 + 1, 1 + 1 and 1 + 1
    // make seven, with the repeats at 2, 4 and 6.
    ASSERT_EQ(d.steps.size(), 7u);
    EXPECT_EQ(d.steps[2].durationType(), 6);   // no condition: repeat the number of children
    EXPECT_EQ(d.steps[2].targetValue(), 2);
    EXPECT_EQ(d.steps[4].durationType(), 7);
    // The second block's only child has index 3, since the first block took 0 to 2. The way back
    // is counted over the whole file, not within the block.
    EXPECT_EQ(d.steps[4].durationValue(), 3);
    EXPECT_EQ(raw(d.steps[4], 4), 600000);   // repeat_time in ms
    EXPECT_EQ(d.steps[6].durationType(), 10);
    EXPECT_EQ(d.steps[6].targetValue(), 220);   // bpm + 100
}

// Written order: x=0, inner=1, y=2, outer=3. Outer must go back to 0, where its first child's own
// steps begin; going back to index 1 would land on the inner repeat and skip x.
TEST(FitWorkoutExport, NestedRepeatsGoBackToTheStartOfTheirBlock)
{
    const Decoded d = exported({stepFromJson(R"({"name": "outer", "type": "repetition", "length": {}, "steps": [
        {"name": "inner", "type": "repetition", "length": {}, "repeatCondition": {"value": 2}, "steps": [{"name": "x", "length": {"value": 1}}]},
        {"name": "y", "length": {"value": 1}}]})")});
    ASSERT_EQ(d.steps.size(), 4u);
    EXPECT_EQ(d.workout->numValidSteps(), 4);
    EXPECT_EQ(d.steps[1].workoutStepName(), "inner");
    EXPECT_EQ(d.steps[1].durationValue(), 0);
    EXPECT_EQ(d.steps[3].workoutStepName(), "outer");
    EXPECT_EQ(d.steps[3].durationValue(), 0);
    // Without a condition the count is the number of direct children, inner and y, so 2, although
    // three steps stand before it in the file.
    EXPECT_EQ(d.steps[3].targetValue(), 2);
}

// A repeat needs a step to go back to. With an empty list, or none at all, the step is written as
// an ordinary timed one.
TEST(FitWorkoutExport, ARepetitionWithoutChildrenIsAPlainStep)
{
    const Decoded d = exported({stepFromJson(R"({"type": "repetition", "length": {"value": 30}, "steps": []})"),
                                stepFromJson(R"({"type": "repetition", "length": {"value": 40}})")});
    ASSERT_EQ(d.steps.size(), 2u);
    EXPECT_EQ(d.steps[0].durationType(), 0);
    EXPECT_EQ(d.steps[1].durationType(), 0);
}

// A pace of 0 has no speed, since 1000 would be divided by 0; a negative length does not fit an
// unsigned field; and 1e12 seconds is 1e15 ms, far beyond 32 bits. Each must fail with a message,
// not be clamped or wrapped into some other workout.
TEST(FitWorkoutExport, ValuesTheFileCannotHoldFailTheSession)
{
    for (const char *json : {R"({"length": {"value": 60}, "intensityTarget": {"unit": "pace", "value": 0}})",
                             R"({"length": {"value": -5}})", R"({"length": {"unit": "second", "value": 1e12}})"}) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy the check
        // for a later one.
        QString error;
        EXPECT_FALSE(GarminFitWorkoutExporter::createWorkoutFitFile(sessionAt(kMorning), workoutOf({stepFromJson(json)}), &error))
            << json;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(FitWorkoutExport, SportsOfTheWorkoutTypes)
{
    EXPECT_EQ(GarminFitWorkoutExporter::sportOf(WorkoutType::Bike), 2);
    EXPECT_EQ(GarminFitWorkoutExporter::sportOf(WorkoutType::Mtb), 2);
    EXPECT_EQ(GarminFitWorkoutExporter::sportOf(WorkoutType::Rowing), 15);
    // These types share the sport number 0, so a reader of the file cannot tell them apart by
    // sport.
    for (WorkoutType shared : {WorkoutType::Strength, WorkoutType::XTrain, WorkoutType::Other})
        EXPECT_EQ(GarminFitWorkoutExporter::sportOf(shared), 0);
}

// Names are built as date, time, title and a fixed ending. Spaces in the title become underscores
// and other punctuation is dropped, slashes included, so a title does not add folders to the path.
TEST(FitWorkoutExport, FileNames)
{
    const PlannedTrainingSession s = sessionAt(kMorning);
    EXPECT_EQ(GarminFitWorkoutExporter::generateFileName(s, workoutOf({}, QStringLiteral("Tempo Run (5k)!"))),
              "2025-03-07_0605_Tempo_Run_5k_workout.fit");
    // Nothing is left of this title, but both separators stay, which gives the double underscore.
    EXPECT_EQ(GarminFitWorkoutExporter::generateFileName(s, workoutOf({}, QStringLiteral("?!/..\\"))),
              "2025-03-07_0605__workout.fit");
    // Without a template "basic_workout" takes the place of the title and the usual ending still
    // follows, hence the word twice.
    EXPECT_EQ(GarminFitWorkoutExporter::generateBasicFileName(s, nullptr), "2025-03-07_0605_basic_workout_workout.fit");
}

// With no template there is no structure, sport or title to use. The file falls back to a fixed
// name, sport 0 and a single step that lasts until the athlete ends it, with no target.
TEST(FitWorkoutExport, BasicFileHasOneOpenStep)
{
    PlannedTrainingSession s = sessionAt(kMorning);
    s.notes = QStringLiteral("easy day");
    const auto bytes = GarminFitWorkoutExporter::createBasicWorkoutFitFile(s, nullptr);
    ASSERT_TRUE(bytes.has_value());
    expectWholeFitFile(*bytes);
    const Decoded d = decode(*bytes);
    EXPECT_EQ(d.workout->workoutName(), "Planned Training Session");
    // The session's own notes are carried over into text field 17 of the workout message.
    EXPECT_EQ(d.workout->getText(17), "easy day");
    EXPECT_EQ(d.workout->numValidSteps(), 1);
    EXPECT_EQ(d.workout->sport(), 0);
    ASSERT_EQ(d.steps.size(), 1u);
    EXPECT_EQ(d.steps[0].workoutStepName(), "Training Session");
    EXPECT_EQ(d.steps[0].durationType(), 5);
    EXPECT_FALSE(d.steps[0].targetType().has_value());
}

TEST(FitWorkoutExport, ExportWritesEachSessionAndLeavesFailuresOut)
{
    QTemporaryDir dir;
    // Neither this folder nor its parent "a" exists yet, so the export has to create the whole
    // path.
    const QString folder = dir.filePath(QStringLiteral("a/GarminPlannedWorkoutFitFiles"));
    TrainingSessionTemplate good = workoutOf({stepFromJson(R"({"length": {"value": 60}})")});
    TrainingSessionTemplate bad = workoutOf({stepFromJson(R"({"length": {"value": 60}, "intensityTarget": {"unit": "pace", "value": 0}})")},
                                            QStringLiteral("Bad"));
    // workoutOf gives each workout the id "t1"; without a new id the failing session would have no
    // template of its own to find.
    bad.id = QStringLiteral("t2");
    const PlannedTrainingSession withTemplate = sessionAt(kMorning);
    const PlannedTrainingSession failing = sessionAt(kMorning.addDays(1), QStringLiteral("t2"));
    // No template has this id. Such a session still gets a file, the basic one, whereas a session
    // whose template cannot be written gets none.
    const PlannedTrainingSession orphan = sessionAt(kMorning.addDays(2), QStringLiteral("gone"));
    const zavoriz::testing::LogCapture log;
    const FitWorkoutExportResult result =
        GarminFitWorkoutExporter::exportPlannedSessions(folder, {withTemplate, failing, orphan}, {good, bad}).result();
    // One session failed, yet this stays empty: a single failure shows only as a missing entry in
    // the files and a line in the log.
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.files.size(), 2);
    EXPECT_EQ(result.files.value(withTemplate.id), QDir(folder).filePath("2025-03-07_0605_Tempo_workout.fit"));
    EXPECT_EQ(result.files.value(orphan.id), QDir(folder).filePath("2025-03-09_0605_basic_workout_workout.fit"));
    EXPECT_FALSE(result.files.contains(failing.id));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to export session %1: ").arg(failing.id))) << log.messages().join('\n').toStdString();
    for (const QString &path : result.files) {
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = written.readAll();
        expectWholeFitFile(bytes);
        // Both kinds of file have one step: the template with its single step, and the basic file
        // with its open one.
        EXPECT_EQ(decode(bytes).steps.size(), 1u) << path.toStdString();
    }
}

TEST(FitWorkoutExport, AFolderThatCannotBeCreatedIsReported)
{
    QTemporaryDir dir;
    // An ordinary file stands where a folder is needed, so creating "sub" beneath it fails
    // whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const FitWorkoutExportResult result =
        GarminFitWorkoutExporter::exportPlannedSessionsNow(blocker.fileName() + QStringLiteral("/sub"), {sessionAt(kMorning)}, {});
    // Without a folder nothing can be written, so here the result as a whole carries an error,
    // unlike the failure of a single session.
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(result.files.isEmpty());
}

}  // namespace
}  // namespace zavoriz
