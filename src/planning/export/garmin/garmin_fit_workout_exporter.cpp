/*
 * Builds FIT workout files from planned training sessions and writes them to a folder, one file
 * per session. A session whose template has steps becomes a full workout; otherwise a basic file
 * with a single open step is made. In both cases the messages go into the builder in a fixed
 * order: file_id, workout, schedule, then the steps, which are numbered from 0 as they are added.
 * The helpers translate template units, targets and intensities into the codes and scaled numbers
 * of the FIT profile. A value that cannot be written throws FitExportError, which the two create
 * functions turn into an error text, so one bad session does not stop the others.
 */
#include "planning/export/garmin/garmin_fit_workout_exporter.h"

#include "settings/background_task.h"
#include "training/fit/codec/fit_file_builder.h"
#include "utils/atomic_file.h"
#include "training/fit/codec/messages/file_id_message.h"
#include "training/fit/codec/messages/schedule_message.h"
#include "training/fit/codec/messages/workout_message.h"
#include "training/fit/codec/messages/workout_step_message.h"
#include "utils/logging/zavoriz_logger.h"

#include <QDir>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zavoriz {
namespace {

Logger fitExportLogger()
{
    return getLogger(QStringLiteral("GarminFitExport"));
}

// A value that cannot be written into the file; fails the one session being built.
class FitExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr qint64 kFitEpochUnixSeconds = 631065600;   // 1989-12-31 00:00 UTC
constexpr double kLargestUint32Value = 4294967294.0;  // 0xFFFFFFFF means "no value"
constexpr int kLargestFitText = 254;                  // bytes, with the terminating zero 255

// FIT duration types, target types and intensities.
constexpr int kDurationTime = 0;
constexpr int kDurationDistance = 1;
constexpr int kDurationOpen = 5;
// Also the base for the other repeat kinds: addRepeatStep adds the condition type to it.
constexpr int kDurationRepeatUntilStepsComplete = 6;
constexpr int kDurationReps = 29;
constexpr int kTargetSpeed = 0;
constexpr int kTargetHeartRate = 1;
constexpr int kTargetCadence = 3;
constexpr int kTargetPower = 4;
constexpr int kHeartRateOffset = 100;   // custom heart rates above 100 are bpm + 100
constexpr int kPowerOffset = 1000;      // custom powers above 1000 are watts + 1000

// Turns a refused setter or builder call into an exception, with `what` naming the field in the
// message. Setters report failure only through their returned status, so a call made without this
// wrapper would lose a value silently.
void check(const fit::Status &status, const char *what)
{
    if (!status)
        throw FitExportError(std::string(what) + ": " + status.error().message);
}

// A whole number the 32-bit fields can hold after `scale` is applied.
int64_t wholeNumber(double value, const QString &what, double scale = 1.0)
{
    // Has to come first: a NaN makes both comparisons below false, so it would slip through them,
    // and converting it to an integer is undefined.
    if (!std::isfinite(value))
        throw FitExportError((what + QStringLiteral(" is not a number")).toStdString());
    const double truncated = std::trunc(value);
    // The scale serves only this limit and the number is returned unscaled. With a scale of 1000
    // the largest accepted value is 4294967, since 4294968 * 1000 exceeds the field. Because
    // truncation comes first, -0.5 counts as 0 and is accepted.
    if (truncated < 0 || truncated * scale > kLargestUint32Value)
        throw FitExportError((what + QStringLiteral(" %1 cannot be written").arg(formatDouble(value))).toStdString());
    return int64_t(truncated);
}

// Shortens text to at most 254 bytes of UTF-8 without splitting a character. The limit counts
// bytes, so text with accents or emoji is cut after fewer characters than plain ASCII.
std::string fitText(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > kLargestFitText) {
        int cut = kLargestFitText;
        // The byte at `cut` is the first one to be dropped. While it is a continuation byte
        // (10xxxxxx) the cut would fall inside a character, so it moves back to that character's
        // lead byte. A three-byte character at bytes 253 to 255 is dropped whole, leaving 253
        // bytes.
        while (cut > 0 && (uchar(utf8.at(cut)) & 0xC0) == 0x80)   // not inside a character
            --cut;
        utf8.truncate(cut);
    }
    return utf8.toStdString();
}

// Maps a zone index counted from 0 to a zone number from 1 to 5: 0 gives 1, 2.7 gives 3, and 4 or
// more gives 5. The result is never 0, which matters because a target_value of 0 announces a
// custom range.
int clampZone(double value)
{
    if (!std::isfinite(value))
        return 1;
    // Clamped while still a double, so that a huge value cannot overflow the conversion to int.
    return int(std::clamp<double>(std::trunc(value) + 1, 1, 5));
}

int intensityOf(IntensityClass c)
{
    switch (c) {
    case IntensityClass::WarmUp: return 2;
    case IntensityClass::Active: return 0;
    case IntensityClass::Rest: return 1;
    case IntensityClass::CoolDown: return 3;
    }
    // Reached only by a value outside the enumerators; it is written as active.
    return 0;
}

// All length units share the distance type because durationValueOf converts them to metres. A new
// unit needs a case in both functions, or its type and its value will disagree.
int durationTypeOf(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Second: return kDurationTime;
    case LengthUnit::Meter:
    case LengthUnit::Kilometer:
    case LengthUnit::Mile:
    case LengthUnit::Yard: return kDurationDistance;
    case LengthUnit::Repetition: return kDurationReps;
    }
    return kDurationTime;
}

// Seconds, metres or repetitions, truncated before the field's scale applies.
double durationValueOf(const Length &length)
{
    // One mile gives 1609.34 and 400 yards give 365.76, which wholeNumber later cuts to 1609 and
    // 365 metres. Seconds, metres and repetitions pass through unchanged.
    switch (length.unit) {
    case LengthUnit::Kilometer: return length.value * 1000;
    case LengthUnit::Mile: return length.value * 1609.34;
    case LengthUnit::Yard: return length.value * 0.9144;
    default: return length.value;
    }
}

// How many raw units one second or one metre takes in the file: milliseconds for time, centimetres
// for distance. It is used for the range check in wholeNumber, which caps a distance step at
// 42949672 metres.
double durationScaleOf(int durationType)
{
    return durationType == kDurationTime ? 1000 : durationType == kDurationDistance ? 100 : 1;
}

// The zone number of a percentage of threshold heart rate.
int thresholdZone(double percent)
{
    // Each upper bound belongs to the lower zone: 60 is zone 1, 60.5 is zone 2 and 90.1 is zone 5.
    // The tests must stay in ascending order, since each relies on the earlier ones having failed.
    if (percent <= 60)
        return 1;
    if (percent <= 70)
        return 2;
    if (percent <= 80)
        return 3;
    if (percent <= 90)
        return 4;
    return 5;   // also not a number
}

// Two points of perceived effort share a zone: 1 and 2 give zone 1, 7 gives ceil(3.5) = 4, and 9
// and 10 give zone 5. An effort of 0 is raised to zone 1.
int rpeZone(double rpe)
{
    if (!std::isfinite(rpe))
        return 1;
    return int(std::clamp<double>(std::ceil(rpe / 2), 1, 5));
}

// A pace in seconds per kilometre as the raw speed of the custom speed fields, in mm/s.
int64_t rawSpeedOf(double secondsPerKilometre)
{
    // Zero must be refused before the division below, and a negative pace has no speed.
    if (!std::isfinite(secondsPerKilometre) || secondsPerKilometre <= 0)
        throw FitExportError(
            QStringLiteral("A pace of %1 s/km cannot be written as a speed").arg(formatDouble(secondsPerKilometre)).toStdString());
    // 1000 metres are 1,000,000 mm, so a pace of 300 s/km becomes 3333 mm/s after truncation. An
    // extremely small pace gives a speed beyond the field and is refused by wholeNumber.
    return wholeNumber(1'000'000.0 / secondsPerKilometre, QStringLiteral("A speed"));
}

QString optionalText(const std::optional<double> &v)
{
    return v ? formatDouble(*v) : QStringLiteral("null");
}

QString optionalText(const std::optional<int64_t> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

// A custom range (low and high as written) and target_value 0 for "custom".
void setCustomRange(fit::WorkoutStepMessage &m, int64_t low, int64_t high)
{
    // The caller must have set the target type already, because the divisor below is chosen by
    // reading it back. For a speed target, a raw 3333 mm/s is handed over as 3.333 and scaled up
    // again by the field.
    check(m.setTargetValue(0), "target_value");
    // The custom fields' sub-fields (speed: scale 1000) apply to what is given; raw values are
    // handed over already scaled, so they go in divided by the scale.
    const double scale = m.targetType() == kTargetSpeed ? 1000.0 : 1.0;
    // Taking the minimum and maximum here lets callers pass the two ends in either order, which a
    // pace range depends on.
    check(m.setReal(5, double(std::min(low, high)) / scale), "custom_target_value_low");
    check(m.setReal(6, double(std::max(low, high)) / scale), "custom_target_value_high");
}

// Fills in the step's single target. A cadence target wins: when one is present, the intensity
// target is not looked at. Zone-like units write a zone number into target_value, while measured
// units write 0 there and a low and high custom value.
void setTarget(fit::WorkoutStepMessage &m, const WorkoutStep &step)
{
    const Logger log = fitExportLogger();
    if (step.cadenceTarget) {
        const CadenceTarget &c = *step.cadenceTarget;
        check(m.setTargetType(kTargetCadence), "target_type");
        if (c.minValue && c.maxValue) {
            log.debug(QStringLiteral("  - Cadence range: %1 - %2").arg(formatDouble(*c.minValue), formatDouble(*c.maxValue)));
            setCustomRange(m, wholeNumber(*c.minValue, QStringLiteral("A cadence")),
                           wholeNumber(*c.maxValue, QStringLiteral("A cadence")));
        } else if (c.minValue || c.maxValue) {
            // With just one bound given, it serves as both ends of the range: a lone 90 is written
            // as 90 to 90.
            const double v = c.minValue ? *c.minValue : *c.maxValue;
            log.debug(QStringLiteral("  - Cadence single value: %1").arg(formatDouble(v)));
            const int64_t cadence = wholeNumber(v, QStringLiteral("A cadence"));
            setCustomRange(m, cadence, cadence);
        }
        return;
    }
    // Without a target the function leaves the message's target fields untouched.
    if (!step.intensityTarget || step.intensityTarget->unit == IntensityUnit::None)
        return;
    const IntensityTarget &t = *step.intensityTarget;
    // A range needs both ends. If one is missing, the units below that support ranges fall back to
    // the single value and the other end is ignored.
    const bool range = t.minValue && t.maxValue;
    log.debug(QStringLiteral("  - Target value: %1, min: %2, max: %3")
                  .arg(formatDouble(t.value), optionalText(t.minValue), optionalText(t.maxValue)));
    switch (t.unit) {
    case IntensityUnit::HeartRateZone: {
        check(m.setTargetType(kTargetHeartRate), "target_type");
        const int zone = clampZone(t.value);
        log.debug(QStringLiteral("  - Using HR zone index: %1 -> %2 (targetType=1)").arg(formatDouble(t.value)).arg(zone));
        // A value from 1 to 5 selects a zone; the custom fields stay unset.
        check(m.setTargetValue(zone), "target_value");
        return;
    }
    case IntensityUnit::PaceZone: {
        check(m.setTargetType(kTargetSpeed), "target_type");
        const int zone = clampZone(t.value);
        log.debug(QStringLiteral("  - Using pace zone index: %1 -> %2").arg(formatDouble(t.value)).arg(zone));
        check(m.setTargetValue(zone), "target_value");
        return;
    }
    case IntensityUnit::PercentOfThresholdHr:
        // A zone number (the range, a percentage of threshold and not of maximum heart rate,
        // has no custom form in the file).
        check(m.setTargetType(kTargetHeartRate), "target_type");
        check(m.setTargetValue(thresholdZone(t.value)), "target_value");
        return;
    // The effort is expressed as a speed zone from 1 to 5, as computed by rpeZone.
    case IntensityUnit::Rpe:
        check(m.setTargetType(kTargetSpeed), "target_type");
        check(m.setTargetValue(rpeZone(t.value)), "target_value");
        return;
    case IntensityUnit::HeartRate:
    case IntensityUnit::Power: {
        const bool hr = t.unit == IntensityUnit::HeartRate;
        const int offset = hr ? kHeartRateOffset : kPowerOffset;
        const QString what = hr ? QStringLiteral("A heart rate") : QStringLiteral("A power");
        check(m.setTargetType(hr ? kTargetHeartRate : kTargetPower), "target_type");
        log.debug(QStringLiteral("  - Target unit: %1, mapped to targetType: %2").arg(enumText(t.unit)).arg(hr ? 1 : 4));
        // The offset marks the number as an absolute one: 150 bpm is written as 250 and 200 W as
        // 1200. Without it, 90 bpm would be read as a percentage of maximum heart rate. It is
        // added after wholeNumber, so the truncation applies to the plain value.
        const int64_t low = wholeNumber(range ? *t.minValue : t.value, what) + offset;
        const int64_t high = range ? wholeNumber(*t.maxValue, what) + offset : low;
        log.debug(range ? QStringLiteral("  - Using range target: %1 - %2").arg(low).arg(high)
                        : QStringLiteral("  - Using single target value: %1").arg(low));
        setCustomRange(m, low, high);
        return;
    }
    case IntensityUnit::Pace: {
        check(m.setTargetType(kTargetSpeed), "target_type");
        log.debug(QStringLiteral("  - Target unit: %1, mapped to targetType: 0").arg(enumText(t.unit)));
        // Pace and speed run in opposite directions: a range of 240 to 300 s/km gives a = 4166 and
        // b = 3333 mm/s, so the minimum pace becomes the upper speed. setCustomRange puts them in
        // order.
        const int64_t a = rawSpeedOf(range ? *t.minValue : t.value);
        const int64_t b = range ? rawSpeedOf(*t.maxValue) : a;
        // The slower pace is the lower speed.
        log.debug(range ? QStringLiteral("  - Using range target: %1 - %2").arg(std::min(a, b)).arg(std::max(a, b))
                        : QStringLiteral("  - Using single target value: %1").arg(a));
        setCustomRange(m, a, b);
        return;
    }
    // Already handled by the early return above; listed so that the switch names this unit too.
    case IntensityUnit::None: return;
    }
}

void addMessage(fit::FitFileBuilder &builder, const fit::DataMessage &message)
{
    check(builder.add(message), "adding a message");
}

// Describes the file itself. The FIT format expects file_id as the first message, so both create
// functions add it before anything else.
fit::FileIdMessage fileIdMessage()
{
    fit::FileIdMessage m;
    check(m.setType(5), "file_id type");   // workout
    check(m.setManufacturer(1), "file_id manufacturer");   // garmin
    check(m.setProduct(0), "file_id product");
    // The low 32 bits of the clock in milliseconds, masked because the full count no longer fits a
    // 32-bit field. The number starts over about every 49.7 days.
    check(m.setSerialNumber(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF), "file_id serial_number");
    check(m.setTimeCreated(QDateTime::currentMSecsSinceEpoch()), "file_id time_created");
    return m;
}

// Ties the workout to the day and time of the session. Both create functions add it after the
// workout message and before the steps.
fit::ScheduleMessage scheduleMessage(const PlannedTrainingSession &session)
{
    fit::ScheduleMessage m;
    check(m.setManufacturer(1), "schedule manufacturer");
    check(m.setProduct(0), "schedule product");
    check(m.setSerialNumber(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF), "schedule serial_number");
    check(m.setTimeCreated(QDateTime::currentMSecsSinceEpoch()), "schedule time_created");
    check(m.setType(0), "schedule type");   // workout
    const qint64 scheduled = GarminFitWorkoutExporter::fitLocalDateTime(session.scheduledDate);
    // A date before the FIT epoch comes out negative. It is refused here, which fails this
    // session's file, rather than being wrapped into some far-off date.
    if (scheduled < 0 || scheduled > qint64(kLargestUint32Value))
        throw FitExportError("the scheduled date lies outside what the file can hold");
    check(m.setScheduledTime(scheduled), "schedule scheduled_time");
    return m;
}

// Encodes everything added so far, so it must be called last. An encoding failure becomes the same
// exception type as a refused field, and the bytes are copied into the returned array because the
// encoded vector ends with this function.
QByteArray finish(const fit::FitFileBuilder &builder)
{
    const fit::Result<std::vector<uint8_t>> encoded = builder.build().toBytes();
    if (!encoded)
        throw FitExportError("the file cannot be encoded: " + encoded.error().message);
    const std::vector<uint8_t> &bytes = encoded.value();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Expects a title already fit for a file name. A session at 7:30 local time titled Long_Run gets a
// name ending in _0730_Long_Run_workout.fit.
QString fileNameFrom(const PlannedTrainingSession &session, const QString &title)
{
    const QDateTime local = session.scheduledDate.toLocalTime();
    return QStringLiteral("%1_%2_%3_workout.fit")
        .arg(local.date().toString(QStringLiteral("yyyy-MM-dd")), local.time().toString(QStringLiteral("HHmm")), title);
}

// A FIT repeat block: a repetition with at least one child. A repetition without children is
// written as a plain step, since a repeat that names no step to go back to has no meaning.
bool isFitRepeatBlock(const WorkoutStep &step)
{
    // The dereference relies on isRepeatBlock() being true only when `steps` is set. Counting and
    // writing both use this test, so they agree on which steps are blocks.
    return step.isRepeatBlock() && !step.steps->empty();
}

}  // namespace

// Sport codes of the FIT profile. Mountain biking is written as cycling, and types without a code
// here become 0, the generic sport.
int GarminFitWorkoutExporter::sportOf(WorkoutType type)
{
    switch (type) {
    case WorkoutType::Run: return 1;
    case WorkoutType::Bike:
    case WorkoutType::Mtb: return 2;
    case WorkoutType::Swim: return 5;
    case WorkoutType::Walk: return 11;
    case WorkoutType::XcSki: return 12;
    case WorkoutType::Rowing: return 15;
    case WorkoutType::Strength:
    case WorkoutType::XTrain:
    case WorkoutType::Other: return 0;
    }
    return 0;
}

// Gives the wall-clock time as seconds since the FIT epoch, with no time zone in it. The local
// date and time are relabelled as UTC, so 08:00 at UTC+2 counts as 08:00 and not as 06:00. Dates
// before the epoch give a negative result, which scheduleMessage refuses.
qint64 GarminFitWorkoutExporter::fitLocalDateTime(const QDateTime &local)
{
    const QDateTime wall = local.toLocalTime();
    return QDateTime(wall.date(), wall.time(), QTimeZone::utc()).toSecsSinceEpoch() - kFitEpochUnixSeconds;
}

// Keeps ASCII letters, digits, underscores, hyphens and whitespace and drops the rest, so accented
// letters vanish instead of being replaced. Slashes and dots go too, which keeps a title from
// adding folders to the path: "Tempo: 3/4" becomes "Tempo 34".
QString GarminFitWorkoutExporter::cleanTitle(const QString &title)
{
    QString cleaned;
    cleaned.reserve(title.size());
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (word || u == '-' || c.isSpace())
            cleaned.append(c);
    }
    return cleaned;
}

QString GarminFitWorkoutExporter::generateFileName(const PlannedTrainingSession &session, const TrainingSessionTemplate &t)
{
    QString title = cleanTitle(t.title);
    // Each whitespace character becomes one underscore, and runs are not merged. "Long Run: 10km"
    // ends up as "Long_Run_10km".
    for (QChar &c : title) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    return fileNameFrom(session, title);
}

// Uses the template's title when there is one, even though the file holds only the basic step; `t`
// may be null.
QString GarminFitWorkoutExporter::generateBasicFileName(const PlannedTrainingSession &session, const TrainingSessionTemplate *t)
{
    if (t)
        return generateFileName(session, *t);
    return fileNameFrom(session, QStringLiteral("basic_workout"));
}

// Counts the step messages that addWorkoutSteps will write, and must change together with it,
// because the file announces this number before the steps. A block counts its children plus one
// for the repeat step: a warm-up, a block of two steps and a cool-down give 1 + 3 + 1 = 5.
int GarminFitWorkoutExporter::calculateValidSteps(const std::vector<WorkoutStep> &steps)
{
    int count = 0;
    for (const WorkoutStep &step : steps)
        count += isFitRepeatBlock(step) ? 1 + calculateValidSteps(*step.steps) : 1;
    return count;
}

// Writes one step that is not a repeat block. `index` must be the next free position, since repeat
// steps refer back to steps by this number.
void GarminFitWorkoutExporter::addRegularStep(fit::FitFileBuilder &builder, const WorkoutStep &step, int index)
{
    const Logger log = fitExportLogger();
    const IntensityTarget *target = step.intensityTarget ? &*step.intensityTarget : nullptr;
    log.debug(QStringLiteral("Creating regular step: ") + step.name);
    log.debug(QStringLiteral("  - Duration: %1 %2").arg(formatDouble(step.length.value), enumText(step.length.unit)));
    log.debug(QStringLiteral("  - Intensity class: ") + enumText(step.intensityClass));
    log.debug(QStringLiteral("  - Intensity target: %1 = %2")
                  .arg(target ? enumText(target->unit) : QStringLiteral("null"),
                       target ? formatDouble(target->value) : QStringLiteral("null")));
    if (target)
        log.debug(QStringLiteral("  - Target min/max: %1 - %2").arg(optionalText(target->minValue), optionalText(target->maxValue)));

    fit::WorkoutStepMessage m;
    check(m.setMessageIndex(index), "message_index");
    check(m.setWorkoutStepName(fitText(step.name)), "wkt_step_name");
    const int durationType = durationTypeOf(step.length.unit);
    check(m.setDurationType(durationType), "duration_type");
    // Converted to the base unit, then cut to a whole number: 1.5 km is 1500 and 90.7 seconds are
    // 90. The range check takes the field's scale into account, but the value is handed to the
    // setter unscaled.
    const int64_t durationValue =
        wholeNumber(durationValueOf(step.length), QStringLiteral("A step length"), durationScaleOf(durationType));
    check(m.setDurationValue(durationValue), "duration_value");
    const int intensity = intensityOf(step.intensityClass);
    log.debug(QStringLiteral("  - Mapped intensity: %1 -> %2").arg(enumText(step.intensityClass)).arg(intensity));
    log.debug(QStringLiteral("  - Duration type: %1, value: %2").arg(durationType).arg(durationValue));
    check(m.setIntensity(intensity), "intensity");
    // Comes after the duration fields and before the log lines below, which read the target back
    // from the message.
    setTarget(m, step);
    if (!step.name.isEmpty())
        check(m.setNotes(fitText(step.name)), "notes");
    log.debug(QStringLiteral("  - Final step message: index=%1, intensity=%2, targetType=%3")
                  .arg(optionalText(m.messageIndex()), optionalText(m.intensity()), optionalText(m.targetType())));
    // A target_value of 0 stands for a custom range, so only zone numbers are logged here.
    if (m.targetValue() && *m.targetValue() != 0)
        log.debug(QStringLiteral("  - Single target value: ") + optionalText(m.targetValue()));
    if (m.customTargetValueLow() && m.customTargetValueHigh())
        log.debug(QStringLiteral("  - Range target: %1 - %2")
                      .arg(optionalText(m.customTargetValueLow()), optionalText(m.customTargetValueHigh())));
    addMessage(builder, m);
}

// Writes the closing step of a repeat block. It carries no work of its own: it sends the device
// back to `firstIndex` until the condition is met, so it has to follow the children it repeats.
void GarminFitWorkoutExporter::addRepeatStep(fit::FitFileBuilder &builder, const WorkoutStep &step, int firstIndex,
                                             int index)
{
    const RepeatCondition condition =
        step.repeatCondition ? *step.repeatCondition : RepeatCondition::stepCount(double(step.steps->size()));
    fit::WorkoutStepMessage m;
    check(m.setMessageIndex(index), "message_index");
    check(m.setWorkoutStepName(fitText(step.name)), "wkt_step_name");
    // Repeat until steps complete, time, distance, calories, heart rate below: 6 to 10.
    const int durationType = kDurationRepeatUntilStepsComplete + int(condition.type);
    // The sum relies on the enumerators of RepeatConditionType counting from 0 to 4 in the order
    // of these codes. Reordering them would silently write another kind of repeat.
    check(m.setDurationType(durationType), "duration_type");
    check(m.setDurationValue(firstIndex), "duration_value");   // the step to go back to
    int64_t limit = 0;
    // The factors 1000 and 100 only tighten the range check for time and distance. A heart rate
    // limit gets the same offset as a heart rate target, so 120 bpm is written as 220.
    switch (condition.type) {
    case RepeatConditionType::StepCount: limit = wholeNumber(condition.value, QStringLiteral("A repeat count")); break;
    case RepeatConditionType::Time: limit = wholeNumber(condition.value, QStringLiteral("A repeat time"), 1000); break;
    case RepeatConditionType::Distance: limit = wholeNumber(condition.value, QStringLiteral("A repeat distance"), 100); break;
    case RepeatConditionType::Calories: limit = wholeNumber(condition.value, QStringLiteral("A repeat calories limit")); break;
    case RepeatConditionType::HeartRateBelow:
        limit = wholeNumber(condition.value, QStringLiteral("A repeat heart rate")) + kHeartRateOffset;
        break;
    }
    check(m.setTargetValue(limit), "target_value");   // repeat_steps, repeat_time, ... by duration type
    check(m.setIntensity(intensityOf(step.intensityClass)), "intensity");
    addMessage(builder, m);
}

// Writes a step with everything beneath it and returns the next free index, which the caller must
// pass on to the following step. For a block at index 1 with two plain children, the children take
// 1 and 2, the repeat step takes 3 and points back to 1, and 4 is returned. Nested blocks work the
// same way through the recursion.
int GarminFitWorkoutExporter::addWorkoutSteps(fit::FitFileBuilder &builder, const WorkoutStep &step, int index)
{
    fitExportLogger().debug(QStringLiteral("Adding workout step: %1, type: %2, intensity: %3, stepIndex: %4")
                                .arg(step.name, enumText(step.type), enumText(step.intensityClass))
                                .arg(index));
    if (!isFitRepeatBlock(step)) {
        addRegularStep(builder, step, index);
        return index + 1;
    }
    int next = index;
    for (const WorkoutStep &child : *step.steps)
        next = addWorkoutSteps(builder, child, next);
    // `index` still holds the position where the first child began, and `next` is the free
    // position after the last one. If the first child is itself a block, `index` is that block's
    // first inner step, so the outer repeat runs the inner one again in full.
    addRepeatStep(builder, step, index, next);
    return next + 1;
}

// Builds the full file in memory; nothing is written to disk here. Returns none on any standard
// exception and puts its text into `error`, which may be null. A partly filled builder is simply
// discarded.
std::optional<QByteArray> GarminFitWorkoutExporter::createWorkoutFitFile(const PlannedTrainingSession &session,
                                                                         const TrainingSessionTemplate &t, QString *error)
{
    try {
        fit::FitFileBuilder builder;
        addMessage(builder, fileIdMessage());
        fit::WorkoutMessage workout;
        check(workout.setSport(sportOf(t.workoutType)), "sport");
        check(workout.setWorkoutName(fitText(t.title)), "wkt_name");
        if (t.description)
            check(workout.setWorkoutDescription(fitText(*t.description)), "wkt_description");
        check(workout.setNumValidSteps(calculateValidSteps(t.structure)), "num_valid_steps");
        addMessage(builder, workout);
        addMessage(builder, scheduleMessage(session));
        // Running position across the whole template, starting at 0; at the end it equals the
        // count announced in num_valid_steps.
        int index = 0;
        for (const WorkoutStep &step : t.structure)
            index = addWorkoutSteps(builder, step, index);
        return finish(builder);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// Builds a file for a session without usable steps, with the same error handling as
// createWorkoutFitFile. `t` may be null, in which case the sport is generic and fixed texts stand
// in for the title.
std::optional<QByteArray> GarminFitWorkoutExporter::createBasicWorkoutFitFile(const PlannedTrainingSession &session,
                                                                              const TrainingSessionTemplate *t,
                                                                              QString *error)
{
    try {
        fit::FitFileBuilder builder;
        addMessage(builder, fileIdMessage());
        fit::WorkoutMessage workout;
        check(workout.setSport(t ? sportOf(t->workoutType) : sportOf(WorkoutType::Other)), "sport");
        check(workout.setWorkoutName(fitText(t ? t->title : QStringLiteral("Planned Training Session"))), "wkt_name");
        // The template's description comes first, then the session's notes, then a fixed text. A
        // description that is present but empty still wins over the notes.
        const QString description = t && t->description ? *t->description
                                    : session.notes     ? *session.notes
                                                        : QStringLiteral("Planned training session");
        check(workout.setWorkoutDescription(fitText(description)), "wkt_description");
        check(workout.setNumValidSteps(1), "num_valid_steps");
        addMessage(builder, workout);
        addMessage(builder, scheduleMessage(session));
        fit::WorkoutStepMessage step;
        check(step.setMessageIndex(0), "message_index");
        check(step.setWorkoutStepName(fitText(t ? t->title : QStringLiteral("Training Session"))), "wkt_step_name");
        // An open step has no set length and lasts until the athlete ends it, so the duration
        // value of 0 sets no limit.
        check(step.setDurationType(kDurationOpen), "duration_type");
        check(step.setDurationValue(0), "duration_value");
        check(step.setIntensity(0), "intensity");
        addMessage(builder, step);
        return finish(builder);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// Does the export on the calling thread, including the file writes. `error` in the result is set
// only when the folder cannot be made; a session that fails is logged and missing from `files`, so
// callers must compare ids to notice it.
FitWorkoutExportResult GarminFitWorkoutExporter::exportPlannedSessionsNow(const QString &folder,
                                                                          const QList<PlannedTrainingSession> &sessions,
                                                                          const QList<TrainingSessionTemplate> &templates)
{
    FitWorkoutExportResult result;
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("Could not create the export folder %1").arg(folder);
        fitExportLogger().error(result.error);
        return result;
    }
    for (const PlannedTrainingSession &session : sessions) {
        const TrainingSessionTemplate *t = nullptr;
        // The first template with a matching id is taken. With no match, `t` stays null and the
        // session still gets a basic file.
        for (const TrainingSessionTemplate &candidate : templates) {
            if (candidate.id == session.templateId) {
                t = &candidate;
                break;
            }
        }
        QString error;
        // A template without steps takes the basic path too, but still lends its title, sport and
        // description.
        const bool full = t && !t->structure.empty();
        const std::optional<QByteArray> bytes =
            full ? createWorkoutFitFile(session, *t, &error) : createBasicWorkoutFitFile(session, t, &error);
        const QString path = QDir(folder).filePath(full ? generateFileName(session, *t) : generateBasicFileName(session, t));
        if (bytes) {
            // An empty text means the file was written. Reusing `error` lets encoding and writing
            // failures share the log line below.
            error = writeFileAtomically(path, *bytes);
            if (error.isEmpty()) {
                result.files.insert(session.id, path);
                // Skips the error log, which is reached only when building or writing failed.
                continue;
            }
        }
        fitExportLogger().error(QStringLiteral("Failed to export session %1: %2").arg(session.id, error));
    }
    return result;
}

QFuture<FitWorkoutExportResult> GarminFitWorkoutExporter::exportPlannedSessions(const QString &folder,
                                                                                const QList<PlannedTrainingSession> &sessions,
                                                                                const QList<TrainingSessionTemplate> &templates)
{
    // The folder and lists are captured by value, so the caller may change or drop its own while
    // the export runs. Qt's containers share their data until one side is changed, so the copies
    // are cheap.
    return runInBackground([folder, sessions, templates] { return exportPlannedSessionsNow(folder, sessions, templates); });
}

}  // namespace zavoriz
