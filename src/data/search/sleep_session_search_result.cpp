/*
 * Builds the map form of a stored sleep and, from that map, its JSON text, so both carry the same
 * keys and values. One helper writes the three dates alike, and a fixed resultType marks the map
 * as a sleep.
 */
#include "data/search/sleep_session_search_result.h"

namespace zavoriz {

namespace {

// Both checks are needed: the plain QDateTime of the date field becomes an optional that holds a
// value even when the date is invalid, so only isValid() turns it into null. An absent start or
// end time stops at the first check.
Value searchDateText(const std::optional<QDateTime> &t)
{
    if (!t || !t->isValid())
        return Value();
    return Value(t->toString(Qt::ISODateWithMs));
}

} // namespace

ValueMap SleepSessionSearchResult::toMap() const
{
    ValueMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("date"), searchDateText(date));
    map.insert(QStringLiteral("startTime"), searchDateText(startTime));
    map.insert(QStringLiteral("endTime"), searchDateText(endTime));
    map.insert(QStringLiteral("duration"), duration);
    map.insert(QStringLiteral("sleepScore"), sleepScore);
    map.insert(QStringLiteral("readinessScore"), readinessScore);
    map.insert(QStringLiteral("hrAvg"), hrAvg);
    map.insert(QStringLiteral("hrvAvg"), hrvAvg);
    map.insert(QStringLiteral("remSleepDuration"), remSleepDuration);
    map.insert(QStringLiteral("deepSleepDuration"), deepSleepDuration);
    map.insert(QStringLiteral("lightSleepDuration"), lightSleepDuration);
    map.insert(QStringLiteral("integration"), integration);
    map.insert(QStringLiteral("resultType"), QStringLiteral("sleep"));
    return map;
}

QByteArray SleepSessionSearchResult::toJson() const
{
    return Value(toMap()).toJsonText();
}

} // namespace zavoriz
