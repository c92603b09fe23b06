#include "training/details_view/session_details_figures.h"

#include "common_components/date_format_helper.h"
#include "data/devices/device_names.h"
#include "data/database.h"
#include "training/components/graph/session_chart_points.h"
#include "utils/sport_kind.h"
#include "utils/util.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace zavoriz {

QString sessionDetailsTitle(const TrainingSession &session)
{
    return cap(session.type);
}

namespace {

constexpr double kMetresInAMile = 1609.344;

// A pace of decimal minutes as m:ss; "-" for none.
QString paceText(double minutes)
{
    return minutes > 0 && std::isfinite(minutes) ? formatSessionPace(minutes) : QStringLiteral("-");
}

// Minutes per 100 m of a pace in minutes per kilometre (or per mile when `miles`).
double per100Metres(double pace, bool miles)
{
    return pace / (miles ? kMetresInAMile : 1000.0) * 100.0;
}

} // namespace

std::vector<SessionFigure> sessionSummaryFigures(const TrainingSession &session, SpeedUnit unit,
                                                 const QString &datePattern)
{
    const bool miles = unit == SpeedUnit::Miles;
    const SportKind sport = sportKindOf(session.type);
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
    // How fast, as the sport reads it: speed on a bike, minutes per 100 m in the water, minutes
    // per kilometre (or mile) on foot. The average pace is time over distance.
    if (sport == SportKind::Ride) {
        double speed = session.speedAvg;
        if (speed <= 0 && seconds > 0)
            speed = distance / (double(seconds) / 3600.0);
        if (speed > 0)
            figures.push_back({QStringLiteral("Avg Speed"), QString::number(speed, 'f', 1),
                               miles ? QStringLiteral("mph") : QStringLiteral("km/h")});
    } else if (session.paceAverage > 0) {
        if (sport == SportKind::Swim)
            figures.push_back({QStringLiteral("Avg Pace"), paceText(per100Metres(session.paceAverage, miles)),
                               QStringLiteral("/100 m")});
        else
            figures.push_back({QStringLiteral("Avg Pace"), paceText(session.paceAverage),
                               miles ? QStringLiteral("/mi") : QStringLiteral("/km")});
    }
    return figures;
}

std::vector<SessionFigure> sessionDetailedMetrics(const TrainingSession &session, SpeedUnit unit)
{
    const bool miles = unit == SpeedUnit::Miles;
    const SportKind sport = sportKindOf(session.type);
    const QString speed = miles ? QStringLiteral("mph") : QStringLiteral("km/h");
    const QString cadence = cadenceUnitOf(sport);
    auto one = [](double v) { return QString::number(v, 'f', 1); };
    auto whole = [](double v) { return QString::number(std::llround(v)); };
    std::vector<SessionFigure> figures{
        {QStringLiteral("Calories"), QString::number(session.caloriesTotal), QStringLiteral("kcal")},
        {QStringLiteral("Max HR"), QString::number(session.hrMax), QStringLiteral("bpm")},
        {QStringLiteral("Avg Speed"), one(session.speedAvg), speed},
        {QStringLiteral("Max Speed"), one(session.speedMax), speed},
    };
    // The fastest pace, where pace is what the sport reads (not on a bike).
    if (sport == SportKind::Swim)
        figures.push_back({QStringLiteral("Max Pace"), paceText(per100Metres(session.paceMax, miles)),
                           QStringLiteral("/100 m")});
    else if (sport != SportKind::Ride)
        figures.push_back({QStringLiteral("Max Pace"), paceText(session.paceMax),
                           miles ? QStringLiteral("/mi") : QStringLiteral("/km")});
    figures.push_back({QStringLiteral("Avg Cadence"), one(session.cadenceAverage), cadence});
    figures.push_back({QStringLiteral("Max Cadence"), one(session.cadenceMax), cadence});
    figures.push_back({QStringLiteral("Avg Altitude"), one(session.altitudeAverage), QStringLiteral("m")});
    figures.push_back({QStringLiteral("Max Altitude"), one(session.altitudeMax), QStringLiteral("m")});
    // What a power meter, a barometer or the route adds, when the session has it.
    if (session.ascentTotal > 0)
        figures.push_back({QStringLiteral("Ascent"), whole(session.ascentTotal), QStringLiteral("m")});
    if (session.descentTotal > 0)
        figures.push_back({QStringLiteral("Descent"), whole(session.descentTotal), QStringLiteral("m")});
    if (session.powerAverage > 0)
        figures.push_back({QStringLiteral("Avg Power"), whole(session.powerAverage), QStringLiteral("W")});
    if (session.powerMax > 0)
        figures.push_back({QStringLiteral("Max Power"), whole(session.powerMax), QStringLiteral("W")});
    return figures;
}

QFuture<void> saveSessionNotes(ZavorizDatabase &database, const QString &sessionId, const QString &notes)
{
    return database
        .execute(QStringLiteral("UPDATE training_sessions SET notes = ? WHERE id = ?"),
                 ValueList{Value(notes), Value(sessionId)})
        .then([sessionId](qint64 changed) {
            if (changed == 0)
                throw std::runtime_error(QStringLiteral("No stored training session %1").arg(sessionId).toStdString());
        });
}

} // namespace zavoriz
