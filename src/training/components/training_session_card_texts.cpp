/*
 * Turns a session's distance, heart rate and start date into display strings and picks the session
 * to show. The text functions hold no state and give the missing-value text where an optional
 * number is absent. Loading asks the database for a range of sessions and hands the answer to the
 * latest-start pick, so the caller gets a future of one session or none.
 */
#include "training/components/training_session_card_texts.h"

#include "common_components/date_format_helper.h"
#include "common_components/value_formatting.h"
#include "training/data/queries/get_training_sessions.h"
#include "utils/then_in.h"

#include <cmath>

namespace zavoriz {

QString sessionCardDistance(const std::optional<double> &metres, bool miles)
{
    if (!metres || !std::isfinite(*metres))
        return missingValueText();
    // 5000 m gives "5.00 km", or in miles 5000 / 1609.344 = 3.107, shown as "3.11 mi".
    const double value = miles ? *metres / 1609.344 : *metres / 1000.0;
    return toStringAsFixed(value, 2) + (miles ? QStringLiteral(" mi") : QStringLiteral(" km"));
}

QString sessionCardDistance(const TrainingSession &session)
{
    // A session marked "mi" already carries its distance in miles and is printed unconverted
    // below; the overload called here would divide it as metres.
    if (session.distanceUnits != QLatin1String("mi"))
        return sessionCardDistance(session.totalDistance);
    if (!session.totalDistance || !std::isfinite(*session.totalDistance))
        return missingValueText();
    return toStringAsFixed(*session.totalDistance, 2) + QStringLiteral(" mi");
}

QString sessionCardHeartRate(const std::optional<qint64> &bpm)
{
    return bpm ? QString::number(*bpm) + QStringLiteral(" bpm") : missingValueText();
}

QString sessionCardDate(const QDateTime &start, const QString &userPattern)
{
    return DateFormatHelper::formatDate(userPattern.isEmpty() ? QStringLiteral("dd.MM.yyyy") : userPattern, start);
}

std::optional<TrainingSession> latestStartingSession(const std::vector<TrainingSession> &sessions)
{
    // The strict comparison keeps the earlier entry on a tie. The winner is copied on return, so
    // it outlives the list.
    const TrainingSession *latest = nullptr;
    for (const TrainingSession &s : sessions)
        if (!latest || s.startTime > latest->startTime)
            latest = &s;
    return latest ? std::optional<TrainingSession>(*latest) : std::nullopt;
}

QFuture<std::optional<TrainingSession>>
loadRecentTrainingSession(ZavorizDatabase &database, const QDateTime &now, const TrainingZones &zones)
{
    return andThen(getTrainingSessionsForRange(database, now.addSecs(-604800), now.addSecs(86400), zones),
                   [](std::vector<TrainingSession> sessions) { return latestStartingSession(sessions); });
}

} // namespace zavoriz
