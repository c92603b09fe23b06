/*
 * Turns decoded session and lap messages into the import's sub-sessions and laps. Both conversions
 * first read the start and the elapsed time, move a device-relative start onto the file's time
 * line, and give up with an error text if either is missing. The end, the duration and the id
 * follow from these two values, and the summary figures are copied after that. The two differ in
 * how they treat a missing figure: a sub-session keeps it absent, a lap stores 0.
 */
#include "training/fit/import/fit_parser.h"

#include "training/fit/codec/messages/lap_message.h"
#include "training/fit/codec/messages/session_message.h"
#include "training/fit/import/fit_import_support.h"
#include "training/util/speed_units.h"

#include <array>

// The summary messages: one session message to a sub-session, one lap message to a lap, and
// the names of their sports.

namespace zavoriz {

using fit_import::localTime;
using fit_import::readable;
using fit_import::secondsOf;
using fit_import::sportName;
using fit_import::unknownName;
using fit_import::wholeSeconds;

namespace {

// Presence alone decides: a first value of 0 still wins over the second.
std::optional<double> firstOf(std::optional<double> a, std::optional<double> b)
{
    return a ? a : b;
}

// Keeps an absent speed absent instead of converting it to 0; 5 m/s becomes 18 km/h.
std::optional<double> kmhOf(std::optional<double> metresPerSecond)
{
    return metresPerSecond ? std::optional<double>(metresPerSecondToKmh(*metresPerSecond)) : std::nullopt;
}

std::optional<double> realOf(std::optional<int64_t> v)
{
    return v ? std::optional<double>(double(*v)) : std::nullopt;
}

} // namespace

// The position in the table is the sport number, so 1 gives "running" and 19 "paddling", while 20
// or a negative number gives unknownName(). A name inserted in the middle would rename every sport
// after it.
QString fit_import::sportName(int64_t sport)
{
    static const char *const names[] = {"generic",
                                        "running",
                                        "cycling",
                                        "transition",
                                        "fitness equipment",
                                        "swimming",
                                        "basketball",
                                        "soccer",
                                        "tennis",
                                        "american football",
                                        "training",
                                        "walking",
                                        "cross country skiing",
                                        "alpine skiing",
                                        "snowboarding",
                                        "rowing",
                                        "mountaineering",
                                        "hiking",
                                        "multisport",
                                        "paddling"};
    // Made once: each session and lap names its sport, and a shared text costs no allocation.
    static const std::array<QString, std::size(names)> texts = [] {
        // Runs on the first call only; the language guards the initialisation of a function's
        // static, so imports on several threads can share the texts. The array takes its size from
        // the names, so the two cannot drift apart.
        std::array<QString, std::size(names)> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = QString::fromLatin1(names[i]);
        return made;
    }();
    // The sign is tested before the cast, since a negative number cast to size_t would become a
    // huge index.
    if (sport >= 0 && sport < int64_t(std::size(names)))
        return texts[size_t(sport)];
    return unknownName();
}

QString parseFitSport(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // Text without a dot is kept whole; with several dots only the last part stays, so
    // "Sport.Cycling.Road" gives "road".
    return (dot < 0 ? text : text.mid(dot + 1)).toLower();
}

std::optional<TrainingSubSession> fromSessionMessage(const fit::SessionMessage &m, QString *error,
                                                     const FitTimeBase &times)
{
    std::optional<int64_t> start = readable(m.startTime());
    // Resolved before anything is derived from it, so that the start, the end and the id all rest
    // on the same instant.
    if (start)
        start = times.resolve(*start);
    const std::optional<double> elapsed = readable(m.totalElapsedTime());
    // When both values are missing, the text names start_time only.
    if (!start || !elapsed) {
        if (error)
            *error = QStringLiteral("A session message has no %1")
                         .arg(start ? QStringLiteral("total_elapsed_time") : QStringLiteral("start_time"));
        return std::nullopt;
    }
    TrainingSubSession s;
    s.startTime = localTime(*start);
    s.duration = wholeSeconds(*elapsed);
    // The end is reckoned from the duration just stored, not from the raw elapsed time, so start,
    // duration and end agree with each other.
    s.endTime = fit_import::localTimeAfter(*start, s.startTime, secondsOf(s.duration));
    QString idSport = QStringLiteral("Unknown");
    // The profile name is preferred over the table, but only when the message has a sport number;
    // a profile name alone leaves the type unknown.
    if (auto sport = readable(m.sport())) {
        const std::optional<std::string> profile = readable(m.sportProfileName());
        s.type = profile ? parseFitSport(QString::fromStdString(*profile)) : sportName(*sport);
        idSport = s.type;
    } else {
        s.type = unknownName();
    }
    // Built from the resolved start in milliseconds, so a different time base gives the same
    // message a different id. Without a sport the id uses the literal "Unknown", whatever text
    // unknownName() gives the type.
    s.id = fit_import::joinedWithNumber(idSport, *start);
    // What the message leaves out stays absent: the import fills some of it from the laps and
    // samples, the rest is shown as missing, never as 0.
    s.totalDistance = readable(m.totalDistance());
    s.caloriesTotal = readable(m.totalCalories());
    // The enhanced field is chosen over the plain one while both are still in m/s; the conversion
    // comes last and happens once.
    s.speedMax = kmhOf(firstOf(readable(m.enhancedMaxSpeed()), readable(m.maxSpeed())));
    s.speedAvg = kmhOf(firstOf(readable(m.enhancedAvgSpeed()), readable(m.avgSpeed())));
    s.hrAverage = readable(m.avgHeartRate());
    s.hrMax = readable(m.maxHeartRate());
    s.cadenceAverage = fit_import::cadenceOf(readable(m.avgCadence()), readable(m.avgFractionalCadence()));
    s.cadenceMax = fit_import::cadenceOf(readable(m.maxCadence()), readable(m.maxFractionalCadence()));
    s.powerAverage = realOf(readable(m.avgPower()));
    s.powerMax = realOf(readable(m.maxPower()));
    s.ascentTotal = realOf(readable(m.totalAscent()));
    s.descentTotal = realOf(readable(m.totalDescent()));
    if (auto trigger = readable(m.trigger()))
        s.triggerMethod = QString::number(*trigger);
    s.aerobicTrainingEffect = readable(m.totalTrainingEffect());
    s.anaerobicTrainingEffect = readable(m.totalAnaerobicTrainingEffect());
    s.exerciseLoad = readable(m.trainingLoadPeak());
    return s;
}

// Follows the same steps as fromSessionMessage, but fills each missing figure with 0, so a reader
// of the lap cannot tell an absent value from a measured 0.
std::optional<Lap> fromLapMessage(const fit::LapMessage &m, QString *error, const FitTimeBase &times)
{
    std::optional<int64_t> start = readable(m.startTime());
    if (start)
        start = times.resolve(*start);
    const std::optional<double> elapsed = readable(m.totalElapsedTime());
    if (!start || !elapsed) {
        if (error)
            *error = QStringLiteral("A lap message has no %1")
                         .arg(start ? QStringLiteral("total_elapsed_time") : QStringLiteral("start_time"));
        return std::nullopt;
    }
    Lap lap;
    lap.startTime = localTime(*start);
    lap.duration = wholeSeconds(*elapsed);
    lap.endTime = fit_import::localTimeAfter(*start, lap.startTime, secondsOf(lap.duration));
    // The start alone makes the id, without the sport that a sub-session's id carries.
    lap.id = QString::number(*start);
    // The type is the sport's number as text, "1" for running, where a sub-session holds the name.
    lap.type = readable(m.sport()) ? QString::number(*readable(m.sport())) : QStringLiteral("Unknown");
    if (auto trigger = readable(m.lapTrigger()))
        lap.triggerMethod = QString::number(*trigger);
    lap.totalDistance = readable(m.totalDistance()).value_or(0);
    lap.caloriesTotal = readable(m.totalCalories()).value_or(0);
    // An enhanced speed that is present is taken even when it is 0; the plain one counts only in
    // its absence, and 0 when both are missing.
    lap.speedMax = metresPerSecondToKmh(readable(m.enhancedMaxSpeed()) ? *readable(m.enhancedMaxSpeed())
                                                                       : readable(m.maxSpeed()).value_or(0));
    lap.speedAvg = metresPerSecondToKmh(readable(m.enhancedAvgSpeed()) ? *readable(m.enhancedAvgSpeed())
                                                                       : readable(m.avgSpeed()).value_or(0));
    lap.hrAverage = readable(m.avgHeartRate()).value_or(0);
    lap.hrMax = readable(m.maxHeartRate()).value_or(0);
    // The 0 is applied after the whole and fractional parts are combined, so cadenceOf still sees
    // which of them is absent.
    lap.cadenceAverage =
        fit_import::cadenceOf(readable(m.avgCadence()), readable(m.avgFractionalCadence())).value_or(0);
    lap.cadenceMax =
        fit_import::cadenceOf(readable(m.maxCadence()), readable(m.maxFractionalCadence())).value_or(0);
    lap.powerAverage = double(readable(m.avgPower()).value_or(0));
    lap.powerMax = double(readable(m.maxPower()).value_or(0));
    lap.ascentTotal = double(readable(m.totalAscent()).value_or(0));
    lap.descentTotal = double(readable(m.totalDescent()).value_or(0));
    return lap;
}

} // namespace zavoriz
