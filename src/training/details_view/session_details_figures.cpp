/*
 * Turns a session into the labelled texts of the details page and stores edited notes. The figure
 * functions only format: apart from the distance in metres, numbers are printed as the session
 * holds them, and the speed unit just selects the label beside them. The summary leaves out some
 * figures the session lacks, while the detailed metrics keep every row and show the missing-value
 * text. Saving notes is separate from this and touches a single column through the database.
 */
#include "training/details_view/session_details_figures.h"

#include "common_components/date_format_helper.h"
#include "common_components/value_formatting.h"
#include "data/devices/device_names.h"
#include "data/database.h"
#include "utils/sport_kind.h"
#include "utils/util.h"
#include "utils/then_in.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace zavoriz {

QString sessionDetailsTitle(const TrainingSession &session)
{
    return cap(session.type);
}

namespace {

// A figure the session may not hold: its value with `decimals` decimals and its unit, or the
// kit's missing-value text without a unit.
SessionFigure optionalFigure(const char *label, const std::optional<double> &value, int decimals,
                             const QString &unit)
{
    // A NaN or infinite value counts as missing too; QString::number would otherwise print it as
    // "nan" or "inf".
    if (!value || !std::isfinite(*value))
        return {QString::fromLatin1(label), missingValueText(), {}};
    return {QString::fromLatin1(label), QString::number(*value, 'f', decimals), unit};
}

// The overload for whole numbers takes no decimals, so 640 kcal reads "640" and not "640.0".
SessionFigure optionalFigure(const char *label, const std::optional<qint64> &value, const QString &unit)
{
    if (!value)
        return {QString::fromLatin1(label), missingValueText(), {}};
    return {QString::fromLatin1(label), QString::number(*value), unit};
}

} // namespace

std::vector<SessionFigure> sessionSummaryFigures(const TrainingSession &session, SpeedUnit unit,
                                                 const QString &datePattern)
{
    const bool miles = unit == SpeedUnit::Miles;
    std::vector<SessionFigure> figures;
    figures.push_back({QStringLiteral("Date"),
                       DateFormatHelper::formatDateWithoutListening(datePattern, session.startTime),
                       {}});
    if (session.device)
        figures.push_back({QStringLiteral("Device"), deviceDisplayName(session.device->product), {}});
    figures.push_back({QStringLiteral("Integration"), session.integration, {}});
    // Elapsed time from start to end in whole seconds, pauses included: 10:00:00 to 11:30:05 gives
    // 5405. The result is negative when the end lies before the start.
    const qint64 seconds = session.startTime.secsTo(session.endTime);
    figures.push_back({QStringLiteral("Duration"), prettyFormat(std::chrono::seconds(seconds)), {}});
    // A read session's distance is already in miles when the user reads miles. None: "-".
    std::optional<double> distance = session.totalDistance;
    // In metres mode 10500 becomes 10.5 and is shown as "10.50 km". In miles mode the value must
    // not be divided, since it is already in miles. An empty distance skips the division and
    // reaches optionalFigure as it is.
    if (distance && !miles)
        distance = *distance / 1000.0;
    figures.push_back(
        optionalFigure("Distance", distance, 2, miles ? QStringLiteral("mi") : QStringLiteral("km")));
    // An empty optional compares less than any number, so this one test rules out both a missing
    // and a zero heart rate, and the dereference below is reached only with a value.
    if (session.hrAverage > 0)
        figures.push_back(
            {QStringLiteral("Avg HR"), QString::number(*session.hrAverage), QStringLiteral("bpm")});
    // A read session's average pace is its time over its distance (the mapper makes it so).
    if (session.paceAverage > 0)
        figures.push_back({QStringLiteral("Avg Pace"), QString::number(*session.paceAverage, 'f', 1),
                           miles ? QStringLiteral("min/mi") : QStringLiteral("min/km")});
    return figures;
}

std::vector<SessionFigure> sessionDetailedMetrics(const TrainingSession &session, SpeedUnit unit)
{
    const bool miles = unit == SpeedUnit::Miles;
    const QString speed = miles ? QStringLiteral("mph") : QStringLiteral("km/h");
    const QString pace = miles ? QStringLiteral("min/mi") : QStringLiteral("min/km");
    // A cadence counts steps or strokes, but crank turns on a bike: "87 spm" would misstate a ride.
    const QString cadence = cadenceUnitOf(sportKindOf(session.type));
    // The list has a fixed length and order whatever the session holds; missing values are handled
    // inside optionalFigure, not by dropping a row.
    return {
        optionalFigure("Calories", session.caloriesTotal, QStringLiteral("kcal")),
        optionalFigure("Max HR", session.hrMax, QStringLiteral("bpm")),
        optionalFigure("Avg Speed", session.speedAvg, 1, speed),
        optionalFigure("Max Speed", session.speedMax, 1, speed),
        optionalFigure("Max Pace", session.paceMax, 1, pace),
        optionalFigure("Avg Cadence", session.cadenceAverage, 1, cadence),
        optionalFigure("Max Cadence", session.cadenceMax, 1, cadence),
        optionalFigure("Avg Altitude", session.altitudeAverage, 1, QStringLiteral("m")),
        optionalFigure("Max Altitude", session.altitudeMax, 1, QStringLiteral("m")),
    };
}

QFuture<void> saveSessionNotes(ZavorizDatabase &database, const QString &sessionId, const QString &notes)
{
    // An UPDATE that matches no row is not a database error, so the changed-row count is checked
    // and a zero is turned into an exception, which fails the returned future. The id is captured
    // by copy because the continuation can run after this function has returned and the caller's
    // string is gone.
    return andThen(database.execute(QStringLiteral("UPDATE training_sessions SET notes = ? WHERE id = ?"),
                                    ValueList{Value(notes), Value(sessionId)}),
                   [sessionId](qint64 changed) {
                       if (changed == 0)
                           throw std::runtime_error(
                               QStringLiteral("No stored training session %1").arg(sessionId).toStdString());
                   });
}

} // namespace zavoriz
