#include "training/details_view/session_details_figures.h"

#include "common_components/date_format_helper.h"
#include "data/devices/device_names.h"
#include "data/database.h"
#include "utils/sport_kind.h"
#include "utils/util.h"
#include "utils/then_in.h"

#include <chrono>
#include <stdexcept>

namespace zavoriz {

QString sessionDetailsTitle(const TrainingSession &session)
{
    return cap(session.type);
}

std::vector<SessionFigure> sessionSummaryFigures(const TrainingSession &session, SpeedUnit unit,
                                                 const QString &datePattern)
{
    const bool miles = unit == SpeedUnit::Miles;
    std::vector<SessionFigure> figures;
    figures.push_back({QStringLiteral("Date"), DateFormatHelper::formatDateWithoutListening(datePattern, session.startTime), {}});
    if (session.device)
        figures.push_back({QStringLiteral("Device"), deviceDisplayName(session.device->product), {}});
    figures.push_back({QStringLiteral("Integration"), session.integration, {}});
    const qint64 seconds = session.startTime.secsTo(session.endTime);
    figures.push_back({QStringLiteral("Duration"), prettyFormat(std::chrono::seconds(seconds)), {}});
    const double distance = miles ? session.totalDistance : session.totalDistance / 1000.0;
    figures.push_back({QStringLiteral("Distance"), QString::number(distance, 'f', 2),
                       miles ? QStringLiteral("mi") : QStringLiteral("km")});
    if (session.hrAverage > 0)
        figures.push_back({QStringLiteral("Avg HR"), QString::number(session.hrAverage), QStringLiteral("bpm")});
    // A read session's average pace is its time over its distance (the mapper makes it so).
    if (session.paceAverage > 0)
        figures.push_back({QStringLiteral("Avg Pace"), QString::number(session.paceAverage, 'f', 1),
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
    auto one = [](double v) { return QString::number(v, 'f', 1); };
    return {
        {QStringLiteral("Calories"), QString::number(session.caloriesTotal), QStringLiteral("kcal")},
        {QStringLiteral("Max HR"), QString::number(session.hrMax), QStringLiteral("bpm")},
        {QStringLiteral("Avg Speed"), one(session.speedAvg), speed},
        {QStringLiteral("Max Speed"), one(session.speedMax), speed},
        {QStringLiteral("Max Pace"), one(session.paceMax), pace},
        {QStringLiteral("Avg Cadence"), one(session.cadenceAverage), cadence},
        {QStringLiteral("Max Cadence"), one(session.cadenceMax), cadence},
        {QStringLiteral("Avg Altitude"), one(session.altitudeAverage), QStringLiteral("m")},
        {QStringLiteral("Max Altitude"), one(session.altitudeMax), QStringLiteral("m")},
    };
}

QFuture<void> saveSessionNotes(ZavorizDatabase &database, const QString &sessionId, const QString &notes)
{
    return andThen(database.execute(QStringLiteral("UPDATE training_sessions SET notes = ? WHERE id = ?"),
                                    ValueList{Value(notes), Value(sessionId)}),
                   [sessionId](qint64 changed) {
                       if (changed == 0)
                           throw std::runtime_error(
                               QStringLiteral("No stored training session %1").arg(sessionId).toStdString());
                   });
}

} // namespace zavoriz
